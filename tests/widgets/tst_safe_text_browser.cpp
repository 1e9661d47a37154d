// The renderer of answers in HTML: it loads no resource, shows no script,
// and opens only https links, each after the user saw the address.
#include "platform/url_opener.h"
#include "widgets/dialogs.h"
#include "widgets/safe_text_browser.h"

#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each test runs with scripted dialogs and a recording opener installed as the shared instances,
// so it can set the user's answer beforehand and read what was asked and opened.
class TestSafeTextBrowser : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedDialogs> _dialogs;
    std::shared_ptr<RecordingUrlOpener> _opener;

private Q_SLOTS:
    void init()
    {
        _dialogs = std::make_shared<ScriptedDialogs>();
        _opener = std::make_shared<RecordingUrlOpener>();
        Dialogs::setInstance(_dialogs);
        UrlOpener::setInstance(_opener);
    }

    // Runs after a failed test as well, so one test's doubles do not stay installed for what
    // follows.
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        UrlOpener::setInstance(nullptr);
    }

    void loadsNothingAndShowsNoScript()
    {
        SafeTextBrowser browser;
        QSignalSpy refused(&browser, &SafeTextBrowser::resourceRefused);
        // The script tag opens in capitals and closes in small letters, so a case-sensitive match
        // would miss it.
        browser.setAnswer("<p>Vendas <b>ok</b></p><img src=\"https://exemplo.test/pixel.png\">"
                          "<img src=\"file:///etc/hostname\"><SCRIPT type='x'>alert(1)</script>"
                          "<style>p{display:none}</style><link rel=stylesheet href=\"https://exemplo.test/a.css\">");
        browser.resize(400, 200);
        browser.show();
        // Forces the layout, in which the document asks for the images it refers to.
        browser.document()->adjustSize();
        QVERIFY(browser.toPlainText().contains("Vendas ok"));
        QVERIFY(!browser.toPlainText().contains("alert"));
        QVERIFY(!browser.toPlainText().contains("display"));
        QVERIFY(browser.loadResource(QTextDocument::ImageResource, QUrl("https://exemplo.test/pixel.png"))
                    .toByteArray()
                    .isEmpty());
        QVERIFY(browser.loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")).toByteArray().isEmpty());
        // A lower bound, since the layout and the direct calls above may ask for the same address
        // more than once.
        QVERIFY(refused.size() >= 2);
        QVERIFY(browser.textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // The document itself must not fall back to reading a local file or an
    // inline image when the browser refuses one.
    void noImageFromDiskOrInline()
    {
        QTemporaryDir folder;
        // An unusual width, so that this image is recognised if it turns up as a resource.
        QImage red(33, 17, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString path = folder.filePath("red.png");
        QVERIFY(red.save(path));
        const QUrl local = QUrl::fromLocalFile(path);
        const QUrl inline_("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        SafeTextBrowser browser;
        browser.setAnswer("<img src=\"" + local.toString() + "\"><img src=\"" + inline_.toString() + "\">");
        browser.resize(300, 200);
        browser.show();
        browser.document()->adjustSize();
        for (const QUrl &url : {local, inline_}) {
            // Asks the document and not the browser, as the document has a lookup of its own. The
            // result may hold a pixmap or an image, so both are read; a null one has width 0 and
            // passes.
            const QVariant shown = browser.document()->resource(QTextDocument::ImageResource, url);
            QVERIFY2(shown.value<QPixmap>().width() != 33 && shown.value<QPixmap>().width() != 1
                         && shown.value<QImage>().width() != 33 && shown.value<QImage>().width() != 1,
                     qPrintable(url.toString().left(40)));
        }
    }

    void linksAskFirstAndOnlyHttps_data()
    {
        // "answer" is what the user would reply, "asked" whether the question appears, "opened"
        // whether the link reaches the opener. Links other than https get a yes, so that only the
        // missing question and not a refusal explains why they stay closed.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https, confirmed") << "https://loja.example/relatorio?id=7" << true << true << true;
        QTest::newRow("https, cancelled") << "https://loja.example/" << false << true << false;
        QTest::newRow("http") << "http://loja.example/" << true << false << false;
        QTest::newRow("script") << "javascript:alert(1)" << true << false << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false << false;
        QTest::newRow("relative") << "pagina.html" << true << false << false;
    }

    void linksAskFirstAndOnlyHttps()
    {
        QFETCH(QString, link);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, opened);
        SafeTextBrowser browser;
        // Set before follow(), which may ask straight away.
        _dialogs->setNextAnswer(answer);
        browser.follow(QUrl(link));
        // Four of the rows expect nothing to open at all or even be asked, which leaves no event
        // to wait for; a fixed wait serves all rows alike.
        QTest::qWait(50);
        QCOMPARE(_dialogs->asked().size(), asked ? 1 : 0);
        // first() must not be called on an empty list, hence the condition here and for the opener
        // below.
        if (asked)
            QVERIFY(_dialogs->asked().first().text.contains(QUrl(link).toDisplayString()));
        QCOMPARE(_opener->opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(_opener->opened.first(), QUrl(link));
    }
};

QTEST_MAIN(TestSafeTextBrowser)
#include "tst_safe_text_browser.moc"
