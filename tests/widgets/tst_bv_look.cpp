// The one look: keyboard users see which button has the focus, whatever the
// button's own style, and Enter presses it; a list's sort mark points the
// way its order runs.
#include "widgets/bv_look.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(BvLook::ButtonKind)

namespace {

// Pixels of `image` close to `colour`.
int _pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 24 && qAbs(pixel.green() - colour.green()) < 24
                && qAbs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

// Which way the sort mark of a header's first section points, found from
// what it adds to the section: "up" when its rows widen downwards (a
// triangle on its base), "down" when they narrow, "none" without a mark.
QString _markDirection(QHeaderView *header)
{
    const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    header->setSortIndicatorShown(false);
    const QImage plain = header->grab(section).toImage();
    header->setSortIndicatorShown(true);
    const QImage marked = header->grab(section).toImage();
    QList<int> widths;
    for (int y = 0; y < marked.height(); ++y) {
        int width = 0;
        for (int x = 0; x < marked.width(); ++x)
            width += marked.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
        if (width > 0)
            widths.append(width);
    }
    if (widths.size() < 2 || widths.first() == widths.last())
        return QStringLiteral("none");
    return widths.first() < widths.last() ? QStringLiteral("up") : QStringLiteral("down");
}

} // namespace

class TestBvLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { BvLook::applyTheme(qApp); }

    void focusedButtonIsMarkedAndEnterPressesIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain") << "plain";
        QTest::newRow("flat") << "flat";
        QTest::newRow("filled") << "filled";
        QTest::newRow("outlined") << "outlined";
        QTest::newRow("text") << "text";
        QTest::newRow("own style sheet") << "styled";
        QTest::newRow("tool button") << "tool";
    }

    void focusedButtonIsMarkedAndEnterPressesIt()
    {
        QFETCH(QString, kind);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *before = new QLineEdit;
        layout->addWidget(before);
        QAbstractButton *button = nullptr;
        if (kind == u"filled" || kind == u"outlined") {
            button = bvButton(QStringLiteral("Pesquisar"), {}, kind == u"outlined");
        } else if (kind == u"text") {
            button = bvTextButton(QStringLiteral("Consultar empresas"), {});
        } else if (kind == u"tool") {
            auto *tool = new QToolButton;
            tool->setText(QStringLiteral("Atualizar"));
            tool->setAutoRaise(true);
            tool->setFocusPolicy(Qt::StrongFocus);
            button = tool;
        } else {
            auto *push = new QPushButton(QStringLiteral("Sair"));
            push->setFlat(kind == u"flat");
            if (kind == u"styled")
                push->setStyleSheet(QStringLiteral("QPushButton { background: #217185; color: white; "
                                                   "border-radius: 6px; }"));
            button = push;
        }
        button->setMinimumSize(120, 40);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestSupport::waitLimitMs));
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        const QImage unfocused = button->grab().toImage();
        QCOMPARE(_pixelsOf(unfocused, BvLook::Colour::focusMark), 0);

        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QVERIFY2(_pixelsOf(focused, BvLook::Colour::focusMark) > 100, "no focus mark around the button");

        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, Qt::Key_Return);
        QTRY_COMPARE(clicked.count(), 1);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(clicked.count(), 2);

        // Enter in a text field stays the field's.
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Return);
        QTest::qWait(150);
        QCOMPARE(clicked.count(), 2);
        button->setEnabled(false);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::qWait(150);
        QCOMPARE(clicked.count(), 2);
    }

    // A text button is its words on the ground it stands on: no frame and no
    // fill, on a push or a tool button alike; the seed's words on a light
    // ground, white ones on a teal bar; disabled, the words fade.
    void textButtonIsWordsWithoutFrame_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<bool>("bar"); // styled by a bar's sheet that picks it by its property
        QTest::addColumn<BvLook::ButtonKind>("kind");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("words");
        QTest::addColumn<QColor>("faded");
        QTest::newRow("push button") << false << false << BvLook::ButtonKind::text << BvLook::Colour::base << BvLook::seed
                                     << BvLook::Colour::seedDisabled;
        QTest::newRow("tool button") << true << false << BvLook::ButtonKind::text << BvLook::Colour::base << BvLook::seed
                                     << BvLook::Colour::seedDisabled;
        QTest::newRow("in a bar's sheet") << false << true << BvLook::ButtonKind::text << BvLook::Colour::base
                                          << BvLook::seed << BvLook::Colour::seedDisabled;
        QTest::newRow("on a teal bar") << false << false << BvLook::ButtonKind::textOnDark << BvLook::seed
                                       << BvLook::Colour::onDark << BvLook::Colour::seedMuted;
    }
    void textButtonIsWordsWithoutFrame()
    {
        QFETCH(bool, tool);
        QFETCH(bool, bar);
        QFETCH(BvLook::ButtonKind, kind);
        QFETCH(QColor, ground);
        QFETCH(QColor, words);
        QFETCH(QColor, faded);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ground);
        window.setPalette(palette);
        auto *layout = new QHBoxLayout(&window);
        // The bar: a plain holder that paints nothing of its own.
        auto *holder = new QWidget;
        auto *holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(holder);
        QAbstractButton *button = tool ? static_cast<QAbstractButton *>(new QToolButton)
                                       : static_cast<QAbstractButton *>(new QPushButton);
        button->setText(QStringLiteral("Consultar empresas"));
        if (bar) {
            button->setProperty("bvButton", QStringLiteral("text"));
            button->setMinimumHeight(BvLook::Space::buttonHeight); // as a bar's buttons are
            holder->setStyleSheet(BvLook::buttonSheet(kind, QStringLiteral("QPushButton[bvButton=\"text\"]")));
        } else {
            BvLook::setButtonKind(button, kind);
        }
        button->setFocusPolicy(Qt::NoFocus); // the focus ring is not the matter here
        button->setMinimumWidth(200);
        holderLayout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::waitLimitMs));
        QCOMPARE(button->property("bvButton").toString(), QStringLiteral("text"));
        if (!bar)
            QVERIFY(button->height() >= BvLook::Space::buttonHeight);

        const auto grab = [&window, button] {
            return window.grab(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())).toImage();
        };
        const auto groundAtEdges = [grab, ground] {
            const QImage image = grab();
            int off = 0;
            for (int x = 0; x < image.width(); ++x)
                off += int(image.pixelColor(x, 0) != ground) + int(image.pixelColor(x, image.height() - 1) != ground);
            for (int y = 0; y < image.height(); ++y)
                off += int(image.pixelColor(0, y) != ground) + int(image.pixelColor(image.width() - 1, y) != ground);
            return off == 0;
        };
        QVERIFY2(groundAtEdges(), "a frame or a fill around the text button");
        QVERIFY(_pixelsOf(grab(), words) > 20);

        button->setEnabled(false);
        const QImage disabled = grab();
        QVERIFY(groundAtEdges());
        QCOMPARE(_pixelsOf(disabled, words), 0);
        QVERIFY(_pixelsOf(disabled, faded) > 20);
    }

    // The card's shadow is drawn by a sibling just below it, never by a
    // graphics effect (which blurs again on every repaint inside the card),
    // and it goes where the card goes.
    // Up for ascending, down for descending, as the entity list's header
    // draws it: a list that runs newest first shows a mark pointing down.
    void sortMarkPointsTheWayTheOrderRuns_data()
    {
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("direction");
        QTest::newRow("ascending") << Qt::AscendingOrder << "up";
        QTest::newRow("descending") << Qt::DescendingOrder << "down";
    }
    void sortMarkPointsTheWayTheOrderRuns()
    {
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, direction);
        QStandardItemModel model(3, 2);
        model.setHorizontalHeaderLabels({QString(), QString()});
        QTableView table;
        table.setModel(&model);
        table.horizontalHeader()->resizeSection(0, 80);
        table.resize(300, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        table.horizontalHeader()->setSortIndicator(0, order);
        QCOMPARE(_markDirection(table.horizontalHeader()), direction);
    }

    // A dialog's row of buttons reads the same on every desktop: the one
    // that cancels, then the one that goes on, at the end of the row.
    void dialogButtonsCancelFirst()
    {
        QDialogButtonBox buttons;
        QPushButton *save = buttons.addButton(QStringLiteral("Gravar"), QDialogButtonBox::AcceptRole);
        QPushButton *cancel = buttons.addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        buttons.resize(400, 60);
        buttons.show();
        QVERIFY(QTest::qWaitForWindowExposed(&buttons));
        QVERIFY(cancel->x() < save->x());
        QVERIFY(save->geometry().right() > buttons.width() / 2);
    }

    void paperShadowFollowsTheCard()
    {
        QWidget window;
        window.resize(400, 300);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(30, 30, 30, 30);
        QWidget *paper = bvPaper(new QLabel(QStringLiteral("Clientes")));
        layout->addWidget(paper);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::waitLimitMs));
        QVERIFY(!paper->graphicsEffect());

        auto *shadow = window.findChild<QWidget *>(QStringLiteral("bvPaperShadow"));
        QVERIFY(shadow);
        QCOMPARE(shadow->parentWidget(), &window);
        const auto expected = [paper] { return paper->geometry().adjusted(-10, -7, 10, 13); };
        QTRY_COMPARE(shadow->geometry(), expected());
        QVERIFY(shadow->isVisible());
        // Drawn below the card, not over it.
        const QList<QObject *> &order = window.children();
        QVERIFY(order.indexOf(shadow) < order.indexOf(paper));

        // Darker than the window just under the card, faded out at the edge.
        const QImage image = window.grab().toImage();
        const int x = paper->geometry().center().x();
        const QColor ground = image.pixelColor(x, 3);
        const QColor under = image.pixelColor(x, paper->geometry().bottom() + 3);
        QVERIFY2(under.lightness() < ground.lightness(), "no shadow under the card");
        QCOMPARE(image.pixelColor(x, shadow->geometry().bottom() + 2), ground);

        window.resize(500, 360);
        QTRY_COMPARE(shadow->geometry(), expected());
        paper->hide();
        QVERIFY(!shadow->isVisible());
        paper->show();
        QVERIFY(shadow->isVisible());

        const QPointer<QWidget> watched(shadow);
        delete paper;
        QTRY_VERIFY(!watched);
    }
};

QTEST_MAIN(TestBvLook)
#include "tst_bv_look.moc"
