/*
 * Lets the user find an article by text and pick one from a list. Typing goes to
 * CatalogArticlePickerState, which waits for a pause, runs the search coroutine and publishes
 * results, busy flag and error through changed(); the dialog then redraws itself from that state.
 * Each edit takes a new ticket, and a reply whose ticket is no longer current is dropped.
 * showCatalogArticlePicker opens the dialog and completes with the chosen row.
 */
#include "screens/catalog/catalog_article_picker.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/shipped_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CatalogArticlePickerState::CatalogArticlePickerState(Search search, std::optional<QString> excludeReference,
                                                     QObject *parent)
    : QObject(parent)
    , _search(std::move(search))
    , _exclude(std::move(excludeReference))
{
    // The run gets the ticket taken when the text was typed, not a new one, so an edit or close()
    // in the meantime makes it outdated.
    connect(&_pause, &Pause::elapsed, this, [this] { TaskStarter::start(this, _run(_pendingTicket, _pending)); });
}

QString CatalogArticlePickerState::reference(const Row &article)
{
    const QString code = article.value(QStringLiteral("Referencia"));
    return code.isEmpty() ? article.value(QStringLiteral("Codigo")) : code;
}

QString CatalogArticlePickerState::description(const Row &article)
{
    const QString text = article.value(QStringLiteral("Descricao"));
    return text.isEmpty() ? article.value(QStringLiteral("Nome")) : text;
}

bool CatalogArticlePickerState::offered(const Row &article) const
{
    const QString code = reference(article);
    // An article without any code cannot be offered, nor can the one excluded by the caller.
    if (code.isEmpty() || (_exclude && code == *_exclude))
        return false;
    // A row without "Activo" counts as active, but one that has it empty does not. " Sim " passes
    // after trimming and lowering; "0" is refused.
    const QString active = article.value(QStringLiteral("Activo"), QStringLiteral("true")).trimmed().toLower();
    return active == u"1" || active == u"true" || active == u"sim" || active == u"yes";
}

void CatalogArticlePickerState::search(const QString &text)
{
    _pause.stop();
    // Taken even for a text too short to search, so a reply still under way for the former text
    // cannot fill the list.
    const LatestRequest::Ticket ticket = _requests.next();
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 3) {
        _results.clear();
        // The outdated run returns without touching the state, so the busy flag has to be cleared
        // here.
        _busy = false;
        _error.clear();
        Q_EMIT changed();
        return;
    }
    // Results and error of the previous search stay visible during the pause; no change is
    // announced until the run starts.
    _pending = trimmed;
    _pendingTicket = ticket;
    _pause.start();
}

void CatalogArticlePickerState::close()
{
    _pause.stop();
    _requests.invalidate();
}

// The text is taken by value because _pending may be overwritten while the coroutine is suspended.
QCoro::Task<> CatalogArticlePickerState::_run(LatestRequest::Ticket ticket, QString text)
{
    // The dialog, and this object with it, may be destroyed before the reply arrives.
    const QPointer<CatalogArticlePickerState> self(this);
    _busy = true;
    _error.clear();
    Q_EMIT changed();
    std::exception_ptr failure;
    RowList rows;
    try {
        rows = co_await _search(text);
    } catch (...) {
        // The failure is kept and handled after the ticket check, so an outdated search fails
        // silently.
        failure = std::current_exception();
    }
    // self is tested first, since _requests is a member and gone with the object. An outdated run
    // leaves _busy alone: it now belongs to the newer search.
    if (!self || !_requests.isCurrent(ticket))
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const BrevantException &error) {
            // On failure the former results are kept and shown together with the error.
            _error = BrevantErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
        } catch (...) {
            _error = QStringLiteral("Não foi possível pesquisar artigos.");
        }
    } else {
        _results.clear();
        for (const Row &row : rows) {
            // The limit counts offered rows, not received ones: of 250 rows with 120 refused, 100
            // of the other 130 are kept.
            if (_results.size() >= maxResults)
                break;
            if (offered(row))
                _results << row;
        }
    }
    _busy = false;
    Q_EMIT changed();
}

CatalogArticlePicker::CatalogArticlePicker(CatalogArticlePickerState::Search search,
                                           std::optional<QString> excludeReference, QWidget *parent)
    : QDialog(parent)
    , _state(new CatalogArticlePickerState(std::move(search), std::move(excludeReference), this))
{
    setObjectName(QStringLiteral("catalog-article-picker"));
    resize(540, 420);
    auto *layout = new QVBoxLayout(this);
    _fieldLabel = new QLabel;
    layout->addWidget(_fieldLabel);
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("picker-search"));
    _field->setClearButtonEnabled(true);
    _field->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _fieldLabel->setBuddy(_field);
    layout->addWidget(_field);
    _hint = new QLabel;
    _hint->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::Colour::mutedText.name()));
    layout->addWidget(_hint);
    _progress = new QProgressBar;
    // An empty range makes the bar a moving busy indicator, as the progress of a search is
    // unknown.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("picker-error"));
    // The text may come from the server and must not be read as markup.
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::Colour::formError.name()));
    layout->addWidget(_error);
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("picker-results"));
    layout->addWidget(_list, 1);
    _close = new QPushButton;
    layout->addWidget(_close, 0, Qt::AlignRight);

    connect(_field, &QLineEdit::textChanged, _state, &CatalogArticlePickerState::search);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The list row doubles as the index into results(), which works because _refresh adds one
        // item per result in the same order. Sorting or filtering the list would break it.
        const int row = _list->row(item);
        if (row >= 0 && row < _state->results().size()) {
            _chosen = _state->results().at(row);
            accept();
        }
    });
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(_state, &CatalogArticlePickerState::changed, this, &CatalogArticlePicker::_refresh);
    FervText::build(this, [this] { _retranslate(); });
    _field->setFocus();
}

void CatalogArticlePicker::done(int result)
{
    // Accepting, rejecting and closing the window all pass through done, so no pending or running
    // search changes the state afterwards.
    _state->close();
    QDialog::done(result);
}

void CatalogArticlePicker::_retranslate()
{
    setWindowTitle(FervText::tr(QStringLiteral("Escolher artigo")));
    _fieldLabel->setText(FervText::tr(QStringLiteral("Referência ou descrição")));
    _hint->setText(FervText::tr(QStringLiteral("Escreva pelo menos 3 caracteres")));
    _close->setText(FervText::tr(QStringLiteral("Fechar")));
    // The error and the placeholder for a missing description are translated in _refresh, so a
    // language change has to run it too.
    _refresh();
}

void CatalogArticlePicker::_refresh()
{
    _progress->setVisible(_state->busy());
    _error->setText(_state->error().isEmpty() ? QString() : FervText::tr(_state->error()));
    _error->setVisible(!_state->error().isEmpty());
    _list->clear();
    for (const Row &article : _state->results()) {
        const QString text = CatalogArticlePickerState::description(article);
        // An article without a description still gets an item, otherwise the rows below it would
        // no longer match their results.
        _list->addItem(text.isEmpty() ? FervText::tr(QStringLiteral("Artigo sem descrição")) : text);
    }
}

QCoro::Task<std::optional<Row>> showCatalogArticlePicker(QWidget *context, CatalogArticlePickerState::Search search,
                                                         std::optional<QString> excludeReference)
{
    // The dialog is a child of context and may be deleted with it while open; the pointer then
    // turns null and the result is nothing.
    QPointer<CatalogArticlePicker> dialog =
        new CatalogArticlePicker(std::move(search), std::move(excludeReference), context);
    const int code = co_await openDialog(dialog);
    std::optional<Row> chosen;
    if (dialog) {
        if (code == QDialog::Accepted)
            chosen = dialog->chosen();
        // The choice is copied out before this. Deletion is deferred to the event loop, so the
        // dialog is not destroyed beneath its own running handlers.
        dialog->deleteLater();
    }
    co_return chosen;
}
