/*
 * Builds receipts with fixed figures along two routes. simpleSale() fills a PosInvoice by hand;
 * the sale with change, the credit note and the foreign sale each copy it and overwrite what
 * differs, so a change there reaches them too. The two discounted cafe sales instead pass a fiscal
 * reply and the lines through PosFiscalParser and PosInvoiceBuilder. goldens() pairs the results
 * with a paper width, a language and a printer profile. Amounts are ready-made text that nothing
 * here adds up, so lines, VAT rows, totals and QR text must be changed together.
 */
#include "sample_receipts.h"

#include "pos/models/pos_fiscal_data.h"
#include "pos/services/invoice/pos_invoice_builder.h"

namespace {

// Fixed, so that the receipts come out the same on every run. The day is written out again in the
// QR texts (F:20260307), and day and time in simpleSale()'s atSubmission.
const QDateTime _date(QDate(2026, 3, 7), QTime(9, 5, 0));

// Name, address and tax number stand here twice, as plain fields and as one HTML block. The QR
// texts repeat 500123456 in their A field, so a new number has to go there too.
PosInvoiceCompany _company()
{
    return {QStringLiteral("Padaria Brevant, Lda"), QStringLiteral("Rua das Flores, 12, 4000-123 Porto"),
            QStringLiteral("500123456"),
            QStringLiteral("<p><b>Padaria Brevant, Lda</b></p><p>Rua das Flores, 12<br/>4000-123 Porto</p>"
                           "<p>NIF: 500 123 456</p>")};
}

QString _qr(const QString &type, const QString &buyer, const QString &number, const QString &amounts)
{
    // The four-argument arg() fills the places in one pass, so a percent sign inside a value is
    // not taken for another place. Buyer comes before type here, the reverse of the parameters.
    return QStringLiteral("A:500123456*B:%1*C:PT*D:%2*E:N*F:20260307*G:%3*H:JJ4N6Z7B-15*I1:PT*%4*Q:aB3x*R:0000")
        .arg(buyer, type, number, amounts);
}

// Quantity is fixed at 1, so Valor is also the line's amount before the discount. For the coffee
// at 10 % off, Valor is 0,80 and Valor_Linha_Total 0,72.
LinhaPos _cafeLine(const QString &reference, const QString &description, const QString &unit,
                   const QString &afterDiscount, const QString &rate)
{
    return LinhaPos{.Referencia = reference,
                    .Descricao = description,
                    .Quantidade = QStringLiteral("1"),
                    .Valor = unit,
                    .Valor_Linha_Total = afterDiscount,
                    .Percentagem_Imposto = rate};
}

// The cafe ticket closed with a discount: the lines after it, the replies'
// figures, the VAT rows and the document's number.
PosInvoice _discountedCafe(const QStringList &afterDiscount, const Row &figures, const QList<PosIvaSummary> &vatRows,
                           const QString &number, const QString &qrAmounts)
{
    Row fields = figures;
    // %1 stands in both the document number and the ATCUD, and one argument fills both: number 21
    // gives FS A/21 and JJ4N6Z7B-21.
    fields.insert(
        QStringLiteral("QRCode"),
        QStringLiteral("A:500123456*B:999999990*C:PT*D:FS*E:N*F:20260307*G:FS A/%1*H:JJ4N6Z7B-%1*I1:PT*%2*Q:Kd9q*R:0000")
            .arg(number, qrAmounts));
    const Row document{{"Documento", "81560"},
                   {"Tipo_Documento", "FS"},
                   {"Serie", "A"},
                   {"Numero_Documento", number},
                   {"Data_Documento", "2026-03-07T10:15:00"},
                   {"ATCUD", QStringLiteral("JJ4N6Z7B-") + number},
                   {"Hash", "Kd9q"},
                   {"Empresa_Nome", "Padaria Brevant, Lda"},
                   {"Morada", "Rua das Flores, 12, 4000-123 Porto"},
                   {"NIF_Empresa", "500123456"},
                   {"Entidade", "0"},
                   {"Contribuinte", "999999990"},
                   {"EnvioAT", QStringLiteral("Enviado para a AT às 2026-03-07 10:15:00.")}};
    // The document's names and those in the figures do not overlap, so no figure is touched here,
    // and one the caller leaves out stays absent.
    for (const auto &[name, value] : document)
        fields.insert(name, value);
    PosInvoiceBuilder::Pedido pedido;
    pedido.documentType = QStringLiteral("FS");
    pedido.ivaRows = vatRows;
    // afterDiscount is read by position, so callers must pass at least three texts in this order.
    // The first two lines share the 23 % VAT row; the third is alone at 13 %.
    pedido.lines = {_cafeLine("CAF01", QStringLiteral("Café expresso"), "0,80", afterDiscount.at(0), "23"),
                    _cafeLine("GAL01", QStringLiteral("Galão"), "1,30", afterDiscount.at(1), "23"),
                    _cafeLine("TOR01", QStringLiteral("Torrada"), "1,75", afterDiscount.at(2), "13")};
    pedido.table = QStringLiteral("0");
    pedido.paymentType = QStringLiteral("N");
    // Paid amount and total are the same figure, so no change is due. Each caller has to put
    // Valor_Total among its figures.
    pedido.paidAmount = figures.value(u"Valor_Total");
    pedido.total = figures.value(u"Valor_Total");
    pedido.documentId = QStringLiteral("81560");
    return PosInvoiceBuilder::fromPedido(SampleReceipts::session(), PosFiscalParser::fromFields(fields), pedido);
}

} // namespace

namespace SampleReceipts {

PosInvoice percentDiscountSale()
{
    // The lines fall from 0,80 to 0,72, 1,30 to 1,17 and 1,75 to 1,57 (1,575 cut down), together
    // 3,46, which is 0,39 below 3,85. At 23 %, 1,89 splits into 1,54 net and 0,35 VAT; at 13 %,
    // 1,57 splits into 1,39 and 0,18.
    return _discountedCafe({"0,72", "1,17", "1,57"},
                           {{"Valor_Liquido", "2,93"},
                            {"Valor_Impostos", "0,53"},
                            {"Valor_Descontos", "0,39"},
                            {"Valor_Total", "3,46"}},
                           {{"IVA", "1,54", "23", "", "0,35"}, {"IVA", "1,39", "13", "", "0,18"}}, "21",
                           "I5:1.39*I6:0.18*I7:1.54*I8:0.35*N:0.53*O:3.46");
}

PosInvoice amountDiscountSale()
{
    // The 1,00 is spread in proportion: each line keeps 2,85 / 3,85 of its price, which gives
    // 0,59, 0,96 and 1,30. At 23 %, 1,55 splits into 1,26 net and 0,29 VAT; at 13 %, 1,30 splits
    // into 1,15 and 0,15.
    return _discountedCafe({"0,59", "0,96", "1,30"},
                           {{"Valor_Liquido", "2,41"}, {"Valor_Impostos", "0,44"}, {"Valor_Total", "2,85"}},
                           {{"IVA", "1,26", "23", "", "0,29"}, {"IVA", "1,15", "13", "", "0,15"}}, "22",
                           "I5:1.15*I6:0.15*I7:1.26*I8:0.29*N:0.44*O:2.85");
}

GlobalData session()
{
    GlobalData::Fields fields;
    fields.empresa = QStringLiteral("PB");
    fields.sessao = QStringLiteral("session-1");
    fields.codigoLingua = QStringLiteral("PT");
    fields.descricao = QStringLiteral("Padaria Brevant");
    fields.utilizador = QStringLiteral("operador@padaria.pt");
    return GlobalData(fields);
}

PosInvoice simpleSale()
{
    PosInvoice invoice;
    invoice.company = _company();
    invoice.customer = {QStringLiteral("Consumidor final"), QStringLiteral("999999990")};
    invoice.items = {
        {"P001", QStringLiteral("Pão de centeio"), "2", "1,20", "6", "2,40", "", ""},
        {"B010", QStringLiteral("Café"), "1", "0,80", "23", "0,80", "", ""},
    };
    // Prices include VAT, so each row splits a line total: 2,40 / 1,06 = 2,26 with 0,14 VAT, and
    // 0,80 / 1,23 = 0,65 with 0,15. The nets make the subtotal 2,91, the VAT 0,29, and both
    // together 3,20.
    invoice.taxSummary = {{"6,00", "", "2,26", "0,14"}, {"23,00", "", "0,65", "0,15"}};
    invoice.title = QStringLiteral("FATURA SIMPLIFICADA");
    invoice.internalId = QStringLiteral("81544");
    invoice.documentType = QStringLiteral("FS");
    invoice.documentNumber = QStringLiteral("15");
    invoice.hash = QStringLiteral("aB3x");
    invoice.uniqueId = QStringLiteral("FS A/15");
    invoice.table = QStringLiteral("0");
    invoice.date = _date;
    invoice.grossSubtotal = "3,20";
    invoice.subtotal = "2,91";
    invoice.discount = "0,00";
    invoice.serviceFee = "0,00";
    invoice.vat = "0,29";
    invoice.total = "3,20";
    invoice.atcud = QStringLiteral("JJ4N6Z7B-15");
    // The QR amounts use a dot where the invoice fields use a comma; N and O repeat vat and total.
    invoice.qrText = _qr("FS", "999999990", "FS A/15", "I3:2.26*I4:0.14*I7:0.65*I8:0.15*N:0.29*O:3.20");
    invoice.payment = PosInvoicePayment{"N", "Dinheiro", "3,20", "Totalmente pago", {}};
    invoice.certification = QStringLiteral("Processado por programa certificado n.º 0000/AT");
    invoice.atSubmission = QStringLiteral("Enviado para a AT às 2026-03-07 09:05:00.");
    return invoice;
}

PosInvoice saleWithDiscountAndChange()
{
    PosInvoice invoice = simpleSale();
    invoice.items = {
        {"P001", QStringLiteral("Pão de centeio"), "4", "1,20", "6", "4,80", "", ""},
        {"T200", QStringLiteral("Tarte de amêndoa “especial” – fatia"), "2", "3,50", "13.50", "7,00",
         QStringLiteral("Sem glúten, +1 €"), ""},
        {"B010", QStringLiteral("Café"), "3", "0,80", "23", "2,40", "", ""},
        {"", QStringLiteral("Bolo de aniversário personalizado com velas e mensagem"), "1", "12,50", "13.50", "12,50",
         "", ""},
    };
    invoice.taxSummary = {{"6,00", "", "4,53", "0,27"}, {"13,50", "", "16,17", "2,18"}, {"23,00", "", "1,95", "0,45"}};
    invoice.uniqueId = QStringLiteral("FS A/16");
    invoice.table = QStringLiteral("12");
    invoice.notes = QStringLiteral("Entregar às 18h – “Parabéns, Rita!”");
    // The lines' 26,70 less the discount, plus the fee, is the total; the
    // subtotal, VAT and fee make it too.
    invoice.grossSubtotal = "26,70";
    invoice.subtotal = "22,30";
    invoice.discount = "1,50";
    invoice.serviceFee = "0,50";
    invoice.vat = "2,90";
    invoice.total = "25,70";
    invoice.qrText = _qr("FS", "999999990", "FS A/16",
                         "I3:4.53*I4:0.27*I5:16.17*I6:2.18*I7:1.95*I8:0.45*N:2.90*O:25.70");
    // Card 10,05 and cash 20,00 make 30,05 against a total of 25,70, so 4,35 is change. The parts
    // are written with a dot and their sum with a comma, so code reading them meets both forms.
    invoice.payment = PosInvoicePayment{
        "X", "Multiplos", "30,05", "Totalmente pago", {{"MB", "Cartao debito", "10.05"}, {"N", "Dinheiro", "20.00"}}};
    return invoice;
}

PosInvoice creditNote()
{
    PosInvoice invoice = simpleSale();
    invoice.customer = {QStringLiteral("Ana Lopes"), QStringLiteral("123456789")};
    invoice.items = {{"B010", QStringLiteral("Café"), "1", "0,80", "23", "0,80", "", ""}};
    invoice.taxSummary = {{"23,00", "", "0,65", "0,15"}};
    invoice.title = QStringLiteral("DEVOLUCAO BALCAO");
    invoice.documentType = QStringLiteral("NC");
    invoice.documentNumber = QStringLiteral("3");
    invoice.uniqueId = QStringLiteral("NC A/3");
    invoice.creditReference = QStringLiteral("FS A/15");
    invoice.creditReason = QStringLiteral("Artigo trocado por engano");
    invoice.grossSubtotal = "0,80";
    invoice.subtotal = "0,65";
    invoice.vat = "0,15";
    invoice.total = "0,80";
    invoice.qrText = _qr("NC", "123456789", "NC A/3", "I7:0.65*I8:0.15*N:0.15*O:0.80");
    // The copy brought simpleSale()'s cash payment along; without the reset the credit note would
    // show it.
    invoice.payment.reset();
    return invoice;
}

PosInvoice foreignCustomer()
{
    PosInvoice invoice = simpleSale();
    invoice.customer = {QStringLiteral("Hans Müller GmbH"), QStringLiteral("DE811907980")};
    invoice.items = {
        {"S100", QStringLiteral("Serviço de catering (evento)"), "1", "150,00", "0", "150,00", "",
         QStringLiteral("M16 - Artigo 14.º do RITI")},
        {"B010", QStringLiteral("Café"), "10", "0,80", "23", "8,00", "", ""},
    };
    // The exempt row carries the same M16 text as its line. The 8,00 of coffee splits into 6,50
    // and 1,50; with the exempt 150,00 the subtotal is 156,50.
    invoice.taxSummary = {{"0,00", QStringLiteral("M16 - Artigo 14.º do RITI"), "150,00", "0,00"},
                          {"23,00", "", "6,50", "1,50"}};
    invoice.title = QStringLiteral("FACTURA RECIBO");
    invoice.documentType = QStringLiteral("FR");
    invoice.uniqueId = QStringLiteral("FR A/7");
    invoice.grossSubtotal = "158,00";
    invoice.subtotal = "156,50";
    invoice.vat = "1,50";
    invoice.total = "158,00";
    invoice.qrText = _qr("FR", "DE811907980", "FR A/7", "I2:150.00*I7:6.50*I8:1.50*N:1.50*O:158.00");
    invoice.payment = PosInvoicePayment{"V", "Cartao credito", "158,00", "Totalmente pago", {}};
    return invoice;
}

QList<Golden> goldens()
{
    const EscPosProfile standard = EscPosProfile::defaultProfile();
    // Names must stay unique, as each one names a golden file. The two discount_and_change entries
    // differ only in the printer profile.
    return {
        {"simple_sale_80mm", simpleSale(), PrinterPaperSize::mm80, PosDocumentLanguage::none, standard},
        {"discount_and_change_80mm", saleWithDiscountAndChange(), PrinterPaperSize::mm80, PosDocumentLanguage::none,
         standard},
        {"discount_and_change_80mm_cp858", saleWithDiscountAndChange(), PrinterPaperSize::mm80,
         PosDocumentLanguage::none, EscPosProfile::cp858Profile()},
        {"credit_note_80mm", creditNote(), PrinterPaperSize::mm80, PosDocumentLanguage::none, standard},
        {"foreign_customer_80mm_de", foreignCustomer(), PrinterPaperSize::mm80, PosDocumentLanguage::deDe, standard},
        {"simple_sale_58mm", simpleSale(), PrinterPaperSize::mm58, PosDocumentLanguage::none, standard},
        {"foreign_customer_58mm_en", foreignCustomer(), PrinterPaperSize::mm58, PosDocumentLanguage::enGb, standard},
        {"percent_discount_80mm", percentDiscountSale(), PrinterPaperSize::mm80, PosDocumentLanguage::none, standard},
        {"amount_discount_58mm", amountDiscountSale(), PrinterPaperSize::mm58, PosDocumentLanguage::none, standard},
    };
}

} // namespace SampleReceipts
