/*
 * Fetches the series, seller and warehouse lists for the payment step and turns their rows into
 * choices. Each read goes through _lookup and then _rowsOf, which separates silence from failure:
 * no reply gives nullopt, other request errors give an empty list. The second stage is plain
 * synchronous code that takes the rows once a read has given them.
 */
#include "pos/services/close/classic_payment_lookups.h"

#include "pos/models/global_data.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/transport/pos_error.h"

#include <QSet>
#include <algorithm>

namespace ClassicPaymentLookups {

namespace {

// None when no reply came; a reply that does not read, a fault or a refusal
// lists nothing.
QCoro::Task<std::optional<RowList>> _rowsOf(QCoro::Task<RowList> request)
{
    try {
        // The request's exception surfaces at this co_await, so it has to stand inside the try.
        // Errors other than PosRequestError pass on to the caller.
        RowList rows = co_await std::move(request);
        co_return rows;
    } catch (const PosRequestError &error) {
        if (error.kind() == PosRequestError::Kind::noReply)
            co_return std::nullopt;
    }
    co_return RowList();
}

QCoro::Task<RowList> _lookup(GlobalData session, QString name, QString query = {})
{
    return PosBvEntityService::readLookup(std::move(name), std::move(session), std::move(query), std::nullopt,
                                          ClassicPosRepository::rows);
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
    return _rowsOf(_lookup(std::move(session), QStringLiteral("Lookup.DocumentSeries"), documentType.trimmed()));
}

QCoro::Task<std::optional<RowList>> readSellers(GlobalData session)
{
    // This list is asked for as Soap_Bv.Ver_Vendedores, not under a Lookup name like the other
    // two.
    return _rowsOf(_lookup(std::move(session), QStringLiteral("Soap_Bv.Ver_Vendedores")));
}

QCoro::Task<std::optional<RowList>> readWarehouses(GlobalData session)
{
    return _rowsOf(_lookup(std::move(session), QStringLiteral("Lookup.Warehouse")));
}

QStringList series(const RowList &rows)
{
    return _distinct(rows, {u"Serie", u"Codigo"});
}

QStringList sellers(const RowList &rows)
{
    QStringList out = _distinct(rows, {u"Valor", u"Utilizador", u"Codigo"});
    // Plain QString order goes by code unit, so "Z1" comes before "a1".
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
        // With rows 1 Loja, 2 Norte, 1 Sede the result is 1 Sede, 2 Norte.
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
    // "caixa1@loja" gives "caixa1"; a name that starts with "@" gives an empty label.
    const qsizetype at = seller.indexOf(u'@');
    return at < 0 ? seller : seller.left(at);
}

} // namespace ClassicPaymentLookups
