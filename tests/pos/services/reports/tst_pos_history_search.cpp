// The history's search: what a typed text finds, with "/", "-" and ","
// read alike on both sides.
#include "pos/services/reports/pos_history_search.h"

#include <QTest>

namespace {

// All documents share one date, which lets a search for part of the date find every one of them.
// The other fields are chosen so that a search can single out one document.
PosHistoryDocument _document(const QString &ticket, const QString &type, const QString &series, const QString &number,
                             const QString &total, const QString &name, const QString &vat)
{
    PosHistoryDocument document;
    document.ticket = ticket;
    document.documentType = type;
    document.series = series;
    document.number = number;
    document.date = QStringLiteral("2024-05-01 10:20");
    document.total = total;
    document.customerName = name;
    document.customerVat = vat;
    return document;
}

} // namespace

class TestPosHistorySearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finds_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("tickets");
        // A search of blanks only counts as no search and must not be matched as text.
        QTest::newRow("blank shows all") << "   " << QStringList{"101", "102", "103"};
        QTest::newRow("type and series/number") << "ft 2024/15" << QStringList{"101"};
        QTest::newRow("the same with a hyphen") << "FT 2024-15" << QStringList{"101"};
        QTest::newRow("comma total") << "12,50" << QStringList{"101"};
        // The stored total is "12,50", so a typed point has to match a comma as well.
        QTest::newRow("point total") << "12.50" << QStringList{"101"};
        // Case is ignored, and the two blanks count as one.
        QTest::newRow("customer, any case") << "MARIA  silva" << QStringList{"102"};
        // Part of a value is enough: 5019 is the start of 501964843.
        QTest::newRow("tax number") << "5019" << QStringList{"103"};
        QTest::newRow("ticket number") << "102" << QStringList{"102"};
        QTest::newRow("the date is in every card") << "2024-05" << QStringList{"101", "102", "103"};
        // One digit away from document 101, so a match on the type and the series alone is not
        // enough.
        QTest::newRow("nothing") << "ft 2024/16" << QStringList{};
    }

    void finds()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, tickets);
        PosHistorySearch history;
        history.setDocuments({_document("101", "FT", "2024", "15", "12,50", "", ""),
                              _document("102", "FS", "A", "7", "3,00", "Maria Silva", ""),
                              _document("103", "NC", "A", "1", "-1,00", "", "501964843")});
        QStringList found;
        for (const PosHistoryDocument &document : history.filtered(search))
            found.append(document.ticket);
        // Comparing the lists also fixes the order: filtered() keeps the documents in the order
        // given to setDocuments().
        QCOMPARE(found, tickets);
    }
};

QTEST_GUILESS_MAIN(TestPosHistorySearch)
#include "tst_pos_history_search.moc"
