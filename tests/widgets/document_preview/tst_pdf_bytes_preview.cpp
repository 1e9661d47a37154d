// The viewer of a PDF the program made: "Imprimir" hands the very bytes and
// the name to the printer and says how it went; a cancelled print says
// nothing.
#include "small_screen.h"
#include "task_runner.h"

#include "services/repair/service_order_pdf.h"
#include "widgets/document_preview/pdf_bytes_preview.h"
#include "widgets/document_preview/pdf_printer.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Each test turns a plain grey picture into a PDF, queues a zero-delay timer and then runs what
// showPdfBytes returns. The timer's lambda fires while the dialog is open, finds it and its
// buttons by object name, works them and accepts the dialog, which lets the run end. What the
// lambda saw is kept in locals and compared afterwards. The first test also swaps a recording
// printer into the shared PdfPrinter, so no real print job is sent.
class TestPdfBytesPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printSendsTheBytesAndTheName()
    {
        QImage picture(40, 60, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::gray);
        const QByteArray pdf = ServiceOrderPdf::write(picture);
        auto printer = std::make_shared<RecordingPdfPrinter>();
        PdfPrinter::setInstance(printer);

        QWidget parent;
        QString title;
        QStringList statuses;
        // Must be queued before the run below, which comes back only once the dialog has closed.
        // The lambda writes to this method's locals by reference, and they outlive that run.
        QTimer::singleShot(0, &parent, [&] {
            auto *dialog = parent.findChild<QDialog *>("pdf-bytes-preview");
            QVERIFY(dialog);
            title = dialog->windowTitle();
            auto *print = dialog->findChild<QPushButton *>("pdf-bytes-print");
            auto *status = dialog->findChild<QLabel *>("pdf-bytes-status");
            QVERIFY(print && status);
            // Cancelled comes last on purpose: the label still holds the failure message by then,
            // so an empty text proves that the old message was cleared. The text is read straight
            // after the click, so the outcome has to show before click() returns.
            for (const PdfPrinter::Outcome outcome :
                 {PdfPrinter::Outcome::printed, PdfPrinter::Outcome::failed, PdfPrinter::Outcome::cancelled}) {
                printer->outcome = outcome;
                print->click();
                statuses.append(status->text());
            }
            dialog->accept();
        });
        const auto shown = TestSupport::run(showPdfBytes(&parent, pdf, "Ordem-Servico-41.pdf", "Ordem de serviço"));
        // Put back before the checks, because a failing check leaves the method at once and the
        // recorder would stay in place for the next test.
        PdfPrinter::setInstance(nullptr);

        QVERIFY(shown.ok());
        QCOMPARE(title, "Ordem de serviço");
        QCOMPARE(printer->jobs.size(), 3);
        for (const RecordingPdfPrinter::Job &job : printer->jobs) {
            QCOMPARE(job.pdf, pdf);
            QCOMPARE(job.name, "Ordem-Servico-41.pdf");
        }
        QCOMPARE(statuses, (QStringList{"Enviado para a impressora.", "Não foi possível imprimir.", ""}));
    }

    // The repair receipt and the service order: on a laptop's screen the
    // window opens inside it with "Imprimir" and "Fechar" in view.
    void fitsASmallScreen_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("repair receipt") << "Talão Entrega";
        QTest::newRow("service order") << "Ordem Serviço";
    }
    void fitsASmallScreen()
    {
        QFETCH(QString, title);
        QImage picture(800, 1200, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::gray);
        const QByteArray pdf = ServiceOrderPdf::write(picture);
        QWidget main;
        main.resize(TestSupport::smallScreen);
        main.show();
        bool checked = false;
        QTimer::singleShot(0, &main, [&] {
            auto *dialog = main.findChild<QDialog *>("pdf-bytes-preview");
            QVERIFY(dialog);
            TestSupport::checkFitsSmallScreen(dialog, {"pdf-bytes-print", "pdf-bytes-save", "pdf-bytes-close"});
            // A check that fails inside the helper returns from the helper only, so the test
            // framework is asked instead. The dialog is accepted either way, so that the run can
            // end.
            checked = !QTest::currentTestFailed();
            dialog->accept();
        });
        QVERIFY(TestSupport::run(showPdfBytes(&main, pdf, "Ordem-Servico-41.pdf", title)).ok());
        QVERIFY(checked);
    }
};

SMALL_SCREEN_TEST_MAIN(TestPdfBytesPreview)
#include "tst_pdf_bytes_preview.moc"
