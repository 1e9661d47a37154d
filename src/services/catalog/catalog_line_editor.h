#pragma once

#include "models/row.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The lines by which an article names other articles: its components, its
// compatibles and its industrialisation.
enum class CatalogLinkKind { component, compatible, industry };

// What the editor of one component, compatible or industrialisation line
// asks for: the linked article, its numbers with their digits, its flags and
// the remark of a compatible.
struct CatalogLineForm {
    struct Number {
        QString key;
        QString label;
        int digits = 13;
        int decimals = 2;
        QString missing; // the text of a line that lacks the field
    };
    QString targetKey;
    QList<Number> numbers;    // in the order shown
    QStringList flags;        // each labelled by its key
    bool remark = false;      // Observacoes, at most 200 characters
    QStringList resultKeys;   // numbers and flags in the order of the result

    static const CatalogLineForm &component();
    static const CatalogLineForm &compatible();
    static const CatalogLineForm &industry();
    static const CatalogLineForm &of(CatalogLinkKind kind);
};

// One line being added or changed. A new line starts with every flag set,
// and a changed line whose row lacks a flag starts with it set too (the
// list shows such a flag as not set). Saving sends each flag as shown.
class CatalogLineEditorState {
public:
    static constexpr int remarkLength = 200;

    // `typed`: a result of this editor to start from (see save()).
    CatalogLineEditorState(const CatalogLineForm &form, std::optional<Row> line,
                           std::optional<Row> typed = std::nullopt);

    const CatalogLineForm &form() const { return _form; }
    bool editing() const { return _line.has_value(); }
    const QString &target() const { return _target; }
    const QString &description() const { return _description; }
    // Takes the article picked: Referencia, else Codigo; Descricao, else Nome.
    void choose(const Row &article);
    QString text(const QString &key) const { return _texts.value(key); }
    // A number put right leaves invalid() at once; one still wrong stays
    // there until the next save checks it again.
    void setText(const QString &key, const QString &text);
    bool flag(const QString &key) const { return _flags.value(key); }
    void setFlag(const QString &key, bool on) { _flags.insert(key, on); }

    enum class Check { passed, noArticle, invalidNumber };
    // The result in wire order, or nothing; check() and invalid() say why.
    std::optional<Row> save();
    Check check() const { return _check; }
    // The number fields that failed their check at the last save.
    const QSet<QString> &invalid() const { return _invalid; }

private:
    const CatalogLineForm &_form;
    std::optional<Row> _line;
    QString _target;
    QString _description;
    QHash<QString, QString> _texts;
    QHash<QString, bool> _flags;
    Check _check = Check::passed;
    QSet<QString> _invalid;
};
