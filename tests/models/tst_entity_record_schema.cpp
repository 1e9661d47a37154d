// The customer record both entity editors and the salesperson's save share.
#include "models/entity_record_schema.h"

#include <QTest>

Q_DECLARE_METATYPE(Row)

class TestEntityRecordSchema : public QObject {
    Q_OBJECT

    static Row _filled(const QStringList &keys)
    {
        Row fields;
        for (const QString &key : keys)
            fields.append(key, key.toLower());
        return fields;
    }

private Q_SLOTS:
    // Each editor keeps the keys its own form shows; the twins of keys it
    // does not keep are not added, so neither editor sends the other's.
    void savedValuesOfEachEditor_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("back office") << EntityRecordSchema::officeKeys() << 59
                                     << QStringList{"IE", "Numero_Estadual", "Suframa", "Name", "Number", "Note"}
                                     << QStringList{"StateRegistration", "Inscricao_Estadual"};
        QTest::newRow("point of sale")
            << EntityRecordSchema::posKeys() << 56
            << QStringList{"Inscricao_Estadual", "StateRegistration", "MunicipalRegistration", "Name"}
            << QStringList{"IE", "Suframa", "X"};
    }
    void savedValuesOfEachEditor()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, count);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const Row values = EntityRecordSchema::savedValues(_filled(keys), "S", false, true);
        QCOMPARE(values.size(), count);
        for (const QString &key : present)
            QVERIFY2(values.contains(key), qPrintable(key));
        for (const QString &key : absent)
            QVERIFY2(!values.contains(key), qPrintable(key));
        // Twins copy their key; the type chosen wins over the field's text.
        QCOMPARE(values.value(u"Codigo"), "entidade");
        QCOMPARE(values.value(u"Zip"), "descricao_postal");
        QCOMPARE(values.value(u"Type"), "S");
        QCOMPARE(values.value(u"Tipo_Entidade"), "S");
        QCOMPARE(values.value(u"Activo"), "0");
        QCOMPARE(values.value(u"Privado"), "1");
        // A twin that is a key itself keeps that key's place.
        QCOMPARE(values.indexOf(u"Alias"), keys.indexOf("Alias"));
    }

    void startValues_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("own value") << Row{{"Nome", "Ana"}, {"Name", "Other"}} << "Nome" << "Ana";
        QTest::newRow("empty own value: first alias present") << Row{{"Nome", ""}, {"Name", "Ana"}} << "Nome"
                                                              << "Ana";
        QTest::newRow("alias present even empty") << Row{{"Codigo", ""}, {"Entity", "7"}} << "Entidade" << "";
        QTest::newRow("registration by its English name") << Row{{"StateRegistration", "IE-1"}}
                                                          << "Inscricao_Estadual" << "IE-1";
        QTest::newRow("colour missing") << Row{} << "Cor" << "Green";
        QTest::newRow("colour by its English name") << Row{{"Color", "Blue"}} << "Cor" << "Blue";
        QTest::newRow("no alias") << Row{{"Fax", ""}} << "Fax" << "";
    }
    void startValues()
    {
        QFETCH(Row, record);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(EntityRecordSchema::startValue(record, key), value);
        // A record read back holds no colour it lacks.
        QCOMPARE(EntityRecordSchema::heldValue(record, key), key == u"Cor" && record.isEmpty() ? "" : value);
    }

    void twinNames()
    {
        QCOMPARE(EntityRecordSchema::twinOf("Entidade"), "Entity");
        QCOMPARE(EntityRecordSchema::twinOf("Inscricao_Municipal"), "MunicipalRegistration");
        QCOMPARE(EntityRecordSchema::twinOf("Cor"), "Color");
        QCOMPARE(EntityRecordSchema::twinOf("Zona"), "Zona");
    }

    // A value read back is looked for under the key, its aliases and its
    // twin; each of those names stands for the key, every twin a save adds
    // among them.
    void readNames()
    {
        QCOMPARE(EntityRecordSchema::readNames("Nome"), (QStringList{"Nome", "Descricao", "Name"}));
        QCOMPARE(EntityRecordSchema::readNames("Numero"), (QStringList{"Numero", "Number"}));
        QCOMPARE(EntityRecordSchema::readNames("Cor"), (QStringList{"Cor", "Color"}));
        QCOMPARE(EntityRecordSchema::readNames("Zona"), QStringList{"Zona"});
        for (const auto &[twin, key] : EntityRecordSchema::twins()) {
            QCOMPARE(EntityRecordSchema::keyOf(twin), key);
            QVERIFY(EntityRecordSchema::readNames(key).contains(twin));
        }
        QCOMPARE(EntityRecordSchema::keyOf("Type"), "Tipo_Entidade");
        QCOMPARE(EntityRecordSchema::keyOf("Color"), "Cor");
        QCOMPARE(EntityRecordSchema::keyOf("Nome"), "Nome");
    }
};

QTEST_APPLESS_MAIN(TestEntityRecordSchema)
#include "tst_entity_record_schema.moc"
