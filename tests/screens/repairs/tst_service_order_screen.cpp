// The service-order sheet on screen and on paper: the controls a state
// shows, and the print, one A4 page with the sheet inside its margins,
// named after the repair, after which the form is as it was.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/repairs/service_order_controller.h"
#include "screens/repairs/service_order_screen.h"
#include "services/client/brevant_service.h"
#include "services/repair/service_order_pdf.h"
#include "widgets/document_preview/pdf_bytes_preview.h"
#include "widgets/bv_value_list.h"
#include "widgets/safe_text_browser.h"
#include "widgets/value_list_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using TestSupport::run;

namespace {

struct Printed {
    QByteArray pdf;
    QString name;
    int count = 0;
};

// What a command-line tool says about a file.
QString _tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Lets the layouts take in what changed (each level asks the next in turn).
void _settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

class TestServiceOrderScreen : public BackendTest {
    Q_OBJECT

    std::shared_ptr<Printed> _printed;
    const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Loja do Centro"),
                                  QStringLiteral("ana"), QStringLiteral("PT")};

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        _backend->setDefaultReply(FakeBackend::okRows({}));
        _printed = std::make_shared<Printed>();
        std::shared_ptr<Printed> printed = _printed;
        setPdfBytesHandler([printed](QWidget *, QByteArray pdf, QString name) -> QCoro::Task<> {
            printed->pdf = pdf;
            printed->name = name;
            ++printed->count;
            co_return;
        });
    }
    void cleanup()
    {
        setPdfBytesHandler({});
        stopBackend();
    }

    // Opened from the editor: no search, no new order, back closes the page.
    void fromTheEditorOffersNoSearch()
    {
        _backend->setReply("FERV/Order.Read", FakeBackend::okRows({Row{{"Reparacao", "41"}, {"Fechado", "0"}}}));
        bool wentBack = false;
        ServiceOrderScreen screen(_service, _session, "41", "", false, [&wentBack] { wentBack = true; });
        screen.resize(1000, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY(!screen.controller()->loading());
        QVERIFY(!screen.findChild<QPushButton *>("os-search")->isVisible());
        QVERIFY(!screen.findChild<QPushButton *>("os-new")->isVisible());
        QVERIFY(!screen.findChild<QWidget *>("os-next")->isVisible());
        QVERIFY(screen.findChild<QLineEdit *>("os-NIF")->isReadOnly());
        QVERIFY(screen.findChild<QPushButton *>("os-save")->isEnabled());
        screen.findChild<QPushButton *>("os-back")->click();
        QVERIFY(wentBack);
    }

    // "Guardar" at the foot of a laptop's screen refusing a new order: the
    // first refused field, high on the sheet, comes into view with the
    // focus, its message under it.
    void refusedSaveShowsTheFirstRefusedField()
    {
        ServiceOrderScreen screen(_service, _session);
        screen.resize(1350, 700);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.start();
        QTRY_VERIFY(!screen.controller()->loading());
        screen.findChild<QPushButton *>("os-new")->click();
        QTRY_VERIFY(screen.controller()->isNew() && !screen.controller()->loading());
        auto *scroll = screen.findChild<QScrollArea *>();
        auto *save = screen.findChild<QPushButton *>("os-save");
        scroll->ensureWidgetVisible(save);
        auto *first = screen.findChild<QWidget *>("os-new-Estado");
        const auto inView = [scroll](QWidget *widget) {
            const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return scroll->viewport()->rect().contains(shown);
        };
        QVERIFY(inView(save));
        QVERIFY(!inView(first));

        save->click();
        QVERIFY(screen.controller()->fieldErrors().contains("Estado"));
        QTRY_VERIFY(inView(first));
        QVERIFY(first->hasFocus() || first->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(_backend->requestsFor("FERV/Repair.Create").isEmpty());
    }

    // "Buscar" pressed in a window shorter than the sheet: the order found
    // shows from the top of its sheet, not the foot of the page, and the
    // result navigator moves no field. So does a step to the next result.
    void searchShowsTheOrderFromItsTop()
    {
        _backend->setReply("Entity.Query",
                           FakeBackend::okRows({Row{{"Codigo", "C1"}, {"Contribuinte", "234567899"}, {"Nome", "Ana"}}}));
        _backend->setReply("FERV/Query", FakeBackend::okRows({Row{{"Reparacao", "41"}, {"Entidade", "C1"}},
                                                               Row{{"Reparacao", "40"}, {"Entidade", "C1"}}}));
        _backend->setResponder("FERV/Order.Read", [](const FakeBackend::Request &request) {
            const QString repair = request.children(QStringLiteral("xml")).value(u"Reparacao");
            return FakeBackend::okRows({Row{{"Reparacao", repair}, {"Fechado", "0"}, {"Nome", "Ana"}}});
        });
        ServiceOrderScreen screen(_service, _session);
        screen.resize(1000, 500);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.start();
        QTRY_VERIFY(!screen.controller()->loading());
        auto *scroll = screen.findChild<QScrollArea *>();
        const auto topInView = [scroll, &screen] {
            const int top = screen.sheet()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
            return top >= 0 && top < scroll->viewport()->height() / 2;
        };
        auto *nif = screen.findChild<QLineEdit *>("os-NIF");
        nif->setText("234 567 899");
        Q_EMIT nif->textEdited(nif->text());
        auto *search = screen.findChild<QPushButton *>("os-search");
        _settle();
        auto *name = screen.findChild<QLineEdit *>("os-Nome");
        const auto nameUnderNif = [name, nif] {
            return name->mapTo(nif->window(), QPoint()) - nif->mapTo(nif->window(), QPoint());
        };
        const QPoint nameAt = nameUnderNif();
        QTest::mouseClick(search, Qt::LeftButton);
        QTRY_VERIFY(screen.controller()->repair() == "41" && !screen.controller()->loading());
        _settle();
        QTRY_VERIFY(topInView());
        // The navigator takes the row kept for it: the customer's fields
        // stay where they were under the NIF.
        QVERIFY(screen.findChild<QWidget *>("os-next")->isVisible());
        QCOMPARE(nameUnderNif(), nameAt);

        QTest::mouseClick(screen.findChild<QWidget *>("os-next"), Qt::LeftButton);
        QTRY_VERIFY(screen.controller()->repair() == "40" && !screen.controller()->loading());
        _settle();
        QTRY_VERIFY(topInView());
    }

    // "Novo" pressed at the top of a sheet taller than the window: the new
    // order is read from its top, not from the middle of the sheet where
    // the focus of the button went while the lists loaded.
    void aNewOrderShowsFromItsTop()
    {
        FakeBackend::Reply lists = FakeBackend::okRows({Row{{"Codigo", "X"}, {"Descricao", "Um"}}});
        lists.delayMs = 150;
        _backend->setReply("FERV/Repair.Lookup", lists);
        ServiceOrderScreen screen(_service, _session);
        screen.resize(1000, 500);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.start();
        QTRY_VERIFY(!screen.controller()->loading());
        auto *scroll = screen.findChild<QScrollArea *>();
        _settle();
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QTest::mouseClick(screen.findChild<QPushButton *>("os-new"), Qt::LeftButton);
        QTRY_VERIFY(screen.controller()->isNew() && !screen.controller()->loading());
        _settle();
        QCoreApplication::processEvents();
        const auto topInView = [scroll, &screen] {
            const int top = screen.sheet()->mapTo(scroll->viewport(), QPoint(0, 0)).y();
            return top >= 0 && top < scroll->viewport()->height() / 4;
        };
        QTRY_VERIFY(topInView());
        QVERIFY(screen.findChild<QWidget *>("os-new-Estado")->isVisible());
    }

    // A refused "Guardar" names every refused field at once above the
    // sheet, however far apart their messages stand; putting fields right
    // takes them off, and while the user does, nothing on the sheet moves:
    // a message's line stays until the next action.
    void refusedSaveNamesEveryFieldAndKeepsTheSheetStill()
    {
        _backend->setResponder("FERV/Repair.Lookup", [](const FakeBackend::Request &request) {
            const QString name = request.children(QStringLiteral("xml")).value(u"Lookup");
            return FakeBackend::okRows({Row{{"Codigo", name + "1"}, {"Descricao", name + " um"}}});
        });
        ServiceOrderScreen screen(_service, _session);
        screen.resize(1350, 700);
        screen.show();
        screen.start();
        QTRY_VERIFY(!screen.controller()->loading());
        screen.findChild<QPushButton *>("os-new")->click();
        QTRY_VERIFY(screen.controller()->isNew() && !screen.controller()->loading());
        auto *message = screen.findChild<QLabel *>("os-message");
        QVERIFY(!message->isVisible());

        screen.findChild<QPushButton *>("os-save")->click();
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->text(),
                 QStringLiteral("Verifique os campos assinalados: Estado, Marca / Modelo, "
                                "Condição do equipamento, Nº Série, Descrição do Cliente."));
        auto *scroll = screen.findChild<QScrollArea *>();
        QVERIFY(!scroll->isAncestorOf(message));

        // The brand and model chosen, then the serial number typed where
        // it stood: it lands there, not in the field under it.
        auto *serial = screen.findChild<QLineEdit *>("os-NumeroSerie");
        auto *imei = screen.findChild<QLineEdit *>("os-IMEI");
        auto *sheet = screen.sheet();
        _settle();
        const QPoint serialAt = serial->mapTo(sheet, QPoint());
        const QPoint imeiAt = imei->mapTo(sheet, QPoint());
        const QPoint descriptionAt = screen.findChild<QWidget *>("os-DescricaoCliente")->mapTo(sheet, QPoint());
        auto *model = screen.findChild<BvValueList *>("os-new-Codigo_MM");
        model->openPicker();
        QTRY_VERIFY(model->findChild<ValueListDialog *>());
        auto *list = model->findChild<ValueListDialog *>()->findChild<QListWidget *>();
        const auto items = list->findItems(QStringLiteral("Codigo_MM um"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        QTRY_COMPARE(screen.controller()->orderValue("Codigo_MM"), QStringLiteral("Codigo_MM1"));
        _settle();
        QCOMPARE(serial->mapTo(sheet, QPoint()), serialAt);
        QCOMPARE(imei->mapTo(sheet, QPoint()), imeiAt);
        QCOMPARE(screen.findChild<QWidget *>("os-DescricaoCliente")->mapTo(sheet, QPoint()), descriptionAt);
        QCOMPARE(message->text(),
                 QStringLiteral("Verifique os campos assinalados: Estado, "
                                "Condição do equipamento, Nº Série, Descrição do Cliente."));

        serial->setText("SN-1");
        Q_EMIT serial->textEdited("SN-1");
        for (const char *name : {"Estado", "Condicao"})
            screen.controller()->setOrderValue(QString::fromLatin1(name), QString::fromLatin1(name) + "1");
        _settle();
        QCOMPARE(imei->mapTo(sheet, QPoint()), imeiAt);
        QCOMPARE(message->text(), QStringLiteral("Verifique os campos assinalados: Descrição do Cliente."));
        QVERIFY(_backend->requestsFor("FERV/Repair.Create").isEmpty());
    }

    // An empty form prints as the empty sheet named "ficha"; a stored order
    // under its number. One A4 page, the sheet inside the 6 mm margins.
    void printMakesOneA4Page_data()
    {
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty form") << "" << "Ordem-Servico-ficha.pdf";
        QTest::newRow("stored order") << "41" << "Ordem-Servico-41.pdf";
    }
    void printMakesOneA4Page()
    {
        QFETCH(QString, repair);
        QFETCH(QString, name);
        _backend->setReply("FERV/Order.Read",
                           FakeBackend::okRows({Row{{"Reparacao", "41"}, {"Fechado", "0"}, {"Nome", "Ana Lopes"},
                                      {"DescricaoCliente", "Ecrã partido"}}}));
        ServiceOrderScreen screen(_service, _session, repair, "", true, {});
        screen.resize(1000, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY(!screen.controller()->loading());
        auto *imei = screen.findChild<QLineEdit *>("os-IMEI");
        imei->setFocus();
        run(screen.print());
        QCOMPARE(_printed->count, 1);
        QCOMPARE(_printed->name, name);
        // After the print the form is as it was.
        QVERIFY(!screen.controller()->busy());
        QCOMPARE(screen.findChild<QPushButton *>("os-search")->isVisible(), repair.isEmpty());
        QCOMPARE(screen.findChild<QPushButton *>("os-save")->isEnabled(), !repair.isEmpty());

        QTemporaryDir folder;
        const QString path = folder.filePath("sheet.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(_printed->pdf);
        file.close();
        const QString info = _tool("pdfinfo", {path});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")),
                 qPrintable(info));
        // At 72 dpi a pixel is a point: the margins are white, the sheet's
        // box touches the printable area on at least one side.
        QVERIFY(_tool("pdftoppm", {"-r", "72", "-png", "-singlefile", path, folder.filePath("page")}).isEmpty());
        const QImage page(folder.filePath("page.png"));
        QVERIFY(!page.isNull());
        QImage inner = page.copy(QRect(18, 18, page.width() - 36, page.height() - 36));
        bool marginsWhite = true;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const bool inMargin = x < 16 || y < 16 || x >= page.width() - 16 || y >= page.height() - 16;
                if (inMargin && page.pixelColor(x, y) != Qt::white)
                    marginsWhite = false;
            }
        }
        QVERIFY(marginsWhite);
        bool drawn = false;
        for (int y = 0; y < inner.height() && !drawn; ++y) {
            for (int x = 0; x < inner.width() && !drawn; ++x)
                drawn = inner.pixelColor(x, y) != Qt::white;
        }
        QVERIFY(drawn);
    }

    // The header's and footer's images come from the back-office server
    // only: a relative one is read against its address and shown scaled
    // down; one elsewhere is never asked for.
    void companyImagesOnlyFromTheServer()
    {
        QImage logo(520, 140, QImage::Format_ARGB32);
        logo.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        _backend->setGetReply("/img/logo.png", FakeBackend::ok(png));
        _backend->setGetReply("/img/selo.png", FakeBackend::ok(png));
        const QString outside = QStringLiteral("https://localhost:%1/img/logo.png").arg(_backend->port());
        _backend->setReply(
            "FERV/Order.Read",
            FakeBackend::okRows({Row{{"Reparacao", "41"},
                       {"Fechado", "0"},
                       {"CabecalhoEmpresa", "<p><img src=\"img/logo.png\"><img src=\"" + outside + "\">Loja</p>"},
                       {"RodapeEmpresa", "<img src=\"/img/selo.png\"> NIF 509000118"}}}));
        ServiceOrderScreen screen(_service, _session, "41", "", true, {});
        auto *header = screen.findChild<SafeTextBrowser *>("os-header");
        auto *footer = screen.findChild<SafeTextBrowser *>("os-footer");
        QSignalSpy headerShown(header, &SafeTextBrowser::serverImagesShown);
        QSignalSpy footerShown(footer, &SafeTextBrowser::serverImagesShown);
        screen.resize(1000, 900);
        screen.show();
        screen.start();
        QTRY_VERIFY(headerShown.size() == 1 && footerShown.size() == 1);

        QStringList asked;
        for (const FakeBackend::Request &request : _backend->getRequests())
            asked.append(QString::fromUtf8(request.path));
        asked.sort();
        QCOMPARE(asked, (QStringList{"/img/logo.png", "/img/selo.png"}));
        const QUrl server = _backend->url();
        const QImage shown = header->document()
                                 ->resource(QTextDocument::ImageResource, server.resolved(QUrl("img/logo.png")))
                                 .value<QImage>();
        QCOMPARE(shown.size(), QSize(260, 70));
        const QImage seal = footer->document()
                                ->resource(QTextDocument::ImageResource, server.resolved(QUrl("/img/selo.png")))
                                .value<QImage>();
        QCOMPARE(seal.height(), 22);
    }

    // A tall sheet is made smaller, still one page; a wide one fills the width.
    void placement_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("expected");
        const double width = 595.276 - 2 * 17.01, height = 841.89 - 2 * 17.01;
        QTest::newRow("tall") << QSizeF(100, 400) << QRectF((595.276 - height / 4) / 2, 17.01, height / 4, height);
        QTest::newRow("wide") << QSizeF(1000, 500) << QRectF(17.01, (841.89 - width / 2) / 2, width, width / 2);
    }
    void placement()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, expected);
        const QRectF placed = ServiceOrderPdf::placement(picture);
        QVERIFY2(qAbs(placed.left() - expected.left()) < 0.1 && qAbs(placed.top() - expected.top()) < 0.1
                     && qAbs(placed.width() - expected.width()) < 0.1
                     && qAbs(placed.height() - expected.height()) < 0.1,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(placed.left())
                                .arg(placed.top())
                                .arg(placed.width())
                                .arg(placed.height())));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ServiceOrderPdf::write(QImage()));
    }
};

QTEST_MAIN(TestServiceOrderScreen)
#include "tst_service_order_screen.moc"
