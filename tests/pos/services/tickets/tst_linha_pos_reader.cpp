// Ticket lines from the rows of the replies that carry them, and the ticket
// panel made from a realistic ticket.
#include "pos/models/pos_pedido_utils.h"
#include "pos/services/tickets/linha_pos_reader.h"

#include <QTest>

// Feeds hand-written reply rows to LinhaPosReader and compares the ticket lines, then the panel
// rows made from them. The first slot takes the whole path: rows are read into LinhaPos, sorted by
// line number, then grouped into LinhaUI. The other slots read one row at a time and pin the key
// aliases and defaults that differ between ticket, entry and document rows. They share no state,
// so they can run in any order.
class TestLinhaPosReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A restaurant ticket as the ticket read returns it: lines out of order,
    // a flavour line under the same number, a note line without number or
    // value, a cancelled line, and amounts in both decimal styles.
    void showsARealisticTicket()
    {
        const RowList rows{
            {{"Talao", "58"},
             {"Numero_Linha", "3"},
             {"Numero_Linha_Documento", "3"},
             {"Referencia", "SUM01"},
             {"Descricao", "Sumo de laranja"},
             {"Quantidade", "2"},
             {"Valor", "2.5"},
             {"Valor_Linha_Total", "5"},
             {"Iva", "13"},
             {"Flavours", "-"}},
            {{"Talao", "58"},
             {"Numero_Linha", "1"},
             {"Numero_Linha_Documento", "1"},
             {"Referencia", "BIT02"},
             {"Descricao", "Bitoque"},
             {"Quantidade", "1,000"},
             {"Valor", "1.234,50"},
             {"Valor_Linha_Total", "1.234,50"},
             {"Iva", "23"},
             {"Flavours", "Mal passado;Sem ovo"}},
            {{"Talao", "58"},
             {"Numero_Linha", "1"},
             {"Numero_Linha_Documento", "2"},
             {"Referencia", "GUA"},
             {"Descricao", "Batata frita"},
             {"Quantidade", "1"},
             {"Valor", "0"},
             {"Valor_Linha_Total", "0,00"}},
            {{"Talao", "58"},
             {"Numero_Linha", ""},
             {"Referencia", "NOTA"},
             {"Descricao", "Servir primeiro"},
             {"Quantidade", "1"},
             {"Valor", "0"},
             {"Valor_Linha_Total", "0"}},
            {{"Talao", "58"},
             {"Numero_Linha", "2"},
             {"Referencia", "CAF"},
             {"Descricao", "Café"},
             {"Quantidade", "-1"},
             {"Valor", "0,70"},
             {"Valor_Linha_Total", "-0,70"}},
            {{"Talao", "58"},
             {"Numero_Linha", "4"},
             {"Referencia", "PAO"},
             {"Quantidade", "3"},
             {"Valor", "0,15"},
             {"Valor_Linha_Total", "0.45"}},
        };
        const QList<LinhaPos> lines = ordenarLinhasPorNumero(LinhaPosReader::fromTicketRows(rows));
        QStringList references;
        for (const LinhaPos &line : lines)
            references.append(line.Referencia);
        // Both lines numbered 1 keep the order of their rows, so GUA stays behind BIT02. The blank
        // number sorts last, although its row came fourth.
        QCOMPARE(references, (QStringList{"BIT02", "GUA", "CAF", "SUM01", "PAO", "NOTA"}));

        const QList<LinhaUI> panel = agruparLinhas(lines);
        // Six lines leave three rows. GUA repeats number 1 and goes into the Bitoque detail after
        // the two flavours split at the semicolon; CAF, with quantity -1, gets no row. A lone "-"
        // as flavour leaves the detail empty, and PAO has no description key, so its reference
        // stands in.
        const QList<LinhaUI> expected{
            {"BIT02", "Bitoque", "1", "1234,50", "Mal passado\nSem ovo\nBatata frita"},
            {"SUM01", "Sumo de laranja", "2", "5,00", ""},
            {"PAO", "PAO", "3", "0,45", "Servir primeiro"},
        };
        QCOMPARE(panel, expected);
    }

    void readsEachReplyShape()
    {
        const Row ticket{{"Linha", "7"}, {"Referencia", " R1 "}, {"Taxa_Imposto", "6"}, {"Flavor", "x"}};
        const LinhaPos fromTicket = LinhaPosReader::fromTicketRow(ticket);
        // Linha, Taxa_Imposto and Flavor are accepted as aliases here. The missing description
        // takes the reference with its blanks untouched, and missing quantity and amounts read as
        // "0".
        QCOMPARE(fromTicket, (LinhaPos{"7", "", " R1 ", " R1 ", "0", "0", "0", "6", "x", ""}));

        const Row entry{{"Numero_Linha", "2"}, {"Referencia", "R2"}, {"Percentagem_Imposto", "23"}, {"Lei", "M07"}};
        // An entry row without a description leaves it empty instead of borrowing the reference,
        // as the ticket row above does.
        QCOMPARE(LinhaPosReader::fromEntryRow(entry), (LinhaPos{"2", "", "R2", "", "0", "0", "0", "23", "", "M07"}));

        const Row document{{"LineNumber", " 4 "},
                           {"document_line_number", "9"},
                           {"Reference", "R3"},
                           {"Descricao", ""},
                           {"Description", "Tosta"},
                           {"Quantity", "1"},
                           {"Preco_Venda", "3,20"},
                           {"Valor_Total", "3,20"},
                           {"IVA", "23"},
                           {"Flavour", "Sem manteiga"},
                           {"Law", ""}};
        // The line number loses its blanks, and the empty Descricao gives way to Description.
        // Amounts keep their text as received, "3,20".
        QCOMPARE(LinhaPosReader::fromDocumentRow(document),
                 (LinhaPos{"4", "9", "R3", "Tosta", "1", "3,20", "3,20", "23", "Sem manteiga", ""}));
    }

    void keepsAnEmptyDescriptionThatIsPresent()
    {
        // Only a missing key falls back to the reference. A key that is there with empty text
        // wins, so the reader must test for presence and not for emptiness.
        const LinhaPos line = LinhaPosReader::fromTicketRow({{"Referencia", "R"}, {"Descricao", ""}});
        QCOMPARE(line.Descricao, QString());
    }
};

QTEST_GUILESS_MAIN(TestLinhaPosReader)
#include "tst_linha_pos_reader.moc"
