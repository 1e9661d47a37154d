/*
 * Checks the texts typed into document forms and turns stored texts into what the screens show,
 * keeping no state between calls. The form checks return a translated message for the first rule
 * broken, or nothing when the text passes; the payment and reason checks answer yes or no. The
 * checks read numbers through NumberText, as they go out, while the display functions read them
 * through MoneyText, so "1.234,50" can be shown yet refused as input. The picker functions read a
 * field's text leniently and write it back in the strict shape that the date and time checks
 * accept.
 */
#include "services/documents/document_rules.h"

#include "support/money_text.h"
#include "support/number_text.h"
#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace DocumentRules {

namespace {

// The language part of a code: lower case, before the first "-" or "_".
QString _language(const QString &code)
{
    // Both separators become "-" first, so "pt_BR" and "pt-BR" both give "pt"; a code without a
    // separator comes back whole.
    QString lower = code.toLower();
    lower.replace(u'_', u'-');
    return lower.section(u'-', 0, 0);
}

QString _byLanguage(const QString &code, const QHash<QString, QString> &texts, const QString &fallback)
{
    // "br", "ptm" and "gb" standing alone are not keys of the text tables, so they are mapped to
    // "pt" and "en" before the lookup; a language the table lacks gets the fallback.
    QString language = _language(code);
    if (language == u"br" || language == u"ptm")
        language = QStringLiteral("pt");
    else if (language == u"gb")
        language = QStringLiteral("en");
    return texts.value(language, fallback);
}

} // namespace

std::optional<QString> dateError(const QString &text, bool required)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (required)
            return FervText::tr(QStringLiteral("Obrigatório"));
        return std::nullopt;
    }
    // The pattern fixes the digit counts and the calendar check refuses days that do not exist:
    // "2023-02-29" has the right shape but fails as a date.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(trimmed).hasMatch() || !QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd")).isValid())
        return FervText::tr(QStringLiteral("Use uma data válida (aaaa-mm-dd)"));
    return std::nullopt;
}

std::optional<QString> timeError(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Hours need two digits, so "9:30" and "24:00" fail while "09:30" and "23:59:59" pass.
    static const QRegularExpression shape(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d(:[0-5]\\d)?$"));
    if (!shape.match(trimmed).hasMatch())
        return FervText::tr(QStringLiteral("Use uma hora válida (hh:mm)"));
    return std::nullopt;
}

const NumberRule &lineRule(const QString &key)
{
    // The values stand in the order of NumberRule's fields. Quantity must be given and not be
    // zero, price must be given but may be zero, and discount may stay blank but must lie within 0
    // to 100.
    static const NumberRule quantity{7, 3, true, true, false};
    static const NumberRule price{11, 10, true, false, false};
    static const NumberRule discount{3, 2, false, false, true};
    if (key == u"Quantidade")
        return quantity;
    if (key == u"Preco")
        return price;
    // Every key other than the two above gets the discount rule, so a new numeric field needs its
    // own branch before this line.
    return discount;
}

namespace {

QString _requiredText()
{
    return FervText::tr(QStringLiteral("Obrigatório"));
}

QString _shapeText(const NumberRule &rule)
{
    return FervText::format(QStringLiteral("Número inválido (máx. {p0},{p1} dígitos)"),
                            {QString::number(rule.integerDigits), QString::number(rule.decimalDigits)});
}

QString _zeroText()
{
    return FervText::tr(QStringLiteral("O valor deve ser diferente de zero"));
}

QString _percentageText()
{
    return FervText::tr(QStringLiteral("A percentagem deve estar entre 0 e 100"));
}

} // namespace

std::optional<QString> decimalError(const QString &text, const NumberRule &rule)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (rule.required)
            return _requiredText();
        return std::nullopt;
    }
    const std::optional<QString> point = NumberText::pointText(trimmed);
    // Built on each call because the digit limits come from the rule. The pattern lets a minus
    // sign through; for a percentage the range check below then refuses negative values.
    const QRegularExpression shape(
        QStringLiteral("^-?[0-9]{1,%1}(?:\\.[0-9]{1,%2})?$").arg(rule.integerDigits).arg(rule.decimalDigits));
    if (!point || !shape.match(*point).hasMatch())
        return _shapeText(rule);
    // The order of the checks decides the message: under the discount rule 100.5 fits the digit
    // limits and fails on the range, while 1000 already fails on its four integer digits.
    const double value = NumberText::readCommaAsPoint(*point).value_or(0);
    if (rule.nonZero && value == 0)
        return _zeroText();
    if (rule.percentage && (value < 0 || value > 100))
        return _percentageText();
    return std::nullopt;
}

QStringList decimalErrors(const NumberRule &rule)
{
    // Must list the same texts as decimalError can return; a new check there needs its text here
    // too, or the room kept for messages may be too small.
    QStringList texts{_shapeText(rule)};
    if (rule.required)
        texts.append(_requiredText());
    if (rule.nonZero)
        texts.append(_zeroText());
    if (rule.percentage)
        texts.append(_percentageText());
    return texts;
}

std::optional<double> displayNumber(const QString &text)
{
    // Compiled once: lines tables read several numbers per line.
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    QString compact = text;
    // Blanks go from inside the text as well as its ends, so an amount grouped with spaces, such
    // as "1 234", is read as "1234".
    compact.remove(blanks);
    if (compact.isEmpty())
        return std::nullopt;
    // Infinite and not-a-number results count as unreadable, so the callers show a dash or the
    // original text instead.
    const auto value = MoneyText::readNumberIfValid(compact);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

QString numberCell(const QString &text, int decimals)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("—");
    const auto value = displayNumber(text.trimmed());
    return value ? bvFormatNumber(*value, decimals) : text;
}

QString displayPositive(const QString &text)
{
    const auto value = displayNumber(text);
    if (!value)
        return QStringLiteral("—");
    return bvFormatNumber(std::fabs(*value) == 0 ? 0.0 : std::fabs(*value), 2);
}

QString lineProductTitle(const QString &languageCode)
{
    // The keys are the bare language codes that _byLanguage looks up; a regional code added here
    // would not be found, since the region is cut off first.
    static const QHash<QString, QString> titles{
        {"pt", "Qtd. × preço"},      {"en", "Qty. × price"},   {"es", "Cant. × precio"}, {"ca", "Quant. × preu"},
        {"gl", "Cant. × prezo"},     {"eu", "Kop. × prezioa"}, {"fr", "Qté × prix"},     {"it", "Qtà × prezzo"},
        {"de", "Menge × Preis"},     {"nl", "Aantal × prijs"}, {"ga", "Cainníocht × praghas"},
    };
    return _byLanguage(languageCode, titles, QStringLiteral("Qty. × price"));
}

QString deleteLineTooltip(const QString &languageCode)
{
    static const QHash<QString, QString> tooltips{
        {"pt", "Eliminar linha"}, {"en", "Delete line"},       {"es", "Eliminar línea"},     {"ca", "Eliminar línia"},
        {"gl", "Eliminar liña"},  {"eu", "Ezabatu lerroa"},    {"fr", "Supprimer la ligne"}, {"it", "Elimina riga"},
        {"de", "Zeile löschen"},  {"nl", "Regel verwijderen"}, {"ga", "Scrios líne"},
    };
    return _byLanguage(languageCode, tooltips, QStringLiteral("Delete line"));
}

namespace {

QString _orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

QDate pickerStartDate(const QString &text, const QDate &today)
{
    const QString trimmed = text.trimmed();
    // The first pattern that gives a real date wins: "05/03/2024" fails the first and is read as 5
    // March by the second.
    for (const QString &pattern : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy"),
                                   QStringLiteral("dd / MM / yyyy")}) {
        const QDate date = QDate::fromString(trimmed, pattern);
        if (date.isValid())
            return date;
    }
    return today;
}

QTime pickerStartTime(const QString &text, const QTime &now)
{
    // Parts after the second are ignored, so seconds are dropped. With 16:42 as the current time,
    // "9" opens the clock on 09:42.
    const QStringList parts = text.trimmed().split(u':');
    const auto part = [&parts](int index, int otherwise) {
        bool ok = false;
        // A missing part leaves `ok` false just as an unreadable one does, so both take the
        // replacement value.
        const int value = index < parts.size() ? parts.at(index).trimmed().toInt(&ok) : 0;
        return ok ? value : otherwise;
    };
    const QTime start(part(0, now.hour()), part(1, now.minute()));
    // "25:70" names no time: the clock opens on the current one.
    return start.isValid() ? start : QTime(now.hour(), now.minute());
}

QString pickedDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString pickedTimeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString deliveryAddress(const QList<LookupEntry> &entries, const QString &code)
{
    const QString wanted = code.trimmed().toLower();
    for (const LookupEntry &entry : entries) {
        // The first matching code ends the search even when its description is empty; the result
        // is then a dash, not the code.
        if (entry.code.trimmed().toLower() == wanted)
            return _orDash(entry.description);
    }
    return _orDash(code.trimmed().toLower());
}

QString deliveryMoment(const QString &date, const QString &time)
{
    // The trim removes the joining blank when either text is missing, so a date alone shows
    // without a trailing space and two empty texts give the dash.
    return _orDash((date + u' ' + time).trimmed());
}

QStringList plainHeaderLines(const QString &html)
{
    QString text = html.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(QStringLiteral("</(p|div|tr)\\s*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression breakSpace(QStringLiteral("\\n\\s+"));
    // Line breaks and block ends must be replaced before the general tag pattern, which would
    // otherwise turn them into blanks and run the lines together. "<p>Rua A<br>Porto</p>" becomes
    // "Rua A" and "Porto".
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(blockEnd, QStringLiteral("\n"));
    text.replace(tag, QStringLiteral(" "));
    // Entities are decoded after the tags are gone, and "&amp;" last, so "&amp;nbsp;" ends as the
    // literal text "&nbsp;" and is not decoded twice.
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(blanks, QStringLiteral(" "));
    text.replace(breakSpace, QStringLiteral("\n"));
    QStringList lines;
    for (const QString &line : text.trimmed().split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

namespace {

using NumberInput = std::pair<const char16_t *, const char *>;

// The first of the inputs whose text is neither blank nor a number as it
// goes out: "1.234,5" would go out as "1.234.5".
std::optional<QString> _numberError(const Row &record, std::initializer_list<NumberInput> inputs)
{
    // The inputs are checked in the order the caller lists them, so that order decides which field
    // the message names when several are wrong.
    for (const auto &[key, label] : inputs) {
        const QString text = record.value(key, "");
        if (!text.trimmed().isEmpty() && !NumberText::pointText(text))
            return FervText::format(QStringLiteral("Indique um número válido em {p0}."),
                                    {FervText::tr(QString::fromUtf8(label))});
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> headerNumberError(const Row &record)
{
    // The labels are translation keys in UTF-8 and appear in the message; the keys beside them are
    // the record's own names.
    return _numberError(record, {{u"DescontoGeral1", "Desconto geral 1 (%)"},
                                 {u"DescontoGeral2", "Desconto geral 2 (%)"},
                                 {u"Peso_Liquido", "Peso líquido"},
                                 {u"Peso_Bruto", "Peso bruto"},
                                 {u"Volumes", "Volumes"}});
}

std::optional<QString> discountNumberError(const Row &record)
{
    return _numberError(record, {{u"ComandoDesconto", "Percentagem"}, {u"ComandoValorDesconto", "Valor"}});
}

bool paymentInputsValid(const QString &date, const QString &amount, const QString &method, const QString &deposit)
{
    if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        return false;
    // Every comma a point: "1.234,50" is no amount, as it would go out.
    const std::optional<double> value = NumberText::readCommaAsPoint(amount);
    // Only zero and unreadable amounts are refused; a negative amount passes.
    if (!value || *value == 0)
        return false;
    return !method.isEmpty() && deposit.trimmed().size() <= 50;
}

bool reasonAccepted(const QString &reason)
{
    // Counted after trimming, so blanks around a short reason do not help it reach the minimum: "
    // abcd  " counts as 4 and is refused.
    const qsizetype length = reason.trimmed().size();
    return length >= reasonMinimum && length <= reasonMaximum;
}

} // namespace DocumentRules
