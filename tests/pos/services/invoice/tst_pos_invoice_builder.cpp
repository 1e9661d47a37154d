// The receipt of a closed document from the replies the point of sale reads
// after a close: which source wins, the repairs, the fallbacks, and that the
// built receipt prints the golden tickets.
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/tickets/pos_fiscal_parser.h"
#include "pos/services/invoice/pos_invoice_builder.h"
#include "pos/services/tickets/pos_iva_parser.h"
#include "pos/services/printing/thermal_print_builder.h"
#include "pos/services/invoice/pos_invoice_portugal_text_formatter.h"
#include "pos/services/invoice/pos_invoice_sheet.h"
#include "support/money_text.h"
#include "sample_receipts.h"
#include "support/brevant_config.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

// Lets a whole receipt be a column type in figuresAddUpOnEverySurface_data.
Q_DECLARE_METATYPE(PosInvoice)

namespace {

// The body is joined with plus and goes in unchanged, so each caller decides whether its content
// is escaped. _fiscalReply escapes its data set and _ivaReply does not, which covers both forms.
QString _reply(const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse xmlns=\"urn:brevant/\"><MobResult>")
        + body + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

// The document read back after the close (POS.Get 2.0), as an escaped
// data set inside the result, the way the back end answers.
QString _fiscalReply()
{
    // This header is HTML that has to survive as text inside the data set, so it is escaped on its
    // own before the table around it is.
    const QString header = QStringLiteral(
        "<p><b>Padaria Brevant, Lda</b></p><p>Rua das Flores, 12<br/>4000-123 Porto</p>"
        "<p>NIF: 500 123 456</p>");
    // The amounts agree with each other and with the other inputs: 2,91 net plus 0,29 VAT is 3,20.
    // Changing one here means changing _ivaReply, _ticketLines and the sample receipt too.
    const QString table =
        QStringLiteral("<NewDataSet><Table>"
                       "<Documento>81544</Documento><Tipo_Documento>FS</Tipo_Documento><Serie>A</Serie>"
                       "<Numero_Documento>15</Numero_Documento><Data_Documento>2026-03-07T09:05:00</Data_Documento>"
                       "<ATCUD>JJ4N6Z7B-15</ATCUD><Hash>aB3x</Hash><uNike>FS A/15</uNike>"
                       "<QRCode>A:500123456*B:999999990*C:PT*D:FS*E:N*F:20260307*G:FS A/15*H:JJ4N6Z7B-15*I1:PT*"
                       "I3:2.26*I4:0.14*I7:0.65*I8:0.15*N:0.29*O:3.20*Q:aB3x*R:0000</QRCode>"
                       "<Empresa_Nome>Padaria Brevant, Lda</Empresa_Nome>"
                       "<Morada>Rua das Flores, 12, 4000-123 Porto</Morada><NIF_Empresa>500123456</NIF_Empresa>"
                       "<Cabecalho>%1</Cabecalho>"
                       "<Entidade>0</Entidade><Nome>Consumidor Final</Nome><Contribuinte>999999990</Contribuinte>"
                       "<Valor_Liquido>2,91</Valor_Liquido><Valor_Impostos>0,29</Valor_Impostos>"
                       "<Valor_Descontos>0,00</Valor_Descontos><Valor_Total>3,20</Valor_Total>"
                       "<EnvioAT>Enviado para a AT \u00E0s 2026-03-07 09:05:00.</EnvioAT>"
                       "</Table></NewDataSet>")
            .arg(header.toHtmlEscaped());
    // The second escaping. Cabecalho is now escaped twice: reading the result gives the table, and
    // reading the table gives the header's HTML.
    return _reply(table.toHtmlEscaped());
}

// Two rates whose bases, 2.26 + 0.65, come to the 2,91 net and whose taxes, 0.14 + 0.15, come to
// the 0,29 VAT of the fiscal reply.
QString _ivaReply()
{
    return _reply(QStringLiteral("<Table><Imposto>IVA</Imposto><Incidencia>2.26</Incidencia><Taxa>6</Taxa>"
                                 "<Valor>0.14</Valor></Table>"
                                 "<Table><Imposto>IVA</Imposto><Incidencia>0.65</Incidencia><Taxa>23</Taxa>"
                                 "<Valor>0.15</Valor></Table>"));
}

// The ticket's lines as the table's ticket read gave them.
QList<LinhaPos> _ticketLines()
{
    // The first two lines come to 2.40 + 0.80 = 3.20, the total of the sale. The third has
    // quantity 0 and must not reach the receipt, although it has a price.
    return LinhaPosReader::fromTicketRows({
        {{"Referencia", "P001"},
         {"Descricao", QStringLiteral("Pão de centeio")},
         {"Quantidade", "2"},
         {"Valor", "1.20"},
         {"Valor_Linha_Total", "2.40"},
         {"Iva", "6"}},
        {{"Referencia", "B010"},
         {"Descricao", QStringLiteral("Café")},
         {"Quantidade", "1"},
         {"Valor", "0.80"},
         {"Valor_Linha_Total", "0.80"},
         {"Iva", "23"}},
        {{"Referencia", "X999"}, {"Descricao", "Anulado"}, {"Quantidade", "0"}, {"Valor", "5"}},
    });
}

// The underscore in the description is deliberate input: lineTotalsAndRates checks that it is
// printed as a space. An empty rate leaves the builder to find one from the VAT rows.
LinhaPos _line(const QString &quantity, const QString &value, const QString &total, const QString &rate = {})
{
    LinhaPos line;
    line.Referencia = QStringLiteral("R1");
    line.Descricao = QStringLiteral("Artigo_teste");
    line.Quantidade = quantity;
    line.Valor = value;
    line.Valor_Linha_Total = total;
    line.Percentagem_Imposto = rate;
    return line;
}

// Goes round the XML: the tests below name just the reply fields they care about, and all others
// are absent.
PosFiscalData _fiscal(const Row &fields)
{
    return PosFiscalParser::fromFields(fields);
}

// The figures at the foot of a receipt, in cents, as one surface shows them.
struct Foot {
    // -1 means that the surface did not show the figure. It cannot be mistaken for a printed 0,00,
    // which reads as 0 cents.
    qint64 gross = -1;
    qint64 discount = -1;
    qint64 subtotal = -1;
    qint64 vat = -1;
    qint64 total = -1;

    bool operator==(const Foot &) const = default;
};

// QCOMPARE finds this by the argument's type and prints both sides with it when they differ. It
// frees the text with delete[], which is why it is made with qstrdup.
char *toString(const Foot &foot)
{
    return qstrdup(QStringLiteral("bruto %1 desc %2 sub %3 iva %4 total %5")
                       .arg(foot.gross)
                       .arg(foot.discount)
                       .arg(foot.subtotal)
                       .arg(foot.vat)
                       .arg(foot.total)
                       .toUtf8());
}

// Sets the figure whose label this is; labels of other rows are left alone.
void _take(Foot &foot, const QString &label, const QString &amount)
{
    const QString key = label.trimmed();
    // The currency mark is removed first, so that 3,46 EUR and 3,46 both read as 346 cents.
    const qint64 cents = MoneyText::readCentsOr0(QString(amount).remove(QStringLiteral("EUR")).remove(u'\u20AC'));
    // The comparison is exact and case-sensitive, so Total bruto and TOTAL stay apart. The pairs
    // below are the different labels the surfaces use for the same figure.
    if (key == u"Total bruto")
        foot.gross = cents;
    else if (key == u"Descontos")
        foot.discount = cents;
    else if (key == u"Sub Total" || key == u"Subtotal")
        foot.subtotal = cents;
    else if (key == u"IVA" || key == u"Impostos")
        foot.vat = cents;
    else if (key == u"TOTAL" || key == u"TOTAL EUR")
        foot.total = cents;
}

Foot _fromText(const QStringList &lines)
{
    // The label must start in the first column and the amount must end the line, apart from an
    // optional EUR. The label match is lazy, so the padding between the two is left out of it. A
    // row like Total bruto 3,85 gives Total bruto and 3,85.
    static const QRegularExpression amountRow(QStringLiteral("^(\\S.*?)\\s+(-?\\d+,\\d\\d)( EUR)?$"));
    Foot foot;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = amountRow.match(line);
        // Item rows can fit the pattern as well; _take ignores them because their label is none of
        // the five.
        if (match.hasMatch())
            _take(foot, match.captured(1), match.captured(2));
    }
    return foot;
}

Foot _fromSheet(const QList<PosInvoiceSheet::Block> &blocks)
{
    Foot foot;
    for (const PosInvoiceSheet::Block &block : blocks) {
        // Only rows with exactly two cells are label and amount; item rows and headings with
        // another shape are passed over.
        if ((block.kind == PosInvoiceSheet::Block::Kind::row || block.kind == PosInvoiceSheet::Block::Kind::totalRow)
            && block.cells.size() == 2)
            _take(foot, block.cells[0].text, block.cells[1].text);
    }
    return foot;
}

// The 80 mm ticket: each label and then its amount, in this order.
Foot _fromTicket(const QByteArray &bytes)
{
    Foot foot;
    static const QRegularExpression amount(QStringLiteral("-?\\d+,\\d\\d"));
    // Latin-1 turns every byte into one character, so printer control bytes among the text neither
    // stop the conversion nor shift the positions.
    const QString text = QString::fromLatin1(bytes);
    qsizetype at = 0;
    // The order matters: the search only moves forward, so the labels have to stand here as the
    // ticket prints them.
    for (const QString &label : {QStringLiteral("Total bruto"), QStringLiteral("Descontos"), QStringLiteral("Sub Total"),
                                QStringLiteral("IVA"), QStringLiteral("TOTAL")}) {
        // Starting at the end of the previous amount keeps a label from being found in an earlier
        // part of the ticket.
        at = text.indexOf(label, at);
        // The remaining figures stay at -1, so a missing label shows up as a difference and not as
        // a zero.
        if (at < 0)
            return foot;
        // Takes the first amount after the label, whatever control bytes or spaces lie between.
        const QRegularExpressionMatch match = amount.match(text, at);
        _take(foot, label, match.captured());
        at = match.capturedEnd();
    }
    return foot;
}

} // namespace

// Qt Test pairs a test with its data function through the _data ending, so both names must change
// together. Every test builds its receipt through PosInvoiceBuilder::fromPedido or takes a sample;
// no state is kept between them.
class TestPosInvoiceBuilder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closedSaleFromTheReplies();
    void amountsAndTheirFallbacks_data();
    void amountsAndTheirFallbacks();
    void lineTotalsAndRates();
    void documentTypes();
    void titleOfEachType_data();
    void titleOfEachType();
    void payments();
    void customers();
    void companyFromTheHeader();
    void fiscalStatementsOnlyAsTheServerSentThem();
    void emptyInputsStillGiveAReceipt();
    void figuresAddUpOnEverySurface_data();
    void figuresAddUpOnEverySurface();
};

// The golden simple sale, built from realistic replies, is the sample
// receipt and prints its golden bytes.
void TestPosInvoiceBuilder::closedSaleFromTheReplies()
{
    // The caller's own figures, with decimal points, repeat what the replies say with commas. The
    // result must be the same receipt in one notation.
    PosInvoiceBuilder::Pedido pedido;
    pedido.customerVat = QStringLiteral("999999990");
    pedido.documentType = QStringLiteral("FS");
    pedido.vat = QStringLiteral("0.29");
    pedido.ivaRows = PosIvaParser::parse(_ivaReply());
    pedido.lines = _ticketLines();
    pedido.table = QStringLiteral("0");
    pedido.paidAmount = QStringLiteral("3.20");
    pedido.paymentType = QStringLiteral("N");
    pedido.net = QStringLiteral("2.91");
    pedido.documentId = QStringLiteral("81544");
    pedido.total = QStringLiteral("3.20");
    // Runs the real parsers in front of the builder, so an error in reading the escaped replies
    // shows up here as well.
    const PosInvoice built = PosInvoiceBuilder::fromPedido(SampleReceipts::session(),
                                                           PosFiscalParser::parse(_fiscalReply()), pedido);

    PosInvoice expected = SampleReceipts::simpleSale();
    // The document's own unique id is one of the origin fallbacks; only
    // credit notes print it.
    expected.creditReference = QStringLiteral("FS A/15");
    // The parts are compared one by one first, so a failure names the part that differs; the last
    // check on the whole receipt covers the remaining fields.
    QCOMPARE(built.items, expected.items);
    QCOMPARE(built.taxSummary, expected.taxSummary);
    QCOMPARE(built.company, expected.company);
    QCOMPARE(built.customer, expected.customer);
    QCOMPARE(built.payment, expected.payment);
    QVERIFY(built == expected);

    // The golden bytes contain these two texts. A build configured otherwise would print different
    // bytes without being wrong, so only this second half is skipped; the comparisons above have
    // already run.
    if (BrevantConfig::receiptCertificateNumber() != QLatin1String("0000")
        || BrevantConfig::receiptBrandLine() != QLatin1String("Brevant - www.brevant.example"))
        QSKIP("The golden files are made with the default certificate number and brand line.");
    for (const SampleReceipts::Golden &golden : SampleReceipts::goldens()) {
        // The other golden files belong to other sample receipts, not to the sale built here.
        if (!golden.name.startsWith(QLatin1String("simple_sale")))
            continue;
        // The path hangs on an environment variable. If it is not set, the file is not found and
        // the next check prints the path that was tried.
        QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tests/pos/services/golden/")
                   + golden.name + QStringLiteral(".bin"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // The built receipt is printed, not the sample, so the bytes prove the whole way from
        // reply to paper.
        QCOMPARE(ThermalPrintBuilder::buildInvoice(built, golden.paper, golden.language, golden.profile),
                 file.readAll());
    }
}

void TestPosInvoiceBuilder::amountsAndTheirFallbacks_data()
{
    QTest::addColumn<QString>("fiscalTotal");
    QTest::addColumn<QString>("totalArgument");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("grossSubtotal");

    // Every row adds up: gross - discount = subtotal + VAT = total.
    QTest::newRow("zero fiscal total: the caller's") << "0,00" << "12.30" << "10,00" << "2,30" << "0" << "12,30"
                                                     << "10,00" << "12,30";
    // Neither the reply nor the caller gives a usable total, as 0 counts as none, so 10,00 + 2,30
    // = 12,30 is taken.
    QTest::newRow("no totals: net plus VAT") << "" << "0" << "10,00" << "2,30" << "0" << "12,30" << "10,00"
                                             << "12,30";
    // 10,05 + 2,30 would be 12,35. The fiscal total and the VAT stand, and the net gives way:
    // 12,30 - 2,30 = 10,00.
    QTest::newRow("net two cents over: settled") << "12,30" << "" << "10,05" << "2,30" << "0" << "12,30" << "10,00"
                                                 << "12,30";
    // Here the sum is 12,31. Even a single cent is settled, since the printed figures have to add
    // up exactly.
    QTest::newRow("net a cent over: settled to the cent") << "12,30" << "" << "10,01" << "2,30" << "0" << "12,30"
                                                          << "10,00" << "12,30";
    // A net of 0 counts as missing and is worked out as 12,30 - 2,30 = 10,00.
    QTest::newRow("no net: total minus VAT") << "12,30" << "" << "0" << "2,30" << "0" << "12,30" << "10,00"
                                             << "12,30";
    // The total is already after the discount, so the gross is 12,30 + 1,50 = 13,80; subtotal and
    // VAT are not touched.
    QTest::newRow("discount: the gross is the total before it") << "12,30" << "" << "10,00" << "2,30" << "1,50"
                                                                << "12,30" << "10,00" << "13,80";
}

void TestPosInvoiceBuilder::amountsAndTheirFallbacks()
{
    QFETCH(QString, fiscalTotal);
    QFETCH(QString, totalArgument);
    QFETCH(QString, net);
    QFETCH(QString, vat);
    QFETCH(QString, discount);
    Row fields;
    // An empty column means that the field is absent from the reply, which is another case than a
    // field holding 0,00.
    if (!fiscalTotal.isEmpty())
        fields.insert(QStringLiteral("Valor_Total"), fiscalTotal);
    PosInvoiceBuilder::Pedido pedido;
    pedido.total = totalArgument;
    pedido.net = net;
    pedido.vat = vat;
    pedido.discount = discount;
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal(fields), pedido);
    QTEST(invoice.total, "total");
    QTEST(invoice.subtotal, "subtotal");
    QTEST(invoice.grossSubtotal, "grossSubtotal");
    // The VAT is the fixed point of the sum: it is shown as given while the net is fitted to it.
    QCOMPARE(invoice.vat, vat);

    // The VAT rows' taxable bases win over every other net.
    pedido.ivaRows = {{"IVA", "8,13", "23", "", "1,87"}, {"IVA", "1,00", "0", "M07", "0,00"}};
    // A net that would be plainly visible if it won, in either the subtotal or the total.
    pedido.net = QStringLiteral("50");
    pedido.total.clear();
    const PosInvoice fromRows = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    QCOMPARE(fromRows.taxSummary.size(), 2);
    // The summary puts the rate first, then the exemption code, base and tax, while the VAT row
    // starts with the tax name and base. A rate of 0 is written 0,00 here, and the row stays
    // although its tax is nothing.
    QCOMPARE(fromRows.taxSummary[1], (PosInvoiceTaxSummary{"0,00", "M07", "1,00", "0,00"}));
    // 8,13 + 1,00 = 9,13: the base taxed at zero belongs to the net as well.
    QCOMPARE(fromRows.subtotal, QStringLiteral("9,13"));
}

void TestPosInvoiceBuilder::lineTotalsAndRates()
{
    // 3 x 3,333 = 9,999, rounded to 10,00, which agrees with the total on the line.
    QCOMPARE(PosInvoiceBuilder::lineTotal(_line("3", "3,333", "10,00")), QStringLiteral("10,00"));
    // The line says 11,00, but quantity times price wins.
    QCOMPARE(PosInvoiceBuilder::lineTotal(_line("3", "3,333", "11,00")), QStringLiteral("10,00"));
    // A price of 0 is a real price: the line comes to 0,00 and the 5,00 given with it is not used.
    QCOMPARE(PosInvoiceBuilder::lineTotal(_line("2", "0", "5,00")), QStringLiteral("0,00"));
    // 2 x 1,005 = 2,01. The price is multiplied with all its decimals; rounding it to cents first
    // would give 2,00 or 2,02.
    QCOMPARE(PosInvoiceBuilder::lineTotal(_line("2", "1,005", "")), QStringLiteral("2,01"));
    // A rate with a fraction is shown with two decimals and a point; in the next check a whole
    // rate loses its decimals.
    QCOMPARE(PosInvoiceBuilder::displayVat("13,5"), QStringLiteral("13.50"));
    QCOMPARE(PosInvoiceBuilder::displayVat("23.00"), QStringLiteral("23"));

    PosInvoiceBuilder::Pedido pedido;
    // Only the first line may stay: quantities that are zero, negative or not a number are left
    // out, whatever their total says.
    pedido.lines = {_line("1", "2", "2"), _line("0", "9", "9"), _line("-1", "9", "-9"), _line("x", "9", "9")};
    pedido.ivaRows = {{"IVA", "1,63", "23", "", "0,37"}};
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    QCOMPARE(invoice.items.size(), 1);
    // The line carries no rate of its own. With a single VAT row there is only one it can be, so
    // 23 is filled in.
    QCOMPARE(invoice.items[0].vatRate, QStringLiteral("23"));
    QCOMPARE(invoice.items[0].description, QStringLiteral("Artigo teste"));
    // With two rates in the document the line's rate can no longer be told, and it is left empty
    // instead of guessed.
    pedido.ivaRows.append({"IVA", "1,00", "6", "", "0,06"});
    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    QCOMPARE(invoice.items[0].vatRate, QString());

    // No VAT rows: one synthetic row with the items' single rate.
    pedido.ivaRows.clear();
    // Both lines carry 23, so the rate of the whole document is known without any VAT row. The
    // lines come to 10,00, the same as the net below.
    pedido.lines = {_line("1", "5", "5", "23"), _line("1", "5", "5", "23")};
    pedido.vat = QStringLiteral("2,30");
    pedido.net = QStringLiteral("10,00");
    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    // The one row is put together from the lines' rate, the caller's net and the caller's VAT.
    QCOMPARE(invoice.taxSummary, (QList<PosInvoiceTaxSummary>{{"23", "", "10,00", "2,30"}}));
}

void TestPosInvoiceBuilder::documentTypes()
{
    PosInvoiceBuilder::Pedido pedido;
    // One request is used for all the types, complete with VAT, payment and QR text, so that
    // whatever is missing on a receipt was removed because of its type.
    pedido.lines = {_line("2", "5", "10", "23")};
    pedido.ivaRows = {{"IVA", "8,13", "23", "", "1,87"}};
    pedido.vat = QStringLiteral("1,87");
    pedido.total = QStringLiteral("10");
    pedido.paymentType = QStringLiteral("N");
    pedido.paidAmount = QStringLiteral("10");
    // The QR text is passed to the table view too, where it must not be printed.
    const Row qr{{"QRCode", "A:1*N:1.87*O:10.00"}};

    pedido.documentType = QStringLiteral("TL");
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal(qr), pedido);
    QCOMPARE(invoice.title, QStringLiteral("TALAO DE ENTREGA"));
    // A delivery note shows no money: total, VAT and unit price become 0,00, and the VAT rows, the
    // line's rate and the payment disappear, although all of them were supplied.
    QCOMPARE(invoice.total, QStringLiteral("0,00"));
    QCOMPARE(invoice.vat, QStringLiteral("0,00"));
    QVERIFY(invoice.taxSummary.isEmpty());
    QVERIFY(!invoice.payment);
    QCOMPARE(invoice.items[0].unitPrice, QStringLiteral("0,00"));
    QCOMPARE(invoice.items[0].vatRate, QString());

    pedido.documentType = QStringLiteral("VM");
    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal(qr), pedido);
    QCOMPARE(invoice.title, QStringLiteral("VISUALIZACAO DE MESA"));
    // A table view is no fiscal document, so it shows neither the QR code nor a payment, even when
    // the reply and the caller have them.
    QVERIFY(!invoice.qrText);
    QVERIFY(!invoice.payment);

    // From here on only the title is checked; VR gets the same one that titleOfEachType expects
    // for FR.
    pedido.documentType = QStringLiteral("VR");
    QCOMPARE(PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido).title,
             QStringLiteral("FACTURA RECIBO"));
    // The code is recognised in lower case too, and NC shares its title with the counter return
    // DB.
    pedido.documentType = QStringLiteral("nc");
    QCOMPARE(PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido).title,
             QStringLiteral("DEVOLUCAO BALCAO"));
    // The fiscal type wins over the caller's.
    pedido.documentType = QStringLiteral("FS");
    invoice = PosInvoiceBuilder::fromPedido(
        SampleReceipts::session(), _fiscal({{"Tipo_Documento", "fs"}, {"Serie", "A"}, {"Numero_Documento", "15"}}),
        pedido);
    // The id is put together from the reply's type in capitals, a space, the series, a slash and
    // the number.
    QCOMPARE(invoice.uniqueId, QStringLiteral("FS A/15"));
    QCOMPARE(invoice.title, QStringLiteral("FATURA SIMPLIFICADA"));
}

// The title names the document the fiscal data names: an invoice (FT)
// is no simplified invoice, whatever code the shop's own sales carry.
void TestPosInvoiceBuilder::titleOfEachType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::newRow("simplified invoice") << "FS" << "FATURA SIMPLIFICADA";
    // No type at all falls back to the simplified invoice, as does the code VD in the next row.
    QTest::newRow("no type") << "" << "FATURA SIMPLIFICADA";
    QTest::newRow("the shop's own code") << "VD" << "FATURA SIMPLIFICADA";
    QTest::newRow("invoice") << "FT" << "FATURA";
    // Spaces and case are cleared before the type is looked up; otherwise this row would fall back
    // to the simplified invoice.
    QTest::newRow("invoice, lower case, padded") << " ft " << "FATURA";
    QTest::newRow("invoice-receipt") << "FR" << "FACTURA RECIBO";
    QTest::newRow("counter return") << "DB" << "DEVOLUCAO BALCAO";
    QTest::newRow("delivery note") << "TL" << "TALAO DE ENTREGA";
    QTest::newRow("table view") << "VM" << "VISUALIZACAO DE MESA";
}

void TestPosInvoiceBuilder::titleOfEachType()
{
    QFETCH(QString, type);
    QFETCH(QString, title);
    PosInvoiceBuilder::Pedido pedido;
    // The type goes in as the caller's and as the reply's, so the two cannot disagree and the
    // title depends on it alone.
    pedido.documentType = type;
    pedido.lines = {_line("1", "2,07", "2,07", "6")};
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(
        SampleReceipts::session(), _fiscal({{"Tipo_Documento", type}, {"Serie", "A"}, {"Numero_Documento", "353"}}),
        pedido);
    QCOMPARE(invoice.title, title);
}

void TestPosInvoiceBuilder::payments()
{
    PosInvoiceBuilder::Pedido pedido;
    // Whether a payment counts as full or partial is measured against this total throughout the
    // test.
    pedido.total = QStringLiteral("12,30");
    // 5.00 + 7.30 = 12.30, the whole total. More than one part gives the collective code X with
    // the sum, and the parts are kept behind it.
    pedido.paymentParts = {{"MB", "Cartao debito", "5.00"}, {"N", "Dinheiro", "7.30"}};
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    QCOMPARE(invoice.payment, (PosInvoicePayment{"X", "Multiplos", "12,30", "Totalmente pago", pedido.paymentParts}));

    // A single part keeps its own code and name. At 12.29 it is one cent short, which is enough to
    // make the payment partial.
    pedido.paymentParts = {{"MB", "Cartao debito", "12.29"}};
    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    QCOMPARE(invoice.payment,
             (PosInvoicePayment{"MB", "Cartao debito", "12,29", "Pagamento parcial", pedido.paymentParts}));

    pedido.paymentParts.clear();
    // Without parts the caller's code and amount are used, and the name is looked up from the
    // code.
    pedido.paymentType = QStringLiteral("MB");
    pedido.paidAmount = QStringLiteral("12.30");
    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido);
    QCOMPARE(invoice.payment, (PosInvoicePayment{"MB", "Cartao debito", "12,30", "Totalmente pago", {}}));

    // From the reply's own fields when the caller has none.
    pedido.paymentType.clear();
    pedido.paidAmount.clear();
    // Vale is not among the codes with a name, so it serves as both code and name. 2,00 of 12,30
    // is a partial payment.
    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(),
                                            _fiscal({{"Forma_Pagamento", "Vale"}, {"Valor_Pago", "2"}}), pedido);
    QCOMPARE(invoice.payment, (PosInvoicePayment{"Vale", "Vale", "2,00", "Pagamento parcial", {}}));

    // Nothing paid and no way of paying named, by the caller or the reply: the receipt has no
    // payment block, not one showing 0,00.
    pedido.paidAmount = QStringLiteral("0");
    QVERIFY(!PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), pedido).payment);
}

void TestPosInvoiceBuilder::customers()
{
    PosInvoiceBuilder::Pedido pedido;
    // The ticket name is the first of the xNome fields; the fiscal name is
    // the reader's own choice.
    const auto name = [&pedido](const Row &fields, const QString &fiscalName = {}) {
        // The fiscal name is set after the fields are read, so each check controls both names
        // without depending on how the reader picks one.
        PosFiscalData fiscal = _fiscal(fields);
        fiscal.customerName = fiscalName;
        return PosInvoiceBuilder::fromPedido(SampleReceipts::session(), fiscal, pedido).customer;
    };
    // Entity 0 is the anonymous customer, so the name typed on the ticket is the better one.
    QCOMPARE(name({{"Entidade", "0"}, {"xNome", "Maria"}}, "Joana").name, QStringLiteral("Maria"));
    // With a real entity the registered name wins over the one on the ticket.
    QCOMPARE(name({{"Entidade", "C015"}, {"xNome", "Maria"}}, "Joana").name, QStringLiteral("Joana"));
    // Neither the generic name with its exclamation mark nor the word null counts as a name, so
    // the receipt falls back to its own wording.
    QCOMPARE(name({{"xNome", "Consumidor Final!"}}, "null").name, QStringLiteral("Consumidor final"));
    // Case, spaces and punctuation are ignored when the generic name is recognised, and an empty
    // result means that no real name was given.
    QCOMPARE(PosInvoiceBuilder::meaningfulCustomerName(" CONSUMIDOR-FINAL "), QString());
    QCOMPARE(PosInvoiceBuilder::meaningfulCustomerName("ConsumidorFinal"), QString());

    // The same number that goes with Consumidor Final in _fiscalReply, written with spaces.
    pedido.customerVat = QStringLiteral("999 999 990");
    // A named customer must not appear with the generic number, so it is left out. Without a name,
    // in the next check, it stays just as it was written.
    QCOMPARE(name({{"xNome", "Ana Lopes"}}), (PosInvoiceCustomer{"Ana Lopes", ""}));
    QCOMPARE(name({}), (PosInvoiceCustomer{"Consumidor final", "999 999 990"}));
}

void TestPosInvoiceBuilder::companyFromTheHeader()
{
    const QString header = QStringLiteral("<p>Loja Um</p><p>Rua Direita, 5</p><p>NIF: 123 456 789</p>");
    // Only the digits are kept, without the spaces of the header.
    QCOMPARE(PosInvoiceBuilder::companyNifFromHeader(header), QStringLiteral("123456789"));
    // The telephone number comes first and also has nine digits; the label decides which number is
    // taken, not its position or length.
    QCOMPARE(PosInvoiceBuilder::companyNifFromHeader("<p>Tel 21 000 00 00</p><p>CNPJ 12.345.678/0001-95</p>"),
             QStringLiteral("12345678000195"));

    GlobalData::Fields fields;
    fields.empresa = QStringLiteral("L1");
    fields.descricao = QStringLiteral("Loja Um");
    fields.cabecalho = header;
    // The session is all there is here. Its header alone has the address and the tax number, while
    // the name stands in both header and description; the header itself is kept whole.
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(GlobalData(fields), _fiscal({}), {});
    QCOMPARE(invoice.company, (PosInvoiceCompany{"Loja Um", "Rua Direita, 5", "123456789", header}));
}

// Nothing stands on the receipt for the tax authority that the server did
// not say: no invented submission line, no invented date.
void TestPosInvoiceBuilder::fiscalStatementsOnlyAsTheServerSentThem()
{
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(),
                                                       _fiscal({{"Data_Documento", "2026-03-07T09:05:00"}}), {});
    // The time of day is kept, with no shift to another time zone.
    QCOMPARE(invoice.date, QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    // A document date is no proof of submission, so the line stays empty.
    QCOMPARE(invoice.atSubmission, QString());
    // The certificate line is the one text that may be supplied locally: it comes from the
    // configuration when the reply has none, and gives way to the reply's own wording further
    // down.
    QCOMPARE(invoice.certification,
             QStringLiteral("Processado por programa certificado n.\u00BA ") + BrevantConfig::receiptCertificateNumber()
                 + QStringLiteral("/AT"));

    invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), _fiscal({}), {});
    // An invalid date is the honest result; the current time must not take its place.
    QVERIFY(!invoice.date.isValid());
    QCOMPARE(invoice.atSubmission, QString());

    invoice = PosInvoiceBuilder::fromPedido(
        SampleReceipts::session(),
        _fiscal({{"EnvioAT", " Enviado para a AT às 2026-03-07 09:06:10. "}, {"Certificacao", "Cert X"}}), {});
    // The server's sentence is printed word for word; only the spaces around it are removed.
    QCOMPARE(invoice.atSubmission, QStringLiteral("Enviado para a AT às 2026-03-07 09:06:10."));
    QCOMPARE(invoice.certification, QStringLiteral("Cert X"));
}

void TestPosInvoiceBuilder::emptyInputsStillGiveAReceipt()
{
    // Default data on both sides: the builder must neither throw nor leave the required texts
    // blank, and amounts become 0,00.
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(SampleReceipts::session(), PosFiscalData(), {});
    QCOMPARE(invoice.title, QStringLiteral("FATURA SIMPLIFICADA"));
    QCOMPARE(invoice.total, QStringLiteral("0,00"));
    QCOMPARE(invoice.subtotal, QStringLiteral("0,00"));
    QCOMPARE(invoice.customer.name, QStringLiteral("Consumidor final"));
    QVERIFY(invoice.items.isEmpty());
    QVERIFY(invoice.taxSummary.isEmpty());
    QVERIFY(!invoice.payment);
    // What is optional stays unset, so the printers can leave the row out and need not test for an
    // empty text.
    QVERIFY(!invoice.internalId);
    // The company comes from the session, the only filled input.
    QCOMPARE(invoice.company.name, QStringLiteral("Padaria Brevant"));
}

void TestPosInvoiceBuilder::figuresAddUpOnEverySurface_data()
{
    QTest::addColumn<PosInvoice>("invoice");
    QTest::addColumn<qint64>("gross");
    // The figures are in cents. The total has no column, because it follows from gross minus
    // discount.
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<qint64>("subtotal");
    QTest::addColumn<qint64>("vat");

    // 10 % of 385 is 38,5 cents, counted as 39. That leaves 385 - 39 = 346, which is also 293 +
    // 53.
    QTest::newRow("10 %, named by the reply") << SampleReceipts::percentDiscountSale() << qint64(385) << qint64(39)
                                              << qint64(293) << qint64(53);
    // 385 - 100 = 285, and 241 + 44 gives the same.
    QTest::newRow("1,00 off, named by no reply") << SampleReceipts::amountDiscountSale() << qint64(385) << qint64(100)
                                                 << qint64(241) << qint64(44);
}

// The lines come to the gross; gross - discount = subtotal + VAT = total;
// the 32-column text, the 80 mm ticket, the on-screen paper and the PDF show
// those very figures.
void TestPosInvoiceBuilder::figuresAddUpOnEverySurface()
{
    QFETCH(PosInvoice, invoice);
    QFETCH(qint64, gross);
    QFETCH(qint64, discount);
    QFETCH(qint64, subtotal);
    QFETCH(qint64, vat);
    const Foot expected{gross, discount, subtotal, vat, gross - discount};
    // Checks the test's own row before the receipt, so a mistyped figure in the data is not blamed
    // on the builder.
    QCOMPARE(expected.subtotal + expected.vat, expected.total);

    qint64 lines = 0;
    for (const PosInvoiceItem &item : invoice.items)
        lines += MoneyText::readCentsOr0(item.lineTotal);
    // The lines are shown before the discount, so they add up to the gross and not to the total.
    QCOMPARE(lines, gross);
    // The receipt's own fields come first: if they are wrong, the surfaces below would only repeat
    // the error.
    QCOMPARE((Foot{MoneyText::readCentsOr0(invoice.grossSubtotal), MoneyText::readCentsOr0(invoice.discount),
                   MoneyText::readCentsOr0(invoice.subtotal), MoneyText::readCentsOr0(invoice.vat),
                   MoneyText::readCentsOr0(invoice.total)}),
             expected);

    // Each surface is read back from its finished output, so a figure that is calculated again or
    // left out while printing is noticed.
    QCOMPARE(_fromText(PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none)), expected);
    QCOMPARE(_fromTicket(ThermalPrintBuilder::buildInvoice(invoice, PrinterPaperSize::mm80,
                                                                  PosDocumentLanguage::none,
                                                                  EscPosProfile::defaultProfile())),
             expected);
    // Screen paper and PDF come from the same block list but are separate targets, so a row
    // dropped for one of them would be missed by testing the other alone.
    for (const PosInvoiceSheet::Target target : {PosInvoiceSheet::Target::paper, PosInvoiceSheet::Target::pdf}) {
        QCOMPARE(_fromSheet(PosInvoiceSheet::build(invoice, target, false, PosDocumentLanguage::none)), expected);
    }
}

// The sheet is compared as a list of blocks and nothing is drawn, so the test runs without a
// display.
QTEST_GUILESS_MAIN(TestPosInvoiceBuilder)
#include "tst_pos_invoice_builder.moc"
