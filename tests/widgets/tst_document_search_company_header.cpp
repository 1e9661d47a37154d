// The company header card: a spinner until read, a note when the server sent
// nothing, else the HTML, with nothing it names loaded and no link followed.
#include "texts/pos_locale_controller.h"
#include "widgets/document_search_company_header.h"

#include <QLabel>
#include <QTest>
#include <QTextBrowser>

class TestDocumentSearchCompanyHeader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set before a header is built, because the note for missing HTML is compared in Portuguese.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    // Exactly one of the three parts is visible at a time, and setHtml chooses which. The header
    // must be shown first, as isVisible() is false for children of a hidden widget.
    void showsWhatItHas()
    {
        DocumentSearchCompanyHeader header;
        header.show();
        auto *loading = header.findChild<QWidget *>("company-header-loading");
        auto *missing = header.findChild<QLabel *>("company-header-missing");
        auto *text = header.findChild<QTextBrowser *>("company-header-text");
        QVERIFY(loading->isVisible() && !missing->isVisible() && !text->isVisible());

        // Blanks alone count as nothing received, so the note appears instead of an empty text.
        header.setHtml(QStringLiteral("  "));
        QVERIFY(!loading->isVisible() && missing->isVisible() && !text->isVisible());
        QCOMPARE(missing->text(), "Cabeçalho da empresa não recebido.");

        header.setHtml(
            QStringLiteral("<p><strong>Padaria Central</strong><br>Rua Direita 3</p>"
                           "<img src=\"https://127.0.0.1:1/logo.png\"><a href=\"https://example.org\">site</a>"
                           "<link rel=\"stylesheet\" href=\"file:///etc/passwd\">"));
        QVERIFY(!loading->isVisible() && !missing->isVisible() && text->isVisible());
        QVERIFY(text->toPlainText().contains("Padaria Central\nRua Direita 3"));
        // Nothing named by the HTML is read, and a link goes nowhere.
        QVERIFY(text->loadResource(QTextDocument::ImageResource, QUrl("https://127.0.0.1:1/logo.png"))
                    .toByteArray()
                    .isEmpty());
        // Asked of the browser directly, then through its document, which is the way the text
        // layout asks for what the HTML names. Both must come back empty.
        QVERIFY(text->loadResource(QTextDocument::StyleSheetResource, QUrl("file:///etc/passwd")).toByteArray().isEmpty());
        QVERIFY(text->document()->resource(QTextDocument::StyleSheetResource, QUrl("file:///etc/passwd"))
                    .toByteArray()
                    .isEmpty());
        QVERIFY(!text->openLinks() && !text->openExternalLinks());
        const QUrl before = text->source();
        // Raises the signal a click on a link would raise. An unchanged source shows that nothing
        // connected to it navigates.
        Q_EMIT text->anchorClicked(QUrl("https://example.org"));
        QCOMPARE(text->source(), before);
    }
};

QTEST_MAIN(TestDocumentSearchCompanyHeader)
#include "tst_document_search_company_header.moc"
