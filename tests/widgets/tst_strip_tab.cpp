// A tab of a strip: its caption stays on one line, cut with an ellipsis
// when the tab is narrow; the chosen tab writes it light on its fill and a
// tab that cannot be chosen greys it.
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/strip_tab.h"

#include <QHBoxLayout>
#include <QTest>

// Lays out a 29-character caption in strips of 70 and 600 pixels to see which lines its label
// shows, then takes one unshown tab through plain, checked and disabled states to see which colour
// its label holds. Both tests read the label through captionLabel(), so they judge what the tab
// passed on to it.
class TestStripTab : public QObject {
    Q_OBJECT

private:
    // The braces fill the look by position: the tests expect the second colour on a plain caption
    // and the fourth on a checked one.
    static StripTab::Look _look()
    {
        using namespace BvLook;
        return {Colour::button, Colour::text, Colour::seedDeep, Colour::onDark};
    }

private Q_SLOTS:
    void theCaptionIsCutOnOneLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("narrow") << 70 << true;
        QTest::newRow("wide") << 600 << false;
    }

    void theCaptionIsCutOnOneLine()
    {
        QFETCH(int, width);
        QFETCH(bool, cut);
        const QString caption = QStringLiteral("Marca / Modelo do equipamento");
        QWidget strip;
        auto *layout = new QHBoxLayout(&strip);
        auto *tab = new StripTab(_look(), &strip);
        tab->setCaption(caption);
        layout->addWidget(tab);
        strip.resize(width, 60);
        strip.show();
        // Showing the strip runs its layout, which gives the tab the width the caption is fitted
        // to.
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QStringList lines = tab->captionLabel()->shownLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().endsWith(QChar(0x2026)), cut);
        QCOMPARE(lines.first() == caption, !cut);
        QCOMPARE(tab->height(), 40);
        // Holds in the narrow row too, where the label shows less than the whole caption.
        QCOMPARE(tab->accessibleName(), caption);
    }

    void theCaptionFollowsTheTabsState()
    {
        StripTab tab(_look());
        tab.setCaption(QStringLiteral("Ficha"));
        // Reads the palette group that matches the label's own enabled state, which it takes from
        // the tab as its child.
        const auto colour = [&tab] {
            const ElidedLabel *label = tab.captionLabel();
            return label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                          QPalette::WindowText);
        };
        QCOMPARE(colour(), BvLook::Colour::text);
        tab.setChecked(true);
        QCOMPARE(colour(), BvLook::Colour::onDark);
        tab.setChecked(false);
        tab.setEnabled(false);
        QCOMPARE(colour(), BvLook::Colour::disabledText);
    }
};

QTEST_MAIN(TestStripTab)
#include "tst_strip_tab.moc"
