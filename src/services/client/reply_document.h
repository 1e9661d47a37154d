#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QXmlStreamReader;
#include <memory>
#include <optional>
#include <vector>

// A reply of the back-office service, decoded and checked once. The one
// pass that checks it also reads the rows of its result sets ("Empresa",
// "Empresa1", ...); rows of any other name are read on demand. Element names
// are matched without their namespace prefix.
class ReplyDocument {
public:
    // Decodes the body as UTF-8 and checks that it is a well-formed SOAP
    // message: an Envelope holding a Body, without a DTD. Nothing when any
    // of that fails, or when rows nested in rows would copy their text more
    // than twice over.
    static std::optional<ReplyDocument> parse(const QByteArray &body);

    // The part after the first colon, unless the colon comes first.
    static QStringView localName(QStringView qualifiedName);
    // "Empresa", or "Empresa" followed by digits.
    static bool isResultSetName(QStringView name);

    // Whether some element, at any depth, is named "Fault", and the trimmed
    // text of the first "faultstring" inside the first of them.
    bool hasFault() const { return _hasFault; }
    const QString &faultString() const { return _faultString; }

    // The result-set names present, in the order of their first appearance.
    const QStringList &resultSetNames() const { return _resultSetNames; }

    // Every element named `name` that has child elements, in document order;
    // each direct child gives one entry (its text at any depth, untrimmed).
    // Other names than result sets are read from the reply's text, so they
    // give nothing once dropText() let go of it.
    RowList rows(QStringView name) const;

    // Lets go of the reply's text when only its result sets will be read:
    // a long reply's rows then no longer hold its text beside them.
    void dropText();

    // Where each name's rows are, found without making a text of the name:
    // result sets by the number after "Empresa", other names by hash.
    class SetIndex {
    public:
        // -1 when the name has no place.
        qsizetype find(QStringView name) const;
        // The name's place; a name without one takes the next.
        qsizetype findOrAdd(QStringView name);

    private:
        // Both given the name's number slot, worked out once.
        qsizetype _find(QStringView name, qsizetype slot) const;
        qsizetype _add(QStringView name, qsizetype slot);

        // Place + 1 of "Empresa" at 0 and of "Empresa<n>" at n + 1; 0 where
        // none. Kept to about twice the names held, so a far number goes to
        // the hash.
        std::vector<qsizetype> _byNumber;
        QHash<QString, qsizetype> _byName;
        qsizetype _farNumbers = 0; // numbered names in _byName
        qsizetype _size = 0;
    };

private:
    // A reader over the body, decoding it as UTF-8 whatever the document
    // declares.
    class Reader;
    std::unique_ptr<Reader> _reader() const;

    QByteArray _body;
    QString _decoded; // only for a body that names an encoding of its own
    bool _hasFault = false;
    QString _faultString;
    QStringList _resultSetNames;
    QList<RowList> _resultSets; // in the order of _resultSetNames
    SetIndex _resultSetIndex;
};
