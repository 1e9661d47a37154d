// The entity display controls: colour mark and name, flag or country code
// and tax number, address lines, status icons, and the map panel.
#include "platform/url_opener.h"
#include "texts/pos_locale_controller.h"
#include "widgets/elided_label.h"
#include "widgets/entity_display.h"
#include "widgets/entity_google_map.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestEntityDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void cleanup()
    {
        PosLocaleController::followDevice();
        UrlOpener::setInstance(nullptr);
    }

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
        const QStringList lines = identity.nameLabel()->shownLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().endsWith(QStringLiteral("…")));
        QCOMPARE(identity.nameLabel()->toolTip(), QStringLiteral("Restaurante O Farol do Cabo da Roca, Lda."));
    }

    void taxIdentityShowsFlagOrCode_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("code");
        QTest::newRow("pt in lower case") << "pt" << true << "";
        QTest::newRow("EL shows Greece") << "EL" << true << "";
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
        EntityAddress address(Row{
            {"Morada", "Rua Nova"}, {"Numero", "10"}, {"Codigo_Postal", "1000-001"}, {"Descricao_Postal", "Lisboa"}});
        address.resize(300, 60);
        address.show();
        QCOMPARE(address.addressLine()->text(), QStringLiteral("Rua Nova, 10"));
        QCOMPARE(address.localityLine()->text(), QStringLiteral("1000-001 Lisboa"));
        QVERIFY(address.addressLine()->isVisible() && address.localityLine()->isVisible());
        QCOMPARE(address.addressLine()->maxLines(), 2);

        address.setEntity(Row{{"Localidade", "Porto"}});
        QVERIFY(!address.addressLine()->isVisible());
        QCOMPARE(address.localityLine()->text(), QStringLiteral("Porto"));
    }

    void longAddressWrapsOnTwoLinesAtMost()
    {
        ElidedLabel label(QStringLiteral("Avenida da República número cento e vinte e três, bloco B, "
                                         "terceiro andar esquerdo, porta do fundo"),
                          2);
        label.resize(120, label.heightForWidth(120));
        QCOMPARE(label.shownLines().size(), 2);
        QVERIFY(label.shownLines().last().endsWith(QStringLiteral("…")));
        QCOMPARE(label.heightForWidth(120), label.fontMetrics().height() + label.fontMetrics().lineSpacing());
    }

    void statusIconsFollowTheLanguage()
    {
        EntityStatusIcons icons(Row{{"Documento_Aberto", "1"}, {"Dias", "30"}});
        QCOMPARE(icons.icons().size(), 2);
        QCOMPARE(icons.icons()[0]->objectName(), QStringLiteral("pic.png"));
        QCOMPARE(icons.icons()[0]->toolTip(), QStringLiteral("Documentos em aberto"));
        QCOMPARE(icons.icons()[1]->accessibleName(), QStringLiteral("Faixa de tempo sem faturação: 30 dias"));
        QVERIFY(!icons.icons()[1]->pixmap().isNull());

        PosLocaleController::useConfiguredCode(QStringLiteral("fr"));
        QCOMPARE(icons.icons()[0]->toolTip(), QStringLiteral("Documents ouverts"));
        QCOMPARE(icons.icons()[1]->toolTip(), QStringLiteral("Tranche de temps sans facturation: 30 jours"));

        icons.setEntity(Row{});
        QVERIFY(icons.icons().isEmpty());
    }

    void mapAsksForAnAddressWhenBlank()
    {
        EntityGoogleMap map(QStringLiteral("   "));
        map.resize(400, 300);
        map.show();
        QVERIFY(map.placeholder()->isVisible());
        QCOMPARE(map.placeholder()->text(), QStringLiteral("Preencha a morada da entidade para apresentar o mapa."));
        QVERIFY(!map.openButton()->isVisible());
        QVERIFY(map.mapUrl().isEmpty());
    }

    void mapOpensTheAddressInTheBrowser()
    {
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        EntityGoogleMap map(QStringLiteral(" Rua <b>Nova</b> & Filhos, São João "));
        map.resize(400, 300);
        map.show();
        QVERIFY(!map.placeholder()->isVisible());
        QCOMPARE(map.addressLabel()->text(), QStringLiteral("Rua <b>Nova</b> & Filhos, São João"));
        QCOMPARE(map.addressLabel()->textFormat(), Qt::PlainText);
        QTest::mouseClick(map.openButton(), Qt::LeftButton);
        QCOMPARE(opener->opened.size(), 1);
        QCOMPARE(opener->opened.first().path(), QStringLiteral("/maps"));
        QCOMPARE(opener->opened.first().query(QUrl::FullyEncoded),
                 QStringLiteral("q=Rua+%3Cb%3ENova%3C%2Fb%3E+%26+Filhos%2C+S%C3%A3o+Jo%C3%A3o&output=embed"));
    }
};

QTEST_MAIN(TestEntityDisplay)
#include "tst_entity_display.moc"
