#include "screens/pos/shared/classic_brand_header.h"
#include "screens/pos/shared/classic_button.h"
#include "screens/pos/shared/classic_canvas.h"
#include "screens/pos/shared/classic_label.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

class TestClassicButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tapsOnlyWithAHandler()
    {
        ClassicButton button(QStringLiteral("Inserir"), QStringLiteral("pos_botoes_cinza_peq.png"));
        button.resize(90, 44);
        QSignalSpy taps(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps.size(), 1);
        QCOMPARE(button.accessibleName(), QStringLiteral("Inserir"));

        button.setTapEnabled(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps.size(), 1);
        QVERIFY(!button.isEnabled()); // announced as disabled
        // ...yet drawn as before.
        QImage enabled(button.size(), QImage::Format_ARGB32);
        button.setTapEnabled(true);
        button.render(&enabled);
        QImage inert(button.size(), QImage::Format_ARGB32);
        button.setTapEnabled(false);
        button.render(&inert);
        QCOMPARE(inert, enabled);
    }

    void closeKeyStaysOnOneLine()
    {
        QVERIFY(ClassicButton(QStringLiteral("Fechar"), {}).singleLine());
        QVERIFY(!ClassicButton(QStringLiteral("Elim. tudo"), {}).singleLine());
    }

    // Lines of text stand as high as the design gives, a multiple of the
    // size (the font's own spacing would set them apart otherwise): two
    // lines' glyphs start that far apart.
    void linesAsHighAsTheDesignGives_data()
    {
        QTest::addColumn<double>("lineHeight");
        QTest::newRow("sales screen texts") << 1.15;
        QTest::newRow("button captions") << ClassicButton::captionLineHeight;
        QTest::newRow("a larger one") << 1.6;
    }
    void linesAsHighAsTheDesignGives()
    {
        QFETCH(double, lineHeight);
        QFont font(QStringLiteral("Arial"), -1, QFont::Bold);
        font.setPixelSize(40);
        const QString text = QStringLiteral("H\nH");
        const ClassicLineText::Options options{.lineHeight = lineHeight, .alignment = Qt::AlignCenter};
        QCOMPARE(ClassicLineText::size(text, font, 200, options).height(), 80 * lineHeight);

        ClassicLabel label(lineHeight);
        label.setFont(font);
        label.setAlignment(Qt::AlignCenter);
        label.setText(text);
        label.resize(200, 200);
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        // The first row of ink of each H, in the column through both.
        QList<int> tops;
        bool inInk = false;
        for (int y = 0; y < image.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 128;
            if (ink && !inInk)
                tops.append(y);
            inInk = ink;
        }
        QCOMPARE(tops.size(), 2);
        QVERIFY2(std::abs(tops[1] - tops[0] - 40 * lineHeight) <= 1,
                 qPrintable(QStringLiteral("%1 apart").arg(tops[1] - tops[0])));
    }

    void brandHeader()
    {
        ClassicBrandHeader kovra(ClassicBrand::kovra);
        QCOMPARE(kovra.sizeHint(), QSize(0, 0));
        QVERIFY(kovra.isHidden());

        ClassicBrandHeader tallowen(ClassicBrand::tallowen);
        tallowen.resize(255, 70);
        QImage image(tallowen.size(), QImage::Format_ARGB32);
        tallowen.render(&image);
        // The badge's blue beside the initial.
        QCOMPARE(image.pixelColor(20, 35), QColor(0x19, 0x76, 0xa3));

        ClassicBrandHeader kestrow(ClassicBrand::kestrow);
        kestrow.resize(255, 70);
        kestrow.render(&image);
        const QColor mark = image.pixelColor(22, 35);
        QVERIFY2(mark.red() > 150 && mark.blue() < 100, qPrintable(mark.name())); // the logo's rust disc
    }

    // On a canvas twice the layout's size the header is drawn twice as
    // large: the badge's top reaches down from 14 points, not from the
    // middle of a header drawn at the layout's own size.
    void brandHeaderScalesWithTheCanvas()
    {
        ClassicCanvas canvas;
        auto *header = canvas.place(new ClassicBrandHeader(ClassicBrand::tallowen), {10, 4, 255, 70});
        canvas.resize(2 * ClassicCanvas::designWidth, 2 * ClassicCanvas::designHeight);
        canvas.show();
        QTRY_COMPARE(header->size(), QSize(510, 140));
        QImage image(header->size(), QImage::Format_ARGB32);
        header->render(&image);
        // The badge spans 14 to 56 points across and 14 to 56 down: its
        // upper part, above the initial, at (35, 17) of the layout.
        QCOMPARE(image.pixelColor(70, 34), QColor(0x19, 0x76, 0xa3));
        // And below the initial's right, at (50, 45), where the name drawn
        // at the layout's size would leave the bare ground.
        QCOMPARE(image.pixelColor(100, 90), QColor(0x19, 0x76, 0xa3));
    }

    // On screen, yet nothing a screen reader reads.
    void brandHeaderIsHiddenFromScreenReaders()
    {
        QWidget screen;
        auto *header = new ClassicBrandHeader(ClassicBrand::tallowen, &screen);
        header->resize(255, 70);
        screen.show();
        QVERIFY(header->isVisible());
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(header);
        QVERIFY(read);
        QVERIFY(read->state().invisible);
        QVERIFY(!read->state().focusable);
        QCOMPARE(read->role(), QAccessible::NoRole);
        QVERIFY(read->text(QAccessible::Name).isEmpty());
        QVERIFY(read->text(QAccessible::Description).isEmpty());
    }
};

QTEST_MAIN(TestClassicButton)
#include "tst_classic_button.moc"
