/*
 * Builds small widgets that show parts of an entity row, taking their values from
 * EntityDisplayValues and their pictures from the helpers at the top. Constructors create and
 * style the child labels first and fill them last, since filling writes to those labels. Two of
 * the classes keep a copy of the row, because their texts are produced again from it through
 * FervText callbacks. Parts without a value are mostly hidden rather than left blank, so the
 * layout closes the gap.
 */
#include "widgets/entity_display.h"

#include "services/entities/entity_display_values.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int _markSize = 15;
constexpr int _statusIconSize = 16;
const QSize _flagBox(22, 16);

QPixmap _blackCircle(qreal ratio)
{
    // Allocated in device pixels, 30 by 30 at ratio 2, while the painter below works in the 15 by
    // 15 logical units set by the device pixel ratio.
    QPixmap pixmap(QSize(_markSize, _markSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Inset by one unit on each side, so the smoothed edge of the 13 unit circle is not cut off at
    // the border.
    painter.drawEllipse(QRectF(1, 1, _markSize - 2, _markSize - 2));
    return pixmap;
}

// An image fitted inside a box, its proportions kept.
QPixmap _fitted(const QString &asset, const QSize &box, qreal ratio)
{
    QPixmap pixmap(asset);
    // An image that does not load comes back null, which EntityTaxIdentity uses to fall back to
    // the country code.
    if (pixmap.isNull())
        return pixmap;
    // Scales in device pixels and then tags the ratio. For the 22 by 16 box at ratio 2, a 100 by
    // 50 image becomes 44 by 22 pixels and shows as 22 by 11.
    pixmap = pixmap.scaled(box * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Constructing the layout with the owner installs it there, so the owner must not have a layout
// yet and will delete this one.
QHBoxLayout *_row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// ---- identity ---------------------------------------------------------------

EntityIdentity::EntityIdentity(const Row &entity, QWidget *parent)
    : QWidget(parent), _mark(new QLabel), _name(new ElidedLabel)
{
    _mark->setObjectName(QStringLiteral("entity-colour"));
    _mark->setFixedSize(_markSize, _markSize);
    _name->setObjectName(QStringLiteral("entity-name"));
    QFont font = _name->font();
    font.setWeight(QFont::DemiBold);
    _name->setFont(font);
    QHBoxLayout *layout = _row(this, 6);
    layout->addWidget(_mark, 0, Qt::AlignVCenter);
    layout->addWidget(_name, 1, Qt::AlignVCenter);
    FervText::build(_mark, [mark = _mark] { mark->setAccessibleName(FervText::tr(QStringLiteral("Cor"))); });
    setEntity(entity);
}

void EntityIdentity::setEntity(const Row &entity)
{
    // Without a colour the mark is hidden as well as cleared: its fixed size would otherwise still
    // hold its place and indent the name.
    const std::optional<EntityColor> color = EntityDisplayValues::color(entity);
    if (!color) {
        _mark->clear();
        _mark->hide();
    } else {
        const qreal ratio = devicePixelRatioF();
        // Black is painted in code; the other colours load an image named after their code.
        _mark->setPixmap(*color == EntityColor::black
                             ? _blackCircle(ratio)
                             : _fitted(QStringLiteral(":/assets/entity_identity/") + EntityColors::code(*color)
                                           + QStringLiteral(".gif"),
                                       QSize(_markSize, _markSize), ratio));
        _mark->show();
    }
    _name->setText(EntityDisplayValues::name(entity));
}

// Static, so a caller with just a row gets the same text that EntityAddress shows.
QString EntityIdentity::address(const Row &entity)
{
    return EntityDisplayValues::addressLine(entity);
}

QString EntityIdentity::locality(const Row &entity)
{
    return EntityDisplayValues::locality(entity);
}

// ---- tax identity -----------------------------------------------------------

EntityTaxIdentity::EntityTaxIdentity(const Row &entity, QWidget *parent)
    : QWidget(parent), _flag(new QLabel), _code(new QLabel), _number(new ElidedLabel)
{
    _flag->setObjectName(QStringLiteral("entity-flag"));
    _flag->setFixedSize(_flagBox);
    _flag->setAlignment(Qt::AlignCenter);
    _code->setObjectName(QStringLiteral("entity-country"));
    _code->setTextFormat(Qt::PlainText);
    QFont small = _code->font();
    small.setPixelSize(12);
    _code->setFont(small);
    _number->setObjectName(QStringLiteral("entity-tax-number"));
    QHBoxLayout *layout = _row(this, 6);
    layout->addWidget(_flag, 0, Qt::AlignVCenter);
    layout->addWidget(_code, 0, Qt::AlignVCenter);
    layout->addWidget(_number, 1, Qt::AlignVCenter);
    // setEntity() below calls _retranslate() itself, so the first texts do not depend on this
    // callback.
    FervText::observe(this, [this] { _retranslate(); });
    setEntity(entity);
}

void EntityTaxIdentity::setEntity(const Row &entity)
{
    // Kept for _retranslate(), which looks the country name up again without being handed a row.
    _entity = entity;
    const QString code = EntityDisplayValues::countryCode(entity);
    const QString asset = EntityDisplayValues::flagAsset(code);
    // Three outcomes follow: a flag that loads is shown alone; a missing or unloadable one gives
    // way to the code; with no code either, both labels are hidden and the number moves to the
    // start.
    const QPixmap flag = asset.isEmpty() ? QPixmap() : _fitted(asset, _flagBox, devicePixelRatioF());
    if (!flag.isNull()) {
        _flag->setPixmap(flag);
        _flag->show();
        _code->hide();
    } else {
        _flag->clear();
        _flag->hide();
        _code->setText(code);
        _code->setVisible(!code.isEmpty());
    }
    _number->setText(EntityDisplayValues::taxNumber(entity));
    // Comes after the row is stored, since the flag's tooltip and accessible name are read from
    // it.
    _retranslate();
}

void EntityTaxIdentity::_retranslate()
{
    const QString country = EntityDisplayValues::countryName(_entity);
    _flag->setToolTip(BvLook::plainToolTip(country));
    _flag->setAccessibleName(FervText::tr(QStringLiteral("País")) + QStringLiteral(": ") + country);
}

// ---- address ------------------------------------------------------------------

EntityAddress::EntityAddress(const Row &entity, QWidget *parent)
    : QWidget(parent), _address(new ElidedLabel({}, 2)), _locality(new ElidedLabel({}, 2))
{
    _address->setObjectName(QStringLiteral("entity-address"));
    _locality->setObjectName(QStringLiteral("entity-locality"));
    for (ElidedLabel *line : {_address, _locality}) {
        QFont small = line->font();
        small.setPixelSize(12);
        line->setFont(small);
        // ElidedLabel paints with its foreground role, so this is what dims the text.
        line->setForegroundRole(QPalette::PlaceholderText);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_address);
    layout->addWidget(_locality);
    setEntity(entity);
}

void EntityAddress::setEntity(const Row &entity)
{
    const QString address = EntityDisplayValues::addressLine(entity);
    const QString locality = EntityDisplayValues::locality(entity);
    _address->setText(address);
    // An empty ElidedLabel still asks for one line of height, so hiding it keeps a blank line out
    // of the column.
    _address->setVisible(!address.isEmpty());
    _locality->setText(locality);
    _locality->setVisible(!locality.isEmpty());
}

// ---- status icons -------------------------------------------------------------

EntityStatusIcons::EntityStatusIcons(const Row &entity, QWidget *parent) : QWidget(parent), _layout(_row(this, 4))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Stored before the callback is registered, because _rebuild() reads it.
    _entity = entity;
    FervText::build(this, [this] { _rebuild(); });
}

void EntityStatusIcons::setEntity(const Row &entity)
{
    _entity = entity;
    _rebuild();
}

QList<QLabel *> EntityStatusIcons::icons() const
{
    // Collected from the layout rather than a separate list, so the result follows the last
    // rebuild. The pointers are good until the next one, which deletes these labels.
    QList<QLabel *> shown;
    for (int i = 0; i < _layout->count(); ++i) {
        if (auto *icon = qobject_cast<QLabel *>(_layout->itemAt(i)->widget()))
            shown.append(icon);
    }
    return shown;
}

void EntityStatusIcons::_rebuild()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted here. Without
    // this, old icons would stay beside the new ones.
    while (QLayoutItem *item = _layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qreal ratio = devicePixelRatioF();
    for (const EntityDisplayValues::StatusIcon &status : EntityDisplayValues::statusIcons(_entity)) {
        auto *icon = new QLabel;
        // The part after the last slash: "a/b/open.gif" names the icon "open.gif".
        icon->setObjectName(status.asset.section(u'/', -1));
        icon->setFixedSize(_statusIconSize, _statusIconSize);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(_fitted(status.asset, QSize(_statusIconSize, _statusIconSize), ratio));
        icon->setToolTip(BvLook::plainToolTip(status.text));
        icon->setAccessibleName(status.text);
        _layout->addWidget(icon);
    }
    // The fixed size policy makes the widget as large as its hint, which changes with the number
    // of icons.
    updateGeometry();
}
