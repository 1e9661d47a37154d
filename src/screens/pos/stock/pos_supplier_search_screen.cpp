/*
 * Lets the user look up a supplier by text and pick one from a list of tappable rows. Return or
 * the search button starts the controller's search, and its changed signal leads to _refresh,
 * which redraws the page from the controller's state. Tapping a row or going back ends in _finish,
 * which reports the outcome to the page stack.
 */
#include "screens/pos/stock/pos_supplier_search_screen.h"

#include "screens/pos/stock/pos_supplier_search_controller.h"
#include "screens/pos/vendedor/vendedor_widgets.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"
#include "widgets/panel_rebuild.h"
#include "widgets/shipped_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Asks for the current texts at each call instead of keeping them, so _retranslate can simply run
// again after a language change.
QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

} // namespace

PosSupplierSearchScreen::PosSupplierSearchScreen(GlobalData session, QWidget *parent)
    : QWidget(parent), _controller(new PosSupplierSearchController(std::move(session), this))
{
    setObjectName(QStringLiteral("posSupplierSearchScreen"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    _back = new QPushButton(ShippedIcon::icon(QStringLiteral("arrow-left")), {}, this);
    _back->setObjectName(QStringLiteral("supplierBack"));
    _back->setStyleSheet(BvLook::buttonSheet(true));
    _title = VendedorWidgets::text(this, BvLook::FontSize::barTitle, true);
    bar->addWidget(_back);
    bar->addWidget(_title, 1);
    layout->addLayout(bar);

    _fieldLabel = VendedorWidgets::text(this, BvLook::FontSize::hint, false, BvLook::Colour::captionText);
    _fieldLabel->setObjectName(QStringLiteral("supplierSearchLabel"));
    layout->addWidget(_fieldLabel);
    auto *row = new QHBoxLayout;
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("supplierSearchQuery"));
    _field->addAction(ShippedIcon::icon(QStringLiteral("delivery")), QLineEdit::LeadingPosition);
    _searchButton = new QPushButton(ShippedIcon::icon(QStringLiteral("search")), {}, this);
    _searchButton->setObjectName(QStringLiteral("supplierSearchButton"));
    row->addWidget(_field, 1);
    row->addWidget(_searchButton);
    layout->addLayout(row);

    _progress = new QProgressBar(this);
    // An empty range turns the bar into a moving busy indicator, as the search has no measurable
    // progress.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    layout->addWidget(_progress);
    _failed = VendedorWidgets::text(this, 1.0, false, BvLook::Colour::fieldError);
    _failed->setObjectName(QStringLiteral("supplierSearchFailed"));
    _noResults = VendedorWidgets::text(this, 1.0, false, BvLook::Colour::mutedText);
    _noResults->setObjectName(QStringLiteral("supplierNoResults"));
    layout->addWidget(_failed);
    layout->addWidget(_noResults);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    // The stretch keeps the rows at the top. It must stay the last item, because _refresh clears
    // and inserts only in front of it.
    _rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    connect(_back, &QPushButton::clicked, this, [this] { _finish(std::nullopt); });
    connect(_field, &QLineEdit::returnPressed, this, &PosSupplierSearchScreen::_search);
    connect(_searchButton, &QPushButton::clicked, this, &PosSupplierSearchScreen::_search);
    connect(_controller, &PosSupplierSearchController::changed, this, &PosSupplierSearchScreen::_refresh);
    // Both need every widget to exist. The first _refresh works on the untouched state and so
    // hides the progress bar and both messages.
    _retranslate();
    _refresh();
}

void PosSupplierSearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _field->setFocus();
}

void PosSupplierSearchScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void PosSupplierSearchScreen::_retranslate()
{
    _title->setText(_ui("supplier"));
    _fieldLabel->setText(_ui("search"));
    _field->setPlaceholderText(_ui("searchEntityHint"));
    _searchButton->setToolTip(_ui("search"));
    _failed->setText(_ui("entitySearchFailed"));
    _noResults->setText(_ui("noResults"));
}

void PosSupplierSearchScreen::_search()
{
    // The controller makes the same check; repeating it here keeps the focus in the field when no
    // search would start.
    if (_controller->state().busy || _field->text().trimmed().isEmpty())
        return;
    _field->clearFocus();
    TaskStarter::start(this, _controller->search(_field->text()));
}

void PosSupplierSearchScreen::_refresh()
{
    const PosSupplierSearchController::State &state = _controller->state();
    _field->setEnabled(!state.busy);
    _searchButton->setEnabled(!state.busy);
    _progress->setVisible(state.busy);
    _failed->setVisible(state.failed);
    // A failed search also leaves an empty list, hence the test on failed. The searched flag stays
    // true after the first search, so busy must hide the text while a later one runs. Before any
    // search nothing is shown.
    _noResults->setVisible(state.searched && !state.busy && !state.failed && state.results.isEmpty());
    // Stops at the trailing stretch: with three rows the count is 4 and three items go. Deleting a
    // layout item does not delete its widget, so the widget is handed over separately, before its
    // item is gone.
    while (_rows->count() > 1) {
        QLayoutItem *item = _rows->takeAt(0);
        PanelRebuild::retire(item->widget());
        delete item;
    }
    int at = 0;
    for (const PosEntitySearchResult &supplier : state.results) {
        // The name over the code, and the forward arrow at the end; the
        // texts let the taps through to the row.
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("supplierRow"));
        auto *line = new QHBoxLayout(button);
        line->setContentsMargins(8, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *title = VendedorWidgets::text(button, 1.0, true);
        title->setText(supplier.name);
        QLabel *code = VendedorWidgets::text(button, BvLook::FontSize::hint, false, BvLook::Colour::mutedText);
        code->setText(supplier.entityCode);
        texts->addWidget(title);
        texts->addWidget(code);
        line->addLayout(texts, 1);
        QLabel *arrow = VendedorWidgets::symbol(QStringLiteral("arrow-right"), 20, button);
        line->addWidget(arrow);
        for (QLabel *part : {title, code, arrow})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size hint from its own text and icon, not from a layout inside
        // it, so the two lines could be cut off without this. The texts must be set before
        // measuring.
        button->setMinimumHeight(line->sizeHint().height());
        // Captures the supplier by value, since the next search clears the list that the loop's
        // reference points into.
        connect(button, &QPushButton::clicked, this, [this, supplier] { _finish(supplier); });
        _rows->insertWidget(at++, button);
    }
}

// An empty optional means the user went back without choosing: no signal is sent and the stack
// gets an invalid QVariant. For a choice the signal goes out before the page is popped, and
// outside a page stack it is the only result.
void PosSupplierSearchScreen::_finish(const std::optional<PosEntitySearchResult> &supplier)
{
    if (supplier)
        Q_EMIT supplierChosen(*supplier);
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this, supplier ? QVariant::fromValue(*supplier) : QVariant());
}
