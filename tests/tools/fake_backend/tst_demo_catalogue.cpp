// The demo shop's catalogue, read by the real client: every category,
// article and drawn picture that the demo serves arrives whole.
#include "demo_catalogue.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/tickets/product_image_cache.h"
#include "support/money_text.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;

// Checks the demo catalogue at its source and again at the client's end. The catalogue is parsed
// once from the demo's JSON file and shared unchanged by the tests: one looks at its codes,
// barcodes and prices, another installs it on a back end and loads layout and pictures through the
// point of sale's repository and image cache. The check-digit test stands apart and needs no
// catalogue.
class TestDemoCatalogue : public QObject {
    Q_OBJECT

    std::shared_ptr<const DemoCatalogue> _catalogue;

private Q_SLOTS:
    void initTestCase()
    {
        // BREVANT_SOURCE_DIR must name the source tree; without it the path starts at the file
        // system's root and the open fails.
        QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/demo_data.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        _catalogue = DemoCatalogue::fromJson(
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("catalogue")).toObject());
    }

    void aRealisticShop()
    {
        // Lower bounds rather than exact counts, so the demo data can grow without a change here.
        QVERIFY(_catalogue->categories().size() >= 6);
        QVERIFY(_catalogue->articles().size() >= 60);
        QSet<QString> codes;
        QSet<QString> barcodes;
        bool someCents = false;
        for (const DemoArticle &article : _catalogue->articles()) {
            QVERIFY2(!codes.contains(article.code), qPrintable(article.code));
            codes.insert(article.code);
            // Each sells by its own EAN-13 too.
            QVERIFY2(isValidEan13(article.barcode) && !barcodes.contains(article.barcode), qPrintable(article.code));
            barcodes.insert(article.barcode);
            // Looking the barcode up must lead back to the same article.
            QCOMPARE(_catalogue->articleByBarcode(article.barcode)->code, article.code);
            const std::optional<qint64> cents = MoneyText::readCents(article.price);
            QVERIFY2(cents && *cents > 0, qPrintable(article.code));
            // Holds once a price is not a whole number of euros: 120 cents leave 20, 100 leave 0.
            someCents = someCents || *cents % 100 != 0;
        }
        QVERIFY(someCents);
    }

    void ean13CheckDigit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        // Weights 1 and 3 in turn over the first twelve digits give 20 + 3 × 23 = 89, so 1
        // completes the ten.
        QTest::newRow("valid") << "4006381333931" << true;
        // Here the sum is 22 + 3 × 16 = 70, already a multiple of ten, so the check digit must be
        // 0 and not 10.
        QTest::newRow("check digit 0") << "5607731000900" << true;
        QTest::newRow("wrong check digit") << "4006381333932" << false;
        QTest::newRow("twelve digits") << "400638133393" << false;
        // Still thirteen characters long, so the length alone cannot refuse it.
        QTest::newRow("a letter") << "40063813339X1" << false;
    }

    void ean13CheckDigit()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(isValidEan13(code), valid);
    }

    void theClientReadsTheLayoutAndEveryPicture()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoCatalogue(backend, _catalogue);
        ClassicPosRepository repository(GlobalData({.empresa = QStringLiteral("1"),
                                                    .sessao = QStringLiteral("demo"),
                                                    .caminho = demoImageBase(backend),
                                                    .apiUrl = backend.url().toString()}));
        QVERIFY(run(repository.loadLayout()).ok());
        QCOMPARE(repository.categories().size(), _catalogue->categories().size());
        QCOMPARE(repository.allArticles().size(), _catalogue->articles().size());

        // A new, empty folder each run, so no picture can come from files an earlier run stored.
        QTemporaryDir folder;
        ProductImageCache images(std::make_unique<FileImageStore>(folder.path()));
        for (const ClassicArticle &article : repository.allArticles()) {
            // Checked first because the load below dereferences the image.
            QVERIFY2(article.image, qPrintable(article.code));
            const auto bytes = run(images.load(QStringLiteral("demo|1"), *article.image));
            QVERIFY2(bytes.ok(), qPrintable(article.image->toString()));
            QVERIFY(ProductImageCache::isWholeImage(*bytes.value));
        }

        // The catalogue rows read as articles, one category at a time.
        const RowList rows = ClassicPosRepository::rows(
            QString::fromUtf8(FakeBackend::mobRows(_catalogue->catalogueRows(_catalogue->categories().last().code))));
        // No request is made for these rows: the server's own encoder writes them, the
        // repository's reader decodes them and this parser turns them into articles.
        const QList<ProdutoPos> articles = produtosFromRows(rows);
        QVERIFY(!articles.isEmpty());
        QVERIFY(articles.first().stockQuantity());
    }
};

QTEST_GUILESS_MAIN(TestDemoCatalogue)
#include "tst_demo_catalogue.moc"
