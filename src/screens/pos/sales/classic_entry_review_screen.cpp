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

namespace {

constexpr QRect _brandRect{0, 0, 255, 70};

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
    if (!base.isNull())
        corner->setPixmap(base.copy(_brandRect));
    corner->setScaledContents(true);
    return corner;
}

// One committed line: the quantity, then the description with the details
// below it.
QWidget *_line(const ClassicTicketLine &line)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(16);
    QLabel *quantity = _plainLabel(line.quantity, BvLook::Colour::classicText, 20, true);
    quantity->setFixedWidth(70);
    quantity->setAlignment(Qt::AlignRight | Qt::AlignTop);
    quantity->setWordWrap(false);
    layout->addWidget(quantity);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_plainLabel(line.description, BvLook::Colour::classicText, 20, true));
    if (!line.details.trimmed().isEmpty())
        texts->addWidget(_plainLabel(line.details, BvLook::Colour::classicText, 15));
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
    auto *lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    for (qsizetype i = 0; i < _review.lines.size(); ++i) {
        if (i > 0)
            lines->addWidget(_divider());
        lines->addWidget(_line(_review.lines.at(i)));
    }
    lines->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    _canvas->place(scroll, {20, 85, 930, 420});

    _newEntry = _canvas->place(new ClassicButton({}, QStringLiteral("pos_botoes_cinza_peq.png")), {385, 525, 200, 55},
                               18, true);
    _newEntry->setObjectName(QStringLiteral("entry-review-new-entry"));
    _newEntry->setFontSize(18);
    connect(_newEntry, &ClassicButton::clicked, this, &ClassicEntryReviewScreen::finish);
    _retranslate();
}

QCoro::Task<> ClassicEntryReviewScreen::open(PageStack *stack, ClassicWorkspacePages::EntryReview review)
{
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
    if (PageStack *stack = PageStack::of(this))
        stack->pop(this);
}

void ClassicEntryReviewScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void ClassicEntryReviewScreen::_retranslate()
{
    _title->setText(title());
    _newEntry->setLabel(PosText::of().ui(QStringLiteral("newEntry")));
}
