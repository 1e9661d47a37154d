// Qt PDF and PrintSupport come with their module, opened on first use: the
// window library starts without them, and the engine shows, fails and
// counts pages as Qt PDF does.
#include "sample_report_pdf.h"
#include "mapped_libraries.h"

#include "widgets/document_preview/pdf_engine.h"

#include <QBuffer>
#include <QTest>
#include <QWidget>

// Checks when the PDF modules are loaded and how the engine treats good and bad bytes. The first
// test compares the libraries mapped into the process before and after the engine is first asked
// for. The second feeds each row's bytes to the engine twice, once into a watched pane and once as
// a document on its own, and expects both ways to agree.
class TestPdfEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Has to stay the first test: Qt Test runs the slots in the order they are declared, and any
    // earlier use of the engine would already have loaded the libraries.
    void opensOnFirstUse()
    {
        const QByteArray before = mappedLibraries();
        if (before.isEmpty())
            QSKIP("no /proc/self/maps here");
        QVERIFY2(!before.contains("libQt6Pdf"), "Qt PDF was loaded at start");
        QVERIFY2(!before.contains("libQt6PrintSupport"), "Qt PrintSupport was loaded at start");
        QVERIFY(PdfEngine::instance());
        QVERIFY(mappedLibraries().contains("libQt6Pdf"));
    }

    void readsAndRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pages"); // -1: refused
        QTest::newRow("two pages") << TestSupport::sampleReportPdf({"Fatura FT A/1", "Total 1,00"}) << 2;
        QTest::newRow("not a PDF") << QByteArray("<html>erro</html>") << -1;
        // The first 200 bytes begin as a PDF does but lack the cross-reference data and trailer
        // that stand at its end.
        QTest::newRow("cut short") << TestSupport::sampleReportPdf({"Fatura"}).left(200) << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }

    void readsAndRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        PdfEngine *engine = PdfEngine::instance();
        QVERIFY(engine);

        QWidget owner;
        const PdfEngine::Pane pane = engine->newPane(&owner);
        QList<PdfEngine::Status> seen;
        // Watching starts before the load, otherwise a status reported during load() would be
        // missed.
        engine->watch(pane.document, &owner, [&](PdfEngine::Status status) { seen.append(status); });
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        engine->load(pane.document, &buffer);
        const PdfEngine::Status wanted = pages < 0 ? PdfEngine::Status::failed : PdfEngine::Status::ready;
        QCOMPARE(engine->status(pane.document), wanted);
        QVERIFY(seen.contains(wanted));

        // A second buffer over the same bytes starts reading at 0, wherever the first load left
        // its own buffer.
        QBuffer again(&bytes);
        again.open(QIODevice::ReadOnly);
        QPdfDocument *alone = engine->openDocument(&again);
        // A refused file gives a null document: with pages at -1 the right side is false, so alone
        // must be null.
        QCOMPARE(alone != nullptr, pages >= 0);
        if (alone) {
            QCOMPARE(engine->pageCount(alone), pages);
            engine->destroy(alone);
        }
        engine->release(pane);
    }
};

QTEST_MAIN(TestPdfEngine)
#include "tst_pdf_engine.moc"
