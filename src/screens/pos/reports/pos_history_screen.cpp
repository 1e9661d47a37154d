/*
 * Shows the document history as a searchable list of painted cards, with PosHistoryController
 * holding the data. Each changed signal runs _refreshView, which picks one of four stacked pages
 * by index (busy, error, empty, list), so the order in which the constructor adds them is binding.
 * Typing goes to the controller, whose filtered list comes back through _rebuildList into the
 * model. Opening a card asks the controller for the invoice and passes it to the caller's preview
 * function. The line about pending closes needs both the inform and the confirm function in Pages.
 */
#include "screens/pos/reports/pos_history_screen.h"

#include "screens/pos/reports/pos_history_controller.h"
#include "screens/pos/reports/pos_page_parts.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Starts above Qt::UserRole, clear of the roles Qt itself uses.
enum Role { numberRole = Qt::UserRole + 1, customerRole, totalRole };

// Each card wears the receipt symbol.
const QString _cardIcon = QStringLiteral(":/assets/icons/receipt.svg");

// The documents the search leaves, as the cards read them; each card's
// texts are made only when it is drawn.
class HistoryModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces everything in one reset. A reset also drops the view's selection, so _rebuildList
    // calls this only when the list has really changed.
    void setDocuments(QList<PosHistoryDocument> documents)
    {
        beginResetModel();
        _documents = std::move(documents);
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: only the invisible root has rows.
        return parent.isValid() ? 0 : int(_documents.size());
    }

    // A row past the end or a role not listed here yields an empty QVariant, which the delegate
    // would read as an empty string.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= _documents.size())
            return {};
        const PosHistoryDocument &document = _documents.at(index.row());
        switch (role) {
        // The display role answers with the same text as the number, so a reader that knows only
        // Qt's standard roles still gets a meaningful one.
        case Qt::DisplayRole:
        case numberRole: {
            QString number = document.displayNumber();
            if (!document.date.trimmed().isEmpty())
                number += u' ' + document.date.trimmed();
            return number;
        }
        case customerRole: {
            // The final consumer reads in the interface language here; the
            // invoice keeps the words the tax rules write.
            const QString customer = document.displayCustomer();
            // Only this exact text is translated; other customer names pass through as they are.
            return customer == u"Consumidor final" ? PosText::current().literal(customer) : customer;
        }
        // A blank total becomes a dash, so the right side of the card is not left empty.
        case totalRole:
            return document.total.trimmed().isEmpty() ? QStringLiteral("-") : document.total;
        case Qt::DecorationRole:
            return _cardIcon;
        default:
            return {};
        }
    }

private:
    QList<PosHistoryDocument> _documents;
};

// A card: document icon, the number and date on one line, the customer
// under it, the total and a chevron on the right. Painted, so a long
// history filters without building widgets.
class HistoryCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height must hold what paint() lays out. With both fonts 16 high it is 2 * 16 + 28 = 60;
    // the card takes 54 of that, the first line starts 10 below its top, the second 19 below the
    // first, and 9 remain under the text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // As wide as the list: the view gives each card its width.
        return {0, 2 * option.fontMetrics.height() + 28};
    }

    // Works inwards from both edges: the icon on the left, the chevron and total on the right, and
    // the two text lines in what is left between them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses the same painter for the other cards, so pen, brush and fonts are put back
        // at the end.
        painter->save();
        // The inset makes the gap between cards: 3 pixels from each neighbour, 6 in all.
        const QRect card = option.rect.adjusted(4, 3, -4, -3);
        painter->setPen(BvLook::Colour::cardBorder);
        painter->setBrush(option.state & QStyle::State_MouseOver ? BvLook::Colour::seedTint : BvLook::Colour::base);
        painter->drawRoundedRect(card, 8, 8);
        const int iconSize = 24;
        const QRect icon(card.left() + 12, card.center().y() - iconSize / 2, iconSize, iconSize);
        QIcon(index.data(Qt::DecorationRole).toString()).paint(painter, icon);
        const QRect chevron(card.right() - 28, card.center().y() - 8, 16, 16);
        ShippedIcon::icon(QStringLiteral("chevron-right")).paint(painter, chevron);

        QFont bold = option.font;
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        const QString total = index.data(totalRole).toString();
        // Measured in bold because it is drawn in bold. The total is not shortened; a long one
        // takes its room from the text lines instead.
        const int totalWidth = boldMetrics.horizontalAdvance(total) + 8;
        const QRect totalRect(chevron.left() - totalWidth - 6, card.top(), totalWidth, card.height());
        painter->setPen(BvLook::Colour::text);
        painter->setFont(bold);
        painter->drawText(totalRect, Qt::AlignRight | Qt::AlignVCenter, total);

        const int left = icon.right() + 12;
        // In an item 400 wide starting at 0, the icon ends at 39, so the text starts at 51. The
        // chevron starts at 367; a total 50 wide gets a box of 58 starting at 303, which leaves
        // 303 - 51 - 8 = 244 for the text.
        const int width = totalRect.left() - left - 8;
        const QRect first(left, card.top() + 10, width, boldMetrics.height());
        // Still uses the bold font and text colour set for the total; the customer line below
        // switches both.
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                          boldMetrics.elidedText(index.data(numberRole).toString(), Qt::ElideRight, width));
        painter->setFont(option.font);
        painter->setPen(BvLook::Colour::mutedText);
        const QRect second(left, first.bottom() + 4, width, option.fontMetrics.height());
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(customerRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }
};

// The stretches above and below share the spare height equally, which keeps the widgets in the
// middle; the layout makes the new page their parent.
QWidget *_centred(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// Covers the page while a document is rebuilt, so no second tap goes out.
class Veil : public QWidget {
public:
    explicit Veil(QWidget *parent) : QWidget(parent)
    {
        // A QWidget subclass paints a style sheet background only with this attribute; without it
        // the veil would not tint the page.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::busyVeil)));
        auto *layout = new QVBoxLayout(this);
        auto *bar = new QProgressBar(this);
        // An empty range makes the bar run without showing progress, as the length of a rebuild is
        // not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumWidth(200);
        layout->addStretch();
        layout->addWidget(bar, 0, Qt::AlignHCenter);
        layout->addStretch();
        // The veil lies in no layout, so it watches its parent's resizing to keep covering it.
        parent->installEventFilter(this);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The parent already has its new size when this event arrives. The event is only observed,
        // and the parent still handles it afterwards.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
};

} // namespace

// Builds the widgets mostly without texts, which the callback at the end fills in. No request
// starts here; the first reading waits for showEvent.
PosHistoryScreen::PosHistoryScreen(GlobalData session, Pages pages, QWidget *parent)
    : QWidget(parent), _controller(new PosHistoryController(std::move(session), this)), _pages(std::move(pages))
{
    setObjectName(QStringLiteral("posHistoryScreen"));
    auto *outer = new QVBoxLayout(this);
    const PosPageParts::Bar top = PosPageParts::bar(this);
    QHBoxLayout *bar = top.layout;
    _back = top.back;
    _title = top.title;
    _refresh = new QToolButton(this);
    _refresh->setObjectName(QStringLiteral("historyRefresh"));
    _refresh->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    connect(_refresh, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->load()); });
    bar->addWidget(_refresh);
    outer->addLayout(bar);

    _pendingLine = new QWidget(this);
    _pendingLine->setObjectName(QStringLiteral("historyPending"));
    _pendingLine->setAttribute(Qt::WA_StyledBackground);
    _pendingLine->setStyleSheet(QStringLiteral("#historyPending { background: %1; border: 1px solid %2; }")
                                    .arg(BvLook::css(BvLook::Colour::noticeFill),
                                         BvLook::css(BvLook::Colour::noticeBorder)));
    auto *pendingLayout = new QHBoxLayout(_pendingLine);
    _pendingText = PosPageParts::plainLabel(_pendingLine, {}, Qt::AlignLeft | Qt::AlignVCenter);
    _review = bvButton({}, [this] { _reviewPending(); }, false, _pendingLine);
    _review->setObjectName(QStringLiteral("historyReviewPending"));
    pendingLayout->addWidget(_pendingText, 1);
    pendingLayout->addWidget(_review);
    // Stays hidden until a refresh finds pending closes and both dialogue functions.
    _pendingLine->hide();
    outer->addWidget(_pendingLine);

    _body = new QStackedWidget(this);
    // Page 0 of the stack: _refreshView selects pages by number, so inserting or moving one means
    // changing the numbers there too.
    _body->addWidget(PosPageParts::busyView(_body));
    const PosPageParts::ErrorView failed =
        PosPageParts::errorView(_body, [this] { TaskStarter::start(this, _controller->load()); });
    _errorText = failed.text;
    _retry = failed.retry;
    _body->addWidget(failed.view);

    _noDocuments = PosPageParts::plainLabel(_body);
    _body->addWidget(_centred(_body, {_noDocuments}));

    auto *listPage = new QWidget(_body);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(listPage);
    _search->setObjectName(QStringLiteral("historySearch"));
    _search->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // Shown while something other than blanks is typed.
    _clearSearch = _search->addAction(ShippedIcon::icon(QStringLiteral("clear")), QLineEdit::TrailingPosition);
    _clearSearch->setObjectName(QStringLiteral("historySearchClear"));
    _clearSearch->setVisible(false);
    // Clearing emits textChanged, so the controller's filter and this icon follow without further
    // code.
    connect(_clearSearch, &QAction::triggered, _search, &QLineEdit::clear);
    connect(_search, &QLineEdit::textChanged, _controller, &PosHistoryController::setSearchText);
    connect(_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { _clearSearch->setVisible(!text.trimmed().isEmpty()); });
    listLayout->addWidget(_search);
    _list = new QListView(listPage);
    _list->setObjectName(QStringLiteral("historyList"));
    _model = new HistoryModel(_list);
    _list->setModel(_model);
    _list->setItemDelegate(new HistoryCardDelegate(_list));
    // Mouse moves reach the list with no button held, for the hover tint of the cards.
    _list->setMouseTracking(true);
    // Lets the view take one card's size for all, which holds because sizeHint depends on the font
    // and not on the row.
    _list->setUniformItemSizes(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // One tap can raise both clicked and activated, depending on the platform. Once a rebuild has
    // begun, opening() makes _open drop the second.
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) { _open(index.row()); });
    connect(_list, &QListView::activated, this, [this](const QModelIndex &index) { _open(index.row()); });
    listLayout->addWidget(_list, 1);
    _noneFound = PosPageParts::plainLabel(listPage);
    listLayout->addWidget(_noneFound, 1);
    _body->addWidget(listPage);
    outer->addWidget(_body, 1);

    _veil = new Veil(this);

    connect(_controller, &PosHistoryController::changed, this, &PosHistoryScreen::_refreshView);
    connect(_controller, &PosHistoryController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    connect(_controller, &PosHistoryController::searchCleared, this, [this] {
        // The controller has already emptied its search text, so the field is cleared quietly.
        // That silences the icon's handler as well, which is why the icon is hidden by hand.
        const QSignalBlocker quiet(_search);
        _search->clear();
        _clearSearch->setVisible(false);
    });
    // The refresh follows the texts because the error and the pending line are worded in
    // _refreshView, not in _retranslate.
    FervText::build(this, [this] {
        _retranslate();
        _refreshView();
    });
}

// Returns when the page is popped, and at once if there is no stack.
QCoro::Task<> PosHistoryScreen::open(PageStack *stack, GlobalData session, Pages pages)
{
    if (!stack)
        co_return;
    co_await stack->push(new PosHistoryScreen(std::move(session), std::move(pages)));
}

void PosHistoryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, for instance after being covered; only the first time reads
    // the list, so the search and scroll position survive a return.
    if (_firstShown)
        return;
    _firstShown = true;
    TaskStarter::start(this, _controller->load());
    // The count serves only the pending line, which stays hidden without both functions, so the
    // request is spared.
    if (_pages.inform && _pages.confirm)
        TaskStarter::start(this, _controller->countPendingCloses());
}

void PosHistoryScreen::_retranslate()
{
    const PosText text = PosText::current();
    _title->setText(text.ui(QStringLiteral("history")));
    _refresh->setToolTip(text.ui(QStringLiteral("refresh")));
    _retry->setText(text.ui(QStringLiteral("retry")));
    _noDocuments->setText(text.ui(QStringLiteral("noDocuments")));
    _noneFound->setText(text.ui(QStringLiteral("noDocumentsFound")));
    _search->setPlaceholderText(text.ui(QStringLiteral("searchHistory")));
    _clearSearch->setToolTip(text.ui(QStringLiteral("clear")));
    _review->setText(FervText::tr(QStringLiteral("Rever")));
}

// Brings the whole page in line with the controller, whatever caused the change.
void PosHistoryScreen::_refreshView()
{
    _refresh->setEnabled(!_controller->loading());
    // Sized before it is shown, so the veil covers the page even if no resize has reached it yet.
    _veil->setGeometry(rect());
    _veil->setVisible(_controller->opening());
    if (_controller->opening())
        _veil->raise();
    const int pending = _controller->pendingCloses();
    _pendingLine->setVisible(pending > 0 && _pages.inform && _pages.confirm);
    _pendingText->setText(FervText::format(QStringLiteral("Fechos por confirmar: {p0}"), {QString::number(pending)}));
    // The order decides: loading hides an old error, and an error hides the documents kept from an
    // earlier read. The empty page looks at the unfiltered list, so a search without matches stays
    // on the list page, where the field can still be edited.
    if (_controller->loading()) {
        _body->setCurrentIndex(0);
    } else if (_controller->error()) {
        _errorText->setText(FervText::tr(*_controller->error()));
        _body->setCurrentIndex(1);
    } else if (_controller->documents().isEmpty()) {
        _body->setCurrentIndex(2);
    } else {
        _rebuildList();
        _body->setCurrentIndex(3);
    }
}

void PosHistoryScreen::_rebuildList()
{
    const QList<PosHistoryDocument> &shown = _controller->shown();
    // Another change (a reprint starting) keeps the cards and their scroll.
    if (shown.constData() != _cards.constData() || shown.size() != _cards.size()) {
        // The test compares buffer addresses, which works because copies of a QList share their
        // data. Keeping a copy also keeps the old buffer allocated, so a new list cannot appear at
        // the same address and pass for unchanged.
        _cards = shown;
        // The cast holds because the constructor assigns nothing but a HistoryModel, a type known
        // only in this source file.
        static_cast<HistoryModel *>(_model)->setDocuments(shown);
    }
    // The cards and the "none found" text share the space below the search field, and exactly one
    // of them is visible.
    _list->setVisible(!shown.isEmpty());
    _noneFound->setVisible(shown.isEmpty());
}

// The row counts within the filtered list, which the model shows in the same order. The range
// check catches a row that no longer exists.
void PosHistoryScreen::_open(int row)
{
    if (row < 0 || row >= _controller->shown().size() || _controller->opening())
        return;
    // Document, preview function and session are copied, because the list may be replaced while
    // the rebuild is waiting.
    const PosHistoryDocument document = _controller->shown().at(row);
    const auto preview = _pages.preview;
    const GlobalData session = _controller->session();
    TaskStarter::start(this, _controller->reprint(document),
                       [this, preview, session](const std::optional<PosInvoice> &invoice) {
                           // No invoice needs no message here: the controller has already reported
                           // a failure through notice. Without a preview function the invoice is
                           // dropped.
                           if (invoice && preview)
                               TaskStarter::start(this, preview(*invoice, session));
                       });
}

void PosHistoryScreen::_reviewPending()
{
    if (!_pages.inform || !_pages.confirm)
        return;
    // A settled close may add a document to the list: both are read again.
    TaskStarter::start(this, PosPendingCloseDialogue::reviewAll(_controller->session(), _pages, this), [this](bool) {
        // The answer of the review is ignored and both requests are made either way. They run side
        // by side and each refreshes the page when it ends.
        TaskStarter::start(this, _controller->countPendingCloses());
        TaskStarter::start(this, _controller->load());
    });
}
