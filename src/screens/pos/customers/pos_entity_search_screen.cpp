/*
 * Shows the customer search as a page with two modes, the list of matches and the record card, and
 * hands the picked customer back. The controller holds the state: widgets pass typing and clicks
 * to it, and its changed() signal leads to _refresh(), which redraws from that state.
 * recordChanged() swaps the list for a newly built card or back again. Picking a match or pressing
 * back ends in _finish(), which emits a signal and, inside a page stack, also pops the page.
 */
#include "screens/pos/customers/pos_entity_search_screen.h"

#include "screens/pos/customers/pos_entity_form_card.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/panel_rebuild.h"
#include "widgets/shipped_icon.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

// One match: the name over the tax number, "Editar" and "Selecione"; a tap
// anywhere else picks it too.
class ResultLine : public QFrame {
public:
    ResultLine(const Row &row, std::function<void()> edit, std::function<void()> pick, QWidget *parent)
        : QFrame(parent), _pick(std::move(pick))
    {
        setObjectName(QStringLiteral("entityResult"));
        // The rule names the object, so background and border apply to this frame and are not
        // taken over by the labels inside it.
        setStyleSheet(QStringLiteral("#entityResult { background: %1; border-bottom: 1px solid %2; }")
                          .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::lineRule)));
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        auto *texts = new QVBoxLayout;
        auto *title = new QLabel(row.firstNonBlank({u"Nome", u"Descricao"}), this);
        title->setObjectName(QStringLiteral("entityResultTitle"));
        // Names come from the server; as plain text, one holding "<b>" is shown as written instead
        // of being read as markup.
        title->setTextFormat(Qt::PlainText);
        auto *subtitle = new QLabel(row.firstNonBlank({u"Contribuinte", u"VatNumber"}), this);
        subtitle->setObjectName(QStringLiteral("entityResultSubtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        const PosText text = PosText::current();
        QString editText = text.ui(QStringLiteral("edit"));
        // Getting the key itself back is taken as having no text for it, and the label then comes
        // from FervText.
        if (editText == u"edit")
            editText = FervText::tr(QStringLiteral("Editar"));
        auto *editButton = bvButton(editText, std::move(edit), true, this);
        editButton->setObjectName(QStringLiteral("editEntity"));
        editButton->setIcon(ShippedIcon::icon(QStringLiteral("edit")));
        // The callback is copied here, not moved, because a tap on the line itself calls it too.
        auto *pickButton = bvButton(text.ui(QStringLiteral("select")), _pick, false, this);
        pickButton->setObjectName(QStringLiteral("pickEntity"));
        layout->addWidget(editButton);
        layout->addWidget(pickButton);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the line, so pressing and then dragging away picks nothing.
        // The buttons take their own clicks, so "Editar" does not also pick the customer.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _pick();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _pick;
};

// The error line in red: bold in the list section, plain above it.
QLabel *_errorText(bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The second placeholder is either the bold rule or nothing, so both kinds share the same red.
    label->setStyleSheet(QStringLiteral("color: %1;%2")
                             .arg(BvLook::css(BvLook::Colour::fieldError),
                                  bold ? QStringLiteral(" font-weight: bold;") : QString()));
    return label;
}

QProgressBar *_thinProgress(QWidget *parent)
{
    auto *progress = new QProgressBar(parent);
    // Equal minimum and maximum make Qt show a moving bar without a percentage, as the length of a
    // search is not known.
    progress->setRange(0, 0);
    progress->setMaximumHeight(4);
    progress->setTextVisible(false);
    // Its place is kept while no search runs, so the matches do not move
    // under the pointer as each search starts and ends.
    QSizePolicy kept = progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    progress->setSizePolicy(kept);
    return progress;
}

} // namespace

// Builds the widgets without their texts, which _retranslate() sets, so that a change of language
// needs no new page. The controller is a child of the screen and is destroyed with it.
PosEntitySearchScreen::PosEntitySearchScreen(GlobalData session, QWidget *parent, std::optional<QUrl> vatEndpoint)
    : QWidget(parent), _controller(new PosEntitySearchController(std::move(session), this)),
      _vatEndpoint(std::move(vatEndpoint))
{
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    _back = new QPushButton(this);
    _back->setObjectName(QStringLiteral("entitySearchBack"));
    _back->setIcon(ShippedIcon::icon(QStringLiteral("arrow-left")));
    connect(_back, &QPushButton::clicked, this, [this] { _finish(std::nullopt); });
    _title = new QLabel(this);
    // Kept at normal size for the headings further down; only the title gets the scaled copy.
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(BvLook::scaled(bold, BvLook::FontSize::barTitle));
    bar->addWidget(_back);
    bar->addWidget(_title, 1);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    // Lets the body follow the width of the scroll area; otherwise it would keep its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(18, 18, 18, 18);
    _progress = _thinProgress(body);
    _progress->setObjectName(QStringLiteral("entitySearchProgress"));
    layout->addWidget(_progress);
    _error = _errorText(false, body);
    _error->setObjectName(QStringLiteral("entitySearchError"));
    layout->addWidget(_error);

    _modes = new QStackedWidget(body);
    _listPage = new QWidget(_modes);
    auto *list = new QVBoxLayout(_listPage);
    list->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    _searchHeading = new QLabel(_listPage);
    _searchHeading->setFont(bold);
    // The empty text is filled in by _retranslate(), as for the search button.
    _newButton = bvButton(
        {}, [this] { _controller->newRecord(); }, true, _listPage);
    _newButton->setObjectName(QStringLiteral("newEntity"));
    _newButton->setIcon(ShippedIcon::icon(QStringLiteral("plus")));
    header->addWidget(_searchHeading, 1);
    header->addWidget(_newButton);
    list->addLayout(header);

    auto *searchLine = new QHBoxLayout;
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(2);
    _fieldLabel = new QLabel(_listPage);
    _field = new QLineEdit(_listPage);
    _fieldLabel->setBuddy(_field);
    _field->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition)
        ->setObjectName(QStringLiteral("searchIcon"));
    // Offered while there is something to clear, blanks aside.
    _clearAction = _field->addAction(ShippedIcon::icon(QStringLiteral("close")), QLineEdit::TrailingPosition);
    _clearAction->setObjectName(QStringLiteral("clearSearch"));
    // The field starts empty, and textChanged shows the action once there is more than blanks.
    _clearAction->setVisible(false);
    connect(_clearAction, &QAction::triggered, _field, &QLineEdit::clear);
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        _clearAction->setVisible(!text.trimmed().isEmpty());
        // Emptying the field, by the button or by deleting the last character, clears the list at
        // once without the pause. When the controller's text is already empty the other branch
        // runs, and there an equal text does nothing.
        if (text.isEmpty() && !_controller->searchText().isEmpty())
            _controller->clearSearch(); // the clear button
        else
            _controller->setSearchText(text);
    });
    fieldColumn->addWidget(_fieldLabel);
    fieldColumn->addWidget(_field);
    // Enter works even while the search button is disabled by a running search; the new search
    // then supersedes the old one.
    connect(_field, &QLineEdit::returnPressed, _controller, &PosEntitySearchController::runSearchNow);
    _searchButton = bvButton(
        {}, [this] { _controller->runSearchNow(); }, false, _listPage);
    _searchButton->setObjectName(QStringLiteral("searchEntities"));
    _searchButton->setIcon(ShippedIcon::icon(QStringLiteral("search-white")));
    _searchButton->setFixedHeight(56);
    searchLine->addLayout(fieldColumn, 1);
    searchLine->addWidget(_searchButton, 0, Qt::AlignBottom);
    list->addLayout(searchLine);
    // The list section shows the search's progress and error again, under
    // its own search line.
    _listProgress = _thinProgress(_listPage);
    _listProgress->setObjectName(QStringLiteral("entityListProgress"));
    list->addWidget(_listProgress);
    _listError = _errorText(true, _listPage);
    _listError->setObjectName(QStringLiteral("entityListError"));
    list->addWidget(_listError);

    _noResults = new QLabel(_listPage);
    _noResults->setFont(bold);
    list->addWidget(_noResults);
    // The matches have a host of their own, so that a rebuild can empty its layout without
    // touching the search line above.
    _rowsHost = new QWidget(_listPage);
    _rowsLayout = new QVBoxLayout(_rowsHost);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(0);
    list->addWidget(_rowsHost);
    list->addStretch();
    _modes->addWidget(_listPage);

    // Stays empty until a record is opened; _showRecord() puts each card in here.
    _cardHost = new QWidget(_modes);
    _cardLayout = new QVBoxLayout(_cardHost);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    _modes->addWidget(_cardHost);
    layout->addWidget(_modes, 1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(_controller, &PosEntitySearchController::changed, this, &PosEntitySearchScreen::_refresh);
    connect(_controller, &PosEntitySearchController::recordChanged, this, &PosEntitySearchScreen::_showRecord);
    // A pick from the button and one from a tap on the line both arrive here through the
    // controller's use(), so there is one way out with a result.
    connect(_controller, &PosEntitySearchController::chosen, this,
            [this](const PosEntitySearchResult &result) { _finish(result); });
    FervText::build(this, [this] { _retranslate(); });
}

PosEntitySearchScreen::~PosEntitySearchScreen() = default;

void PosEntitySearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page is shown again when it comes back into view; focus and first search belong to the
    // first time only, so a later return leaves the user's place alone.
    if (_firstShown)
        return;
    _firstShown = true;
    // One opens the search to type a name: the field is ready for it.
    _field->setFocus(Qt::OtherFocusReason);
    // After the first frame: a text already there is searched at once.
    QTimer::singleShot(0, this, [this] {
        // The same limit as in load(): a shorter text would only clear the list. The timer is
        // bound to the screen and does not fire once that is gone.
        if (_controller->searchText().trimmed().size() >= 2)
            _controller->runSearchNow();
    });
}

void PosEntitySearchScreen::_retranslate()
{
    const PosText text = PosText::current();
    _title->setText(text.ui(QStringLiteral("entity")));
    _back->setToolTip(text.ui(QStringLiteral("back")));
    _searchHeading->setText(text.ui(QStringLiteral("search")));
    _newButton->setText(FervText::upper(text.ui(QStringLiteral("new"))));
    _field->setPlaceholderText(text.ui(QStringLiteral("entitySearchHint")));
    _fieldLabel->setText(text.ui(QStringLiteral("searchEntity")));
    // The label is a separate widget, so its text is repeated here for screen readers.
    _field->setAccessibleName(_fieldLabel->text());
    _clearAction->setToolTip(text.ui(QStringLiteral("clear")));
    _searchButton->setText(text.ui(QStringLiteral("search")));
    _noResults->setText(text.ui(QStringLiteral("noResults")));
    // Forced because the buttons on the lines carry translated texts, while the rows themselves
    // have not changed.
    _rebuildRows(true);
    _refresh();
}

void PosEntitySearchScreen::_refresh()
{
    // Everything below is derived from the controller on each call, so calling this too often does
    // no harm and no widget state has to be remembered.
    const bool busy = _controller->busy();
    _progress->setVisible(busy);
    _listProgress->setVisible(busy);
    const std::optional<QString> error = _controller->error();
    // A save's unknown outcome, settled, is told where a failed search is.
    const std::optional<QString> said = error ? error : _controller->notice();
    for (QLabel *line : {_error, _listError}) {
        // Without anything to say the lines are emptied as well as hidden, so an old message
        // cannot flash up when they show again.
        line->setText(said ? FervText::tr(*said) : QString());
        line->setVisible(said.has_value());
    }
    _searchButton->setEnabled(!busy);
    // "No results" is a finding, so it needs a finished search without an error; before the first
    // search an empty list says nothing.
    _noResults->setVisible(!busy && !error && _controller->searched() && _controller->rows().isEmpty());
    // Written only when different, since setText() would move the cursor while the user types. The
    // textChanged it causes brings the controller its own text, which is ignored.
    if (_field->text() != _controller->searchText())
        _field->setText(_controller->searchText());
    _rebuildRows();
}

void PosEntitySearchScreen::_rebuildRows(bool force)
{
    // Rebuilt only when the rows changed, so a redraw never drops a tap.
    const RowList &rows = _controller->rows();
    // changed() also comes for busy, error and notice, when the lines can stay. Replacing a line
    // between press and release would lose the click.
    if (!force && rows == _shownRows)
        return;
    // Remembered before building, so that the next call compares with what is on screen.
    _shownRows = rows;
    PanelRebuild::clear(_rowsLayout);
    for (const Row &row : rows) {
        // The callbacks hold their own copy of the row, because the controller's list may be
        // replaced while the line still exists. edit() takes its row by value too, so a read under
        // way does not need the line.
        _rowsLayout->addWidget(new ResultLine(
            row, [this, row] { TaskStarter::start(_controller, _controller->edit(row)); },
            [this, row] { _controller->use(row); }, _rowsHost));
    }
}

void PosEntitySearchScreen::_showRecord()
{
    PanelRebuild::retire(_card);
    // Deleted later, not at once: a save started from the card closes the record, so this can run
    // while the form's own code is still waiting for that save to return.
    if (_form)
        _form->deleteLater();
    // Reset before the early return below, so that the next call does not retire the same card or
    // form again.
    _card = nullptr;
    _form = nullptr;
    const std::optional<Row> &record = _controller->openRecord();
    // No open record means back to the list, whose rows and search text were kept meanwhile.
    if (!record) {
        _modes->setCurrentWidget(_listPage);
        return;
    }
    // A fresh card for every record opened.
    _form = new PosEntityFormController(*record, _controller->editingNew(),
                                        PosEntityFormController::callbacksOf(_controller), _controller, _vatEndpoint);
    // The card shows and edits through the form controller made just before it, so both are
    // replaced together and no typed value passes from one customer to the next.
    _card = new PosEntityFormCard(_form, _cardHost);
    _cardLayout->addWidget(_card);
    _modes->setCurrentWidget(_cardHost);
}

void PosEntitySearchScreen::_finish(const std::optional<PosEntitySearchResult> &result)
{
    // The signal goes out before the page is popped, so listeners still find the screen in its
    // place.
    if (result)
        Q_EMIT entityChosen(*result);
    else
        Q_EMIT backRequested();
    // Outside a page stack only the signal tells the result. Inside one the opener receives the
    // customer, or an invalid QVariant when the user went back.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this, result ? QVariant::fromValue(*result) : QVariant());
}
