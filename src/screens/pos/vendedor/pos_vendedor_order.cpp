// The order: article search, one line sent per tap, and the close.
#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include "pos/services/transport/pos_service.h"
#include "pos/services/vendedor/vendor_replies.h"
#include "support/task_starter.h"

#include <QPointer>
#include <QTimer>

void PosVendedorController::setArticleSearch(const QString &text)
{
    _state.articleSearch = text;
    _articleTimer->start();
}

void PosVendedorController::submitArticleSearch()
{
    TaskStarter::start(this, searchProducts(_state.articleSearch));
}

void PosVendedorController::setQuantity(const QString &text)
{
    _state.quantity = text;
}

void PosVendedorController::setPrice(const QString &text)
{
    _state.price = text;
}

void PosVendedorController::setDiscount(const QString &text)
{
    _state.discount = text;
}

void PosVendedorController::setUnit(const QString &text)
{
    _state.unit = text;
}

bool PosVendedorController::closeEnabled() const
{
    return !_state.lines.isEmpty() && !_state.busy;
}

QCoro::Task<> PosVendedorController::searchProducts(QString text)
{
    QPointer<PosVendedorController> self(this);
    // Numbered, so a slow reply to an older search never replaces a newer one.
    const LatestRequest::Ticket ticket = _articleSearches.next();
    const QString query = text.trimmed();
    if (query.size() < 2 || !_state.customerChosen()) {
        _state.articles.clear();
        _state.articlesBusy = false;
        Q_EMIT changed();
        co_return;
    }
    _state.articlesBusy = true;
    Q_EMIT changed();
    try {
        const RowList rows =
            co_await PosService::searchArticles(_session, _state.customerCode, query, VendorReplies::rows);
        if (!self || !_articleSearches.isCurrent(ticket))
            co_return;
        _state.articles = VendorReplies::parseProducts(rows);
        _state.articlesBusy = false;
        Q_EMIT changed();
        co_return;
    } catch (...) {
        if (!self || !_articleSearches.isCurrent(ticket))
            co_return;
    }
    _state.articles.clear();
    _state.articlesBusy = false;
    _setNotice(QStringLiteral("Não foi possível pesquisar produtos."));
    Q_EMIT changed();
}

QCoro::Task<> PosVendedorController::prepareAndSendProduct(ProdutoPos product)
{
    if (_state.busy)
        co_return;
    _state.articleSearch = product.Referencia;
    _state.price = product.Preco_Venda.trimmed().replace(u',', u'.');
    Q_EMIT changed();
    co_await sendProduct(std::move(product));
}

QCoro::Task<> PosVendedorController::sendProduct(ProdutoPos product)
{
    if (_state.busy)
        co_return;
    QPointer<PosVendedorController> self(this);
    if (!_state.customerChosen()) {
        _setNotice(QStringLiteral("Escolha o cliente antes de lançar."));
        Q_EMIT changed();
        co_return;
    }
    if (!_state.addressCode || _state.addressCode->trimmed().isEmpty()) {
        _setNotice(QStringLiteral("Escolha a morada do cliente."));
        Q_EMIT changed();
        co_return;
    }
    const QString price = _state.price.trimmed().isEmpty() ? product.Preco_Venda.trimmed() : _state.price.trimmed();
    // Letters would reach the order as they are: refused before anything goes out.
    const char *refused = !VendorReplies::readsAsNumber(_state.quantity) ? "Quantidade inválida: escreva um número, como 2 ou 2,5."
        : !VendorReplies::readsAsNumber(price)                          ? "Preço inválido: escreva um número, como 12,50."
        : !VendorReplies::readsAsNumber(_state.discount)                ? "Desconto inválido: escreva um número, como 0 ou 5."
                                                                        : nullptr;
    if (refused) {
        _setNotice(QString::fromUtf8(refused));
        Q_EMIT changed();
        co_return;
    }
    _state.busy = true;
    _setNotice(QStringLiteral("A lançar {p0}..."), product.Descricao);
    Q_EMIT changed();
    std::exception_ptr error;
    try {
        co_await PosService::saveRequest(_session, *_state.addressCode, _state.discount, _state.customerCode, price,
                                         product.Referencia, _state.quantity, _state.unit);
    } catch (...) {
        error = std::current_exception();
    }
    const VendorReplies::Ending end = VendorReplies::ending(error);
    const bool unanswered = end == VendorReplies::Ending::unanswered;
    const bool failed = end == VendorReplies::Ending::failed;
    if (!failed && self) {
        _state.busy = false;
        const VendorLine line{product.Referencia, product.Descricao, _state.quantity, price, _state.unit, !unanswered};
        // Unanswered, the line may have reached the order: a repeat could double it.
        _state.lines.append(line);
        if (unanswered)
            _setNotice(QStringLiteral("Sem resposta do servidor: não se sabe se a linha de {p0} foi lançada. "
                                      "Confira a encomenda no servidor antes de repetir."),
                       product.Descricao);
        else
            _setNotice(QStringLiteral("Linha lançada."));
        Q_EMIT changed();
    }
    if (failed && self) {
        _state.busy = false;
        _setNotice(QStringLiteral("Não foi possível lançar a linha."));
        Q_EMIT changed();
    }
}

QCoro::Task<> PosVendedorController::closeRequest()
{
    if (_state.busy || !_state.addressCode || _state.addressCode->trimmed().isEmpty())
        co_return;
    QPointer<PosVendedorController> self(this);
    _state.busy = true;
    _setNotice(QStringLiteral("A fechar encomenda..."));
    Q_EMIT changed();
    std::exception_ptr error;
    std::optional<RowList> document;
    try {
        document = co_await PosService::closeRequest(_session, *_state.addressCode, _state.customerCode);
    } catch (...) {
        error = std::current_exception();
    }
    const VendorReplies::Ending end = VendorReplies::ending(error);
    const bool unanswered = end == VendorReplies::Ending::unanswered;
    const bool failed = end == VendorReplies::Ending::failed;
    if (!failed && self) {
        _state.busy = false;
        if (unanswered) {
            // The order may be closed already: a repeat could make a second document.
            _setNotice(QStringLiteral("Sem resposta do servidor: não se sabe se a encomenda foi fechada. "
                                      "Confira a encomenda no servidor antes de repetir."));
        } else {
            _state.lines.clear();
            _state.closeSummary = VendorReplies::summarizeClose(*document);
            _setNotice(QStringLiteral("Encomenda fechada."));
        }
        Q_EMIT changed();
    }
    if (failed && self) {
        _state.busy = false;
        _setNotice(QStringLiteral("Não foi possível fechar a encomenda."));
        Q_EMIT changed();
    }
}
