// The order: article search, one line sent per tap, and the close.
#include "screens/pos/vendedor/pos_vendedor_order.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/vendedor/pos_vendedor_service.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "support/guarded_operation.h"
#include "support/number_text.h"
#include "support/pause.h"
#include "support/task_starter.h"

#include <QPointer>
#include <algorithm>

// The references bind to the controller's own state, so a value set here is the one the screen
// reads when changed() makes it refresh. No copy is kept that could drift apart from it.
PosVendedorOrder::PosVendedorOrder(PosVendedorController &owner)
    : _owner(owner),
      _state(owner._state),
      _session(owner._session),
      _articlePause(new Pause(std::chrono::milliseconds(PosVendedorController::searchDelayMs), &owner))
{
    // The handler reads the search text when the pause ends, not when it began, so the search runs
    // on the last text typed.
    QObject::connect(_articlePause, &Pause::elapsed, &owner,
                     [this] { TaskStarter::start(&_owner, searchProducts(_state.articleSearch)); });
}

PosVendedorOrder::~PosVendedorOrder() = default;

void PosVendedorOrder::setClock(ManualClock *clock)
{
    _articlePause->setClock(clock);
}

// The close summary and the notice of the order before are dropped here, but the entered lines
// stay: leaving the page and coming back does not lose them.
void PosVendedorOrder::startRequest()
{
    if (!_state.customerChosen())
        return;
    _state.closeSummary.reset();
    _state.notice.clear();
    _state.section = PosVendedorController::Section::encomenda;
    Q_EMIT _owner.changed();
}

// Stores the text and starts the pause without emitting changed(). The request goes out later,
// from the handler connected in the constructor.
void PosVendedorOrder::setArticleSearch(const QString &text)
{
    _state.articleSearch = text;
    _articlePause->start();
}

// Enter searches at once instead of waiting. The pause may still bring a second search of the same
// text, and the ticket in searchProducts then lets in only the latest reply.
void PosVendedorOrder::submitArticleSearch()
{
    TaskStarter::start(&_owner, searchProducts(_state.articleSearch));
}

// Kept exactly as typed, like the price, the discount and the unit. sendProduct checks that the
// quantity, price and discount are numbers.
void PosVendedorOrder::setQuantity(const QString &text)
{
    _state.quantity = text;
}

void PosVendedorOrder::setPrice(const QString &text)
{
    _state.price = text;
}

void PosVendedorOrder::setDiscount(const QString &text)
{
    _state.discount = text;
}

void PosVendedorOrder::setUnit(const QString &text)
{
    _state.unit = text;
}

// An unconfirmed line counts too, since the order may hold it on the server.
bool PosVendedorOrder::closeEnabled() const
{
    return !_state.lines.isEmpty() && !_state.busy;
}

// The text is taken by value because the coroutine outlives the call, and setArticleSearch may
// change the stored text while the reply is awaited.
QCoro::Task<> PosVendedorOrder::searchProducts(QString text)
{
    // Numbered, so a slow reply to an older search never replaces a newer one.
    const LatestRequest::Ticket ticket = _articleSearches.next();
    const QString query = text.trimmed();
    // The ticket is already taken when a short text ends here. With "ab" on its way and the box
    // cut to "a", the list empties and the late reply to "ab" is dropped as outdated.
    if (query.size() < 2 || !_state.customerChosen()) {
        _state.articles.clear();
        _state.articlesBusy = false;
        Q_EMIT _owner.changed();
        co_return;
    }
    _state.articlesBusy = true;
    Q_EMIT _owner.changed();
    try {
        const RowList rows = co_await whileAlive(
            &_owner, PosTicketService::searchArticles(_session, _state.customerCode, query, VendedorReplies::rows));
        // An outdated reply leaves articlesBusy alone, as the flag now belongs to the newer
        // search.
        if (!_articleSearches.isCurrent(ticket))
            co_return;
        _state.articles = VendedorReplies::parseProducts(rows);
        _state.articlesBusy = false;
        Q_EMIT _owner.changed();
        co_return;
    } catch (...) {
        // The owner is tested first. Once it is gone, the short circuit keeps the members of this
        // object from being read.
        if (isOwnerGone(std::current_exception()) || !_articleSearches.isCurrent(ticket))
            co_return;
    }
    // Only a failure of the current search comes this far. The list is emptied so that older
    // articles do not stand under the new text.
    _state.articles.clear();
    _state.articlesBusy = false;
    _owner._setNotice(QStringLiteral("Não foi possível pesquisar produtos."));
    Q_EMIT _owner.changed();
}

// The tap on an article. It puts the reference in the search box without starting a search and
// replaces the typed price by the article's own, which sendProduct then picks up from the state.
QCoro::Task<> PosVendedorOrder::prepareAndSendProduct(ProdutoPos product)
{
    if (_state.busy)
        co_return;
    _state.articleSearch = product.Referencia;
    // With a point; a price that is no number stays as it is, for the send
    // to refuse.
    _state.price = NumberText::pointText(product.Preco_Venda).value_or(product.Preco_Venda.trimmed());
    Q_EMIT _owner.changed();
    co_await sendProduct(std::move(product));
}

// The checks run from busy through customer, address and numbers to the repeat warning, and each
// one returns before busy is set. A refused tap therefore leaves the order ready for the next one.
QCoro::Task<> PosVendedorOrder::sendProduct(ProdutoPos product)
{
    if (_state.busy)
        co_return;
    // The controller can be destroyed during the await, and _state is a reference into it. After
    // the await nothing is touched until this pointer has been tested.
    const QPointer<PosVendedorController> self(&_owner);
    if (!_state.customerChosen()) {
        _owner._setNotice(QStringLiteral("Escolha o cliente antes de lançar."));
        Q_EMIT _owner.changed();
        co_return;
    }
    if (!_state.addressCode || _state.addressCode->trimmed().isEmpty()) {
        _owner._setNotice(QStringLiteral("Escolha a morada do cliente."));
        Q_EMIT _owner.changed();
        co_return;
    }
    const QString price = _state.price.trimmed().isEmpty() ? product.Preco_Venda.trimmed() : _state.price.trimmed();
    // Letters would reach the order as they are: refused before anything goes out.
    const char *refused = !NumberText::pointText(_state.quantity) ? "Quantidade inválida: escreva um número, como 2 ou 2,5."
        : !NumberText::pointText(price)                          ? "Preço inválido: escreva um número, como 12,50."
        : !NumberText::pointText(_state.discount)                ? "Desconto inválido: escreva um número, como 0 ou 5."
                                                               : nullptr;
    if (refused) {
        _owner._setNotice(QString::fromUtf8(refused));
        Q_EMIT _owner.changed();
        co_return;
    }
    // The server may hold a line already that it never confirmed: the first
    // tap on its article warns, the next one sends it again.
    if (_unconfirmedLine(product.Referencia) && _state.repeatWarned != product.Referencia) {
        // Only one article is remembered. With A and B both unconfirmed, tapping A warns, tapping
        // B warns and takes its place, and tapping A again warns once more.
        _state.repeatWarned = product.Referencia;
        _owner._setNotice(QStringLiteral("A linha de {p0} está por confirmar e pode já estar na encomenda. Confira a "
                                  "encomenda no servidor; para a lançar outra vez, toque de novo."),
                   product.Descricao);
        Q_EMIT _owner.changed();
        co_return;
    }
    // Forgotten as soon as a send goes ahead, so if this one also stays unconfirmed the next tap
    // warns again.
    _state.repeatWarned.reset();
    _state.busy = true;
    _owner._setNotice(QStringLiteral("A lançar {p0}..."), product.Descricao);
    Q_EMIT _owner.changed();
    // Stays null when the call returns normally, so success and failure both pass through the one
    // switch below.
    std::exception_ptr error;
    try {
        co_await PosVendedorService::saveRequest(_session, *_state.addressCode, _state.discount, _state.customerCode, price,
                                         product.Referencia, _state.quantity, _state.unit);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    _state.busy = false;
    switch (PosRequestError::outcomeOf(error)) {
    case WriteOutcome::confirmed:
        _state.lines.append({product.Referencia, product.Descricao, _state.quantity, price, _state.unit, true});
        // A close after this one closes at least this line: no second document.
        _state.closeUnconfirmed = false;
        _owner._setNotice(QStringLiteral("Linha lançada."));
        break;
    case WriteOutcome::unknown:
        // Sent, and no answer that reads: listed, so that it is not sent twice unawares.
        _state.lines.append({product.Referencia, product.Descricao, _state.quantity, price, _state.unit, false});
        _owner._setNotice(QStringLiteral("O servidor não confirmou a linha de {p0}: pode ter sido lançada. Confira a "
                                  "encomenda no servidor antes de a lançar de novo."),
                   product.Descricao);
        break;
    case WriteOutcome::notSent:
    case WriteOutcome::refused:
        // Nothing reached the order: not listed, and sending again is safe.
        _setFailure(QStringLiteral("Não foi possível lançar a linha."), error);
        break;
    }
    Q_EMIT _owner.changed();
}

// Confirmed lines do not count, so ordering the same article twice on purpose needs no second tap.
bool PosVendedorOrder::_unconfirmedLine(const QString &reference) const
{
    return std::any_of(_state.lines.cbegin(), _state.lines.cend(),
                       [&](const VendedorLine &line) { return !line.confirmed && line.reference == reference; });
}

// The flags speak about these very lines and their close, so they are reset along with them. One
// left behind would raise a warning on the next order.
void PosVendedorOrder::clearLines()
{
    _state.lines.clear();
    _state.repeatWarned.reset();
    _state.closeUnconfirmed = false;
    _state.closeRepeatWarned = false;
}

// The server's words are appended after _setNotice has put the sentence in place. Without any
// words the sentence stands alone.
void PosVendedorOrder::_setFailure(const QString &portuguese, const std::exception_ptr &error)
{
    _owner._setNotice(portuguese);
    const QString words = VendedorReplies::failureWords(error);
    if (!words.isEmpty())
        _state.notice += u' ' + words;
}

QCoro::Task<> PosVendedorOrder::closeRequest()
{
    if (_state.busy || !_state.addressCode || _state.addressCode->trimmed().isEmpty())
        co_return;
    const QPointer<PosVendedorController> self(&_owner);
    // A close the server never confirmed: the first press warns, the next one closes again.
    if (_state.closeUnconfirmed && !_state.closeRepeatWarned) {
        // After an unconfirmed close, the second press stops here and the third sends. If that one
        // is unconfirmed too, the fourth warns again, because the flag is cleared before sending.
        _state.closeRepeatWarned = true;
        _owner._setNotice(QStringLiteral("O fecho anterior está por confirmar e a encomenda pode já estar fechada. Confira "
                                  "a encomenda no servidor; para a fechar outra vez, carregue de novo."));
        Q_EMIT _owner.changed();
        co_return;
    }
    _state.closeRepeatWarned = false;
    _state.busy = true;
    _owner._setNotice(QStringLiteral("A fechar encomenda..."));
    Q_EMIT _owner.changed();
    std::exception_ptr error;
    // Filled only when the call returns. The confirmed case dereferences it, so that outcome must
    // never come with an error.
    std::optional<RowList> document;
    try {
        document = co_await PosVendedorService::closeRequest(_session, *_state.addressCode, _state.customerCode);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    _state.busy = false;
    const WriteOutcome outcome = PosRequestError::outcomeOf(error);
    switch (outcome) {
    case WriteOutcome::confirmed:
        clearLines();
        _state.closeSummary = VendedorReplies::summarizeClose(*document);
        _owner._setNotice(QStringLiteral("Encomenda fechada."));
        break;
    case WriteOutcome::unknown:
        // The order may be closed already: a repeat could make a second document.
        _owner._setNotice(QStringLiteral("O servidor não confirmou o fecho: a encomenda pode ter sido fechada. Confira a "
                                  "encomenda no servidor antes de a fechar de novo."));
        break;
    case WriteOutcome::notSent:
    case WriteOutcome::refused:
        _setFailure(QStringLiteral("Não foi possível fechar a encomenda."), error);
        break;
    }
    // Set here and not cleared on a refusal: a repeat that fails says nothing about whether the
    // earlier close went through.
    if (outcome == WriteOutcome::unknown)
        _state.closeUnconfirmed = true;
    Q_EMIT _owner.changed();
}
