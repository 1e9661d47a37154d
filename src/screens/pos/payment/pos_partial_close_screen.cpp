/*
 * Lets the user pick, line by line, how much of a ticket to close now, and hands that choice back
 * to the awaiting caller. choose() pushes the page and waits for its answer; confirm() pops it
 * with the chosen lines, leave() pops it with none. The chosen quantities live in _selection
 * alone: the plus and minus buttons go through change(), which updates the selection and then has
 * _refresh() redraw the figures and cards from it. Cards are built once, in the order of the
 * selection's lines, so one index serves both.
 */
#include "screens/pos/payment/pos_partial_close_screen.h"

#include "pos/models/pos_pedido_utils.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString ui(const char *key, const TextValues &values = {})
{
    return PosText::of().ui(QString::fromLatin1(key), values);
}

QLabel *plainLabel(QWidget *parent, bool bold = false, double factor = 1)
{
    auto *label = new QLabel(parent);
    // Without this, QLabel guesses the format, and a ticket text that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(BvLook::scaled(label->font(), factor, bold));
    return label;
}

// A line's text on at most two lines, cut with an ellipsis.
ElidedLabel *cappedLabel(const QString &text, QWidget *parent, bool bold, double factor, const QColor &colour)
{
    auto *label = new ElidedLabel(text, 2, parent);
    label->setFont(BvLook::scaled(label->font(), factor, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QPushButton *quantityButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(ShippedIcon::icon(icon));
    button->setIconSize(QSize(24, 24));
    // The button shows only an icon, so this name is what a screen reader has to announce.
    button->setAccessibleName(name);
    return button;
}

} // namespace

PosPartialCloseScreen::PosPartialCloseScreen(QString reference, QList<LinhaPos> lines, QWidget *parent)
    : QWidget(parent), _reference(std::move(reference)), _selection(std::move(lines))
{
    // Must come first: the two calls after it write into the labels and walk the cards created
    // here.
    _build();
    _retranslate();
    _refresh();
}

QCoro::Task<std::optional<QList<PosPartialCloseLine>>>
PosPartialCloseScreen::choose(PageStack *stack, QString reference, QList<LinhaPos> lines)
{
    if (!stack)
        co_return std::nullopt;
    const QVariant answer = co_await stack->push(new PosPartialCloseScreen(reference, lines));
    // Tells leaving from choosing: leave() pops without a value, so the answer holds no list and
    // the caller gets nullopt.
    if (!answer.canConvert<QList<PosPartialCloseLine>>())
        co_return std::nullopt;
    co_return answer.value<QList<PosPartialCloseLine>>();
}

void PosPartialCloseScreen::_build()
{
    auto *page = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    _back = new QPushButton(ShippedIcon::icon(QStringLiteral("arrow-left")), {}, this);
    connect(_back, &QPushButton::clicked, this, &PosPartialCloseScreen::leave);
    _title = plainLabel(this, true, BvLook::FontSize::pageTitle);
    header->addWidget(_back);
    header->addWidget(_title, 1);
    page->addLayout(header);

    auto *summary = new QFrame(this);
    summary->setFrameShape(QFrame::StyledPanel);
    auto *summaryLayout = new QVBoxLayout(summary);
    _summaryTitle = plainLabel(summary, true);
    summaryLayout->addWidget(_summaryTitle);
    auto *figures = new QHBoxLayout;
    // Takes the member pointers by reference, so each call both creates the two labels and stores
    // them for later updates. The equal stretch shares the width among the columns.
    const auto figure = [&](QLabel *&caption, QLabel *&value) {
        auto *column = new QVBoxLayout;
        caption = plainLabel(summary, false, BvLook::FontSize::small);
        value = plainLabel(summary, true, BvLook::FontSize::sectionTitle);
        column->addWidget(caption);
        column->addWidget(value);
        figures->addLayout(column, 1);
    };
    figure(_selectedCaption, _selectedValue);
    figure(_openCaption, _openValue);
    figure(_linesCaption, _linesValue);
    summaryLayout->addLayout(figures);
    page->addWidget(summary);

    auto *scroll = new QScrollArea(this);
    // Makes the list follow the width of the viewport, so the cards fill it instead of staying at
    // their own size hint.
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setSpacing(10);
    for (int i = 0; i < _selection.lineCount(); ++i) {
        const LinhaPos &line = _selection.line(i);
        Card card;
        card.frame = new QFrame(list);
        // The style sheet in _refresh() selects the frame by this name, so it has to be set before
        // the first refresh and differ from card to card.
        card.frame->setObjectName(QStringLiteral("partial-line-%1").arg(i));
        auto *row = new QHBoxLayout(card.frame);
        auto *minus = quantityButton(QStringLiteral("minus"), QStringLiteral("−"), card.frame);
        minus->setObjectName(QStringLiteral("partial-minus-%1").arg(i));
        auto *plus = quantityButton(QStringLiteral("plus"), QStringLiteral("+"), card.frame);
        plus->setObjectName(QStringLiteral("partial-plus-%1").arg(i));
        // The index is captured by value because the loop variable is gone by the time of a click;
        // it is the line's position in both _selection and _cards.
        connect(minus, &QPushButton::clicked, this, [this, i] { change(i, -1); });
        connect(plus, &QPushButton::clicked, this, [this, i] { change(i, 1); });
        auto *quantity = new QVBoxLayout;
        card.quantity = plainLabel(card.frame, true, BvLook::FontSize::pageTitle);
        card.quantity->setAlignment(Qt::AlignCenter);
        card.of = plainLabel(card.frame, false, BvLook::FontSize::small);
        card.of->setAlignment(Qt::AlignCenter);
        quantity->addWidget(card.quantity);
        quantity->addWidget(card.of);
        auto *texts = new QVBoxLayout;
        card.description = cappedLabel(line.Descricao, card.frame, true, 1, BvLook::Colour::text);
        card.description->setObjectName(QStringLiteral("partial-description-%1").arg(i));
        card.detail = plainLabel(card.frame, false, BvLook::FontSize::small);
        // Set once here and not touched by _refresh(), so it keeps showing the line's own total
        // whatever quantity is chosen.
        card.detail->setText(line.Referencia + QStringLiteral(" • ") + line.Valor_Linha_Total);
        texts->addWidget(card.description);
        texts->addWidget(card.detail);
        // "-" is the server's word for no notes: nothing to warn about.
        if (const QString notes = lineNotes(line); !notes.isEmpty()) {
            card.flavours = cappedLabel(notes, card.frame, false, BvLook::FontSize::small, BvLook::Colour::figureWarning);
            card.flavours->setObjectName(QStringLiteral("partial-notes-%1").arg(i));
            card.flavours->setKeepsLineBreaks(true);
            texts->addWidget(card.flavours);
        }
        row->addWidget(minus);
        row->addLayout(quantity);
        row->addLayout(texts, 1);
        row->addWidget(plus);
        listLayout->addWidget(card.frame);
        _cards.append(card);
    }
    // Takes up the spare height, so a short list stays at the top with its cards unstretched.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    // Only the scroll area stretches, which keeps the summary above it and the continue button
    // below it in view however long the list is.
    page->addWidget(scroll, 1);

    _continue = new QPushButton(this);
    _continue->setObjectName(QStringLiteral("partial-continue"));
    _continue->setStyleSheet(BvLook::buttonSheet());
    _continue->setMinimumHeight(BvLook::Space::buttonHeight);
    connect(_continue, &QPushButton::clicked, this, &PosPartialCloseScreen::confirm);
    page->addWidget(_continue);
}

void PosPartialCloseScreen::_retranslate()
{
    _back->setText(ui("back"));
    _title->setText(ui("partialIssue", {{QStringLiteral("reference"), _reference}}));
    _summaryTitle->setText(ui("selectPartialItems"));
    _selectedCaption->setText(ui("selected"));
    _openCaption->setText(ui("remainsOpen"));
    _linesCaption->setText(ui("lines"));
    _continue->setText(ui("continuePayment"));
    // The "of" in each card's quantity text is translated too, but is put together in _refresh().
    _refresh();
}

void PosPartialCloseScreen::_refresh()
{
    _selectedValue->setText(PosPartialCloseSelection::formatAmount(_selection.selectedCents()));
    _openValue->setText(PosPartialCloseSelection::formatAmount(_selection.openCents()));
    _linesValue->setText(QString::number(_selection.selectedLineCount()));
    const QString of = ui("of");
    for (int i = 0; i < _cards.size(); ++i) {
        const Card &card = _cards.at(i);
        const bool chosen = _selection.chosenQuantity(i) > 0;
        card.quantity->setText(PosPartialCloseSelection::formatQuantity(_selection.chosenQuantity(i)));
        card.of->setText(of + u' ' + PosPartialCloseSelection::formatQuantity(_selection.fullQuantity(i)));
        const QColor border = chosen ? BvLook::seed : BvLook::Colour::cardBorder;
        const QColor fill = chosen ? BvLook::Colour::seedTint : BvLook::Colour::base;
        // The name in the selector keeps the border off the labels inside, since QLabel is itself
        // a QFrame. For the chosen card at index 3 the rule starts "QFrame#partial-line-3 {
        // border: 2px solid"; with nothing chosen the border is 1px.
        card.frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: %2px solid %3; border-radius: %4px; "
                                                 "background: %5; }")
                                      .arg(card.frame->objectName())
                                      .arg(chosen ? 2 : 1)
                                      .arg(BvLook::css(border))
                                      .arg(BvLook::Radius::card)
                                      .arg(BvLook::css(fill)));
    }
    _continue->setEnabled(_selection.canConfirm());
}

// Passes the step of -1 or 1 on unchecked, leaving the limits to the selection. The whole page is
// redrawn because one step can alter the totals and the continue button as well as the card.
void PosPartialCloseScreen::change(int index, int step)
{
    _selection.change(index, step);
    _refresh();
}

void PosPartialCloseScreen::confirm()
{
    // Repeats the condition that enables the button, so a direct call cannot return a selection
    // that may not be confirmed.
    if (!_selection.canConfirm())
        return;
    // The value must be exactly the list type that choose() tests for; another type would be taken
    // as leaving. Outside a stack nothing happens.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this, QVariant::fromValue(_selection.selectedLines()));
}

// Shared by the back button and the keyboard; the quantities chosen so far are dropped with the
// page.
void PosPartialCloseScreen::leave()
{
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

void PosPartialCloseScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the texts are set again; the cards and the selection stay, so a language switch keeps
    // the chosen quantities.
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

void PosPartialCloseScreen::keyPressEvent(QKeyEvent *event)
{
    // Key_Back is the back key of Android devices. Returning here leaves the event accepted,
    // whereas the base class would ignore it and let it travel on to the parent widget.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}
