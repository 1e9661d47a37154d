/*
 * Works out which fields of an article section changed, splits the editor's values into a request,
 * and sends that request once. catalogSectionChanges decides field by field through sameValue, and
 * catalogSaveRequest takes the control keys out. saveBvCatalog checks the request, adds the
 * control keys after the fields, awaits the sender and looks for the confirming row. Its own
 * throws carry the default code before the sender is called and `unconfirmed` after it, so a
 * caller can tell whether the write may have happened.
 */
#include "services/catalog/catalog_save.h"

#include "services/client/brevant_exception.h"
#include "services/catalog/catalog_validation.h"

namespace {

// Before sending, a refusal; after it, a reply without the confirmation
// leaves the write unknown.
[[noreturn]] void _unconfirmed(const QString &code = BrevantException::serviceError)
{
    throw BrevantException(QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."),
                           code);
}

// A key that is not extended fits any section name but "Extended", so saveBvCatalog checks the
// name itself before it relies on this.
bool _inSection(const QString &key, const QString &section)
{
    return CatalogKeys::isExtended(key) == (section == u"Extended");
}

} // namespace

bool CatalogSaveDetail::sameValue(const QString &key, const QString &value, const std::optional<QString> &saved)
{
    if (saved && value == *saved)
        return true;
    // Empty and 0 are kept apart, so clearing a field that held 0 still counts as a change.
    if (!saved || value.isEmpty() || saved->isEmpty())
        return false;
    if (!CatalogKeys::comparesAsNumber(key))
        return false;
    const auto a = catalogNumber(value);
    const auto b = catalogNumber(*saved);
    return a && b && *a == *b;
}

Row catalogSectionChanges(const Row &values, const Row &saved, const QString &section, bool create)
{
    Row changes;
    for (const auto &[key, value] : values) {
        if (key == u"Referencia" || key == u"Extenso" || !_inSection(key, section))
            continue;
        // On a change, a key missing from `saved` is sent even when its value is empty.
        const bool send = create ? !value.isEmpty()
                                 : !CatalogSaveDetail::sameValue(key, value,
                                                                 saved.contains(key) ? std::optional(saved.value(key))
                                                                                     : std::nullopt);
        if (send)
            changes.insert(key, value);
    }
    return changes;
}

CatalogSaveRequest catalogSaveRequest(const Row &values)
{
    static const QStringList control{"Referencia", "Section", "Create", "Data", "Data_Extenso", "Extenso_Codigo",
                                     "Extenso"};
    CatalogSaveRequest request;
    for (const auto &[key, value] : values) {
        if (!control.contains(key))
            request.fields.insert(key, value);
    }
    // Only "1" asks for a new article; a missing Create means a change. In the same way only "0"
    // in Extenso sets noExtended.
    request.create = values.value(u"Create") == u"1";
    request.baseStamp = values.value(u"Data", QString(""));
    request.extendedStamp = values.value(u"Data_Extenso", QString(""));
    request.extendedCode = values.value(u"Extenso_Codigo", QString(""));
    request.reference = values.value(u"Referencia", QString(""));
    request.section = values.value(u"Section", QString(""));
    request.noExtended = values.value(u"Extenso") == u"0";
    return request;
}

QCoro::Task<Row> saveBvCatalog(CatalogSaveRequest request, CatalogSender sender)
{
    // `request` is taken by value and lives in the coroutine's frame, so this reference holds
    // across the co_await.
    const QString &section = request.section;
    const bool extended = section == u"Extended";
    if (request.reference.trimmed().isEmpty())
        _unconfirmed();
    if (section != u"Base" && !extended)
        _unconfirmed();
    // An article is created only through its Base section.
    if (request.create && extended)
        _unconfirmed();
    if (!request.create && !extended && request.baseStamp.trimmed().isEmpty())
        _unconfirmed();
    if (extended
        && (request.noExtended || request.extendedStamp.trimmed().isEmpty()
            || request.extendedCode.trimmed().isEmpty()))
        _unconfirmed();
    for (const auto &[key, value] : request.fields) {
        if (!_inSection(key, section))
            _unconfirmed();
    }

    Row sent = request.fields;
    sent.insert(QStringLiteral("Referencia"), request.reference);
    sent.insert(QStringLiteral("Section"), section);
    sent.insert(QStringLiteral("Create"), request.create ? QStringLiteral("1") : QStringLiteral("0"));
    // A new article has no stamp yet, so both go empty even if the request holds some.
    sent.insert(QStringLiteral("Data"), request.create ? QString() : request.baseStamp);
    sent.insert(QStringLiteral("Data_Extenso"), request.create ? QString() : request.extendedStamp);
    if (extended)
        sent.insert(QStringLiteral("Extenso_Codigo"), request.extendedCode);
    sent.insert(QStringLiteral("Extenso"), request.noExtended ? QStringLiteral("0") : QStringLiteral("1"));

    const RowList rows = co_await sender(sent);
    const QString stampKey = extended ? QStringLiteral("Data_Extenso") : QStringLiteral("Data");
    // Rows for another reference or section are passed over; a reply without a fitting row, an
    // empty one included, ends in the throw after the loop.
    for (const Row &row : rows) {
        if (row.value(u"Saved") != u"1" || row.value(u"Referencia") != request.reference
            || row.value(u"Section") != section)
            continue;
        // The first confirming row decides, stamp or not.
        if (row.value(stampKey).trimmed().isEmpty())
            _unconfirmed(BrevantException::unconfirmed);
        co_return Row(row);
    }
    _unconfirmed(BrevantException::unconfirmed);
}
