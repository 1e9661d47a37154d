// The entity display controls: colour mark and name, flag or country code
// and tax number, address lines, status icons, and the map panel.
#include "models/entity_map_address.h"
#include "platform/url_opener.h"
#include "texts/pos_locale_controller.h"
#include "widgets/elided_label.h"
#include "widgets/entity_display.h"
#include "widgets/entity_google_map.h"
#include "widgets/web_page_engine.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// A web engine that draws nothing: it keeps what each view was given, and
// can end a view's page process as a crash would, or say how its page
// loaded.
class RecordingWebEngine : public WebPageEngine {
public:
    // One entry per showHtml call, in call order. The view argument is not kept, so an entry tells
    // what was given but not to which view.
    struct Shown {
        QString html;
        QUrl base;
    };
    // Its size is how the tests tell whether a page was given again: an unchanged address must
    // leave it alone, a new one must add one entry.
    QList<Shown> shown;
    // Counts newView calls. It stays at 1 across address changes, which shows that the map keeps
    // using the view it first made.
    int views = 0;
    // Holds the callback of the latest view only, since each newView call overwrites it. It is
    // empty until a view exists, and calling an empty std::function throws, so a test has to show
    // the map before it calls end or load.
    std::function<void()> end;
    // Called by the test with true or false to report a load. Nothing here calls it by itself, so
    // a page counts as neither loaded nor failed until the test says so.
    std::function<void(bool)> load;

    QWidget *newView(QWidget *parent, std::function<void(bool)> loaded, std::function<void()> ended) override
    {
        ++views;
        end = std::move(ended);
        load = std::move(loaded);
        // The parent owns this empty widget, so the engine never deletes it. Being a real child
        // widget, it lets the tests check isVisible() on it.
        return new QWidget(parent);
    }
    void showHtml(QWidget *, const QString &html, const QUrl &baseUrl) override { shown.append({html, baseUrl}); }
};

} // namespace

// Each test builds its control from a Row or an address and reads the child labels back. Language,
// URL opener and web engine are process-wide settings, so a test that changes one relies on
// cleanup to keep the change from the next test.
class TestEntityDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The expected texts are Portuguese, so the device language is
    // fixed here instead of being taken from the machine that runs them.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    // Qt Test calls this after every test and every data row, also after a failed one. It undoes
    // the French set by the status icon test and drops the pointer to an engine that was a local
    // of the finished test.
    void cleanup()
    {
        PosLocaleController::followDevice();
        UrlOpener::setInstance(nullptr);
        // An empty optional is not the same as a null pointer here: mapFallsBackToTheBrowser
        // passes nullptr to stand for an engine that cannot start.
        WebPageEngine::setInstance(std::nullopt);
    }

    // The colour is matched without regard to case or blanks around it: " black " and "YELLOW"
    // both give a mark. A name that is not known, such as "purple", hides the mark just as an
    // empty one does.
    void identityShowsMarkAndName_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("mark");
        QTest::newRow("black with blanks") << " black " << true;
        QTest::newRow("Blue") << "Blue" << true;
        QTest::newRow("yellow") << "YELLOW" << true;
        QTest::newRow("unknown") << "purple" << false;
        QTest::newRow("none") << "" << false;
    }
    void identityShowsMarkAndName()
    {
        QFETCH(QString, colour);
        QFETCH(bool, mark);
        // Descricao holds a single blank, so the name must come from Nome: a blank description
        // does not count as one.
        EntityIdentity identity(Row{{"Descricao", " "}, {"Nome", "Café Avenida"}, {"Cor", colour}});
        identity.resize(300, 30);
        identity.show();
        QCOMPARE(identity.mark()->isVisible(), mark);
        if (mark) {
            QVERIFY(!identity.mark()->pixmap().isNull());
            QCOMPARE(identity.mark()->accessibleName(), QStringLiteral("Cor"));
        }
        QCOMPARE(identity.nameLabel()->text(), QStringLiteral("Café Avenida"));
        QCOMPARE(identity.nameLabel()->toolTip(), QStringLiteral("Café Avenida"));

        // The same widget gets an empty row, which proves that setEntity clears the name, tooltip
        // and mark left by the previous entity.
        identity.setEntity(Row{});
        QCOMPARE(identity.nameLabel()->text(), QString());
        QCOMPARE(identity.nameLabel()->toolTip(), QString());
        QVERIFY(!identity.mark()->isVisible());
    }

    void nameIsCutWithAnEllipsis()
    {
        EntityIdentity identity(Row{{"Nome", "Restaurante O Farol do Cabo da Roca, Lda."}});
        identity.resize(90, 30);
        identity.show();
        // The text is far wider than 90 pixels and the name label has one line, so one cut line is
        // expected. The tooltip below must still carry the whole name.
        const QStringList lines = identity.nameLabel()->shownLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QStringLiteral("…")));
        QCOMPARE(identity.nameLabel()->toolTip(), QStringLiteral("Restaurante O Farol do Cabo da Roca, Lda."));
    }

    // Flag and code exclude each other: a country with a flag hides the code, one without shows it
    // in upper case, and no country shows neither. "el" gives the text "EL" although "GR" has a
    // flag.
    void taxIdentityShowsFlagOrCode_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("code");
        QTest::newRow("pt in lower case") << "pt" << true << "";
        QTest::newRow("EL as text") << "el" << false << "EL";
        QTest::newRow("GR") << "GR" << true << "";
        QTest::newRow("XK as text") << "xk" << false << "XK";
        QTest::newRow("unknown code as text") << "ZZ" << false << "ZZ";
        QTest::newRow("no country") << "" << false << "";
    }
    void taxIdentityShowsFlagOrCode()
    {
        QFETCH(QString, country);
        QFETCH(bool, flag);
        QFETCH(QString, code);
        EntityTaxIdentity tax(Row{{"Pais", country}, {"Pais_Descricao", "Portugal"}, {"Contribuinte", "509876543"}});
        tax.resize(200, 30);
        tax.show();
        QCOMPARE(tax.flag()->isVisible(), flag);
        if (flag) {
            // These are upper bounds, not exact sizes, so flags of different proportions can all
            // pass within 22 by 16.
            QVERIFY(tax.flag()->pixmap().width() <= 22 && tax.flag()->pixmap().height() <= 16);
            QCOMPARE(tax.flag()->toolTip(), QStringLiteral("Portugal"));
            QCOMPARE(tax.flag()->accessibleName(), QStringLiteral("País: Portugal"));
        }
        QCOMPARE(tax.countryCode()->isVisible(), !code.isEmpty());
        if (!code.isEmpty())
            QCOMPARE(tax.countryCode()->text(), code);
        QCOMPARE(tax.number()->text(), QStringLiteral("509876543"));
    }

    void addressShowsItsLines()
    {
        // The first line joins Morada and Numero with a comma, "Rua Nova" and "10" giving "Rua
        // Nova, 10". The second joins postal code and postal description with a blank.
        EntityAddress address(Row{
            {"Morada", "Rua Nova"}, {"Numero", "10"}, {"Codigo_Postal", "1000-001"}, {"Descricao_Postal", "Lisboa"}});
        address.resize(300, 60);
        address.show();
        QCOMPARE(address.addressLine()->text(), QStringLiteral("Rua Nova, 10"));
        QCOMPARE(address.localityLine()->text(), QStringLiteral("1000-001 Lisboa"));
        QVERIFY(address.addressLine()->isVisible() && address.localityLine()->isVisible());
        QCOMPARE(address.addressLine()->maxLines(), 2);

        // With only Localidade given, the address line is hidden instead of left blank, and the
        // locality stands alone without a leading separator.
        address.setEntity(Row{{"Localidade", "Porto"}});
        QVERIFY(!address.addressLine()->isVisible());
        QCOMPARE(address.localityLine()->text(), QStringLiteral("Porto"));
    }

    void longAddressWrapsOnTwoLinesAtMost()
    {
        ElidedLabel label(QStringLiteral("Avenida da República número cento e vinte e três, bloco B, "
                                         "terceiro andar esquerdo, porta do fundo"),
                          2);
        // The height is asked for the same width the label then gets, so that both lines have room
        // before shownLines() is read.
        label.resize(120, label.heightForWidth(120));
        QCOMPARE(label.shownLines().size(), 2);
        QVERIFY(label.shownLines().last().endsWith(QStringLiteral("…")));
        // The first of the two lines takes the font's height and the second adds one line spacing.
        // Text beyond the second line must not make the label taller.
        QCOMPARE(label.heightForWidth(120), label.fontMetrics().height() + label.fontMetrics().lineSpacing());
    }

    void statusIconsFollowTheLanguage()
    {
        EntityStatusIcons icons(Row{{"Documento_Aberto", "1"}, {"Dias", "30"}});
        // The order is fixed, open documents first and then the days without invoicing; the checks
        // below go by index.
        QCOMPARE(icons.icons().size(), 2);
        QCOMPARE(icons.icons()[0]->objectName(), QStringLiteral("pic.png"));
        QCOMPARE(icons.icons()[0]->toolTip(), QStringLiteral("Documentos em aberto"));
        QCOMPARE(icons.icons()[1]->accessibleName(), QStringLiteral("Faixa de tempo sem faturação: 30 dias"));
        QVERIFY(!icons.icons()[1]->pixmap().isNull());

        // The language changes while the widget is alive and without a new setEntity call, so the
        // tooltips must be rebuilt by the widget itself. icons() is read again each time, so no
        // label pointer is held over the change.
        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        QCOMPARE(icons.icons()[0]->toolTip(), QStringLiteral("Documents ouverts"));
        QCOMPARE(icons.icons()[1]->toolTip(), QStringLiteral("Tranche de temps sans facturation: 30 jours"));

        icons.setEntity(Row{});
        QVERIFY(icons.icons().isEmpty());
    }

    void mapAsksForAnAddressWhenBlank()
    {
        // Three blanks count as no address. The button stays hidden too, and mapUrl() is empty
        // because there is nothing to search for.
        EntityGoogleMap map(QStringLiteral("   "));
        map.resize(400, 300);
        map.show();
        QVERIFY(map.placeholder()->isVisible());
        QCOMPARE(map.placeholder()->text(), QStringLiteral("Preencha a morada da entidade para apresentar o mapa."));
        QVERIFY(!map.openButton()->isVisible());
        QVERIFY(map.mapUrl().isEmpty());
    }

    // The map page is made when the map is first on screen, shown in the
    // engine's view, and given again only when the address changes.
    void mapShowsThePageOnceOnScreen()
    {
        // Declared before the map so that it is destroyed after it: the map may still use the
        // engine while it lives.
        RecordingWebEngine engine;
        WebPageEngine::setInstance(&engine);
        EntityGoogleMap map(QStringLiteral(" Rua Nova, 10 "));
        // Building the map makes no view yet; the first show() does, which the count of 1 below
        // confirms.
        QCOMPARE(engine.views, 0);
        map.resize(400, 300);
        map.show();
        QCOMPARE(engine.views, 1);
        QVERIFY(map.webView() && map.webView()->isVisible());
        QVERIFY(!map.placeholder()->isVisible());
        QVERIFY(!map.openButton()->isVisible());
        QCOMPARE(engine.shown.size(), 1);
        QCOMPARE(engine.shown.first().html, entityMapPage(QStringLiteral("Rua Nova, 10")));
        QCOMPARE(engine.shown.first().base.path(), QString());
        QCOMPARE(engine.shown.first().base.scheme(), QStringLiteral("https"));
        // Equal to the first address once its outer blanks are cut, so no second page is given.
        map.setAddress(QStringLiteral("Rua Nova, 10"));
        QCOMPARE(engine.shown.size(), 1);
        map.setAddress(QStringLiteral("  "));
        QVERIFY(map.placeholder()->isVisible());
        map.setAddress(QStringLiteral("Largo da Sé 3, Faro"));
        // The blank address in between added no page: the second entry is the one for Faro, shown
        // in the same view as the first.
        QCOMPARE(engine.shown.size(), 2);
        QCOMPARE(engine.views, 1);
        QVERIFY(map.webView()->isVisible());
    }

    // Where the engine cannot start, or its page process dies, the address
    // and a button that opens the map in the browser stand in its place.
    void mapFallsBackToTheBrowser_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("engine cannot start") << false;
        QTest::newRow("page process ends") << true;
    }
    void mapFallsBackToTheBrowser()
    {
        QFETCH(bool, starts);
        RecordingWebEngine engine;
        // A null engine makes the map use its fallback at once. With a working one the fallback
        // appears only after end() is called below.
        WebPageEngine::setInstance(starts ? &engine : nullptr);
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        // The tags and the ampersand check two things at once: the label must show them as typed,
        // hence Qt::PlainText, and the search query must encode them.
        EntityGoogleMap map(QStringLiteral(" Rua <b>Nova</b> & Filhos, São João "));
        map.resize(400, 300);
        map.show();
        QCOMPARE(map.showsFallback(), !starts);
        if (starts) {
            // Possible only because show() has already made a view and so stored the callback.
            // Afterwards webView() is null, unlike after a failed load, where the view is kept but
            // hidden.
            engine.end();
            QVERIFY(map.showsFallback());
            QVERIFY(!map.webView());
        }
        QVERIFY(!map.placeholder()->isVisible());
        QCOMPARE(map.addressLabel()->text(), QStringLiteral("Rua <b>Nova</b> & Filhos, São João"));
        QCOMPARE(map.addressLabel()->textFormat(), Qt::PlainText);
        QTest::mouseClick(map.openButton(), Qt::LeftButton);
        QCOMPARE(opener->opened.size(), 1);
        QCOMPARE(opener->opened.first().path(), QStringLiteral("/maps"));
        // FullyEncoded keeps the escapes in the text compared. The address's own ampersand must be
        // %26, or it would end the q parameter; blanks become plus signs and "ã" becomes its two
        // UTF-8 bytes, %C3%A3.
        QCOMPARE(opener->opened.first().query(QUrl::FullyEncoded),
                 QStringLiteral("q=Rua+%3Cb%3ENova%3C%2Fb%3E+%26+Filhos%2C+S%C3%A3o+Jo%C3%A3o"));
    }

    // With no network the map page does not load: instead of a broken
    // frame the map says so, with the address and the browser button; the
    // next address tries the map again.
    void mapSaysWhenItCannotLoad()
    {
        RecordingWebEngine engine;
        WebPageEngine::setInstance(&engine);
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        EntityGoogleMap map(QStringLiteral("Rua Nova, 10"));
        map.resize(400, 300);
        map.show();
        QVERIFY(map.webView()->isVisible());
        // One signal per load report is expected, with the outcome as its only checked argument.
        QSignalSpy loaded(&map, &EntityGoogleMap::pageLoaded);

        engine.load(false);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(map.showsFallback());
        QVERIFY(!map.webView()->isVisible());
        QVERIFY(map.failureLabel()->isVisible());
        QCOMPARE(map.failureLabel()->text(), QStringLiteral("Não foi possível carregar o mapa."));
        QCOMPARE(map.addressLabel()->text(), QStringLiteral("Rua Nova, 10"));
        // Shown again (another tab and back), it stays on the fallback.
        map.hide();
        // Since the first show is what makes the page, a second one could start it again; the
        // failed state has to survive it.
        map.show();
        QVERIFY(map.showsFallback());
        QTest::mouseClick(map.openButton(), Qt::LeftButton);
        QCOMPARE(opener->opened.size(), 1);
        QCOMPARE(opener->opened.first(), map.searchUrl());
        QCOMPARE(opener->opened.first().query(QUrl::FullyEncoded), QStringLiteral("q=Rua+Nova%2C+10"));

        // The fallback goes as soon as the new page is given, before its load is reported. The
        // view is reused, so views stays at 1 while shown grows to 2.
        map.setAddress(QStringLiteral("Largo da Sé 3, Faro"));
        QCOMPARE(engine.shown.size(), 2);
        QCOMPARE(engine.views, 1);
        QVERIFY(!map.showsFallback());
        QVERIFY(map.webView()->isVisible());
        engine.load(true);
        QVERIFY(map.webView()->isVisible());
        QCOMPARE(loaded.last().first().toBool(), true);
    }
};

QTEST_MAIN(TestEntityDisplay)
#include "tst_entity_display.moc"
