/*
 * Runs the stock page: it searches articles, sends stock lines one at a time, and feeds both from
 * typed fields, scans and dictation. The methods change one shared state and emit changed() for
 * the page to redraw. Searches and sends are coroutines that may outlive the page, so they work on
 * copied values and check that the controller still exists after waiting. Scans queue up and pass
 * through the same search and send as taps. A line whose outcome is unknown is remembered, and
 * sending that article again needs the user's consent.
 */
#include "screens/pos/stock/pos_stock_controller.h"

#include "platform/speech_recognizer.h"
#include "pos/models/pos_access_policy.h"
#include "pos/services/stock/stock_replies.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/stock/pos_stock_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "services/client/write_outcome.h"
#include "services/settings/config_service.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/dialogs.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <algorithm>

PosStockController::PosStockController(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session)), _searchTimer(new QTimer(this)),
      _recognizer(SpeechRecognizer::instance())
{
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(searchDelayMs);
    // The text is read when the timer fires, so the search uses the latest input.
    connect(_searchTimer, &QTimer::timeout, this, [this] { TaskStarter::start(this, fetchProducts(_state.search)); });
}

PosStockController::~PosStockController()
{
    // The recognizer is a shared instance and would otherwise go on listening after the controller
    // is gone.
    _recognizer->stop();
}

bool PosStockController::canUseStock(const GlobalData &session)
{
    return PosAccessPolicy::allows(PosTerminal::stock, session.nivel(), session.pos(), session.vendedor());
}

void PosStockController::start()
{
    if (canUse())
        TaskStarter::start(this, _loadVoice());
}

// Underscores count as spaces: "CAIXA_AZUL_" becomes "CAIXA AZUL". A description with nothing else
// in it gives way to the reference.
QString PosStockController::productDescription(const ProdutoPos &product)
{
    const QString description = QString(product.Descricao).replace(u'_', u' ').trimmed();
    return description.isEmpty() ? product.Referencia.trimmed() : description;
}

// The name is added only when it says more than the code: "1 · Loja", but plain "1" when the name
// is blank or also "1".
QString PosStockController::companyLabel(const AccessibleCompany &company)
{
    const QString name = company.descricao().trimmed();
    if (name.isEmpty() || name == company.empresa())
        return company.empresa();
    return company.empresa() + QStringLiteral(" · ") + name;
}

// Sets the notice without emitting changed(); the caller does that once its other state is in
// place. The same holds for _setUi.
void PosStockController::_setNotice(const QString &portuguese, const QString &value, const QString &second)
{
    _state.notice =
        PosText::current().literal(portuguese, {{QStringLiteral("p0"), value}, {QStringLiteral("p1"), second}});
}

void PosStockController::_setUi(const QString &key, const QString &product)
{
    _state.notice = PosText::current().ui(key, {{QStringLiteral("product"), product}});
}

// ---- Fields and modes --------------------------------------------------------

void PosStockController::setMode(PosStockMode mode)
{
    _state.mode = mode;
    _state.notice.clear();
    // Articles without stock can't be counted, so they leave the list at once. Going back to
    // another mode does not restore them; that takes a new search.
    if (mode == PosStockMode::inventory)
        _state.products.removeIf([](const ProdutoPos &product) { return !product.hasStockEnabled(); });
    Q_EMIT changed();
}

void PosStockController::setQuantity(const QString &text)
{
    // Kept as typed. sendProduct reads and checks the number, so a half-typed value causes no
    // complaint here.
    _state.quantity = text;
}

void PosStockController::setGross(const QString &text)
{
    _state.gross = text;
}

void PosStockController::setUnit(const QString &unit)
{
    _state.unit = unit.isEmpty() ? QStringLiteral("Un") : unit;
}

// Keeps the digits 0 to 9 and drops the rest: "F 12-3" becomes "123". The name is cleared because
// it belonged to the supplier chosen before.
void PosStockController::setSupplier(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    _state.supplier = digits;
    _state.supplierName.reset();
    Q_EMIT changed();
}

void PosStockController::chooseSupplier(const PosEntitySearchResult &supplier, const QString &companyAtOpen)
{
    // A supplier picked from one company's list must not land in another, so the choice is dropped
    // if the company changed while the list was open.
    if (companyAtOpen != _session.empresa())
        return;
    _state.supplier = supplier.entityCode;
    _state.supplierName = supplier.name;
    Q_EMIT changed();
}

void PosStockController::chooseCompany(const QString &code)
{
    if (code == _session.empresa())
        return;
    // A code missing from the session's list is still accepted, with a company that has the code
    // alone.
    AccessibleCompany company(code, {}, {});
    for (const AccessibleCompany &candidate : _session.empresas()) {
        if (candidate.empresa() == code) {
            company = candidate;
            break;
        }
    }
    _session = _session.copyWithCompany(company);
    // Supplier and articles belong to the company just left. The search text stays and is run
    // again below in the new one.
    _state.supplier.clear();
    _state.supplierName.reset();
    _state.products.clear();
    _setNotice(QStringLiteral("Empresa ativa: {p0}"), companyLabel(company));
    Q_EMIT changed();
    if (_state.search.trimmed().size() >= 2)
        TaskStarter::start(this, fetchProducts(_state.search));
}

// ---- Article search and sending ---------------------------------------------

void PosStockController::setSearchText(const QString &text)
{
    _state.search = text;
    // Starting a running timer restarts it, so a search goes out only after a pause in the typing.
    _searchTimer->start();
}

void PosStockController::submitSearch()
{
    // Without this the pending timer would run the same search a second time.
    _searchTimer->stop();
    TaskStarter::start(this, fetchProducts(_state.search));
}

QCoro::Task<QList<ProdutoPos>> PosStockController::fetchProducts(QString text)
{
    return _search(std::move(text), _session, _state.mode == PosStockMode::inventory);
}

// Session and stock filter are parameters because a queued scan searches with those of its own
// moment, not with the current ones. The arguments are taken by value so that they last across the
// await.
QCoro::Task<QList<ProdutoPos>> PosStockController::_search(QString text, GlobalData session, bool stockOnly)
{
    QPointer<PosStockController> self(this);
    const QString query = text.trimmed();
    // A query of fewer than two characters empties the list without asking the server.
    if (query.size() < 2) {
        _state.products.clear();
        Q_EMIT changed();
        co_return {};
    }
    _state.searching = true;
    _state.notice.clear();
    Q_EMIT changed();
    QList<ProdutoPos> products;
    bool failed = false;
    try {
        const QString entity = QStringLiteral("0");
        // A fault reply answers nothing: the search failed rather than found nothing.
        const RowList rows =
            co_await whileAlive(self, PosTicketService::searchArticles(session, entity, query, VendedorReplies::rows));
        products = StockReplies::products(rows, stockOnly);
    } catch (...) {
        // No reply is a failed search too: "nothing found" would tell the
        // counter an article the server may well have does not exist.
        failed = true;
    }
    // The catch above also swallows what whileAlive throws when the controller is gone, so this
    // has to be checked before the state is touched.
    if (!self)
        co_return {};
    _state.searching = false;
    // Lets _applyScan tell a failed search from one that found nothing, since both return an empty
    // list.
    _searchFailed = failed;
    _state.products = failed ? QList<ProdutoPos>() : products;
    if (failed)
        _setUi(QStringLiteral("productSearchFailed"));
    else if (products.isEmpty())
        _setUi(QStringLiteral("noProductsFound"));
    Q_EMIT changed();
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return QList<ProdutoPos>(_state.products);
}

PosStockController::LineValues PosStockController::_currentValues() const
{
    return {_state.quantity, _state.gross, _state.unit, _state.mode, _state.supplier, _session};
}

void PosStockController::tapProduct(const ProdutoPos &product)
{
    if (_state.sending)
        return;
    TaskStarter::start(this, sendProduct(product));
}

// Checks the line, sends it and reports how it went; true means the server confirmed it. Scans
// pass their own values and no closing question, a tap uses the fields as they are. Each refusal
// before the sending flag is set leaves the fields untouched and explains itself in the notice.
// From there on, every path on which the controller still exists and no exception escapes must
// clear the flag and emit sendEnded, as waiting scans depend on it.
QCoro::Task<bool> PosStockController::sendProduct(ProdutoPos product, bool askClose, std::optional<LineValues> values)
{
    // One line at a time: the cards, the supplier and the company wait for it.
    if (_state.sending)
        co_return false;
    QPointer<PosStockController> self(this);
    const QString description = productDescription(product);
    if (!product.hasStockEnabled()) {
        _setUi(QStringLiteral("productNoStock"), description);
        Q_EMIT changed();
        co_return false;
    }
    // The whole line is copied before the first wait, so edits made while it is being sent don't
    // alter it.
    const LineValues line = values.value_or(_currentValues());
    const bool entrance = line.mode == PosStockMode::entrance;
    if (entrance && line.supplier.trimmed().isEmpty()) {
        _setNotice(QStringLiteral("Na entrada, informe o fornecedor."));
        Q_EMIT changed();
        co_return false;
    }
    // A blank quantity is one; letters are refused rather than sent as some
    // other number, and the notice names the text it could not read.
    const std::optional<QString> quantity = StockReplies::quantity(line.quantity, QStringLiteral("1"));
    const std::optional<QString> gross = StockReplies::quantity(line.gross, QStringLiteral("0"));
    if (!quantity || !gross) {
        _setNotice(quantity ? QStringLiteral("Não foi possível ler a quantidade bruta «{p0}». Escreva um número, "
                                             "como 2 ou 1234,5.")
                            : QStringLiteral("Não foi possível ler a quantidade «{p0}». Escreva um número, como 2 "
                                             "ou 1234,5."),
                   (quantity ? line.gross : line.quantity).trimmed());
        Q_EMIT changed();
        co_return false;
    }
    // One of the two above zero is enough: quantity 0 with gross 5 is sent, 0 with 0 is not.
    if (StockReplies::value(*quantity) <= 0 && StockReplies::value(*gross) <= 0) {
        _setNotice(QStringLiteral("Informe uma quantidade."));
        Q_EMIT changed();
        co_return false;
    }
    const QString reference = product.Referencia.trimmed();
    const QString heldKey = _heldKey(line.session, line.mode, reference);
    // Set before the question below, so that no second line can start while the dialog is open.
    _state.sending = true;
    if (const auto held = _held.constFind(heldKey); held != _held.constEnd()) {
        // A copy, because the table may change during the wait and leave the iterator invalid.
        const QString said = *held;
        Q_EMIT changed();
        const bool again = co_await whileAlive(self, _repeatChosen(said));
        if (!again) {
            _state.notice = said;
            _state.sending = false;
            Q_EMIT changed();
            Q_EMIT sendEnded();
            co_return false;
        }
        // The user agreed, so the old entry goes; another unknown outcome puts a new one in its
        // place.
        _held.remove(heldKey);
    }
    _setNotice(QStringLiteral("A enviar {p0}..."), description);
    Q_EMIT changed();
    // Plain values only inside the await: g++ 12 mishandles temporaries there.
    const QString entity = entrance ? line.supplier.trimmed() : QStringLiteral("0");
    const QString operation = entrance ? QStringLiteral("Entrance") : QStringLiteral("Stock");
    // The error is kept for later because co_await is not allowed inside a catch handler, and the
    // unknown outcome has to wait for a fresh read. It stays null when the save succeeds.
    std::exception_ptr error;
    QString document; // the stock document the line went into, as the server numbered it
    try {
        document =
            co_await PosStockService::saveStock(line.session, entity, *gross, *quantity, operation, reference, line.unit);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    bool sent = false;
    switch (PosRequestError::outcomeOf(error)) {
    case WriteOutcome::confirmed:
        sent = true;
        _setNotice(QStringLiteral("{p0} enviado com sucesso."), description);
        // The detailed text is for a single count. Scans pass askClose as false and keep the short
        // notice.
        if (askClose && !entrance)
            _state.notice = _countSent(description, *quantity, *gross, line.unit, document);
        break;
    case WriteOutcome::notSent:
    case WriteOutcome::refused: {
        // Nothing was written: the fields stay for another tap.
        _setNotice(QStringLiteral("Não foi possível enviar {p0}."), description);
        const QString words = VendedorReplies::failureWords(error);
        if (!words.isEmpty())
            _state.notice += u' ' + words;
        break;
    }
    case WriteOutcome::unknown:
        // It may be on the server: the article is read again, and nothing
        // else is sent, before the user is told what the server holds. The
        // fields and the article stay, and so does the line, held.
        co_await whileAlive(self, _settleUnknown(description, reference, line.session));
        // The notice that _settleUnknown has just written is what _repeatChosen will show if the
        // same article is sent again.
        _held.insert(heldKey, _state.notice);
        break;
    }
    _state.sending = false;
    Q_EMIT changed();
    // Comes after the flag is cleared, because _sendingEnded tests the flag again when this wakes
    // it.
    Q_EMIT sendEnded();
    // Asked after the line is over, so an open question does not block the next one.
    if (sent && askClose && entrance)
        co_await _askCloseDocuments();
    co_return sent;
}

// Quantity "2.5", unit "Kg" and gross "3" read as "2,5 Kg (", the word for gross quantity, then
// "3)". Decimal points turn into commas, a blank unit into "Un", and a gross quantity of zero is
// left out. Without a document number the sentence speaks of the inventory document in general.
QString PosStockController::_countSent(const QString &description, const QString &quantity, const QString &gross,
                                       const QString &unit, const QString &document)
{
    // What went, as the screen writes numbers: the quantity and its unit,
    // and the gross quantity when there is one.
    const PosText text = PosText::current();
    const QString shownUnit = unit.trimmed().isEmpty() ? QStringLiteral("Un") : unit.trimmed();
    QString amount = QString(quantity).replace(u'.', u',') + u' ' + text.literal(shownUnit);
    if (StockReplies::value(gross) > 0)
        amount += QStringLiteral(" (") + text.ui(QStringLiteral("grossQuantity")) + u' '
            + QString(gross).replace(u'.', u',') + u')';
    const TextValues values{{QStringLiteral("p0"), description},
                            {QStringLiteral("p1"), amount},
                            {QStringLiteral("p2"), document}};
    if (document.isEmpty())
        return text.literal(QStringLiteral("Lançamento enviado: {p0}, quantidade {p1}. Quando houver diferença, o "
                                           "documento de inventário fica aberto; o fecho deve ser indicado no Brevant."),
                            values);
    return text.literal(QStringLiteral("Lançamento enviado: {p0}, quantidade {p1}. Quando houver diferença, o "
                                       "documento {p2} fica aberto; o fecho deve ser indicado no Brevant."),
                        values);
}

QCoro::Task<> PosStockController::_askCloseDocuments()
{
    QPointer<PosStockController> self(this);
    const PosText text = PosText::current();
    // The shared pointer lives in the coroutine and keeps the dialogs object alive while the
    // question is open.
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool close = co_await dialogs->confirm(
        _dialogParent, text.ui(QStringLiteral("closeDocuments")),
        text.literal(QStringLiteral("A entrada foi lançada em GRE aberto. Quer fechar agora?")),
        text.ui(QStringLiteral("close")), text.ui(QStringLiteral("leaveOpen")));
    // Checked by hand: a page gone while the question was open says nothing.
    if (!self || !close)
        co_return;
    // There is no action to close stock documents yet: nothing is sent.
    _setNotice(QStringLiteral("Falta expor no Vuda_Dur a action oficial de fecho de documentos de stock. Não fechei "
                              "por SQL direto."));
    Q_EMIT changed();
}

// Reads the article again after an unconfirmed send and words the notice by what came back: no
// answer, an answer without a stock figure, or one with it. None of the three claims that the line
// was or was not written. sendProduct waits for this with its sending flag still set.
QCoro::Task<> PosStockController::_settleUnknown(QString description, QString reference, GlobalData session)
{
    QPointer<PosStockController> self(this);
    _setNotice(QStringLiteral("O servidor não confirmou o envio de {p0}: a ler o artigo de novo..."), description);
    Q_EMIT changed();
    std::optional<RowList> rows;
    try {
        rows = co_await whileAlive(
            self, PosTicketService::searchArticles(session, QStringLiteral("0"), reference, VendedorReplies::rows));
    } catch (...) {
        // An expired session has sent the user to sign in already.
        if (isOwnerGone(std::current_exception()))
            throw;
    }
    // The quantity on hand moves alike for this line and for a colleague's
    // line of the same article, and no read this terminal makes names who
    // wrote what: nothing it reads shows this line.
    const WriteOutcomes::Reread found =
        rows ? WriteOutcomes::Expected::unknowable().in({}, *rows) : WriteOutcomes::Reread::failed;
    // The stock filter is off, so the article is looked for among all the rows returned.
    const std::optional<ProdutoPos> article =
        rows ? StockReplies::withReference(StockReplies::products(*rows, false), reference) : std::nullopt;
    // Empty both when the article is missing from the answer and when its figure is blank; the two
    // share one notice.
    const QString onHand = article ? article->Existencias.trimmed() : QString();
    if (found == WriteOutcomes::Reread::failed)
        _setNotice(QStringLiteral("O servidor não confirmou o envio de {p0} e o artigo não pôde ser lido de novo: o "
                                  "envio pode ter sido registado. Confira os movimentos de stock do artigo ou o "
                                  "documento de stock antes de enviar de novo."),
                   description);
    else if (onHand.isEmpty())
        _setNotice(QStringLiteral("O servidor não confirmou o envio de {p0}: pode ter sido registado. O artigo lido "
                                  "de novo não mostra a quantidade em stock. Confira os movimentos de stock do artigo "
                                  "ou o documento de stock antes de enviar de novo."),
                   description);
    else
        _setNotice(QStringLiteral("O servidor não confirmou o envio de {p0}: pode ter sido registado. O artigo lido "
                                  "de novo mostra {p1} em stock, número que não distingue este envio de outro igual. "
                                  "Confira os movimentos de stock do artigo ou o documento de stock antes de enviar "
                                  "de novo."),
                   description, onHand);
}

// Shows the notice kept from the unconfirmed send as the body of the question. Declining makes
// sendProduct put that notice back and send nothing.
QCoro::Task<bool> PosStockController::_repeatChosen(QString held)
{
    const PosText text = PosText::current();
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const bool again = co_await dialogs->confirm(_dialogParent, text.literal(QStringLiteral("Enviar de novo?")), held,
                                                 text.literal(QStringLiteral("Enviar de novo")),
                                                 text.literal(QStringLiteral("Não enviar")));
    co_return again;
}

// Company "1", a mode of value 0 and reference " AB1 " give "1|0|ab1". Quantity, unit and supplier
// are not part of the key, so a different amount of the same article is asked about too.
QString PosStockController::_heldKey(const GlobalData &session, PosStockMode mode, const QString &reference)
{
    return session.empresa() + u'|' + QString::number(int(mode)) + u'|' + reference.trimmed().toCaseFolded();
}

// ---- Scans --------------------------------------------------------------------

void PosStockController::enqueueScan(const QString &code, const QString &quantity)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    // Mode, supplier, unit and company are fixed at the moment of the scan; changing them later
    // does not affect codes already queued. The quantity comes from the scan, not from the field.
    LineValues values = _currentValues();
    values.quantity = StockReplies::scanQuantity(quantity);
    _scans.push_back({trimmed, values});
    _state.queuedScans = int(_scans.size());
    Q_EMIT changed();
    // One drain runs at a time, which keeps the scans in order. A running one picks up this code
    // by itself, as it tests the queue after each scan.
    if (!_draining)
        TaskStarter::start(this, _drainScans());
}

QCoro::Task<> PosStockController::_drainScans()
{
    _draining = true;
    while (!_scans.empty()) {
        const QueuedScan scan = _scans.front();
        co_await whileAlive(this, _applyScan(scan.code, scan.values));
        // The scan stays in the queue until it has been handled, so queuedScans counts the one in
        // progress as well.
        _scans.pop_front();
        _state.queuedScans = int(_scans.size());
        Q_EMIT changed();
    }
    _draining = false;
    Q_EMIT scansFinished();
}

// Sends the line only if the code finds exactly one article and that article has stock enabled. No
// match, several matches and an article without stock each end in their own notice, and nothing is
// sent.
QCoro::Task<> PosStockController::_applyScan(QString code, LineValues values)
{
    // The fields show what the scan sends: its code and its quantity.
    _state.search = code;
    _state.quantity = values.quantity;
    Q_EMIT changed();
    const bool stockOnly = values.mode == PosStockMode::inventory;
    const QList<ProdutoPos> found = co_await whileAlive(this, _search(code, values.session, stockOnly));
    // The search has already put up its failure notice; "no product" would overwrite it with
    // something untrue.
    if (_searchFailed)
        co_return;
    if (found.size() == 1 && found.first().hasStockEnabled()) {
        // sendProduct refuses at once while another line is going out, so without this wait the
        // scan would be lost.
        co_await whileAlive(this, _sendingEnded());
        co_await sendProduct(found.first(), false, values);
    } else if (found.size() == 1) {
        _setUi(QStringLiteral("productNoStock"), productDescription(found.first()));
        Q_EMIT changed();
    } else {
        _setUi(found.isEmpty() ? QStringLiteral("barcodeNoProduct") : QStringLiteral("barcodeMultipleProducts"));
        Q_EMIT changed();
    }
}

// Tests the flag again after each signal, because another line may have started before this
// coroutine resumed.
QCoro::Task<> PosStockController::_sendingEnded()
{
    QPointer<PosStockController> self(this);
    while (self && _state.sending)
        co_await qCoro(this, &PosStockController::sendEnded);
}

// ---- Voice and quick text -----------------------------------------------------

QCoro::Task<> PosStockController::_loadVoice()
{
    QPointer<PosStockController> self(this);
    std::optional<AppConfig> config;
    try {
        config = co_await ConfigService().load();
    } catch (...) {
        // Without settings, dictation listens in European Portuguese.
    }
    // The settings may arrive after the page has closed.
    if (self)
        _config = std::move(config);
}

void PosStockController::setVoiceText(const QString &text)
{
    _state.voiceText = text;
    Q_EMIT changed();
}

// Turns the text into lines for the list; unreadable text adds none and is kept for correction.
// Dictation passes false, so the words heard stay visible after they are added.
void PosStockController::addVoiceText(bool clearInput)
{
    const QList<StockVoiceItem> items =
        StockVoice::parse(_state.voiceText, QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000);
    if (items.isEmpty()) {
        _setNotice(QStringLiteral("Não consegui ler. Use por exemplo: 45 do L50 ou 1200 do por1234 cor 0."));
    } else {
        // Lines added in the same microsecond still need their own identifiers.
        QList<StockVoiceItem> fresh = items;
        for (StockVoiceItem &item : fresh) {
            while (std::any_of(_state.voiceItems.cbegin(), _state.voiceItems.cend(),
                               [&](const StockVoiceItem &old) { return old.id == item.id; }))
                item.id += u'+';
        }
        _state.voiceItems += fresh;
        _setNotice(QStringLiteral("{p0} linha(s) adicionada(s) por voz/texto."), QString::number(items.size()));
        if (clearInput)
            _state.voiceText.clear();
    }
    Q_EMIT changed();
}

void PosStockController::clearVoiceItems()
{
    _state.voiceItems.clear();
    Q_EMIT changed();
}

void PosStockController::removeVoiceItem(const QString &id)
{
    _state.voiceItems.removeIf([&](const StockVoiceItem &item) { return item.id == id; });
    Q_EMIT changed();
}

// Moves a dictated line into the fields and searches its reference. Nothing is sent: the user
// still picks the article from the results. The gross quantity is reset so that an earlier entry
// doesn't go along with this line.
QCoro::Task<> PosStockController::useVoiceItem(StockVoiceItem item)
{
    _state.quantity = item.quantity;
    _state.gross = QStringLiteral("0");
    _state.search = item.reference;
    _setNotice(QStringLiteral("A pesquisar {p0}..."), item.label());
    _state.products.clear();
    Q_EMIT changed();
    co_await fetchProducts(item.reference);
}

bool PosStockController::listening() const
{
    return _recognizer->isListening();
}

// Starts or stops dictation. The recognizer is initialized on first use and tried again at each
// call until that succeeds.
void PosStockController::toggleVoice()
{
    if (!_speechAvailable) {
        try {
            _speechAvailable = _recognizer->initialize();
        } catch (...) {
            _setUi(QStringLiteral("commonUnexpectedError"));
            Q_EMIT changed();
            return;
        }
    }
    if (_recognizer->isListening()) {
        _recognizer->stop();
    } else if (_speechAvailable) {
        // A blank locale in the settings counts as none.
        const QString locale = _config && !_config->speechLocale.trimmed().isEmpty() ? _config->speechLocale.trimmed()
                                                                                     : QStringLiteral("pt-PT");
        // The shared recognizer may still call back after the controller is gone, so the callback
        // holds a guarded pointer.
        QPointer<PosStockController> self(this);
        _recognizer->listen(locale, [self](const QString &words, bool final) {
            if (!self)
                return;
            // Each partial result replaces the one before; the list is filled once the final words
            // arrive.
            self->_state.voiceText = words;
            Q_EMIT self->changed();
            if (final)
                self->addVoiceText(false);
        });
        _setNotice(QStringLiteral("A ouvir stock..."));
    } else {
        _setNotice(QStringLiteral("O reconhecimento de voz não está disponível."));
    }
    Q_EMIT changed();
}
