#include "screens/sign_in/app_startup_splash.h"

#include "widgets/bv_look.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMovie>
#include <QPainter>

AppStartupSplash::AppStartupSplash(QString title, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _art(QStringLiteral(":/assets/classic/pos_loading_art_clean.png")),
      _animation(new QLabel(this)),
      _movie(new QMovie(QStringLiteral(":/assets/classic/pos_loading_paga.gif"), {}, this))
{
    _movie->setScaledSize(QSize(260, 260));
    _animation->setMovie(_movie);
    _animation->setFixedSize(260, 260);
    _animation->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *opacity = new QGraphicsOpacityEffect(_animation);
    opacity->setOpacity(0.86);
    _animation->setGraphicsEffect(opacity);
    _movie->start();
}

void AppStartupSplash::resizeEvent(QResizeEvent *)
{
    _animation->move((width() - _animation->width()) / 2, (height() - _animation->height()) / 2);
}

void AppStartupSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), _art);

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
