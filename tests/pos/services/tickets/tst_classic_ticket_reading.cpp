/*
 * Checks the functions that turn backend rows into a table count, dates, ticket lines, a customer
 * and the document types offered for copying. Rows are built in place and passed straight to the
 * readers, with no reply text to parse. The slots share no state, so they can run in any order. A
 * recurring rule is fallback: a value that is missing or unreadable makes the reader try another
 * key or row, or settle on a default.
 */
#include "pos/services/tickets/classic_ticket_reading.h"
#include "pos/services/tickets/copy_document_types.h"

#include <QTest>

using namespace ClassicTicketReading;

class TestClassicTicketReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableCount_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<int>("count");
        // Without any known key the count falls back to 10.
        QTest::newRow("none of the keys") << Row{{"Outro", "5"}} << 10;
        QTest::newRow("0 skipped, 1500 clamped") << Row{{"Mesas", "0"}, {"POS_Mesas", "1500"}} << 999;
        // Both values are usable, yet Numero_Mesas outranks POS.Mesas; the blanks around 12 are
        // ignored.
        QTest::newRow("first usable key wins") << Row{{"POS.Mesas", "7"}, {"Numero_Mesas", " 12 "}} << 12;
        // "4,5" is passed over rather than rounded, so the next key supplies 3.
        QTest::newRow("not a whole number") << Row{{"Mesas", "4,5"}, {"POS.Numero_Mesas", "3"}} << 3;
    }

    void tableCount()
    {
        QFETCH(Row, row);
        QFETCH(int, count);
        QCOMPARE(ClassicTicketReading::tableCount(row), count);
    }

    void dates()
    {
        const QDateTime expected(QDate(2024, 3, 1), QTime(10, 15));
        QCOMPARE(readDate(QStringLiteral("2024-03-01 10:15:00")), expected);
        QCOMPARE(readDate(QStringLiteral("2024-03-01T10:15:00")), expected);
        QCOMPARE(readDate(QStringLiteral("ontem")), std::nullopt);
        QCOMPARE(ticketDate(std::nullopt), std::nullopt);
        // The first key that reads wins, row by row.
        const RowList rows{{{"Data_Talao", "x"}, {"Data", "2024-03-01 10:15:00"}}, {{"Data_Talao", "2025-01-01"}}};
        // Data_Talao in the first row is unreadable, so Data in that same row is tried before the
        // second row is looked at. The 2025 date must not win.
        QCOMPARE(ticketDateFromRows(rows), expected);
        QCOMPARE(accessDate(Row{{"Data_Acesso", " 2024-03-01 10:15:00 "}}), expected);
    }

    void lines()
    {
        const RowList rows{
            {{"Referencia", "A"}, {"Valor_Linha_Total", "1 234,50"}, {"Valor_Linha", "1000"}, {"Valor_Imposto", "x"}},
            {{"Referencia", ""}, {"Flavours", ""}}, // no line
            {{"Flavours", "sem gelo"}, {"Talao", "57"}, {"Valor_Linha_Total", "1.234,50"}},
        };
        // No ticket number is passed in, so it is taken from the rows, here 57 from the last one.
        const Lines read = readLines(rows, QString());
        QCOMPARE(read.ticket, QStringLiteral("57"));
        // A row counts as a line if it has a reference or a flavour text, so two of the three
        // remain. Checking the size first also keeps the index below in range.
        QCOMPARE(read.lines.size(), 2);
        QCOMPARE(read.lines[1].Referencia, QString());
        QCOMPARE(read.lines[1].Flavours, QStringLiteral("sem gelo"));
        // Both spellings of the amount read as 123450 cents, and together they make 246900.
        QCOMPARE(read.totalCents, 246900);
        // Only the first line has Valor_Linha, 1000 or 100000 cents; a line without it adds
        // nothing.
        QCOMPARE(read.subtotalCents, 100000);
        // The unreadable tax "x" adds 0 and does not spoil the other sums.
        QCOMPARE(read.taxCents, 0);
    }

    void customer()
    {
        const PosEntitySearchResult chosen{
            .entityCode = "123", .name = "Ana", .taxId = "PT 501 234 567", .email = "ana@example.pt"};
        // The ticket row names nobody: the first line row that does is the customer.
        const Customer found = customerFromRows(
            Row{{"Talao", "4"}}, {{{"Referencia", "A"}}, {{"Contribuinte", "501234567"}, {"Nome", "Ana"}}}, chosen,
            QStringLiteral("PT"));
        QCOMPARE(found.taxId, QStringLiteral("501234567"));
        QCOMPARE(found.name, QStringLiteral("Ana"));
        QCOMPARE(found.email, QStringLiteral("ana@example.pt")); // the same tax number once normalised
        // Another customer does not take the chosen one's e-mail.
        const Customer other = customerFromRows(Row{{"Entidade", "9"}}, {}, chosen, QStringLiteral("PT"));
        QCOMPARE(other.email, QString());
        // With no ticket row and no line naming a customer, the chosen entity must not fill the
        // gap.
        const Customer nobody = customerFromRows(std::nullopt, {{{"Referencia", "A"}}}, chosen, QStringLiteral("PT"));
        QCOMPARE(nobody.email, QString());
    }

    void copyDocumentTypes()
    {
        const RowList rows{
            {{"Activo", "1"}, {"Documento", "0"}, {"Tipo_Documento", " FT "}, {"Descricao", " Fatura "}},
            {{"Activo", "1"}, {"Documento", "1"}, {"Tipo_Documento", "VD"}, {"Descricao", "Venda"}},
            {{"Activo", "0"}, {"Documento", "0"}, {"Tipo_Documento", "NC"}, {"Descricao", "Nota"}},
            {{"Activo", "1"}, {"Documento", "0"}, {"Tipo_Documento", "GT"}, {"Descricao", ""}},
            {{"Activo", "1"}, {"Documento", "0"}, {"Codigo", "FR"}, {"Descricao", "Fatura-recibo"}},
            {{"Activo", "1"}, {"Documento", "0"}, {"Tipo_Documento", "FT"}, {"Descricao", "Fatura nova"}},
            {{"Activo", "1"}, {"Tipo_Documento", "XX"}, {"Descricao", "Sem Documento"}},
        };
        // VD has Documento 1, NC is inactive, GT has no description and XX lacks Documento, so all
        // four are left out. FR is read from Codigo because Tipo_Documento is absent. FT occurs
        // twice, and the later description replaces the earlier one.
        const CopyDocumentTypes expected{{"FT", "Fatura nova"}, {"FR", "Fatura-recibo"}};
        QCOMPARE(copyDocumentTypesFromRows(rows), expected);
    }
};

QTEST_GUILESS_MAIN(TestClassicTicketReading)
#include "tst_classic_ticket_reading.moc"
