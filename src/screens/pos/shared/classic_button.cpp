/*
 * Paints a button from a sprite picture, or from a plain gradient when the picture can't be
 * loaded, and writes the translated caption over it. The setters here store a value and ask for a
 * repaint; paintEvent then reads the sprite, caption, font, area and options afresh. The caption
 * getters are the ones the painting itself uses, so a caller measuring with them gets what is
 * drawn. A content widget takes the caption's place and follows the button's size through
 * resizeEvent.
 */
#include "screens/pos/shared/classic_button.h"

#include "screens/pos/shared/classic_canvas.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

namespace {

// Goes through Qt's application-wide pixmap cache under the resource path, so buttons with the
// same sprite share one decoded picture. A failed load is not cached and returns a null pixmap,
// which paintEvent takes as the sign to draw the gradient.
QPixmap _spritePixmap(const QString &sprite)
{
    const QString path = QStringLiteral(":/assets/classic/") + sprite;
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap) && pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

} // namespace

ClassicButton::ClassicButton(const QString &label, const QString &sprite, QWidget *parent)
    : QAbstractButton(parent), _label(label), _sprite(sprite)
{
    setAccessibleName(label);
    // A tap leaves the keyboard focus where it was, for instance in a text field.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void ClassicButton::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    update();
}

void ClassicButton::setSprite(const QString &sprite)
{
    _sprite = sprite;
    update();
}

void ClassicButton::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void ClassicButton::setFontSize(int size)
{
    _fontSize = size;
    update();
}

// Takes ownership: the new content becomes a child, the previous one is deleted once the event
// loop runs again. Null brings the caption back.
void ClassicButton::setContent(QWidget *content)
{
    if (_content)
        _content->deleteLater();
    _content = content;
    if (_content) {
        _content->setParent(this);
        // Taps on the content are the button's.
        _content->setAttribute(Qt::WA_TransparentForMouseEvents);
        _placeContent();
        // setParent hides a widget, so it has to be shown again.
        _content->show();
    }
    update();
}

QString ClassicButton::caption() const
{
    return FervText::tr(_label);
}

// The stored label is untranslated, so both the Portuguese word and the current language's text
// for "close" are accepted.
bool ClassicButton::singleLine() const
{
    return _label == u"Fechar" || _label == PosText::current().ui(QStringLiteral("close"));
}

QFont ClassicButton::captionFont() const
{
    QFont font(QStringLiteral("Arial"), -1, QFont::Bold);
    // Sizes are design points of the canvas the button lies on.
    font.setPixelSize(std::max(1, int(std::lround(_fontSize * ClassicCanvas::scaleOf(this)))));
    return font;
}

QRectF ClassicButton::captionArea() const
{
    return QRectF(rect()).adjusted(3, 2, -3, -2);
}

ClassicLineText::Options ClassicButton::captionOptions() const
{
    return {.lineHeight = captionLineHeight, .alignment = Qt::AlignCenter, .wrap = !singleLine()};
}

QSize ClassicButton::sizeHint() const
{
    return {90, 44};
}

void ClassicButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);

    const QPixmap sprite = _spritePixmap(_sprite);
    const int h = height();
    if (!sprite.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A button 44 high draws the picture 132 high: from top 0 its first third shows, from top
        // -44 its second. The clip cuts off the rest.
        p.drawPixmap(QRect(0, _selected ? -h : 0, width(), 3 * h), sprite);
    } else {
        // No picture: a plain raised face, darker when selected.
        QLinearGradient face(0, 0, 0, h);
        face.setColorAt(0, _selected ? BvLook::Colour::classicFaceSelected : BvLook::Colour::classicFace);
        face.setColorAt(1, _selected ? BvLook::Colour::classicFaceSelectedEnd : BvLook::Colour::classicFaceEnd);
        p.fillRect(rect(), face);
    }
    if (_content)
        return;

    p.setFont(captionFont());
    const ClassicLineText::Options options = captionOptions();
    const QRectF area = captionArea();
    const QString text = caption();
    // The light shadow lies one design point off, at the canvas's scale.
    const qreal shadow = ClassicCanvas::scaleOf(this);
    // The shadow goes first so that the caption covers it where they overlap.
    p.setPen(BvLook::Colour::classicCaptionEmboss);
    ClassicLineText::draw(p, area.translated(shadow, shadow), text, options);
    p.setPen(BvLook::Colour::classicCaption);
    ClassicLineText::draw(p, area, text, options);
}

void ClassicButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    _placeContent();
}

void ClassicButton::changeEvent(QEvent *event)
{
    // A repaint is enough, as caption() translates the label at each call.
    if (event->type() == QEvent::LanguageChange)
        update();
    QAbstractButton::changeEvent(event);
}

void ClassicButton::_placeContent()
{
    if (_content)
        _content->setGeometry(rect());
}
