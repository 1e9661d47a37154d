/*
 * Shows the lines of a committed entry as a page and lets the caller wait until it is closed.
 * open() pushes the page, the constructor places the header, the list and the button on a scaled
 * canvas, and finish() pops the page again. The rows inside the list are sized by hand:
 * _fillLines() builds them from the stored review at the canvas's current scale, and eventFilter()
 * has them rebuilt after a resize. Translated texts are set in _retranslate(), at construction and
 * again on a language change.
 */
#include "screens/pos/sales/classic_entry_review_screen.h"

#include "screens/pos/shared/classic_brand_header.h"
#include "screens/pos/shared/classic_button.h"
#include "screens/pos/shared/classic_canvas.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/page_stack.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr QRect _brandRect{0, 0, 255, 70};

// With points at 0 the label keeps its default font; the title and the user name use that, since
// their size is handed to the canvas's place() instead. PlainText makes a description containing
// "<" or "&" appear as written rather than be read as markup.
QLabel *_plainLabel(const QString &text, const QColor &colour, double points, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(BvLook::css(colour)));
    if (points > 0) {
        QFont font = label->font();
        font.setPixelSize(int(points));
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

// The brand corner: kovra's comes from the classic background picture, the
// other brands draw their own header.
QWidget *_brand(ClassicBrand brand)
{
    if (brand != ClassicBrand::kovra)
        return new ClassicBrandHeader(brand);
    auto *corner = new QLabel;
    const QPixmap base(QStringLiteral(":/assets/classic/pos_base.png"));
    // Without the picture the corner stays blank.
    if (!base.isNull())
        corner->setPixmap(base.copy(_brandRect));
    // The piece cut out is 255 by 70 pixels; it stretches with the label when the canvas gives it
    // another size.
    corner->setScaledContents(true);
    return corner;
}

// One committed line: the quantity, then the description with the details
// below it; sizes in the layout's points, at the canvas's scale.
QWidget *_line(const ClassicTicketLine &line, double scale)
{
    // At scale 1.5, 15 points become 22.5 and round to 23 pixels. The floor of 1 matters at tiny
    // scales: a size of 0 would make _plainLabel() skip the font size.
    const auto at = [scale](double points) { return std::max(1, int(std::lround(points * scale))); };
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(at(8), at(6), at(8), at(6));
    layout->setSpacing(at(16));
    QLabel *quantity = _plainLabel(line.quantity, BvLook::Colour::classicText, at(20), true);
    // The fixed width lines the descriptions up from row to row, however short or long the
    // quantity is.
    quantity->setFixedWidth(at(70));
    quantity->setAlignment(Qt::AlignRight | Qt::AlignTop);
    quantity->setWordWrap(false);
    layout->addWidget(quantity);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(at(2));
    texts->addWidget(_plainLabel(line.description, BvLook::Colour::classicText, at(20), true));
    // Blank details get no label, which would otherwise add an empty strip below the description.
    if (!line.details.trimmed().isEmpty())
        texts->addWidget(_plainLabel(line.details, BvLook::Colour::classicText, at(15)));
    layout->addLayout(texts, 1);
    return row;
}

QFrame *_divider()
{
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(BvLook::css(BvLook::Colour::classicText)));
    return divider;
}

} // namespace

ClassicEntryReviewScreen::ClassicEntryReviewScreen(ClassicWorkspacePages::EntryReview review, QWidget *parent)
    : QWidget(parent), _review(std::move(review))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _canvas = new ClassicCanvas;
    layout->addWidget(_canvas);

    // The header bar: brand, title, user.
    auto *bar = new QWidget;
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, BvLook::Colour::base);
    bar->setPalette(barPalette);
    _canvas->place(bar, {0, 0, ClassicCanvas::designWidth, 70});
    _canvas->place(_brand(_review.brand), _brandRect);
    // The title starts empty; _retranslate() fills it at the end of the constructor, when the
    // button it also labels exists.
    _title = _canvas->place(_plainLabel({}, BvLook::Colour::classicText, 0), {270, 10, 520, 50}, 24, true);
    _title->setObjectName(QStringLiteral("entry-review-title"));
    _title->setWordWrap(false);
    _title->setAlignment(Qt::AlignCenter);
    _user = _canvas->place(_plainLabel(_review.userName, BvLook::Colour::classicText, 0), {800, 10, 160, 50}, 16);
    _user->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The committed lines, separated by thin dividers.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("entry-review-lines"));
    list->setAutoFillBackground(true);
    QPalette listPalette = list->palette();
    listPalette.setColor(QPalette::Window, BvLook::Colour::base);
    list->setPalette(listPalette);
    _lines = new QVBoxLayout(list);
    _lines->setContentsMargins(0, 0, 0, 0);
    _lines->setSpacing(0);
    // This first fill uses the scale the canvas has before it is laid out; the event filter
    // installed below replaces the rows once the canvas is resized.
    _fillLines();
    auto *scroll = new QScrollArea;
    // The list follows the width of the scroll area, so long descriptions wrap instead of running
    // off sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    _canvas->place(scroll, {20, 85, 930, 420});

    _newEntry = _canvas->place(new ClassicButton({}, QStringLiteral("pos_botoes_cinza_peq.png")), {385, 525, 200, 55},
                               18, true);
    _newEntry->setObjectName(QStringLiteral("entry-review-new-entry"));
    _newEntry->setFontSize(18);
    connect(_newEntry, &ClassicButton::clicked, this, &ClassicEntryReviewScreen::finish);
    _canvas->installEventFilter(this);
    _retranslate();
}

void ClassicEntryReviewScreen::_fillLines()
{
    // takeAt() hands over the item but not its widget, so both are released here. deleteLater()
    // keeps a widget until control is back in the event loop; hide() stops the old rows from
    // showing among the new ones meanwhile. The closing stretch has no widget, only an item.
    while (QLayoutItem *item = _lines->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < _review.lines.size(); ++i) {
        // Dividers go between rows only: three lines give three rows and two dividers.
        if (i > 0)
            _lines->addWidget(_divider());
        _lines->addWidget(_line(_review.lines.at(i), _canvas->scale()));
    }
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // out.
    _lines->addStretch(1);
}

bool ClassicEntryReviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The lines are sized in the canvas's scale, known once the canvas has
    // taken its new size.
    if (watched == _canvas && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &ClassicEntryReviewScreen::_fillLines, Qt::QueuedConnection);
    // The resize is only watched here, and the canvas still handles it itself.
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> ClassicEntryReviewScreen::open(PageStack *stack, ClassicWorkspacePages::EntryReview review)
{
    // Without a stack there is nowhere to show the page, and the caller goes on at once.
    if (!stack)
        co_return;
    co_await stack->push(new ClassicEntryReviewScreen(std::move(review)));
}

QString ClassicEntryReviewScreen::title() const
{
    const PosText t = PosText::of();
    const QString kind = t.ui(_review.commandCard ? QStringLiteral("command") : QStringLiteral("table"));
    return kind + u' ' + _review.position + QStringLiteral(" · ") + t.ui(QStringLiteral("entryRegistered"));
}

void ClassicEntryReviewScreen::finish()
{
    // A page that is on no stack has nothing to close.
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

void ClassicEntryReviewScreen::changeEvent(QEvent *event)
{
    // Only the title and the button depend on the language; the user name and the lines are shown
    // as they came in the review.
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void ClassicEntryReviewScreen::_retranslate()
{
    _title->setText(title());
    _newEntry->setLabel(PosText::of().ui(QStringLiteral("newEntry")));
}
