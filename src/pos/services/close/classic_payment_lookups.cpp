#include "pos/services/close/classic_payment_lookups.h"

#include "pos/models/global_data.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/customers/pos_bv_entity_service.h"

#include <QSet>
#include <algorithm>

namespace ClassicPaymentLookups {

namespace {

QCoro::Task<std::optional<RowList>> _rowsOf(QCoro::Task<std::optional<QString>> request)
{
    const std::optional<QString> reply = co_await std::move(request);
    if (!reply)
        co_return std::nullopt;
    co_return rows(reply);
}

QStringList _distinct(const RowList &rows, std::initializer_list<QStringView> names)
{
    QStringList out;
    QSet<QString> seen;
    for (const Row &row : rows) {
        const QString value = row.firstNonBlank(names);
        if (value.isEmpty() || seen.contains(value))
            continue;
        seen.insert(value);
        out.append(value);
    }
    return out;
}

} // namespace

QCoro::Task<std::optional<RowList>> readSeries(GlobalData session, QString documentType)
{
    return _rowsOf(PosBvEntityService::_request(QStringLiteral("Lookup.DocumentSeries"), std::move(session),
                                                documentType.trimmed()));
}

QCoro::Task<std::optional<RowList>> readSellers(GlobalData session)
{
    return _rowsOf(PosBvEntityService::readLookup(QStringLiteral("Soap_Bv.Ver_Vendedores"), std::move(session)));
}

QCoro::Task<std::optional<RowList>> readWarehouses(GlobalData session)
{
    return _rowsOf(PosBvEntityService::readLookup(QStringLiteral("Lookup.Warehouse"), std::move(session)));
}

RowList rows(const std::optional<QString> &reply)
{
    if (!reply || reply->trimmed().isEmpty())
        return {};
    try {
        return ClassicPosRepository::rows(*reply);
    } catch (...) {
        // A fault or a reply that is not XML lists nothing, as no reply does.
        return {};
    }
}

QStringList series(const RowList &rows)
{
    return _distinct(rows, {u"Serie", u"Codigo"});
}

QStringList sellers(const RowList &rows)
{
    QStringList out = _distinct(rows, {u"Valor", u"Utilizador", u"Codigo"});
    std::sort(out.begin(), out.end());
    return out;
}

QList<std::pair<QString, QString>> warehouses(const RowList &rows)
{
    QList<std::pair<QString, QString>> out;
    for (const Row &row : rows) {
        const QString code = row.firstNonBlank({u"Codigo", u"Armazem"});
        if (code.isEmpty())
            continue;
        QString label = row.value(u"Descricao").trimmed();
        if (label.isEmpty())
            label = code;
        const auto found = std::find_if(out.begin(), out.end(), [&](const auto &entry) { return entry.first == code; });
        if (found != out.end())
            found->second = label;
        else
            out.append({code, label});
    }
    return out;
}

QString sellerLabel(const QString &seller)
{
    const qsizetype at = seller.indexOf(u'@');
    return at < 0 ? seller : seller.left(at);
}

} // namespace ClassicPaymentLookups
