#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A reply read whole into its elements, in the order they start. Names are
// local (the prefix up to the first colon dropped); an element's text is all
// text and CDATA below it. The point-of-sale readers that pick values from
// loosely named elements work over it.
class PosXmlElements {
public:
    struct Element {
        QString name;
        qsizetype parent = -1;
        QList<qsizetype> children; // direct child elements
        qsizetype textStart = 0;
        qsizetype textEnd = 0;
    };

    // Throws FormatException with the XML reader's error when the text is not
    // a well-formed document.
    static PosXmlElements parse(const QString &text);

    qsizetype size() const { return _elements.size(); }
    const Element &at(qsizetype index) const { return _elements[index]; }
    // The element's text, trimmed.
    QString text(qsizetype index) const;
    // Whether the trimmed text looks like a document of its own: it begins
    // with '<' and holds '>'.
    bool holdsDocument(qsizetype index) const;
    // holdsDocument, unless a child element holds the very same text: an
    // escaped document is read once, at the element that carries it, not
    // again at every element around it.
    bool holdsOwnDocument(qsizetype index) const;

private:
    QStringView _textView(qsizetype index) const;

    QList<Element> _elements;
    QString _characters; // every text and CDATA run, in document order
};
