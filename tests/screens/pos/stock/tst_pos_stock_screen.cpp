// The stock terminal's window: the lock for refused users, its place among
// the terminal kinds, the fields each mode shows, an article that cannot be
// counted drawn dimmed, and a supplier picked on the supplier page.
#include "fake_backend.h"

#include "platform/preference_store.h"
#include "platform/speech_recognizer.h"
#include "pos/models/global_data.h"
#include "screens/pos/host/pos_terminal_screens.h"
#include "screens/pos/stock/pos_stock_screen.h"
#include "screens/pos/stock/pos_supplier_search_screen.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/page_stack.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

QImage _drawn(const QIcon &icon, int size = 24)
{
    return icon.pixmap(size, size).toImage();
}

QImage _drawn(const char *name, int size = 24)
{
    return _drawn(QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(QString::fromLatin1(name))), size);
}

// The shape of an icon (its opacity) and the colour it is drawn in.
QImage _shape(const QIcon &icon)
{
    return _drawn(icon).convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Alpha8);
}

QColor _tone(const QIcon &icon)
{
    const QImage image = _drawn(icon).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255)
                return pixel;
        }
    }
    return {};
}

// The cards the list shows now (those it replaced wait to be deleted).
QList<QWidget *> _cards(QWidget *screen)
{
    QList<QWidget *> shown;
    for (QWidget *card : screen->findChildren<QWidget *>(QStringLiteral("stockProduct"))) {
        if (!card->isHidden())
            shown.append(card);
    }
    return shown;
}

template<typename T> T *_named(QWidget *screen, const QString &name)
{
    T *found = screen->findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

} // namespace

class TestPosStockScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    GlobalData _session(const QString &nivel, QList<AccessibleCompany> companies = {}) const
    {
        GlobalData::Fields fields{.empresa = "1",
                                  .sessao = "5b0c7e2a-1f3d-4e6a-8b9c-0d1e2f3a4b5c",
                                  .codigoLingua = "PT",
                                  .utilizador = "rui",
                                  .nivel = nivel,
                                  .pos = "0",
                                  .vendedor = "0",
                                  .apiUrl = _backend->url().toString()};
        if (!companies.isEmpty())
            fields.empresas = companies;
        return GlobalData(fields);
    }

private Q_SLOTS:
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setMobReply("", FakeBackend::okMobRows({}));
    }

    void cleanup()
    {
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    void refusedUsersSeeOnlyTheRules()
    {
        PosStockScreen screen(_session("3"), {});
        QCOMPARE(_named<QLabel>(&screen, "noStockAccess")->text(), PosText::current().ui("noStockAccess"));
        QVERIFY(!screen.findChild<QLineEdit *>("stockSearch"));
    }

    void theHostMakesItForTheStockKind()
    {
        QWidget *made = PosTerminalScreens::create({_session("1"), PosTerminal::stock, {}, {}});
        QVERIFY(qobject_cast<PosStockScreen *>(made));
        delete made;
    }

    // Goods receipt shows the supplier field and lists an article without
    // the stock flag dimmed and disabled; the company selector shows only
    // for a session with several companies.
    void modesAndCards()
    {
        _backend->setMobReply("POS.ReadProduct",
                              FakeBackend::okMobRows({Row{{"Referencia", "L50"}, {"Descricao", "Lixa 50"}, {"Stock", "1"}},
                                     Row{{"Referencia", "CX"}, {"Descricao", "Caixa"}, {"Stock", "N"}}}));
        PosStockScreen screen(_session("1", {{"1", "Loja", ""}, {"2", "Armazém", ""}}), {});
        screen.resize(1000, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(_named<QComboBox>(&screen, "stockCompany")->isVisible());
        QVERIFY(!_named<QLineEdit>(&screen, "stockSupplierNumber")->isVisible());
        _named<QPushButton>(&screen, "stockModeEntrance")->click();
        QVERIFY(_named<QLineEdit>(&screen, "stockSupplierNumber")->isVisible());
        QLineEdit *search = _named<QLineEdit>(&screen, "stockSearch");
        QTest::keyClicks(search, QStringLiteral("la"));
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(_cards(&screen).size(), 2);
        QList<QWidget *> cards = _cards(&screen);
        QVERIFY(cards.at(0)->isEnabled());
        QVERIFY(!cards.at(1)->isEnabled());
        QCOMPARE(_named<QLabel>(cards.at(0), "stockProductTitle")->text(), "Lixa 50");
        QCOMPARE(_named<QLabel>(cards.at(0), "stockProductDetail")->text(), "L50 · Stock");
        QCOMPARE(_named<QLabel>(cards.at(1), "stockProductDetail")->text(),
                 "CX" + PosText::current().literal(QStringLiteral(" · sem Stock=1")));
        // At the end of each card its send button: the upload symbol, green
        // for a counted article and grey for the other.
        const QIcon counted = _named<QToolButton>(cards.at(0), "stockSend")->icon();
        const QIcon uncounted = _named<QToolButton>(cards.at(1), "stockSend")->icon();
        QCOMPARE(_shape(counted), _shape(QIcon(":/assets/icons/upload.svg")));
        QCOMPARE(_shape(uncounted), _shape(QIcon(":/assets/icons/upload.svg")));
        QCOMPARE(_tone(counted), BvLook::Colour::stockSend);
        QCOMPARE(_tone(uncounted), BvLook::Colour::stockSendOff);
        // While a line goes out the symbol is an hourglass, and no card taps.
        _backend->setMobReply("SaveStock", FakeBackend::okMobRows({Row{{"Status", "OK"}}}));
        _named<QPushButton>(&screen, "stockModeInventory")->click();
        QCOMPARE(_cards(&screen).size(), 1);
        QWidget *notice = _named<QWidget>(&screen, "stockNotice");
        const auto belowNotice = [&screen, notice] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return _cards(&screen).first()->mapTo(&screen, QPoint()).y() - notice->mapTo(&screen, QPoint()).y();
        };
        const int below = belowNotice();
        QTest::mouseClick(_cards(&screen).first(), Qt::LeftButton);
        cards = _cards(&screen);
        QCOMPARE(cards.size(), 1);
        QVERIFY(!cards.first()->isEnabled());
        QCOMPARE(_shape(_named<QToolButton>(cards.first(), "stockSend")->icon()),
                 _shape(QIcon(":/assets/icons/hourglass.svg")));
        QTRY_COMPARE(_backend->mobRequests("SaveStock").size(), 1);
        QTRY_VERIFY(!_cards(&screen).isEmpty() && _cards(&screen).first()->isEnabled());
        // The notice of what went takes the place kept for it: the card
        // under the finger stays where it was.
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(belowNotice(), below);

        PosStockScreen single(_session("1"), {});
        single.show();
        QVERIFY(!_named<QComboBox>(&single, "stockCompany")->isVisible());
    }

    // The voice box: a microphone beside its title and on the speak button,
    // which shows a stop symbol while the device listens.
    void voiceButtonIsAMicrophone()
    {
        auto recognizer = std::make_shared<InMemorySpeechRecognizer>();
        SpeechRecognizer::setInstance(recognizer);
        PosStockScreen screen(_session("1"), {});
        screen.show();
        QWidget *box = _named<QWidget>(&screen, "stockVoice");
        bool titled = false;
        for (const QLabel *label : box->findChildren<QLabel *>())
            titled = titled || (!label->pixmap().isNull() && label->pixmap().toImage() == _drawn("microphone", 20));
        QVERIFY(titled);
        auto *speak = _named<QToolButton>(&screen, "stockSpeak");
        QCOMPARE(_drawn(speak->icon()), _drawn("microphone"));
        QCOMPARE(speak->toolTip(), PosText::current().ui("speak"));
        speak->click();
        QVERIFY(recognizer->isListening());
        QCOMPARE(_drawn(speak->icon()), _drawn("stop"));
        QCOMPARE(speak->toolTip(), PosText::current().ui("stop"));
        speak->click();
        QCOMPARE(_drawn(speak->icon()), _drawn("microphone"));
        SpeechRecognizer::setInstance(nullptr);
    }

    // The voice text is one line high while empty and grows with its lines
    // up to three; a fourth scrolls, and emptied it is one line again.
    void voiceTextGrowsFromOneLineToThree()
    {
        PosStockScreen screen(_session("1"), {});
        screen.resize(900, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *voice = _named<QPlainTextEdit>(&screen, "stockVoiceText");
        const int lineHeight = voice->fontMetrics().lineSpacing();
        const int oneLine = voice->height();
        QVERIFY2(oneLine < 2 * lineHeight + 20, qPrintable(QString::number(oneLine)));
        const QStringList lines{"45 do L50", "12 do por1234 cor 0", "3 do A1", "4 do B2"};
        int shown = oneLine;
        for (int count = 2; count <= 4; ++count) {
            voice->setPlainText(lines.mid(0, count).join(u'\n'));
            const int expected = oneLine + (std::min(count, 3) - 1) * lineHeight;
            QTRY_COMPARE(voice->height(), expected);
            QVERIFY(voice->height() >= shown);
            shown = voice->height();
        }
        // Every line of the three shown is whole: nothing scrolls until a fourth.
        QCOMPARE(voice->verticalScrollBar()->maximum() > 0, true);
        voice->setPlainText(lines.mid(0, 3).join(u'\n'));
        QTRY_COMPARE(voice->verticalScrollBar()->maximum(), 0);
        voice->clear();
        QTRY_COMPARE(voice->height(), oneLine);
    }

    // The supplier button opens the search page; a picked supplier fills
    // the field and its name, the back button leaves them.
    void supplierPickedOnItsPage()
    {
        _backend->setMobReply("ReadSupplier", FakeBackend::okMobRows({Row{{"Entidade", "4"}, {"Nome", "Ferragens Ribeiro"}}}));
        PageStack stack;
        auto *screen = new PosStockScreen(_session("1"), {});
        stack.setRoot(screen);
        stack.show();
        _named<QPushButton>(screen, "stockModeEntrance")->click();
        QLineEdit *supplier = _named<QLineEdit>(screen, "stockSupplierNumber");
        QTest::keyClicks(supplier, QStringLiteral("7a"));
        QCOMPARE(supplier->text(), QStringLiteral("7"));

        _named<QToolButton>(screen, "stockSupplierSearch")->click();
        QTRY_VERIFY(qobject_cast<PosSupplierSearchScreen *>(stack.top()));
        _named<QPushButton>(stack.top(), "supplierBack")->click();
        QTRY_COMPARE(stack.top(), screen);
        QCOMPARE(supplier->text(), QStringLiteral("7"));

        _named<QToolButton>(screen, "stockSupplierSearch")->click();
        QTRY_VERIFY(qobject_cast<PosSupplierSearchScreen *>(stack.top()));
        auto *page = static_cast<PosSupplierSearchScreen *>(stack.top());
        page->searchField()->setText(QStringLiteral("ribeiro"));
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        QTRY_VERIFY(page->findChild<QPushButton *>("supplierRow"));
        page->findChild<QPushButton *>("supplierRow")->click();
        QTRY_COMPARE(supplier->text(), QStringLiteral("4"));
        QCOMPARE(_named<ElidedLabel>(screen, "stockSupplierName")->text(), QStringLiteral("Ferragens Ribeiro"));
    }
};

QTEST_MAIN(TestPosStockScreen)
#include "tst_pos_stock_screen.moc"
