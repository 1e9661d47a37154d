// The stock screen's camera page against the fake back end: the scan button
// opens it; a code the virtual camera shows is searched and, with one
// counted article, sent as one line with the quantity typed on the page; no
// article or several say so. Single reading closes the page, and without a
// camera the page offers the keyboard-like reader.
#include "barcode_picture.h"
#include "fake_backend.h"

#include "platform/preference_store.h"
#include "platform/virtual_camera.h"
#include "pos/models/global_data.h"
#include "screens/pos/stock/pos_stock_scan_dialog.h"
#include "screens/pos/stock/pos_stock_screen.h"
#include "screens/pos/stock/stock_barcode_scanner_page.h"
#include "texts/pos_text.h"
#include "widgets/camera_preview.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

const QString _code = QStringLiteral("5601234567892");

QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

} // namespace

class TestStockBarcodeScannerPage : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    QTemporaryDir _noCamera;

    GlobalData _session() const
    {
        return GlobalData(GlobalData::Fields{.empresa = "1",
                                             .sessao = "5b0c7e2a-1f3d-4e6a-8b9c-0d1e2f3a4b5c",
                                             .codigoLingua = "PT",
                                             .utilizador = "rui",
                                             .nivel = "1",
                                             .pos = "0",
                                             .vendedor = "0",
                                             .apiUrl = _backend->url().toString()});
    }

    // The screen's camera page, opened by its scan button on a device
    // without a camera and then shown one frame of the code by hand.
    StockBarcodeScannerPage *_openOnCode(PosStockScreen &screen, QTemporaryDir &frames, qint64 &now)
    {
        BarcodePicture::draw(BarcodeFormat::ean13, _code, {640, 360}).save(frames.filePath("code.png"));
        screen.findChild<QToolButton *>("stockScan")->click();
        StockBarcodeScannerPage *page = screen.cameraPage();
        if (!page)
            return nullptr;
        page->controller()->setClock([&now] { return now; });
        page->controller()->start(new VirtualCamera(frames.path(), 0, 1));
        return page;
    }

private Q_SLOTS:
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setMobReply("", FakeBackend::okMobRows({}));
        // No device camera is looked for: the page starts on an empty one.
        qputenv("BREVANT_VIRTUAL_CAMERA", QFile::encodeName(_noCamera.path()));
    }

    void cleanup()
    {
        qunsetenv("BREVANT_VIRTUAL_CAMERA");
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    // What the page shows, and its chip.
    void layout()
    {
        PosStockScreen screen(_session(), {});
        screen.show();
        QTemporaryDir frames;
        qint64 now = 0;
        StockBarcodeScannerPage *page = _openOnCode(screen, frames, now);
        QVERIFY(page);
        QVERIFY(page->isVisible());
        QCOMPARE(page->windowTitle(), _ui("scanProduct"));
        QCOMPARE(page->exitButton()->text(), _ui("exit"));
        QCOMPARE(page->flashButton()->toolTip(), _ui("flash"));
        QCOMPARE(page->switchButton()->toolTip(), _ui("switchCamera"));
        QCOMPARE(page->continuousChip()->text(), _ui("continuousReading"));
        QVERIFY(page->continuousChip()->isChecked());
        QCOMPARE(page->quantityField()->text(), QStringLiteral("1"));
        QCOMPARE(CameraPreview::frameSize, QSize(280, 150));
        QVERIFY(!page->keyboardButton()->isVisible());

        // The chip says plainly whether continuous reading is on: it is
        // drawn otherwise and ticked, and the line under it says what
        // reading will do.
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QPushButton *chip = page->continuousChip();
        const QImage on = chip->grab().toImage();
        QVERIFY(!chip->icon().isNull());
        const QString onHint = page->readingHint()->text();
        QCOMPARE(onHint, PosText::current().literal(
                             "Leitura contínua ligada: cada código lido é procurado e enviado logo, com a quantidade "
                             "acima; o mesmo código, se continuar à frente da câmara, conta de novo a cada 1,2 s."));
        chip->click();
        QVERIFY(!page->controller()->continuous());
        QCOMPARE(chip->text(), _ui("continuousReading"));
        QVERIFY(chip->icon().isNull());
        QVERIFY(onHint != page->readingHint()->text());
        QVERIFY(page->readingHint()->isVisible());
        QVERIFY(on != chip->grab().toImage());

        page->exitButton()->click();
        QTRY_VERIFY(!screen.cameraPage());
        QVERIFY(_backend->mobRequests("POS.ReadProduct").isEmpty());
    }

    void aScanAppliedByTheStockScreen_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("sent"); // "reference×quantity", empty: none
        QTest::addColumn<QString>("notice");
        const Row flagged{{"Referencia", "L50"}, {"Descricao", "Lixa 50"}, {"Stock", "1"}};
        QTest::newRow("one article") << RowList{flagged} << "L50×2" << QString();
        QTest::newRow("none") << RowList{} << "" << _ui("barcodeNoProduct");
        QTest::newRow("several") << RowList{flagged, flagged} << "" << _ui("barcodeMultipleProducts");
    }
    void aScanAppliedByTheStockScreen()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, sent);
        QFETCH(QString, notice);
        _backend->setMobReply("POS.ReadProduct", FakeBackend::okMobRows(rows));
        PosStockScreen screen(_session(), {});
        screen.show();
        QTemporaryDir frames;
        qint64 now = 0;
        StockBarcodeScannerPage *page = _openOnCode(screen, frames, now);
        QVERIFY(page);
        QSignalSpy finished(screen.controller(), &PosStockController::scansFinished);
        page->quantityField()->setText(QStringLiteral("2,0"));
        page->controller()->scanner()->findChild<VirtualCamera *>()->step();
        QVERIFY(finished.wait(TestSupport::waitLimitMs));
        // Continuous reading: the page stays and says what it read.
        QVERIFY(page->isVisible());
        QCOMPARE(page->lastReadLabel()->text(),
                 PosText::current().literal("Lido ") + _code + PosText::current().literal(" · qtd. ") + "2");
        const auto searches = _backend->mobRequests("POS.ReadProduct");
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches.front().elementText("Query"), _code);
        QStringList lines;
        for (const FakeBackend::Request &request : _backend->mobRequests("SaveStock"))
            lines.append(request.elementText("Product") + u'×' + request.elementText("Qty"));
        QCOMPARE(lines, sent.isEmpty() ? QStringList() : QStringList{sent});
        // The screen's fields show what was read: the code and its quantity.
        QCOMPARE(screen.controller()->state().search, _code);
        QCOMPARE(screen.controller()->state().quantity, QStringLiteral("2"));
        QCOMPARE(screen.findChild<QLineEdit *>("stockQuantity")->text(), QStringLiteral("2"));
        if (!notice.isEmpty())
            QCOMPARE(screen.controller()->state().notice, notice);
        page->reject();
        QTRY_VERIFY(!screen.cameraPage());
    }

    // Single reading closes the page; the screen takes the page's quantity.
    void singleReadingClosesThePage()
    {
        _backend->setMobReply("POS.ReadProduct", FakeBackend::okMobRows({Row{{"Referencia", "L50"}, {"Descricao", "Lixa 50"}, {"Stock", "1"}}}));
        PosStockScreen screen(_session(), {});
        screen.show();
        QTemporaryDir frames;
        qint64 now = 0;
        StockBarcodeScannerPage *page = _openOnCode(screen, frames, now);
        QVERIFY(page);
        page->continuousChip()->click();
        QVERIFY(!page->controller()->continuous());
        page->quantityField()->setText(QStringLiteral("1,5"));
        QSignalSpy finished(screen.controller(), &PosStockController::scansFinished);
        page->controller()->scanner()->findChild<VirtualCamera *>()->step();
        QTRY_VERIFY(!screen.cameraPage());
        // The save may end while the page is still closing: count, do not wait for another.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(screen.controller()->state().quantity, QStringLiteral("1.5"));
        QCOMPARE(_backend->mobRequests("SaveStock").size(), 1);
    }

    // No camera: the page says so and its reader button opens the page of
    // the keyboard-like reader in its place.
    void withoutACameraTheKeyboardReader()
    {
        PosStockScreen screen(_session(), {});
        screen.show();
        screen.findChild<QToolButton *>("stockScan")->click();
        StockBarcodeScannerPage *page = screen.cameraPage();
        QVERIFY(page);
        QCOMPARE(page->cameraMessage()->text(), PosText::current().literal("Nenhuma câmara disponível."));
        page->flashButton()->click();
        page->switchButton()->click();
        QCOMPARE(page->cameraMessage()->text(), PosText::current().literal("Nenhuma câmara disponível."));
        QVERIFY(page->keyboardButton()->isVisible());
        page->keyboardButton()->click();
        QTRY_VERIFY(!screen.cameraPage());
        QVERIFY(screen.scanPage());
        QVERIFY(screen.scanPage()->isVisible());
        screen.scanPage()->reject();
        QTRY_VERIFY(!screen.scanPage());
    }
};

QTEST_MAIN(TestStockBarcodeScannerPage)
#include "tst_stock_barcode_scanner_page.moc"
