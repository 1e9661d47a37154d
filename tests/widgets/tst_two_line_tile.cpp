// A result tile draws its second line under the title, in a band of its
// own: the line break in the item's text is never drawn as one line.
#include "widgets/two_line_tile.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTest>

class TestTwoLineTile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSecondLineHasABandOfItsOwn()
    {
        QListWidget list;
        list.addItem(QStringLiteral("Ana\nC0004"));
        TwoLineTile tile(6);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.font = list.font();
        const QModelIndex index = list.model()->index(0, 0);
        const QSize size = tile.sizeHint(option, index);
        option.rect = QRect(QPoint(0, 0), size);
        option.state &= ~QStyle::State_Selected;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            tile.paint(&painter, option, index);
        }
        // Bands of rows that hold ink, top to bottom: the title, then the
        // second line, with blank rows between.
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 200;
            if (ink && !inBand)
                ++bands;
            inBand = ink;
        }
        QCOMPARE(bands, 2);
    }
};

QTEST_MAIN(TestTwoLineTile)
#include "tst_two_line_tile.moc"
