// The number and customer lines of a past document, and the documents of a
// history reply.
#include "pos/services/reports/pos_history_document.h"

#include <QTest>

// Registers Row with Qt's meta-type system, which addColumn<Row>() and QFETCH(Row, raw) need to
// store the raw column and read it back.
Q_DECLARE_METATYPE(Row)

namespace {

// Sets the fields directly instead of going through fromRow(), so a failure in the number tests
// points at displayNumber() and not at the reading of reply keys. Without a raw argument the row
// is empty and there is no unique id to find.
PosHistoryDocument _document(const QString &type, const QString &series, const QString &number, const QString &ticket,
                             const Row &raw = {})
{
    PosHistoryDocument document;
    document.documentType = type;
    document.series = series;
    document.number = number;
    document.ticket = ticket;
    document.raw = raw;
    return document;
}

} // namespace

// QTest pairs each test with the slot of the same name plus _data: the _data slot runs first, and
// the test then runs once for each row it added. The string in addColumn() must match the variable
// name in QFETCH, and the values streamed into a row must follow the column order and types.
class TestPosHistoryDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fix an order of preference. Type, series and number together win; with the series
    // missing, a unique id from raw comes next; after that whatever parts are filled are joined,
    // and a fixed word stands in when there are none.
    void showsTheNumber_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<Row>("raw");
        QTest::addColumn<QString>("shown");
        // The expected text has no blanks around it, so the value taken from raw is trimmed. The
        // first row passes this same raw and still expects "FS A/12", which shows that complete
        // fields win over the unique id.
        const Row unique{{"uNike", " FS 2024A/12 "}};
        QTest::newRow("type, series and number") << "FS"
                                                 << "A"
                                                 << "12"
                                                 << "" << unique << "FS A/12";
        // The number 12 is filled here, yet the result is not "FS 12": without a series the unique
        // id is preferred to a partial number.
        QTest::newRow("no series: the unique id") << "FS"
                                                  << ""
                                                  << "12"
                                                  << "" << unique << "FS 2024A/12";
        // A differently spelt key is found too. The id is shown as it stands, with no type in
        // front: "U-1", not "FS U-1".
        QTest::newRow("unique id by a loose key") << "FS"
                                                  << ""
                                                  << "12"
                                                  << "" << Row{{"unique_id", "U-1"}} << "U-1";
        // The ticket number is used only when series and number are both empty, and gets the word
        // "Talao" so that it can't be taken for a document number.
        QTest::newRow("type and ticket") << "FS"
                                         << ""
                                         << ""
                                         << "345" << Row{} << "FS Talao 345";
        QTest::newRow("type alone") << " FS "
                                    << ""
                                    << ""
                                    << "" << Row{} << "FS";
        QTest::newRow("number alone") << ""
                                      << ""
                                      << "12"
                                      << "" << Row{} << "12";
        // A lone series is shown without the slash that would join it to a number.
        QTest::newRow("series alone") << ""
                                      << "B"
                                      << ""
                                      << "" << Row{} << "B";
        QTest::newRow("ticket alone") << ""
                                      << ""
                                      << ""
                                      << "345" << Row{} << "Talao 345";
        // The result is not empty even for a blank document, so a card in the list still has a
        // heading.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << Row{} << "Documento";
    }
    void showsTheNumber()
    {
        QFETCH(QString, type);
        QFETCH(QString, series);
        QFETCH(QString, number);
        QFETCH(QString, ticket);
        QFETCH(Row, raw);
        QFETCH(QString, shown);
        QCOMPARE(_document(type, series, number, ticket, raw).displayNumber(), shown);
    }

    // The name is judged first: a final consumer's name gives the fixed wording, a real name is
    // shown trimmed, and a placeholder counts as no name. Only then does the tax number matter,
    // and it too can be a placeholder.
    void showsTheCustomer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("shown");
        // Case and the closing full stop are ignored when the name is compared. The tax number
        // beside it is not shown, because the name already settles the answer.
        QTest::newRow("final consumer written out") << "consumidor final."
                                                    << "123456789"
                                                    << "Consumidor final";
        QTest::newRow("a name, trimmed") << "  Ana Lopes "
                                         << ""
                                         << "Ana Lopes";
        QTest::newRow("no name: the tax number") << ""
                                                 << " 501234567 "
                                                 << "501234567";
        QTest::newRow("placeholder name: the tax number") << "Cliente 0"
                                                          << "123456789"
                                                          << "123456789";
        // "NULL" arrives as text, not as a missing field, so it has to be recognised by its
        // wording.
        QTest::newRow("null tax number") << ""
                                         << "NULL"
                                         << "Consumidor final";
        QTest::newRow("zero tax number") << "none"
                                         << "0"
                                         << "Consumidor final";
        // The country prefix and the blanks must go before the comparison: "PT 999 999 990" is
        // matched as 999999990.
        QTest::newRow("final consumer's number") << ""
                                                 << "PT 999 999 990"
                                                 << "Consumidor final";
    }
    void showsTheCustomer()
    {
        QFETCH(QString, name);
        QFETCH(QString, vat);
        QFETCH(QString, shown);
        PosHistoryDocument document;
        document.customerName = name;
        document.customerVat = vat;
        QCOMPARE(document.displayCustomer(), shown);
    }

    void readsAHistoryReply()
    {
        // Four rows must give two documents. The second repeats the first one's ticket, type,
        // series, number and date and differs in its total, so the total does not make a document
        // distinct. The last row uses other key names for the same fields, such as Query for the
        // ticket and doc_type for the type.
        const RowList rows{
            {{"Talao", "345"},
             {"Tipo_Documento", "FS"},
             {"Serie", "A"},
             {"Numero_Documento", "12"},
             {"Data_Talao", "2024-05-01 10:20:30"},
             {"Valor_Total", "12,30"},
             {"Nome_Cliente", "Maria"},
             {"NIF", "123456789"},
             {"Mesa", "7"}},
            // The same document again: dropped.
            {{"Talao", "345"},
             {"Tipo_Documento", "FS"},
             {"Serie", "A"},
             {"Numero_Documento", "12"},
             {"Data_Talao", "2024-05-01 10:20:30"},
             {"Valor_Total", "99"}},
            // Nothing that names a document: skipped.
            {{"Serie", "A"}, {"Mesa", "3"}},
            {{"Query", "346"}, {"doc_type", "FR"}, {"Number", "5"}, {"Total", "1.234,50"}, {"Table", "8"}},
        };
        const QList<PosHistoryDocument> documents = PosHistoryDocument::listFromRows(rows);
        QCOMPARE(documents.size(), 2);
        QCOMPARE(documents[0].displayNumber(), QStringLiteral("FS A/12"));
        // The first of two equal rows is kept: 99 from the repeat does not replace 12,30. Totals
        // stay the text that was received, as "1.234,50" below shows.
        QCOMPARE(documents[0].total, QStringLiteral("12,30"));
        QCOMPARE(documents[0].displayCustomer(), QStringLiteral("Maria"));
        QCOMPARE(documents[0].customerVat, QStringLiteral("123456789"));
        QCOMPARE(documents[0].table, QStringLiteral("7"));
        // The source row is kept whole and is not merged with the dropped repeat. displayNumber()
        // looks in it for the unique id.
        QCOMPARE(documents[0].raw, rows[0]);
        QCOMPARE(documents[1].ticket, QStringLiteral("346"));
        QCOMPARE(documents[1].documentType, QStringLiteral("FR"));
        // With neither a series nor a unique id in the row, type and number are joined by a blank
        // and no slash.
        QCOMPARE(documents[1].displayNumber(), QStringLiteral("FR 5"));
        QCOMPARE(documents[1].total, QStringLiteral("1.234,50"));
        QCOMPARE(documents[1].table, QStringLiteral("8"));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPosHistoryDocument)
#include "tst_pos_history_document.moc"
