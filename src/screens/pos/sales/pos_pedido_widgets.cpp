/*
 * Builds one article card and turns the article's fields into its text lines. The constructor lays
 * out title, reference, price and stock beside a round add button, leaving out the lines that have
 * nothing to say. The text functions are static and depend only on the article and, for the stock,
 * the current language. Taps on the card and clicks on the button both end in the one _onAdd
 * action, and _retranslate fills in the texts that depend on the language.
 */
#include "screens/pos/sales/pos_pedido_widgets.h"

#include "texts/bv_number_format.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Side of the round button in pixels; half of it, 18, becomes the corner radius that turns the
// square into a circle.
constexpr int _addButtonSize = 36;

QLabel *_plainLabel(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    // Article data is shown as typed: a "<" in it must not switch the label to rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    return label;
}

// The round icon button of a tile.
QToolButton *_actionButton(const QColor &color, const QIcon &icon, std::function<void()> onPressed,
                           const QString &objectName)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(_addButtonSize, _addButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    // %3 to %5 carry the same colour as the border, as a faint fill (alpha 20 of 255) that deepens
    // to 60 while pressed.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; background: "
                                         "rgba(%3, %4, %5, 20); } QToolButton:pressed { background: rgba(%3, %4, "
                                         "%5, 60); }")
                              .arg(color.name())
                              .arg(_addButtonSize / 2)
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue()));
    // onPressed is called without a test for an empty function, so the caller must pass a callable
    // one.
    QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

} // namespace

// The article is moved into _produto, so the body reads the member and not the parameter, which is
// spent by then.
ProdutoListTile::ProdutoListTile(ProdutoPos produto, std::function<void()> onAdd, QWidget *parent)
    : QFrame(parent), _produto(std::move(produto)), _onAdd(std::move(onAdd))
{
    setObjectName(QStringLiteral("product-tile"));
    setCursor(Qt::PointingHandCursor);
    // The id selector keeps the border on the card itself; the second rule stops the labels from
    // drawing a frame or ground of their own.
    setStyleSheet(QStringLiteral("#product-tile { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                 "#product-tile QLabel { border: none; background: transparent; }")
                      .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder)));
    const QColor priceColor = BvLook::seed;

    auto *title = new ElidedLabel(titleText(_produto), 2);
    title->setObjectName(QStringLiteral("product-title"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(title);
    // Empty when the title already is the reference, so that the same text does not stand twice.
    if (const QString reference = referenceText(_produto); !reference.isEmpty()) {
        QLabel *referenceLabel = _plainLabel(reference, QStringLiteral("product-reference"));
        QFont small = referenceLabel->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        referenceLabel->setFont(small);
        referenceLabel->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::labelText)));
        column->addWidget(referenceLabel);
    }
    QLabel *price = _plainLabel(priceText(_produto), QStringLiteral("product-price"));
    price->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(priceColor.name()));
    column->addWidget(price);
    // The label starts empty and gets its text in _retranslate; for an article without tracked
    // stock _stock stays null.
    if (_produto.stockQuantity()) {
        _stock = _plainLabel({}, QStringLiteral("product-stock-") + _produto.Referencia);
        column->addWidget(_stock);
    }

    _add = _actionButton(
        priceColor, ShippedIcon::icon(QStringLiteral("plus")),
        [this] {
            if (_onAdd)
                _onAdd();
        },
        QStringLiteral("product-add"));

    // Adding the column here also gives its labels, created without a parent, to the tile.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addLayout(column, 1);
    row->addWidget(_add, 0, Qt::AlignVCenter);

    // Registered last because _retranslate uses _add without a test for null.
    FervText::build(this, [this] { _retranslate(); });
}

// Works on a copy, so the article keeps its underscores: "AGUA_LISA" reads "AGUA LISA".
QString ProdutoListTile::titleText(const ProdutoPos &produto)
{
    if (produto.Descricao.isEmpty())
        return produto.Referencia;
    QString title = produto.Descricao;
    title.replace(u'_', u' ');
    return title;
}

QString ProdutoListTile::referenceText(const ProdutoPos &produto)
{
    return produto.Descricao.isEmpty() ? QString() : produto.Referencia;
}

QString ProdutoListTile::priceText(const ProdutoPos &produto)
{
    return produto.Preco_Venda + QStringLiteral(" / ") + produto.Unidade;
}

// The trim drops the blank left at the end when the article has no unit. A stock of 0 still gives
// a line; just an absent quantity gives none.
std::optional<QString> ProdutoListTile::stockText(const ProdutoPos &produto)
{
    const std::optional<double> quantity = produto.stockQuantity();
    if (!quantity)
        return std::nullopt;
    return (PosText::of().ui(QStringLiteral("stock")) + QStringLiteral(": ") + bvFormatQuantity(*quantity) + u' '
            + produto.Unidade)
        .trimmed();
}

void ProdutoListTile::_retranslate()
{
    if (_stock)
        _stock->setText(stockText(_produto).value_or(QString()));
    _add->setToolTip(PosText::of().ui(QStringLiteral("addOne")));
    // The button has an icon and no text, so the tooltip also serves as its name for screen
    // readers.
    _add->setAccessibleName(_add->toolTip());
}

void ProdutoListTile::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The release must still be inside the card, so sliding off before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onAdd)
        _onAdd();
}
