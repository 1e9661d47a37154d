/*
 * Holds the tables of price types and week days, the reading and comparing of price texts, and the
 * state of one price line in the editor. PriceEditorState fills its fields from the line, or from
 * a type's starting values when there is none, then lays earlier typed values over them. The type,
 * and for the range also whether a line is being changed, decides what may be altered. save()
 * checks the fields in a fixed order, stops at the first failure with error() set, and otherwise
 * builds the Row, replacing the values the type does not use.
 */
#include "services/catalog/catalog_price_rules.h"

#include <QDate>
#include <QRegularExpression>

#include "support/number_text.h"
#include "texts/bv_number_format.h"

namespace CatalogPrice {

// The last two texts are what applyType() puts in Inicio and Fim of a new line. S needs its "n/a":
// save() refuses an empty range whatever the type.
const QList<Type> &types()
{
    static const QList<Type> all{
        {"C", "Box Closed", "0", "0"},   {"Q", "Qty", "1", "50"},         {"B", "Block", "1", "10"},
        {"P", "Promotion", "2", "1"},    {"H", "Happy Hour", "16:00", "18:00"}, {"S", "Sale", "n/a", "n/a"},
    };
    return all;
}

std::optional<QString> label(const QString &code)
{
    for (const Type &type : types())
        if (type.code == code)
            return type.label;
    return std::nullopt;
}

const QList<std::pair<QString, QString>> &weekDays()
{
    static const QList<std::pair<QString, QString>> days{
        {"1", "Segunda"}, {"2", "Terça"}, {"3", "Quarta"}, {"4", "Quinta"},
        {"5", "Sexta"},   {"6", "Sábado"}, {"7", "Domingo"},
    };
    return days;
}

// Both separators become a comma, so "3; 1,9" gives 3 and then 1. A day named twice stays twice
// here; the editor's set folds it into one.
QStringList dayCodes(const QString &dia)
{
    QStringList codes;
    for (const QString &part : QString(dia).replace(u';', u',').split(u',')) {
        const QString code = part.trimmed();
        for (const auto &[day, name] : weekDays())
            if (day == code)
                codes << code;
    }
    return codes;
}

QString daysText(const Row &line)
{
    QStringList names;
    for (const QString &code : dayCodes(line.value(QStringLiteral("Dia"))))
        for (const auto &[day, name] : weekDays())
            if (day == code)
                names << name;
    return names.join(QStringLiteral(", "));
}

// Tipo "Q" with Inicio " 1 " gives "Q|1". Line writes use the same key to find a price in the
// list.
QString key(const Row &line)
{
    return line.value(QStringLiteral("Tipo")).trimmed() + u'|' + line.value(QStringLiteral("Inicio")).trimmed();
}

// Blanks between digits are dropped, and an empty text counts as "0", not as an error.
std::optional<QString> decimal(const QString &text, bool wide)
{
    const QString unspaced = QString(text).remove(u' ');
    const std::optional<QString> value
        = unspaced.trimmed().isEmpty() ? QStringLiteral("0") : NumberText::pointText(unspaced);
    // Both patterns take a point as the only mark and at most two decimals. A price may have a
    // minus and 17 whole digits, a discount no sign and 3 digits; the tighter limits are left to
    // save().
    static const QRegularExpression price(QStringLiteral("^-?\\d{1,17}(\\.\\d{1,2})?$"));
    static const QRegularExpression discount(QStringLiteral("^\\d{1,3}(\\.\\d{1,2})?$"));
    if (!value || !(wide ? price : discount).match(*value).hasMatch())
        return std::nullopt;
    return value;
}

// An empty date and a wrong one give different results because save() accepts the first for the
// types that need no dates and refuses the second for every type.
std::optional<QString> date(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return QString();
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(value).hasMatch())
        return std::nullopt;
    // The shape alone would let 2023-02-30 through; QDate gives an invalid day for it.
    const QDate day = QDate::fromString(value, Qt::ISODate);
    if (!day.isValid() || !day.toString(Qt::ISODate).startsWith(value))
        return std::nullopt;
    return value;
}

namespace {

// The prices panel reads every comma as a point.
std::optional<double> _number(const QString &text)
{
    return NumberText::readCommaAsPoint(text);
}

} // namespace

QString money(const QString &text)
{
    const std::optional<double> value = _number(text);
    return value ? bvFormatNumber(*value, 2) : text;
}

bool sameAmount(const QString &sent, const QString &read)
{
    if (sent.trimmed() == read.trimmed())
        return true;
    // Compared in whole cents: 12.5 and 12,50 both come to 1250. If either text does not read, the
    // amounts count as different.
    const std::optional<double> a = _number(sent);
    const std::optional<double> b = _number(read);
    return a && b && qRound64(*a * 100) == qRound64(*b * 100);
}

// The types whose dates can be edited and are sent. C is among them although save() lets it go
// without dates, unlike H, P and S.
bool hasPeriod(const QString &code)
{
    return code == u"C" || code == u"H" || code == u"P" || code == u"S";
}

} // namespace CatalogPrice

const QStringList &PriceEditorState::fieldKeys()
{
    static const QStringList keys{"Inicio", "Fim", "Preco_Venda", "Desconto", "Data_Inicio", "Data_Fim"};
    return keys;
}

// The values come in layers, and the order matters: empty fields first, then the line's own values
// or the defaults of Q, then `typed`, which replaces only the field keys it contains. A changed
// line keeps its own type.
PriceEditorState::PriceEditorState(std::optional<Row> line, RowList loaded, std::optional<Row> typed)
    : _line(std::move(line))
    , _loaded(std::move(loaded))
{
    for (const QString &key : fieldKeys())
        _fields.insert(key, QString());
    if (_line) {
        const QString code = _line->value(QStringLiteral("Tipo"));
        _type = code.isEmpty() ? QStringLiteral("Q") : code;
        for (const QString &key : fieldKeys())
            _fields.insert(key, _line->value(key));
        for (const QString &code : CatalogPrice::dayCodes(_line->value(QStringLiteral("Dia"))))
            _days.insert(code);
    } else {
        applyType(QStringLiteral("Q"));
    }
    if (!typed)
        return;
    // What the user typed for a write that did not count as done.
    if (!_line && !typed->value(QStringLiteral("Tipo")).isEmpty())
        _type = typed->value(QStringLiteral("Tipo"));
    for (const QString &key : fieldKeys()) {
        if (typed->contains(key))
            _fields.insert(key, typed->value(key));
    }
    // Days are replaced as a whole, so a `typed` without Dia leaves none selected.
    _days.clear();
    for (const QString &code : CatalogPrice::dayCodes(typed->value(QStringLiteral("Dia"))))
        _days.insert(code);
}

// On a changed line only the type and the error are touched, so its values survive. On a new line
// the type's starting values replace what was entered: S begins with a discount of 30, other codes
// with 0. A code outside types() leaves Inicio and Fim as they were.
void PriceEditorState::applyType(const QString &code)
{
    _type = code;
    if (!editing()) {
        for (const CatalogPrice::Type &type : CatalogPrice::types()) {
            if (type.code == code) {
                _fields.insert(QStringLiteral("Inicio"), type.start);
                _fields.insert(QStringLiteral("Fim"), type.end);
            }
        }
        _fields.insert(QStringLiteral("Preco_Venda"), QStringLiteral("0"));
        _fields.insert(QStringLiteral("Desconto"), code == u"S" ? QStringLiteral("30") : QStringLiteral("0"));
        _fields.insert(QStringLiteral("Data_Inicio"), QString());
        _fields.insert(QStringLiteral("Data_Fim"), QString());
        _days.clear();
    }
    _error.reset();
}

void PriceEditorState::toggleDay(const QString &code)
{
    if (!daysEditable())
        return;
    // QSet::remove tells whether the day was there; if it was, it is now off and must not be put
    // back.
    if (!_days.remove(code))
        _days.insert(code);
}

// Inicio is half of the key a written line is found by, so the range is fixed once the line
// exists. C and S keep the range their type starts with.
bool PriceEditorState::rangeEditable() const
{
    return !editing() && _type != u"C" && _type != u"S";
}

// For P and S save() sends a price of 0 whatever the field holds.
bool PriceEditorState::priceEditable() const
{
    return _type != u"P" && _type != u"S";
}

// For H and P save() sends a discount of 0 in the same way.
bool PriceEditorState::discountEditable() const
{
    return _type != u"H" && _type != u"P";
}

bool PriceEditorState::datesEditable() const
{
    return CatalogPrice::hasPeriod(_type);
}

bool PriceEditorState::daysEditable() const
{
    return _type == u"H";
}

// Fields are checked even where the type later replaces them, so a P line with an unreadable price
// is refused although its price would go as 0. The comparison with the loaded lines comes last and
// only for a new line.
std::optional<Row> PriceEditorState::save()
{
    const QString start = field(QStringLiteral("Inicio")).trimmed();
    const QString end = field(QStringLiteral("Fim")).trimmed();
    const std::optional<QString> price = CatalogPrice::decimal(field(QStringLiteral("Preco_Venda")), true);
    const std::optional<QString> discount = CatalogPrice::decimal(field(QStringLiteral("Desconto")), false);
    const std::optional<QString> from = CatalogPrice::date(field(QStringLiteral("Data_Inicio")));
    const std::optional<QString> to = CatalogPrice::date(field(QStringLiteral("Data_Fim")));
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression hour(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    const bool quantities = _type == u"Q" || _type == u"B";
    const bool dated = _type == u"H" || _type == u"P" || _type == u"S";

    auto fail = [this](const char *text) {
        _error = QString::fromUtf8(text);
        return std::nullopt;
    };
    if (start.isEmpty() || end.isEmpty() || start.size() > 18 || end.size() > 18)
        return fail("Indique Início e Fim.");
    if (quantities && !(whole.match(start).hasMatch() && whole.match(end).hasMatch()))
        return fail("Início e Fim devem ser quantidades inteiras.");
    if (_type == u"H" && !(hour.match(start).hasMatch() && hour.match(end).hasMatch()))
        return fail("Indique horas válidas em HH:MM.");
    // At most two decimals: half a cent of slack absorbs the rounding of a double.
    if (!price || price->toDouble() < 0 || price->toDouble() * 100 > 99999999.5)
        return fail("O preço de venda deve estar entre 0 e 999999,99.");
    // 100 gives 10000 and passes, 100.01 gives 10001 and fails. No lower bound is needed, as a
    // discount with a minus does not read.
    if (!discount || discount->toDouble() * 100 > 10000.5)
        return fail("O desconto deve estar entre 0 e 100.");
    if (!from || !to)
        return fail("As datas devem estar em AAAA-MM-DD.");
    if (dated && (from->isEmpty() || to->isEmpty()))
        return fail("Indique Data início e Data fim em AAAA-MM-DD.");
    if (_type == u"H" && _days.isEmpty())
        return fail("Indique pelo menos um dia da semana.");
    if (!editing()) {
        for (const Row &line : _loaded)
            if (line.value(QStringLiteral("Tipo")) != _type)
                return fail("Não é permitido misturar tipos de preço na mesma referência.");
        // Past the loop above each loaded line has this type, so comparing Inicio alone is enough.
        for (const Row &line : _loaded)
            if (line.value(QStringLiteral("Inicio")) == start)
                return fail("Já existe um preço deste tipo com o mesmo início.");
    }
    _error.reset();

    const bool lockedPrice = _type == u"P" || _type == u"S";
    const QString sentPrice = lockedPrice ? QStringLiteral("0") : *price;
    QString sentDiscount = *discount;
    // Price and discount exclude each other and the price wins: 10 with a discount of 5 goes out
    // with 0. For S the price is already 0 here, so its discount stays.
    if (_type == u"H" || _type == u"P" || (sentPrice.toDouble() > 0 && discount->toDouble() > 0))
        sentDiscount = QStringLiteral("0");
    const bool period = CatalogPrice::hasPeriod(_type);
    QStringList days;
    if (_type == u"H") {
        // A QSet has no order of its own; walking the week gives a fixed one, so days 5 and 1 go
        // as "1,5".
        for (const auto &[code, name] : CatalogPrice::weekDays())
            if (_days.contains(code))
                days << code;
    }
    Row result{{"Tipo", _type},
               {"Inicio", start},
               {"Fim", end},
               {"Preco_Venda", sentPrice},
               {"Desconto", sentDiscount},
               {"Data_Inicio", period ? *from : QString()},
               {"Data_Fim", period ? *to : QString()},
               {"Dia", days.join(u',')}};
    // CatalogLineWrite::price sends this stamp unless it is blank, and leaves it out of the values
    // it expects back.
    if (editing())
        result.insert(QStringLiteral("Data"), _line->value(QStringLiteral("Data")));
    return result;
}
