// The sub-record tables of both customer editors: the back office's and the
// point-of-sale card's read one table where they show the same sub-record,
// and the card keeps its own prices and map.
#include "screens/entities/entity_sub_records.h"
#include "screens/pos/customers/pos_entity_form_controller.h"

#include <QTest>

namespace {

QStringList _titles(const QList<BvColumn> &columns)
{
    QStringList titles;
    for (const BvColumn &column : columns)
        titles << column.title;
    return titles;
}

} // namespace

class TestEntitySubRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each tab of the card: its titles, and whether the back office shows
    // the same table there.
    void cardTables_data()
    {
        using namespace EntitySubRecords;
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("shared");
        QTest::newRow("contacts") << int(contacts) << QStringList{"Nome contacto", "Observações", "Data"} << true;
        QTest::newRow("addresses") << int(addresses)
                                   << QStringList{"#", "Morada", "N.º", "Morada 2", "Localidade", "País",
                                                  "Cód. Postal", "Descrição Postal", "Correspondência"}
                                   << true;
        QTest::newRow("brands and models") << int(brandModels) << QStringList{"Marca e Modelo", "Observações", "Data"}
                                           << true;
        QTest::newRow("prices, the card's own") << int(prices) << QStringList{"Referência", "Descrição", "Preço", "Data"}
                                                << false;
        QTest::newRow("map, the card's own") << int(map) << QStringList{"Morada", "X", "Y"} << false;
        QTest::newRow("related: no table on the card") << int(related) << QStringList{} << false;
        QTest::newRow("ficha: no table") << int(ficha) << QStringList{} << false;
        QTest::newRow("past the tabs") << int(tabCount) << QStringList{} << false;
    }
    void cardTables()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, titles);
        QFETCH(bool, shared);
        const QList<BvColumn> card = PosEntityFormController::tableColumns(tab);
        QCOMPARE(_titles(card), titles);
        const QList<BvColumn> &office = EntitySubRecords::columns(tab);
        QCOMPARE(&EntitySubRecords::cardColumns(tab) == &office, shared);
        if (shared) {
            for (qsizetype i = 0; i < card.size(); ++i)
                QCOMPARE(card.at(i).keys, office.at(i).keys);
        }
    }

    // The card's price reads its price under either spelling; the back
    // office's price table reads more keys for its value.
    void cardPriceKeys()
    {
        const Row row{{"Referencia", "CAFE1"}, {"Nome", "Café"}, {"Preço", "1,20"}, {"Valor", "9"}};
        QStringList values;
        for (const BvColumn &column : EntitySubRecords::cardPriceColumns())
            values << column.value(row);
        QCOMPARE(values, (QStringList{"CAFE1", "Café", "1,20", ""}));
        QCOMPARE(EntitySubRecords::columns(EntitySubRecords::prices).at(4).value(row), QStringLiteral("9"));
    }
};

QTEST_MAIN(TestEntitySubRecords)
#include "tst_entity_sub_records.moc"
