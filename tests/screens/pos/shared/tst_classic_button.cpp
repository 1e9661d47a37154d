#include "screens/pos/shared/classic_brand_header.h"
#include "screens/pos/shared/classic_button.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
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
