// Map search lines from address parts, and the map page's address.
#include "models/entity_map_address.h"
#include "support/brevant_config.h"

#include <QTest>
#include <QUrlQuery>

// Follows an entity's address from separate parts to a web page. Parts are first joined into one
// search line, with blanks and repeats dropped; a line is then encoded into the map URL, and that
// URL is finally placed in an iframe. The tables feed each stage its own input, so a failure
// points to one stage. Expected URLs take their host from BrevantConfig, so changing the
// configured host does not break them.
class TestEntityMapAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinsPartsOnce_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("line");
        QTest::newRow("trimmed, empty left out") << QStringList{" Rua A ", "", "  ", "Lisboa"} << "Rua A, Lisboa";
        // Only whole parts count as repeats: "VILA" matches "Vila" and goes, while "vila nova"
        // merely contains it and stays. The first spelling wins.
        QTest::newRow("repeat ignoring case") << QStringList{"Vila", "VILA", "vila nova", "Vila"} << "Vila, vila nova";
        // Case folding must cover accented letters too; an ASCII-only comparison would keep both.
        QTest::newRow("accented repeat") << QStringList{"Évora", "ÉVORA"} << "Évora";
        QTest::newRow("all blank") << QStringList{"", " "} << "";
    }
    void joinsPartsOnce()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, line);
        QCOMPARE(buildEntityMapAddress(parts), line);
    }

    void postalAddress()
    {
        // Street and number share one piece, as do postal code and town, each joined by a space.
        // "1000-001 Vila" therefore differs from the plain "Vila" before it and survives, while
        // the later lone repeats are dropped.
        QCOMPARE(
            buildEntityPostalMapAddress("Rua Nova", "10", "", "Vila", "1000-001", "Vila", "Vila", "Vila", "Portugal"),
            QStringLiteral("Rua Nova 10, Vila, 1000-001 Vila, Portugal"));
        // With the street blank, the number stands alone without a leading space, and the town
        // does the same without a postal code.
        QCOMPARE(buildEntityPostalMapAddress(" ", "7", "Loja 2", "", "", " Porto ", "", "", ""),
                 QStringLiteral("7, Loja 2, Porto"));
        QCOMPARE(buildEntityPostalMapAddress("", "", "", "", "", "", "", "", ""), QString());
    }

    // The address goes in through the query builder: nothing in it can end
    // the parameter, start a fragment or change the host.
    void mapPageAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("spaces and comma") << " Rua Nova, 10 " << QByteArray("q=Rua+Nova%2C+10&output=embed");
        QTest::newRow("ampersand") << "A & B" << QByteArray("q=A+%26+B&output=embed");
        QTest::newRow("hash") << "Lote #5" << QByteArray("q=Lote+%235&output=embed");
        QTest::newRow("accents") << "São João" << QByteArray("q=S%C3%A3o+Jo%C3%A3o&output=embed");
        // A bare plus would be read back as a space, and an unescaped "%41" as "A", so both signs
        // must be encoded.
        QTest::newRow("plus, percent, equals") << "1+1=2 %41" << QByteArray("q=1%2B1%3D2+%2541&output=embed");
        QTest::newRow("injection") << "x&output=json#y" << QByteArray("q=x%26output%3Djson%23y&output=embed");
    }
    void mapPageAddress()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, query);
        const QUrl url = entityGoogleMapsUri(address);
        QCOMPARE(url.toEncoded(), "https://" + BrevantConfig::mapHost().toUtf8() + "/maps?" + query);
        QCOMPARE(url.host(), BrevantConfig::mapHost());
        QVERIFY(!url.hasFragment());
        // Exactly two parameters shows that an ampersand inside the address did not split off a
        // third.
        QCOMPARE(QUrlQuery(url).queryItems(QUrl::FullyDecoded).size(), 2);
        // The browser's search is the same page without the embedding.
        const QUrl search = entityMapSearchUri(address);
        QCOMPARE(search.toEncoded() + "&output=embed", url.toEncoded());
        QCOMPARE(QUrlQuery(search).queryItems(QUrl::FullyDecoded).size(), 1);
    }

    // The map page: the doctype, the viewport, and an iframe on the map
    // address, HTML-escaped (the ampersand between the two parameters
    // too), with nothing else.
    void mapPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("query");
        QTest::newRow("space and comma") << " Rua Nova, 10 " << "q=Rua+Nova%2C+10&amp;output=embed";
        // Percent-encoding already removes the quotes and angle brackets, so the separator
        // ampersand is the only character left here for HTML escaping.
        QTest::newRow("markup and quotes") << "<b>\"A\" & 'B'</b>"
                                           << "q=%3Cb%3E%22A%22+%26+%27B%27%3C%2Fb%3E&amp;output=embed";
    }
    void mapPage()
    {
        QFETCH(QString, address);
        QFETCH(QString, query);
        QCOMPARE(entityMapPage(address),
                 QStringLiteral("<!DOCTYPE html><html><head>"
                                "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                                "</head><body style=\"margin:0\">"
                                "<iframe title=\"Morada da entidade\" src=\"https://")
                     + BrevantConfig::mapHost() + QStringLiteral("/maps?") + query
                     + QStringLiteral("\" style=\"border:0;width:100%;height:100vh\"></iframe></body></html>"));
    }
};

QTEST_GUILESS_MAIN(TestEntityMapAddress)
#include "tst_entity_map_address.moc"
