#include "widgets/shipped_icon.h"

#include "widgets/shipped_png.h"

#include <QDir>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <iterator>

namespace {

// A drawn icon whose sizes are decoded only when first asked for: a screen
// shows one of them, and decoding every size of every icon cost the start.
// What is read goes to a plain icon, which gives each mode and state as it
// would had it held all the sizes: each request first reads the size that
// icon would pick from all of them (the smallest at least as large, else
// the largest).
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(QMap<int, QString> files) : _files(std::move(files)) { }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The size picked, made to fit: as a plain icon answers, in any mode.
        if (_files.isEmpty())
            return {};
        const int side = _pick(qint64(size.width()) * size.height()).key();
        QSize actual(side, side);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        _readFor(size);
        // Device pixels as asked: the icon that holds this engine applies
        // the ratio.
        return _read.pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (auto it = _files.cbegin(); it != _files.cend(); ++it)
                sizes.append(QSize(it.key(), it.key()));
        }
        return sizes;
    }

    bool isNull() override { return _files.isEmpty(); }
    QString key() const override { return QStringLiteral("DrawnIconEngine"); }

    QIconEngine *clone() const override
    {
        auto *copy = new DrawnIconEngine(_files);
        copy->_read = _read;
        copy->_readSizes = _readSizes;
        return copy;
    }

private:
    // The size a plain icon holding them all would pick for this many pixels.
    QMap<int, QString>::const_iterator _pick(qint64 wanted) const
    {
        for (auto it = _files.cbegin(); it != _files.cend(); ++it) {
            if (qint64(it.key()) * it.key() >= wanted)
                return it;
        }
        return std::prev(_files.cend());
    }

    void _readFor(const QSize &size)
    {
        while (!_files.isEmpty()) {
            const auto pick = _pick(qint64(size.width()) * size.height());
            if (_readSizes.contains(pick.key()))
                return;
            const QImage image = ShippedPng::read(pick.value());
            if (!image.isNull()) {
                _read.addPixmap(QPixmap::fromImage(image));
                _readSizes.insert(pick.key());
                return;
            }
            _files.remove(pick.key()); // unreadable: left out
        }
    }

    QMap<int, QString> _files; // by size
    QIcon _read;
    QSet<int> _readSizes;
};

} // namespace

QIcon ShippedIcon::icon(const QString &name)
{
    const QDir drawn(QStringLiteral(":/assets/icons/drawn"));
    QMap<int, QString> files;
    for (const QString &file : drawn.entryList({name + QStringLiteral("-*.png")}, QDir::Files)) {
        // Only "<name>-<size>.png": "eye-off-16.png" is not a size of "eye".
        bool number = false;
        const int size = file.sliced(name.size() + 1).chopped(4).toInt(&number);
        if (number)
            files.insert(size, drawn.filePath(file));
    }
    if (files.isEmpty())
        return QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(name));
    return QIcon(new DrawnIconEngine(std::move(files)));
}

QPixmap ShippedIcon::circled(const QString &name, int diameter, int inner, const QColor &fill, qreal ratio)
{
    QPixmap circle(QSize(diameter, diameter) * ratio);
    circle.setDevicePixelRatio(ratio);
    circle.fill(Qt::transparent);
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    const int inset = (diameter - inner) / 2;
    icon(name).paint(&painter, QRect(inset, inset, inner, inner));
    return circle;
}
