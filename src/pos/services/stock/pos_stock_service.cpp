/*
 * Builds one SaveStock request from the texts it is given, awaits the answer and reads the stock
 * document's label from it.
 */
#include "pos/services/stock/pos_stock_service.h"

#include "pos/models/global_data.h"
#include "pos/services/stock/stock_replies.h"

// Parameters are taken by value so that the coroutine owns them while it is suspended; references
// could dangle once the caller has moved on.
QCoro::Task<QString> PosStockService::saveStock(GlobalData session, QString supplierCode, QString grossQuantity,
                                         QString quantity, QString operation, QString product, QString unit)
{
    PosServiceEnvelope envelope = _request(session, u"SaveStock");
    envelope.version(u"2.0")
        .query(operation.trimmed())
        .element(u"Entity", _orDefault(supplierCode, QStringLiteral("0")))
        .element(u"Product", product.trimmed())
        .element(u"Qty", _withPoint(quantity))
        .element(u"GrossQty", _withPoint(grossQuantity))
        .element(u"Type", _orDefault(unit, QStringLiteral("Un")));
    const QString reply = co_await _answer(session, std::move(envelope), Confirm::unfailed);
    co_return StockReplies::savedDocument(reply);
}
