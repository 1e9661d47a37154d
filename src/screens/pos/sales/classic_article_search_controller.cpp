/*
 * Searches articles for one session and entity and keeps the outcome as results, a busy flag and
 * an optional message. runSearch takes a ticket for each search, announces the start through
 * changed, waits for the service and applies the answer only if the controller still exists and
 * the ticket is still the newest. The state is complete before the final changed is emitted.
 */
#include "screens/pos/sales/classic_article_search_controller.h"

#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "texts/pos_text.h"

#include <QPointer>

namespace {

QString _ui(const char *key, const TextValues &values = {})
{
    return PosText::of().ui(QString::fromLatin1(key), values);
}

} // namespace

ClassicArticleSearchController::ClassicArticleSearchController(GlobalData session, QString entityCode, QObject *parent)
    : QObject(parent), _session(std::move(session)), _entityCode(std::move(entityCode))
{ }

ClassicArticleSearchController::~ClassicArticleSearchController() = default;

// A row outside the results, such as the -1 a list gives for an unknown item, is ignored.
void ClassicArticleSearchController::choose(int row)
{
    if (row >= 0 && row < _results.size())
        Q_EMIT chosen(_results.at(row));
}

QCoro::Task<> ClassicArticleSearchController::runSearch(QString query)
{
    query = query.trimmed();
    // Every search, a blank one too, outdates the one before: an answer
    // must never fill the list under a field that asks for something else.
    const LatestRequest::Ticket request = _searches.next();
    if (query.isEmpty()) {
        _busy = false;
        _results.clear();
        _message = _ui("articleSearchRequired");
        Q_EMIT changed();
        co_return;
    }
    // The earlier results stay in place while the new search runs; only the message is dropped.
    _busy = true;
    _message.reset();
    Q_EMIT changed();

    // The controller may be destroyed during the wait, so no member may be touched afterwards
    // until self has been tested.
    QPointer<ClassicArticleSearchController> self(this);
    RowList rows;
    QString failure;
    try {
        rows = co_await PosTicketService::searchArticles(_session, _entityCode, query);
    } catch (const PosRequestError &error) {
        failure = error.kind() == PosRequestError::Kind::noReply ? _ui("serverNoResponse")
                                                                 : PosText::of().message(error);
    } catch (...) {
        // The session's end: the transport has warned; the dialog says it
        // too and stays open.
        failure = PosText::of().message(std::current_exception());
    }
    // An outdated search leaves _busy alone as well, because the flag now belongs to the newer
    // search.
    if (!self || !_searches.isCurrent(request))
        co_return;

    if (failure.isEmpty()) {
        QList<ProdutoPos> found = produtosFromRows(rows);
        // Keeps the first articles in the order received: of 130 found, the first 100 remain.
        if (found.size() > maxResults)
            found.resize(maxResults);
        _results = std::move(found);
        if (_results.isEmpty())
            _message = _ui("noProductsFound");
        else
            _message.reset();
    }
    if (!failure.isEmpty())
        _fail(failure);
    _busy = false;
    Q_EMIT changed();
}

// The list is emptied so that articles from an earlier search do not stand below an error.
void ClassicArticleSearchController::_fail(const QString &failureText)
{
    _results.clear();
    _message = _ui("productSearchError", {{QStringLiteral("error"), failureText}});
}

QString ClassicArticleSearchController::titleText(const ProdutoPos &product)
{
    return QString(product.Descricao).replace(u'_', u' ');
}

QString ClassicArticleSearchController::priceText(const ProdutoPos &product)
{
    // Only the character is exchanged, with no rounding: "12.50" becomes "12,50".
    return QString(product.Preco_Venda).replace(u'.', u',');
}
