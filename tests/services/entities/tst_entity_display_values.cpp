// What the entity display controls read from a row: names, address lines,
// flags and the status icons with their texts.
#include "services/entities/entity_display_values.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QImage>
#include <QTest>

using namespace EntityDisplayValues;

Q_DECLARE_METATYPE(Row)

namespace {

QStringList _assets(const QList<StatusIcon> &icons)
{
    QStringList names;
    for (const StatusIcon &icon : icons)
        names << icon.asset.section(u'/', -1);
    return names;
}

} // namespace

class TestEntityDisplayValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void cleanup()
    {
        BvTranslations::clear();
        PosLocaleController::followDevice();
    }

    void readsTheRow()
    {
        const Row row{{"Descricao", "  "},
                      {"Nome", " Ana "},
                      {"Morada", "Rua A"},
                      {"Numero", "5"},
                      {"Codigo_Postal", "1000-001"},
                      {"Descricao_Postal", "Lisboa"},
                      {"Pais", "pt"},
                      {"Contribuinte", " 123 "},
                      {"Entidade", "C1"},
                      {"Cor", " Black "}};
        QCOMPARE(name(row), QStringLiteral("Ana"));
        QCOMPARE(code(row), QStringLiteral("C1"));
        QCOMPARE(addressLine(row), QStringLiteral("Rua A, 5"));
        QCOMPARE(locality(row), QStringLiteral("1000-001 Lisboa"));
        QCOMPARE(countryCode(row), QStringLiteral("PT"));
        QCOMPARE(countryName(row), QStringLiteral("pt"));
        QCOMPARE(taxNumber(row), QStringLiteral("123"));
        QVERIFY(color(row) == EntityColor::black);

        const Row full{{"Morada1", "Av. B"},
                       {"Morada", "ignored"},
                       {"Numero", ""},
                       {"Morada2", "2.º"},
                       {"Localidade", ""},
                       {"Municipio_Descricao", "Sintra"},
                       {"Pais_Descricao", "Portugal"}};
        QCOMPARE(addressLine(full), QStringLiteral("Av. B, 2.º"));
        QCOMPARE(locality(full), QStringLiteral("Sintra"));
        QCOMPARE(countryName(full), QStringLiteral("Portugal"));
        QCOMPARE(name(Row{}), QString());
        QVERIFY(!color(Row{{"Cor", "purple"}}));
    }

    void flags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("asset");
        QTest::newRow("PT") << "PT"
                            << ":/assets/entity_flags/PT.png";
        QTest::newRow("GR") << "GR"
                            << ":/assets/entity_flags/GR.png";
        QTest::newRow("EL is no flag code") << "EL"
                                            << "";
        QTest::newRow("withdrawn AN") << "AN"
                                      << ":/assets/entity_flags/AN.png";
        QTest::newRow("withdrawn CS") << "CS"
                                      << ":/assets/entity_flags/CS.png";
        QTest::newRow("XK has none") << "XK"
                                     << "";
        QTest::newRow("SS left out") << "SS"
                                     << "";
        QTest::newRow("BQ left out") << "BQ"
                                     << "";
        QTest::newRow("lower case is not a code") << "pt"
                                                  << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void flags()
    {
        QFETCH(QString, code);
        QFETCH(QString, asset);
        QCOMPARE(flagAsset(code), asset);
    }

    void everyFlagIsShipped()
    {
        QCOMPARE(flagCodes().size(), 247);
        for (const QString &code : flagCodes()) {
            const QImage image(flagAsset(code));
            QVERIFY2(!image.isNull(), qPrintable(code));
            QCOMPARE(image.size(), QSize(22, 16));
        }
    }

    void readsStatusFlags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flag"); // -1 none
        QTest::newRow("1") << " 1 " << 1;
        QTest::newRow("TRUE") << "TRUE" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("False") << " False" << 0;
        QTest::newRow("yes") << "yes" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("missing") << QString() << -1;
    }
    void readsStatusFlags()
    {
        QFETCH(QString, text);
        QFETCH(int, flag);
        const std::optional<bool> read = statusFlag(text);
        QCOMPARE(read.has_value() ? int(*read) : -1, flag);
    }

    void statusIcons_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("nothing") << Row{} << QStringList{} << QStringList{};
        QTest::newRow("open") << Row{{"Documento_Aberto", "1"}} << QStringList{"pic.png"}
                              << QStringList{"Documentos em aberto"};
        QTest::newRow("no open") << Row{{"Documento_Aberto", "0"}} << QStringList{"marc_green.png"}
                                 << QStringList{"Sem documentos em aberto"};
        QTest::newRow("unpaid, overdue missing") << Row{{"Documento_Fechado", "1"}} << QStringList{} << QStringList{};
        QTest::newRow("unpaid") << Row{{"Documento_Fechado", "1"}, {"Documento_Divida", "0"}} << QStringList{"marc.png"}
                                << QStringList{"Documentos em dívida"};
        QTest::newRow("overdue") << Row{{"Documento_Fechado", "true"}, {"Documento_Divida", "1"}}
                                 << QStringList{"x.gif"} << QStringList{"Documentos vencidos"};
        QTest::newRow("nothing unpaid") << Row{{"Documento_Fechado", "0"}, {"Documento_Divida", "1"}}
                                        << QStringList{"marc_blue.png"} << QStringList{"Sem documentos em dívida"};
        QTest::newRow("band 0") << Row{{"Dias", " 0 "}} << QStringList{"0.png"}
                                << QStringList{"Faixa de tempo sem faturação: menos de 30 dias"};
        QTest::newRow("band 90") << Row{{"Dias", "90"}} << QStringList{"90.png"}
                                 << QStringList{"Faixa de tempo sem faturação: 90 dias"};
        QTest::newRow("band 45") << Row{{"Dias", "45"}} << QStringList{} << QStringList{};
        QTest::newRow("all three, in order")
            << Row{{"Dias", "120"}, {"Documento_Divida", "0"}, {"Documento_Fechado", "1"}, {"Documento_Aberto", "1"}}
            << QStringList{"pic.png", "marc.png", "120.png"}
            << QStringList{"Documentos em aberto", "Documentos em dívida", "Faixa de tempo sem faturação: 120 dias"};
    }
    void statusIcons()
    {
        QFETCH(Row, row);
        QFETCH(QStringList, icons);
        QFETCH(QStringList, texts);
        const QList<StatusIcon> shown = EntityDisplayValues::statusIcons(row);
        QCOMPARE(_assets(shown), icons);
        QStringList shownTexts;
        for (const StatusIcon &icon : shown) {
            shownTexts << icon.text;
            QVERIFY2(!QImage(icon.asset).isNull(), qPrintable(icon.asset));
        }
        QCOMPARE(shownTexts, texts);
    }

    void statusTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("days");
        QTest::newRow("Italian, built in") << "it" << false << "Documenti aperti"
                                           << "giorni";
        QTest::newRow("Polish, built in English") << "pl" << false << "Open documents"
                                                  << "days";
        QTest::newRow("German, built in") << "de" << false << "Offene Dokumente"
                                          << "Tage";
        QTest::newRow("Dutch, catalogue") << "nl" << true << "Open documenten"
                                          << "dagen";
        QTest::newRow("Catalan, catalogue") << "ca" << true << "Documents oberts"
                                            << "dies";
        QTest::newRow("Polish, catalogue falls back to English") << "pl" << true << "Open documents"
                                                                 << "days";
    }
    void statusTextsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, catalogue);
        QFETCH(QString, open);
        QFETCH(QString, days);
        if (catalogue) {
            BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")),
                                         JsonSupport::readFile(QStringLiteral(":/assets/ferv-server-messages.json")));
        }
        PosLocaleController::useConfiguredCode(language);
        const QStringList texts = statusTexts();
        QCOMPARE(texts.size(), 8);
        QCOMPARE(texts[0], open);
        QCOMPARE(texts[7], days);
    }
};

QTEST_GUILESS_MAIN(TestEntityDisplayValues)
#include "tst_entity_display_values.moc"
