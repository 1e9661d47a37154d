#pragma once

#include "models/row.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The price lines of an article: their six types, week days and key, and the
// editor's state with its checks. No screen and no request here.
namespace CatalogPrice {

struct Type {
    QString code;
    QString label; // shown as written in every language
    QString start;
    QString end;
};
const QList<Type> &types();
// The label of a code, or nothing for a code outside the six.
std::optional<QString> label(const QString &code);
const QList<std::pair<QString, QString>> &weekDays();
// The day codes of a `Dia` text ("1,3" or "1;3"), in their order, unknown
// parts dropped.
QStringList dayCodes(const QString &dia);
// The day names of a line, joined with ", ".
QString daysText(const Row &line);
// Trimmed Tipo, "|", trimmed Inicio.
QString key(const Row &line);
// A price (wide) or a discount normalised, or nothing when not a number.
std::optional<QString> decimal(const QString &text, bool wide);
// The trimmed date, "" for none, or nothing when not a real yyyy-MM-dd day.
std::optional<QString> date(const QString &text);
// A decimal cell: a number with two decimals, any other text unchanged.
QString money(const QString &text);
// Whether two amounts are equal as trimmed text or as numbers.
bool sameAmount(const QString &sent, const QString &read);
bool hasPeriod(const QString &code);

} // namespace CatalogPrice

// One price line being created or changed.
class PriceEditorState {
public:
    static const QStringList &fieldKeys();

    // `typed`: a result of this editor to start from instead (the line's
    // type and range stay when changing one).
    PriceEditorState(std::optional<Row> line, RowList loaded, std::optional<Row> typed = std::nullopt);

    bool editing() const { return _line.has_value(); }
    const QString &type() const { return _type; }
    // Makes the code current; on a new line, loads its starting values.
    void applyType(const QString &code);
    QString field(const QString &key) const { return _fields.value(key); }
    void setField(const QString &key, const QString &text) { _fields.insert(key, text); }
    bool hasDay(const QString &code) const { return _days.contains(code); }
    void toggleDay(const QString &code);
    const std::optional<QString> &error() const { return _error; }

    bool rangeEditable() const;
    bool priceEditable() const;
    bool discountEditable() const;
    bool datesEditable() const;
    bool daysEditable() const;

    // The result in wire order, or nothing with error() set.
    std::optional<Row> save();

private:
    std::optional<Row> _line;
    RowList _loaded;
    QString _type;
    QHash<QString, QString> _fields;
    QSet<QString> _days;
    std::optional<QString> _error;
};
