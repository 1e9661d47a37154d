#include "screens/sign_in/app_startup_splash.h"

#include "widgets/bv_look.h"
#include "widgets/shipped_png.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <chrono>

namespace {

const QString _artPath = QStringLiteral(":/assets/classic/pos_loading_art_clean.png");
// How long a splash shows before it decodes its art and its animation.
constexpr std::chrono::milliseconds _decodeDelay(250);

// The sky the art is painted on, for the frames before it is decoded.
void _paintSky(QPainter &painter, const QRect &area)
{
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, BvLook::seed);
    sky.setColorAt(0.55, BvLook::Colour::splashSky);
    sky.setColorAt(1, BvLook::Colour::splashSkyEnd);
    painter.fillRect(area, sky);
}

} // namespace

AppStartupSplash::AppStartupSplash(QString title, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _animation(new QLabel(this))
{
    _animation->setFixedSize(260, 260);
    _animation->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *opacity = new QGraphicsOpacityEffect(_animation);
    opacity->setOpacity(0.86);
    _animation->setGraphicsEffect(opacity);
}

bool AppStartupSplash::animating() const
{
    return _movie && _movie->state() == QMovie::Running;
}

void AppStartupSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The animation's frames are decoded only for a splash that still shows
    // a little later: a start that is over by then never loads the GIF reader.
    if (!animating())
        QTimer::singleShot(_decodeDelay, this, &AppStartupSplash::_startAnimation);
}

void AppStartupSplash::_startAnimation()
{
    if (!isVisible() || animating())
        return;
    if (!_movie) {
        _movie = new QMovie(QStringLiteral(":/assets/classic/pos_loading_paga.gif"), {}, this);
        _movie->setScaledSize(QSize(260, 260));
        _animation->setMovie(_movie);
    }
    _movie->start();
}

void AppStartupSplash::resizeEvent(QResizeEvent *)
{
    _animation->move((width() - _animation->width()) / 2, (height() - _animation->height()) / 2);
}

void AppStartupSplash::_loadArt()
{
    _artPending = false;
    const QSize wanted = size() * devicePixelRatio();
    if (wanted.isEmpty())
        return;
    const QImage art = ShippedPng::read(_artPath, wanted);
    if (art.isNull())
        return;
    _art = QPixmap::fromImage(art);
    _art.setDevicePixelRatio(devicePixelRatio());
    update();
}

void AppStartupSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // while a new size waits for its art
    if (_art.isNull())
        _paintSky(painter, rect());
    else
        painter.drawPixmap(rect(), _art);
    // A little after this frame, the art at the size now shown: a start
    // that reaches the sign-in screen by then never decodes it.
    if (!_artPending && (_art.isNull() || _art.deviceIndependentSize().toSize() != size())) {
        _artPending = true;
        QTimer::singleShot(_decodeDelay, this, &AppStartupSplash::_loadArt);
    }

    const QRectF band(width() / 4.0, height() * 79.0 / 240.0, width() / 2.0, height() * 7.0 / 120.0);
    painter.fillRect(band, BvLook::Colour::splashBand);

    QFont font(QStringLiteral("Roboto"));
    font.setWeight(QFont::ExtraBold);
    font.setPixelSize(qMax(8, height() / 24));
    // Scaled down when the title does not fit the band.
    const qreal fits = QFontMetricsF(font).horizontalAdvance(_title);
    if (fits > band.width() && fits > 0)
        font.setPixelSize(qMax(6, int(font.pixelSize() * band.width() / fits)));
    painter.setFont(font);
    painter.setPen(BvLook::Colour::text);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(band, Qt::AlignCenter, _title);
}
