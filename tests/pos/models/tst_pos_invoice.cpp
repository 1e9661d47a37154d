// The receipt model's own rules: the delivery-note view, the change, the
// customer name shown and the company header lines.
#include "pos/models/pos_invoice.h"
#include "sample_receipts.h"

#include <QTest>

// Starts from a sample receipt or a bare invoice, changes the few fields a rule depends on and
// compares the derived view. The printed view, the change and the header lines are computed from
// the fields on request, so each test sets its fields first and asks afterwards.
class TestPosInvoice : public QObject {
    Q_OBJECT

private slots:
    void deliveryNoteShowsGoodsWithoutValues_data();
    void deliveryNoteShowsGoodsWithoutValues();
    void otherDocumentsPrintAsTheyAre();
    void cashChange_data();
    void cashChange();
    void customerName_data();
    void customerName();
    void companyHeaderLines_data();
    void companyHeaderLines();
};

// Either sign alone marks a delivery note: the type with an ordinary title, or the title with an
// ordinary type. The second row also has odd capitals and outer blanks.
void TestPosInvoice::deliveryNoteShowsGoodsWithoutValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::newRow("type tl") << "tl"
                             << "FATURA SIMPLIFICADA";
    QTest::newRow("title in any case") << "FS"
                                       << " Talao de Entrega ";
}

void TestPosInvoice::deliveryNoteShowsGoodsWithoutValues()
{
    QFETCH(QString, type);
    QFETCH(QString, title);
    PosInvoice invoice = SampleReceipts::saleWithDiscountAndChange();
    invoice.documentType = type;
    invoice.title = title;
    // Sets a law code on the first line, so that the check for an emptied one below has something
    // to prove.
    invoice.items[0].law = QStringLiteral("M07");
    // A full code with amounts in the I, J, K, L, M, N, O and P fields, between identifying fields
    // that have to come through unchanged.
    invoice.qrText = QStringLiteral("A:500123456*B:999999990*G:FS A/16*I2:1.00*I3:4.53*J5:2.00*K8:3.00*L:1.00*M:2.00"
                                    "*N:2.90*O:25.70*P:1.00*Q:aB3x*R:0000*S");
    // The view is a separate invoice; the source keeps its values and serves as the reference for
    // what must stay.
    const PosInvoice note = invoice.forPrinting();

    // Lines are kept one for one and in order, so the same index can be compared on both sides.
    QCOMPARE(note.items.size(), invoice.items.size());
    for (qsizetype i = 0; i < note.items.size(); ++i) {
        QCOMPARE(note.items[i].description, invoice.items[i].description);
        QCOMPARE(note.items[i].quantity, invoice.items[i].quantity);
        QCOMPARE(note.items[i].details, invoice.items[i].details);
        // Prices become a printed zero, while the VAT rate and the law are emptied.
        QCOMPARE(note.items[i].unitPrice, "0,00");
        QCOMPARE(note.items[i].lineTotal, "0,00");
        QVERIFY(note.items[i].vatRate.isEmpty() && note.items[i].law.isEmpty());
    }
    QVERIFY(note.taxSummary.isEmpty());
    QVERIFY(!note.payment);
    // Without a payment there is nothing to compute change from, so the note shows none.
    QVERIFY(!note.cashChange());
    for (const QString &amount :
         {note.grossSubtotal, note.subtotal, note.discount, note.serviceFee, note.vat, note.total})
        QCOMPARE(amount, "0,00");
    QCOMPARE(note.uniqueId, invoice.uniqueId);
    QCOMPARE(note.atcud, invoice.atcud);
    // Amounts in the code are zeroed with a decimal point, unlike the comma in the printed fields.
    // The document number in G and the values in Q and R keep their text although they contain
    // digits.
    QCOMPARE(*note.qrText,
             "A:500123456*B:999999990*G:FS A/16*I2:0.00*I3:0.00*J5:0.00*K8:0.00*L:0.00*M:0.00"
             "*N:0.00*O:0.00*P:0.00*Q:aB3x*R:0000*S");
    // Taking the view of a view changes nothing, so a caller may apply it twice.
    QCOMPARE(note.forPrinting(), note);

    // Without both the N and O fields the code is left as it is.
    invoice.qrText = QStringLiteral("A:500123456*I3:4.53*O:25.70");
    QCOMPARE(invoice.forPrinting().qrText, invoice.qrText);
}

// A sale that is not a delivery note comes back equal in every compared field, so callers can
// print through the same call without asking for the type.
void TestPosInvoice::otherDocumentsPrintAsTheyAre()
{
    const PosInvoice invoice = SampleReceipts::saleWithDiscountAndChange();
    QCOMPARE(invoice.forPrinting(), invoice);
    QCOMPARE(PosInvoice().thanks, "Obrigado pela sua visita");
}

// Amounts are given as text in several notations. The change is written with a decimal comma and
// no thousands separator.
void TestPosInvoice::cashChange_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QStringList>("parts"); // "code|method|amount"
    QTest::addColumn<QString>("change"); // empty: none

    QTest::newRow("one cash part") << "10,00"
                                   << "N"
                                   << "Dinheiro"
                                   << "20,00" << QStringList{"N|Dinheiro|20.00"} << "10,00";
    // 20,00 paid against 10,00 is 10,00 too much, but only 5,00 of it was cash, so the change
    // stops at 5,00.
    QTest::newRow("card and cash: change out of cash only")
        << "10,00"
        << "X"
        << "Multiplos"
        << "20,00" << QStringList{"MB|Cartao debito|15,00", "N|Dinheiro|5,00"} << "5,00";
    // The 2,00 above the total was paid by card, so no change is due in cash.
    QTest::newRow("card over the total") << "10,00"
                                         << "V"
                                         << "Cartao credito"
                                         << "12,00" << QStringList{"V|Cartao credito|12,00"} << "";
    // With no parts the payment itself is judged. The point in "1.234,50" groups thousands:
    // 1234,50 - 10,00 = 1224,50.
    QTest::newRow("no parts, cash, grouped amount") << "10,00"
                                                    << "N"
                                                    << "Dinheiro"
                                                    << "1.234,50" << QStringList{} << "1224,50";
    // The code is not the cash code here, so the label decides, with its accent.
    QTest::newRow("method label Numerário counts as cash") << "10,00"
                                                           << "Z9"
                                                           << "Numerário"
                                                           << "12,00" << QStringList{} << "2,00";
    // A change of zero is reported as no change and not as "0,00".
    QTest::newRow("exact cash") << "3,20"
                                << "N"
                                << "Dinheiro"
                                << "3,20" << QStringList{} << "";
    // In binary floating point 0.40 - 0.30 is not exactly 0.10, so the result must be exact to the
    // cent. The row also has a decimal point and no label: the code alone marks cash.
    QTest::newRow("cents exact") << "0,30"
                                 << "N"
                                 << ""
                                 << "0.40" << QStringList{} << "0,10";
}

void TestPosInvoice::cashChange()
{
    QFETCH(QString, total);
    QFETCH(QString, code);
    QFETCH(QString, method);
    QFETCH(QString, paid);
    QFETCH(QStringList, parts);
    QFETCH(QString, change);
    PosInvoice invoice;
    invoice.total = total;
    PosInvoicePayment payment{code, method, paid, "Totalmente pago", {}};
    // Each part is packed as "code|method|amount" and needs all three pieces, because they are
    // read by index.
    for (const QString &part : parts) {
        const QStringList fields = part.split(u'|');
        payment.parts.append({fields[0], fields[1], fields[2]});
    }
    invoice.payment = payment;
    // No change is turned into an empty text to match the table, then the same invoice is asked
    // again with its payment removed.
    QCOMPARE(invoice.cashChange().value_or(QString()), change);
    invoice.payment.reset();
    QVERIFY(!invoice.cashChange());
}

// The name shown depends on the tax number as well: a missing name becomes the final-consumer
// label when the number is the final-consumer one.
void TestPosInvoice::customerName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("shown");
    // The number is recognised with its country prefix and its blanks.
    QTest::newRow("empty, final-consumer number") << ""
                                                  << "PT 999 999 990"
                                                  << "Consumidor final";
    // A placeholder name is dropped. With a real number beside it, it must not turn into the
    // final-consumer label, so nothing is shown.
    QTest::newRow("placeholder, real number") << "Cliente 0"
                                              << "123456789"
                                              << "";
    QTest::newRow("null placeholder") << "null"
                                      << ""
                                      << "";
    QTest::newRow("trimmed") << "  Ana Lopes "
                             << ""
                             << "Ana Lopes";
    // Other spellings of the label are brought to a single one, here from capitals and a closing
    // full stop, without help from the number.
    QTest::newRow("final consumer with a full stop") << "CONSUMIDOR FINAL."
                                                     << ""
                                                     << "Consumidor final";
}

void TestPosInvoice::customerName()
{
    QFETCH(QString, name);
    QFETCH(QString, nif);
    QFETCH(QString, shown);
    QCOMPARE(PosInvoiceCustomer::normalizeName(name, nif), shown);
    // The customer's own method has to agree with the static function. The outer parentheses keep
    // the comma inside the braces from splitting the macro's arguments.
    QCOMPARE((PosInvoiceCustomer{name, nif}.displayName()), shown);
}

// The header is HTML and is reduced to plain lines. When it gives no text, the lines are built
// from name, address and NIF instead.
void TestPosInvoice::companyHeaderLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("lines");
    // Closing paragraphs and line breaks end a line, whatever the case or attributes of the tags.
    // Runs of blanks shrink to one, and the name "X" is not used because the header has text.
    QTest::newRow("two paragraphs, a break in the second")
        << "X"
        << ""
        << "500123456"
        << "<p>Padaria &amp; Café</p><P class=\"a\">Rua 1<BR />  4000   Porto</p>"
        << QStringList{"Padaria & Café", "Rua 1", "4000 Porto"};
    // Tags are removed before entities are decoded: decoding first would turn "&lt;1&gt;" into a
    // tag and lose the 1.
    QTest::newRow("an opening paragraph alone breaks nothing")
        << "X"
        << ""
        << ""
        << "Loja<p>Centro &lt;1&gt; <b>&quot;A&quot;</b>&nbsp;fim" << QStringList{"LojaCentro <1> \"A\" fim"};
    // A blank address gives no line, and the number is trimmed before it gets its label.
    QTest::newRow("no header: name and NIF") << " Loja Sol "
                                             << " "
                                             << " 501234567 "
                                             << "" << QStringList{"Loja Sol", "NIF: 501234567"};
    // A header of just a break counts as empty. The number is found in the name regardless of
    // case, so no NIF line is added.
    QTest::newRow("the name already holds the NIF") << "Loja Sol nif pt501234567"
                                                    << "Rua 2"
                                                    << "PT501234567"
                                                    << "<br>" << QStringList{"Loja Sol nif pt501234567", "Rua 2"};
}

void TestPosInvoice::companyHeaderLines()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, nif);
    QFETCH(QString, header);
    QFETCH(QStringList, lines);
    QCOMPARE((PosInvoiceCompany{name, address, nif, header}.displayHeaderLines()), lines);
}

QTEST_GUILESS_MAIN(TestPosInvoice)
#include "tst_pos_invoice.moc"
