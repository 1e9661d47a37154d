/*
 * Decides, from rows and form text alone, which repair and company a row stands for, whether it
 * fits a customer or session, how dates and flags read, and which form fields are locked. It sends
 * no requests and keeps nothing between calls but constant tables. The row rules share firstOf,
 * which walks a list of alternative keys. Editability compares its closed value with exactly "0",
 * so the server's text must pass through normaliseClosed first.
 */
#include "services/repair/service_order_rules.h"

#include "services/entities/entity_tax_id_service.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ServiceOrderRules {

const QStringList &fieldKeys()
{
    static const QStringList keys{
        QStringLiteral("NumeroOrdem"), QStringLiteral("DataAbertura"), QStringLiteral("PrevisaoDiagnostico"),
        QStringLiteral("NIF"),         QStringLiteral("Nome"),         QStringLiteral("Morada"),
        QStringLiteral("Contacto"),    QStringLiteral("Email"),        QStringLiteral("Tipo"),
        QStringLiteral("Marca"),       QStringLiteral("Modelo"),       QStringLiteral("NumeroSerie"),
        QStringLiteral("IMEI"),        QStringLiteral("Senha"),        QStringLiteral("PinSIM"),
        QStringLiteral("Acessorios"),  QStringLiteral("EstadoGeral"),  QStringLiteral("DescricaoCliente"),
    };
    return keys;
}

bool savedByOrderSave(const QString &key)
{
    return key == u"PrevisaoDiagnostico" || key == u"IMEI" || key == u"PinSIM";
}

QString nif(const QString &text)
{
    // Only these separators go, so "123 456.78-9" becomes "123456789" while letters, such as a
    // country prefix, stay.
    QString result = text.trimmed();
    result.remove(QLatin1Char(' ')).remove(QLatin1Char('.')).remove(QLatin1Char('-'));
    return result;
}

// An empty value counts as missing: a row whose first key is present but blank falls through to
// the next one.
static QString firstOf(const Row &row, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        const QString value = row.value(QStringView(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString repairIdentifier(const Row &row)
{
    return firstOf(row, {u"Reparacao", u"FERV"});
}

QString owner(const Row &row, const BrevantSession &session)
{
    const QString found = firstOf(row, {u"Empresa_Reparacao", u"Empresa"});
    return found.isEmpty() ? session.empresa : found;
}

bool inSession(const Row &row, const BrevantSession &session)
{
    // Only a missing key lets the row pass. A key that is present but blank is still compared with
    // the session's company.
    if (!row.contains(u"Empresa"))
        return true;
    return row.value(u"Empresa") == session.empresa || row.value(u"Empresa_Afiliada") == session.empresa;
}

QString customerNif(const Row &row)
{
    return nif(firstOf(row, {u"Contribuinte", u"NIF", u"VatNumber"}));
}

bool customerMatches(const Row &row, const QString &normalisedNif, const BrevantSession &session)
{
    // The tax-number rule every customer lookup shares; the back office
    // knows no country, so no prefix is dropped.
    if (EntityTaxIdService::customersWithTaxId({row}, QString(), normalisedNif).isEmpty())
        return false;
    // Stricter than inSession: an affiliated company does not count here.
    return !row.contains(u"Empresa") || row.value(u"Empresa") == session.empresa;
}

bool checked(const QString &value)
{
    const QString lower = value.toLower();
    return lower == u"1" || lower == u"true" || lower == u"sim";
}

QString displayDate(const QString &text)
{
    // Anchored only at the start, so "2024-03-05T10:00" gives "05/03/2024". The digits are just
    // reordered, which keeps the day as written, with no time zone applied.
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    if (const auto match = ymd.match(text); match.hasMatch())
        return match.captured(3) + u'/' + match.captured(2) + u'/' + match.captured(1);
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (parsed.isValid())
        return parsed.toString(QStringLiteral("dd/MM/yyyy"));
    return text;
}

QString normaliseClosed(const QString &value)
{
    const QString lower = value.toLower();
    if (lower == u"0" || lower == u"false")
        return QStringLiteral("0");
    if (lower == u"1" || lower == u"true")
        return QStringLiteral("1");
    // An unknown state, such as "2", becomes empty, and Editability then treats a stored order as
    // not editable.
    return {};
}

std::optional<QDate> typedDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Text such as "31/02/2024" gives a present but invalid date, so callers must test isValid()
    // as well as the optional.
    return QDate::fromString(trimmed, QStringLiteral("dd/MM/yyyy"));
}

// The checks run from the strictest state down. For stored repair "12" with closed "0", "IMEI"
// passes them all and is editable, while "Marca" is stopped by the second; with closed "1" both
// are locked by the first. The tax number stays open on a stored order, unless the form came from
// the editor, because it serves as a search there.
bool Editability::readOnly(const QString &key) const
{
    const bool nifForSearch = key == u"NIF" && !fromEditor;
    if (!canEdit())
        return !nifForSearch;
    if (!repair.isEmpty() && !savedByOrderSave(key)) {
        // New with its repair created, or a stored order: only what the
        // order's save stores (and the tax number that searches).
        return !(nifForSearch && !isNew);
    }
    // Reached with no repair yet, or with one for the keys the order's save stores. None of those
    // keys is in this list, so they stay editable after the repair is created.
    if (isNew) {
        static const QStringList fixed{QStringLiteral("NumeroOrdem"), QStringLiteral("DataAbertura"),
                                       QStringLiteral("Nome"),        QStringLiteral("Morada"),
                                       QStringLiteral("Marca"),       QStringLiteral("Modelo"),
                                       QStringLiteral("EstadoGeral")};
        return fixed.contains(key);
    }
    return false;
}

} // namespace ServiceOrderRules
