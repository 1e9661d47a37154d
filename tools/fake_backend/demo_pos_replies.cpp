// The demo shop's answers to the point-of-sale requests, worked out from
// its in-memory tickets and documents.
#include "demo_pos.h"
#include "fake_backend.h"

#include "services/client/xml_request_writer.h"
#include "support/money_text.h"
#include "support/text_folding.h"

#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Reply = FakeBackend::Reply;

// Amounts as a Portuguese server writes them ("12,50"); the readers take a
// comma or a point, and the screens that show a text as it came (the
// history, the reports) show this one.
QString _money(qint64 cents)
{
    return MoneyText::formatCents(cents);
}

QString _quantity(qint64 thousandths)
{
    // Whole quantities are written without decimals: 2000 gives "2", and -1000, which a credit
    // note brings into a report, gives "-1". 1500 leaves a remainder and is written with decimals
    // after a point, unlike amounts, which have a comma.
    return thousandths % 1000 == 0 ? QString::number(thousandths / 1000)
                                   : MoneyText::formatScaled(thousandths, 3, u'.');
}

QString _stamp(const QDateTime &date)
{
    // Qt gives an empty text for an invalid date, so a date that was not set shows as an empty
    // field.
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The table of a request, in canonical form; empty when it is not one.
QString _table(const QString &text)
{
    // Tickets are found by the table's text, so every spelling must end up the same: " 07 "
    // becomes "7". "-3", "abc" and 1000000 give an empty text, which callers treat as an invalid
    // table.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    return ok && number >= 0 && number <= 999999 ? QString::number(number) : QString();
}

// The document as the official XML a document e-mail carries.
QString _documentXml(const DemoPos::Document &document)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Documento"));
    writer.writeTextElement(QStringLiteral("Tipo"), document.type);
    writer.writeTextElement(QStringLiteral("Serie"), document.series);
    writer.writeTextElement(QStringLiteral("Numero"), document.number);
    writer.writeTextElement(QStringLiteral("Data"), document.date.toString(Qt::ISODate));
    writer.writeTextElement(QStringLiteral("ATCUD"), document.atcud);
    writer.writeTextElement(QStringLiteral("Contribuinte"), document.customer.vat);
    writer.writeStartElement(QStringLiteral("Linhas"));
    for (const DemoPos::Line &line : document.lines) {
        writer.writeStartElement(QStringLiteral("Linha"));
        writer.writeTextElement(QStringLiteral("Referencia"), line.reference);
        writer.writeTextElement(QStringLiteral("Descricao"), line.description);
        // Amounts in this XML have a decimal point, while the rows of the replies have a comma.
        // The same holds for the document's total below.
        writer.writeTextElement(QStringLiteral("Total"), MoneyText::formatCentsWithPoint(line.totalCents()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("Total"), MoneyText::formatCentsWithPoint(document.totalCents()));
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

Reply _rows(const RowList &rows)
{
    // Point-of-sale replies are wrapped by mobRows. The back-office lookups registered in install
    // use FakeBackend::rows instead, and the two are not interchangeable for their readers.
    return FakeBackend::ok(FakeBackend::mobRows(rows));
}

// A write's answer, as elements of the result: Status OK and the given
// fields, or Status ERRO with the reason as Error.
Reply _answer(const QString &error, const Row &fields = {})
{
    // The reply is ok even when the write failed; only Status tells them apart. The fields are
    // written in both cases, so a refused request still gets its ticket or ComId echoed, with
    // Error after them.
    XmlRequestWriter writer;
    writer.element(u"Status", error.isEmpty() ? u"OK" : u"ERRO");
    for (const auto &[name, value] : fields)
        writer.element(name, value);
    if (!error.isEmpty())
        writer.element(u"Error", error);
    return FakeBackend::ok(FakeBackend::mobPlain(writer.content()));
}

Row _customerFields(const DemoPos::Customer &customer)
{
    return Row{{"Entidade", customer.entity}, {"Nome", customer.name}, {"Contribuinte", customer.vat}};
}

Row _ticketRow(const DemoPos &pos, const DemoPos::Ticket &ticket)
{
    // A ticket listed here is still open, so the flags for annulled and closed are fixed at "0".
    // The document type is the shop's default, since the ticket itself has none before its close.
    Row row{{"Talao", ticket.number},
            {"Mesa", ticket.table},
            {"Tipo_Documento", pos.documentType()},
            {"Data_Talao", _stamp(ticket.opened)},
            {"Anulado", "0"},
            {"Fechado", "0"},
            {"Estado", "A"},
            {"Total", _money(ticket.totalCents())}};
    for (const auto &[name, value] : _customerFields(ticket.customer))
        row.insert(name, value);
    return row;
}

// One line; a ticket names its rate "Iva", a closed document "Taxa_Imposto".
Row _lineRow(const QString &ticket, const QString &table, const DemoPos::Line &line,
             const QString &rateKey = QStringLiteral("Iva"))
{
    // A line of the back office, priced without VAT, reads as the point of
    // sale's: its unit price with VAT, its discount what it takes off that.
    const qint64 unit = line.taxIncluded ? line.unitCents : (line.unitCents * (100 + line.vatRate) + 50) / 100;
    // Example of a line priced without VAT: 1000 cents at 23% gives a unit of (1000 * 123 + 50) /
    // 100 = 1230. Two of them, 2000 thousandths, come to 2460; if the line's total is 2214 after
    // its discount, the discount shown is 246. The added 50 and 500 are half the divisor and round
    // positive amounts to the nearest cent.
    const qint64 discount = line.taxIncluded ? line.discountCents
                                             : (line.quantityThousandths * unit + 500) / 1000 - line.totalCents();
    // Valor_Linha is the line without VAT and Valor_Linha_Total the line with it. Numero_Linha is
    // the line's kept number, not its position; a partial close sends it back to say which line it
    // takes from.
    return Row{{"Talao", ticket},
               {"Mesa", table},
               {"Numero_Linha", QString::number(line.number)},
               {"Numero_Linha_Documento", QString::number(line.number)},
               {"Referencia", line.reference},
               {"Descricao", line.description},
               {"Quantidade", _quantity(line.quantityThousandths)},
               {"Valor", _money(unit)},
               {"Valor_Linha", _money(line.netCents())},
               {"Valor_Imposto", _money(line.taxCents())},
               {"Valor_Desconto", _money(discount)},
               {"Valor_Linha_Total", _money(line.totalCents())},
               {rateKey, QString::number(line.vatRate)},
               {"Lei", line.law},
               {"Flavours", line.flavours.isEmpty() ? QStringLiteral("-") : line.flavours}};
}

RowList _ticketLines(const DemoPos::Ticket &ticket)
{
    // The ticket's opening time and customer are repeated on each line, as there is no head row. A
    // ticket without lines therefore gives no rows, and its customer does not show here either.
    RowList rows;
    for (const DemoPos::Line &line : ticket.lines) {
        Row row = _lineRow(ticket.number, ticket.table, line);
        row.insert(QStringLiteral("Data_Talao"), _stamp(ticket.opened));
        for (const auto &[name, value] : _customerFields(ticket.customer))
            row.insert(name, value);
        rows.append(row);
    }
    return rows;
}

QString _documentLabel(const QString &type)
{
    // A type that is not in the table is shown by its own code. The lookup is exact, so "fs" stays
    // "fs".
    static const QMap<QString, QString> labels{{"FS", "Fatura simplificada"},   {"FT", "Fatura"},
                                               {"FR", "Fatura-recibo"},         {"NC", "Nota de crédito"},
                                               {"VD", "Venda a dinheiro"},      {"TL", "Guia de remessa"},
                                               {"GR", "Guia de remessa"},       {"RC", "Recibo"},
                                               {"ENC", "Encomenda de cliente"}, {"ORC", "Orçamento"}};
    return labels.value(type, type);
}

// The ticket a document answers to: the one it was issued under, or, for a
// document of another part (no ticket), its number ("FT A/12"), which
// POS.Get and Pos.IVA find it by.
QString _ticketOf(const DemoPos::Document &document)
{
    return document.ticket.isEmpty() ? document.numberText() : document.ticket;
}

// The company's document a ticket names: issued under it, or of that number.
const DemoPos::Document *_documentOf(const DemoCompany &company, const QString &ticket)
{
    // The ticket number is tried first and the document's own number only when no document was
    // issued under it. The result points to a document of the company, or is null; callers test it
    // before use.
    if (const DemoPos::Document *issued = company.documentOfTicket(ticket))
        return issued;
    return company.documentNumbered(ticket);
}

QString _paymentLabel(const QString &type)
{
    // The code is looked up in upper case, so "n" gives "Dinheiro". An unknown code comes back
    // just as it was written.
    static const QMap<QString, QString> labels{{"N", "Dinheiro"}, {"M", "Multibanco"}, {"V", "Visa"}, {"C", "Cheque"}};
    return labels.value(type.toUpper(), type);
}

// The document's head, as the fiscal reader and the history read it.
Row _documentRow(const DemoCompany &owner, const DemoPos::Document &document)
{
    // The company's and the customer's tax numbers both fall back to 999999990 in the QR text
    // below. The Contribuinte field of the row stays empty in that case.
    const Row &company = owner.header();
    const QString companyVat = company.value(u"NIF_Empresa", QStringLiteral("999999990"));
    const QString customerVat = document.customer.vat.isEmpty() ? QStringLiteral("999999990") : document.customer.vat;
    // The first arg call fills %1 to %9 in one pass, with %3 used twice: a document FS A/12 puts
    // "FS" after D: and "FS A/12" after G:. Only %10 is left for the second call, which puts in
    // the first four characters of the hash. A new field must keep the numbers in step with the
    // arguments.
    const QString qr = QStringLiteral("A:%1*B:%2*C:PT*D:%3*E:N*F:%4*G:%3 %5/%6*H:%7*I1:PT*N:%8*O:%9*Q:%10*R:0000")
                           .arg(companyVat, customerVat, document.type, document.date.toString(u"yyyyMMdd"),
                                document.series, document.number, document.atcud,
                                MoneyText::formatCentsWithPoint(document.taxCents()),
                                MoneyText::formatCentsWithPoint(document.totalCents()))
                           .arg(document.hash.left(4));
    // The history names one way of paying: the one used, or "Múltiplos"
    // when the parts were paid in several kinds.
    qint64 paid = 0;
    // Types are compared trimmed and in upper case, so parts of type "N" and "n " count as one
    // kind.
    QStringList kinds;
    for (const DemoPos::Payment &payment : document.payments) {
        paid += payment.cents;
        if (!kinds.contains(payment.type.trimmed().toUpper()))
            kinds.append(payment.type.trimmed().toUpper());
    }
    // Parts of N 500 and M 700 give "Múltiplos" with 1200 paid. Two parts of N give "N", and a
    // document without payment parts gives its own payment type, with 0 paid.
    const QString paymentType = kinds.size() > 1 ? QStringLiteral("Múltiplos") : kinds.value(0, document.paymentType);
    // Documento holds the internal id, by which ReadDocumentEmailPayload finds the document again.
    // Talao holds the ticket or, without one, the number text, by which POS.Get and Pos.IVA find
    // it.
    Row row{{"Talao", _ticketOf(document)},
            {"Documento", document.internalId},
            {"Tipo_Documento", document.type},
            {"Descricao_Tipo_Documento", _documentLabel(document.type)},
            {"Serie", document.series},
            {"Numero_Documento", document.number},
            {"Data_Documento", _stamp(document.date)},
            {"Data", _stamp(document.date)},
            {"ATCUD", document.atcud},
            {"QRCode", qr},
            {"Hash", document.hash},
            {"Mesa", document.table},
            {"Entidade", document.customer.entity},
            {"Nome", document.customer.name},
            {"Contribuinte", document.customer.vat},
            {"Email", document.email},
            {"Valor_Liquido", _money(document.netCents())},
            {"Valor_Impostos", _money(document.taxCents())},
            {"Valor_Descontos", _money(document.discountCents())},
            {"Valor_Total", _money(document.totalCents())},
            {"Payment_Type", paymentType},
            {"Valor_Pago", _money(paid)},
            {"Troco", _money(document.changeCents)}};
    // The origin and the reason are in the row only when the document has them, so a reader must
    // allow for the missing keys.
    if (!document.originalDocument.isEmpty())
        row.insert(QStringLiteral("Documento_Origem"), document.originalDocument);
    if (!document.reason.isEmpty())
        row.insert(QStringLiteral("Motivo"), document.reason);
    // The company's header fields go into the same row, next to the document's own.
    for (const auto &[name, value] : company)
        row.insert(name, value);
    return row;
}

RowList _documentLines(const DemoPos::Document &document)
{
    RowList rows;
    // The lines carry the same Talao as the head row, so both can be matched even for a document
    // that came from no ticket.
    for (const DemoPos::Line &line : document.lines)
        rows.append(_lineRow(_ticketOf(document), document.table, line, QStringLiteral("Taxa_Imposto")));
    return rows;
}

// One VAT row per rate, in the order the rates first appear, as the
// company works it out for a document.
RowList _vatRows(const QList<DemoPos::Line> &lines)
{
    // The shares below are per rate and know nothing of the law text, so it is gathered here
    // first. When lines of one rate name different laws, the last one that is not empty is shown.
    QHash<int, QString> laws;
    for (const DemoPos::Line &line : lines) {
        if (!line.law.isEmpty())
            laws.insert(line.vatRate, line.law);
    }
    RowList rows;
    for (const DemoCompany::VatShare &share : DemoCompany::vatShares(lines)) {
        rows.append(Row{{"Imposto", "IVA"},
                        {"Taxa", QString::number(share.rate)},
                        {"Incidencia", _money(share.baseCents)},
                        {"Valor", _money(share.taxCents)},
                        {"Lei", laws.value(share.rate)}});
    }
    return rows;
}

bool _matches(const Row &row, const QString &search, std::initializer_list<QStringView> keys)
{
    // An empty search or "%" matches every row. Case is ignored but accents count, unlike the
    // article search below.
    const QString text = search.trimmed();
    if (text.isEmpty() || text == u"%")
        return true;
    for (const QStringView key : keys) {
        if (row.value(key).contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// An article search as the server makes it: the text inside the
// reference, the barcode, the description or the category, regardless of
// case and accents.
bool _articleMatches(const DemoPos::Article &article, const QString &search)
{
    // contains compares exactly here, so the text and each field both go through foldAccents
    // first: "cafe" then finds "Café expresso". An empty text or "%" lists every article.
    const QString text = foldAccents(search.trimmed());
    if (text.isEmpty() || text == u"%")
        return true;
    for (const QString &field : {article.reference, article.barcode, article.description, article.category}) {
        if (foldAccents(field).contains(text))
            return true;
    }
    return false;
}

RowList _articleRows(const DemoPos &pos, const QString &search)
{
    RowList rows;
    for (const DemoPos::Article &article : pos.articles()) {
        // The price is written with VAT rate and flags as texts, "1" or "0". Existencias goes
        // through _quantity, so 1000 thousandths in stock read as "1".
        const Row row{{"Referencia", article.reference},
                      {"Descricao", article.description},
                      {"Preco_Venda", _money(article.priceCents)},
                      {"Unidade", article.unit},
                      {"Categoria", article.category},
                      {"Iva", QString::number(article.vatRate)},
                      {"Stock", article.stockTracked ? QStringLiteral("1") : QStringLiteral("0")},
                      {"Servico", article.service ? QStringLiteral("1") : QStringLiteral("0")},
                      {"Existencias", _quantity(article.stockThousandths)},
                      {"EAN", article.barcode}};
        if (_articleMatches(article, search))
            rows.append(row);
    }
    return rows;
}

// A report of the day's documents: one row per key, totals in cents.
RowList _report(const DemoPos &pos, const QString &id)
{
    // A QHash keeps no order, so the keys are noted here as they first appear and the result is
    // written in that order.
    QList<QString> order;
    QHash<QString, Row> rows;
    QHash<QString, qint64> totals;
    QHash<QString, qint64> quantities;
    // The describing fields come from the first call for a key; later calls only add to its sums.
    // Every figure in `row` that must be summed has to go through the two numbers instead.
    auto add = [&](const QString &key, const Row &row, qint64 cents, qint64 quantity = 0) {
        if (!rows.contains(key)) {
            order.append(key);
            rows.insert(key, row);
        }
        totals[key] += cents;
        quantities[key] += quantity;
    };
    const QDate today = QDate::currentDate();
    // The point of sale's own day: the documents its closes issued.
    for (const DemoPos::Document &document : pos.documents()) {
        // Documents of other days, of other parts of the back end and cancelled ones do not count.
        if (document.date.date() != today || document.origin != u"pos" || document.cancelled)
            continue;
        const QString label = _documentLabel(document.type);
        // A credit note gives money and goods back: it takes from the day.
        const qint64 sign = document.type == u"NC" ? -1 : 1;
        // By document type and payment type. As the key starts with the document type, credit
        // notes get a row of their own with a negative total instead of lowering the row of the
        // sales.
        if (id == u"2") {
            for (const DemoPos::Payment &payment : document.payments)
                add(document.type + u'|' + payment.type,
                    Row{{"Descricao_Tipo_Documento", label},
                        {"Tipo_Pagamento", payment.type},
                        {"Descricao_Pagamento", _paymentLabel(payment.type)}},
                    sign * payment.cents);
        } else if (id == u"3") {
            // This list hides the hash of the same name for the rest of the block. `add` captured
            // the hash before, so it still sums there. The list is read by index and so must have
            // one total per document line, in line order.
            const QList<qint64> totals = document.lineTotals();
            for (qsizetype i = 0; i < document.lines.size(); ++i) {
                const DemoPos::Line &line = document.lines[i];
                add(document.type + u'|' + line.category,
                    Row{{"Descricao_Tipo_Documento", label}, {"Categoria", line.category}}, sign * totals[i]);
            }
        } else if (id == u"4") {
            // By article only, without the document type, so sales and returns meet in one row:
            // 1000 cents sold and 300 credited leave 700, and the quantities are netted the same
            // way.
            const QList<qint64> totals = document.lineTotals();
            for (qsizetype i = 0; i < document.lines.size(); ++i) {
                const DemoPos::Line &line = document.lines[i];
                add(line.reference, Row{{"Referencia", line.reference}, {"Descricao_Produto", line.description}},
                    sign * totals[i], sign * line.quantityThousandths);
            }
        } else {
            // Every other id gives the totals per document type.
            add(document.type, Row{{"Tipo_Documento", document.type}, {"Descricao_Tipo_Documento", label}},
                sign * document.totalCents());
        }
    }
    RowList result;
    for (const QString &key : order) {
        Row row = rows.value(key);
        // Quantities are gathered for each report, but only the one per article shows them.
        if (id == u"4")
            row.insert(QStringLiteral("Qtd"), _quantity(quantities.value(key)));
        row.insert(QStringLiteral("Total"), _money(totals.value(key)));
        result.append(row);
    }
    return result;
}

Reply _reportReply(const RowList &rows)
{
    // Reports are sent as a NewDataSet of Table elements in a plain wrapper, not as the rows the
    // other reads give.
    return FakeBackend::ok(FakeBackend::mobPlain(QLatin1String("<NewDataSet>")
                                                 + FakeBackend::rowsXml(rows, QStringLiteral("Table"))
                                                 + QLatin1String("</NewDataSet>")));
}

// The trimmed texts of the children of each `item` element of the body, in
// order; none when the body does not read.
std::optional<RowList> _items(const QByteArray &body, QStringView item)
{
    // An empty list and no list differ: a body without such an element gives an empty list, and a
    // body that cannot be read gives none. Callers decide what an empty list means.
    RowList items;
    QXmlStreamReader reader(body);
    // With namespace processing on, a prefix that is not declared would make the whole body an
    // error.
    reader.setNamespaceProcessing(false);
    bool inside = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.name() == item) {
            inside = true;
            items.append(Row());
        } else if (token == QXmlStreamReader::StartElement && inside) {
            const QString name = reader.name().toString();
            // readElementText moves past the child's end tag, so the loop meets no end of a child
            // here. A child that has elements of its own raises a reader error, and the whole body
            // then counts as unreadable.
            items.last().insert(name, reader.readElementText().trimmed());
        } else if (token == QXmlStreamReader::EndElement && reader.name() == item) {
            inside = false;
        }
    }
    // The check comes after the loop, as an error also ends it. Items read before the error are
    // thrown away, so a body that was cut off does not lead to a close of half its lines.
    if (reader.hasError())
        return std::nullopt;
    return items;
}

// The chosen lines of a partial close: line number → quantity in
// thousandths; none when a line does not read.
std::optional<QMap<int, qint64>> _partialLines(const QByteArray &body)
{
    const std::optional<RowList> items = _items(body, u"Linha");
    if (!items)
        return std::nullopt;
    QMap<int, qint64> lines;
    for (const Row &item : *items) {
        bool ok = false;
        const int line = item.value(u"Numero_Linha").toInt(&ok);
        // Three decimals turn "1.5" into 1500 thousandths.
        const std::optional<qint64> thousandths = MoneyText::readScaled(item.value(u"Quantity"), 3);
        // One unreadable line refuses the whole list; closing just the others would bill something
        // other than what was asked.
        if (!ok || !thousandths)
            return std::nullopt;
        // A line number that comes twice keeps the later quantity; the two are not added.
        lines.insert(line, *thousandths);
    }
    return lines;
}

// The payment parts of a partial close; none when one does not read.
std::optional<QList<DemoPos::Payment>> _partialPayments(const QByteArray &body)
{
    // No payment element at all gives an empty list, which is valid: the close then takes one part
    // of the request's payment type for the whole total.
    const std::optional<RowList> items = _items(body, u"Pagamento");
    if (!items)
        return std::nullopt;
    QList<DemoPos::Payment> payments;
    for (const Row &item : *items) {
        const QString type = item.value(u"Payment_Type");
        const std::optional<qint64> cents = MoneyText::readCents(item.value(u"Amount"));
        // A part of zero is accepted; a negative or unreadable amount, or a part without a type,
        // refuses the whole list.
        if (!cents || *cents < 0 || type.isEmpty())
            return std::nullopt;
        payments.append({type, _paymentLabel(type), *cents});
    }
    return payments;
}

// The document fields both closes send.
DemoPos::CloseRequest _closeRequest(const Row &fields, const DemoPos::Ticket *open)
{
    // Texts the request leaves empty stay empty here, and closeTicket puts in the shop's defaults.
    // `open` may be null for an unknown ticket, which is left for closeTicket to judge.
    DemoPos::CloseRequest request{.documentType = fields.value(u"Doc_Type"),
                                  .series = fields.value(u"Serie"),
                                  .paymentType = fields.value(u"Payment_Type"),
                                  .customerName = fields.value(u"Nome").trimmed(),
                                  .email = fields.value(u"Email")};
    // A tax number other than the ticket's names another customer.
    const QString vat = fields.value(u"Contribuinte").trimmed();
    // With an empty tax number, or the one the ticket already has, request.customer stays empty
    // and the ticket's customer stands. Otherwise the new customer has just a number and a name,
    // without an entity code.
    if (open && !vat.isEmpty() && vat != open->customer.vat)
        request.customer = DemoPos::Customer{.vat = vat, .name = fields.value(u"Nome").trimmed()};
    // "FT", "A" and "12" give "FT A 12". With all three empty the join leaves two blanks, which
    // the trim turns into an empty text, so no origin is recorded.
    const QString original = QStringList{fields.value(u"Original_Doc_Type"), fields.value(u"Serial"),
                                         fields.value(u"Number")}
                                 .join(u' ')
                                 .trimmed();
    request.originalDocument = original;
    request.reason = fields.value(u"Raison").trimmed();
    return request;
}

} // namespace

// The responders outlive this call, so each holds the shop by a shared pointer copy and not by
// reference; the back end thereby keeps the shop alive.
void DemoPos::install(FakeBackend &backend, std::shared_ptr<DemoPos> pos)
{
    // The company every other part of the back end reads and writes.
    DemoCompany::keep(backend, pos->_company);
    // Write requests carry their fields under an "xml" element, while the reads take theirs with
    // elementText. The lambda is local, so the responders that need it capture a copy.
    const auto xml = [](const Request &request) { return request.children(QStringLiteral("xml")); };

    // Reads.
    backend.setMobResponder(QStringLiteral("POS.Config"), [pos](const Request &) {
        Row row{{"Tipo_Documento", pos->_documentType},
                {"Serie", pos->_series},
                {"Data_Acesso", _stamp(pos->now())},
                {"Mesas", QString::number(pos->_tableCount)}};
        // The company's header fields go into the same row as the shop's settings.
        for (const auto &[name, value] : pos->_company->header())
            row.insert(name, value);
        return _rows({row});
    });
    backend.setMobResponder(QStringLiteral("POS.Tables"), [pos](const Request &) {
        RowList rows;
        for (const QString &table : pos->tables())
            rows.append(Row{{"Mesa", table}, {"Descricao", QStringLiteral("Mesa %1").arg(table)}});
        return _rows(rows);
    });
    backend.setMobResponder(QStringLiteral("POS.Get"), [pos](const Request &request) {
        // Version picks what is asked: 0.1 and 0.3 list open tickets, 0.2 the issued documents,
        // and any other one the lines of the ticket or document in Query. A query that finds
        // nothing is answered with no rows.
        const QString version = request.elementText(QStringLiteral("Version"));
        const QString query = request.elementText(QStringLiteral("Query")).trimmed();
        RowList rows;
        if (version == u"0.1" || version == u"0.3") {
            // "%": every open ticket; "-N": table N's.
            const QString table = query.startsWith(u'-') ? _table(query.mid(1)) : QString();
            // "-7" gives the tickets of table 7. For "-abc" the table is empty, and the test for
            // that keeps it from being compared with any ticket.
            for (const Ticket &ticket : std::as_const(pos->_tickets)) {
                if (query == u"%" || (!table.isEmpty() && ticket.table == table))
                    rows.append(_ticketRow(*pos, ticket));
            }
        } else if (version == u"0.2") {
            // The company's latest documents first, whichever part issued
            // them; a draft of the back office is no document yet.
            QList<const Document *> issued;
            // The list holds pointers into the company's documents, which saves copying them for
            // the sort. They are used up within this request, before anything can add a document.
            for (const Document &document : pos->documents()) {
                if (!document.open() && !document.number.isEmpty())
                    issued.append(&document);
            }
            // The sort is stable, so documents with the same date stay in the order they were
            // made. Taking the first 50 must follow it, or the latest ones could be cut off; a
            // shorter list is given whole.
            std::stable_sort(issued.begin(), issued.end(),
                             [](const Document *a, const Document *b) { return a->date > b->date; });
            for (const Document *document : std::as_const(issued).mid(0, 50))
                rows.append(_documentRow(*pos->_company, *document));
        } else if (const Ticket *open = pos->ticket(query)) {
            // An open ticket comes before a document, so a number that names both shows the ticket
            // that can still change.
            rows = _ticketLines(*open);
        } else if (const Document *document = _documentOf(*pos->_company, query)) {
            // Version 2.0 puts the document's head before its lines, so its first row has other
            // keys than the rest. An open ticket gets no such row.
            if (version == u"2.0")
                rows.append(_documentRow(*pos->_company, *document));
            rows += _documentLines(*document);
        }
        return _rows(rows);
    });
    // The document types a ticket may copy a document from (Lookup.DocumentType
    // on the back-office road): the types the demo's closes issue.
    RowList documentTypes;
    for (const char *type : {"FS", "FT", "FR", "VD", "NC"}) {
        const QString code = QString::fromLatin1(type);
        documentTypes.append(
            Row{{"Tipo_Documento", code}, {"Descricao", _documentLabel(code)}, {"Activo", "1"}, {"Documento", "0"}});
    }
    // This list is the same for each request and goes out as a fixed back-office reply, without
    // the point-of-sale wrapper.
    backend.setReply(QStringLiteral("Lookup.DocumentType"), FakeBackend::ok(FakeBackend::rows(documentTypes)));
    backend.setMobResponder(QStringLiteral("POS.Lines"), [pos](const Request &request) {
        const Ticket *open = pos->openTicket(_table(request.elementText(QStringLiteral("Table"))));
        // A table without an open ticket is a normal case and gives no rows, not an error.
        return _rows(open ? _ticketLines(*open) : RowList());
    });
    backend.setMobResponder(QStringLiteral("Pos.IVA"), [pos](const Request &request) {
        const QString ticket = request.elementText(QStringLiteral("Query")).trimmed();
        // Open tickets and closed documents share one calculation, so the VAT shown before a close
        // is worked out as it is afterwards.
        if (const Ticket *open = pos->ticket(ticket))
            return _rows(_vatRows(open->lines));
        const Document *document = _documentOf(*pos->_company, ticket);
        return _rows(document ? _vatRows(document->lines) : RowList());
    });
    backend.setMobResponder(QStringLiteral("POS.ReadProduct"), [pos](const Request &request) {
        return _rows(_articleRows(*pos, request.elementText(QStringLiteral("Query"))));
    });

    // Ticket writes.
    backend.setMobResponder(QStringLiteral("POS.Insert"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        const QString table = _table(fields.value(u"Table"));
        bool ok = false;
        // Quantity must be a whole number of units: "2" is taken, while "1.5" does not parse and
        // is refused. insert is given units here, not thousandths.
        const qint64 quantity = fields.value(u"Quantity").toLongLong(&ok);
        QString error;
        if (table.isEmpty())
            error = QStringLiteral("Mesa inválida.");
        else if (!ok)
            error = QStringLiteral("Quantidade inválida.");
        else
            error = pos->insert(fields.value(u"Command"), table, fields.value(u"Reference"), quantity,
                                fields.value(u"Price"), fields.value(u"Discount"));
        // The ticket is looked up after the write, because the write may be what opened it. When
        // the table has none, Talao is sent empty.
        const Ticket *open = pos->openTicket(table);
        return _answer(error, {{"Talao", open ? open->number : QString()}, {"Mesa", table}});
    });
    // Copy and discount share one responder and are told apart by the request's action, so a
    // further action registered with it would be handled as a discount.
    const auto edit = [pos, xml](const Request &request) {
        const Row fields = xml(request);
        const QString ticket = fields.value(u"Query").trimmed();
        // The answer names the same ticket unless a copy puts another one in here, as it does when
        // it opens a new ticket.
        QString result = ticket;
        QString error;
        if (request.action == u"POS.Copy") {
            error = pos->copy(ticket, _table(fields.value(u"Table")), fields.value(u"Doc_Type"), fields.value(u"Serie"),
                              fields.value(u"Number"), &result);
        } else {
            // The percentage is scaled by 100000, the form discount expects: "10" becomes 1000000.
            // The amount is in cents, so "2,50" becomes 250. If either does not read, nothing is
            // changed.
            const std::optional<qint64> percent = MoneyText::readScaled(fields.value(u"Discount"), 5);
            const std::optional<qint64> amount = MoneyText::readCents(fields.value(u"Amount"));
            error = percent && amount ? pos->discount(ticket, *percent, *amount) : QStringLiteral("Desconto inválido.");
        }
        return _answer(error, {{"ComId", request.comId}, {"Talao", result}});
    };
    backend.setMobResponder(QStringLiteral("POS.Copy"), edit);
    backend.setMobResponder(QStringLiteral("POS.Discount"), edit);
    backend.setMobResponder(QStringLiteral("POS.JoinTables"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        const QString destination = fields.value(u"DestinationTicket").trimmed();
        // "101,102" gives two source tickets; empty parts, as in "101,,102", are skipped.
        const QString error = pos->join(destination, fields.value(u"SourceTickets").split(u',', Qt::SkipEmptyParts));
        // The outcome is told twice, by Status and by an OK field with "Ok" or "No"; both follow
        // from the same error text and must agree.
        return _answer(error,
                       {{"OK", error.isEmpty() ? QStringLiteral("Ok") : QStringLiteral("No")},
                        {"ComId", request.comId},
                        {"Talao_Destino", destination}});
    });
    backend.setMobResponder(QStringLiteral("Pos.Vat"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        QString ticket = fields.value(u"Query").trimmed();
        // A request may name the table instead of the ticket. If the table has none open, the
        // number stays empty and setCustomer decides what to answer.
        if (ticket.isEmpty()) {
            const Ticket *open = pos->openTicket(_table(fields.value(u"Table")));
            ticket = open ? open->number : QString();
        }
        return _answer(pos->setCustomer(ticket, fields.value(u"Entity"), fields.value(u"VatNumber")),
                       {{"Talao", ticket}});
    });
    // The temporary entries of entry-only terminals: every answer echoes
    // the request and carries the entry's lines (a commit: those it moved).
    backend.setMobResponder(QStringLiteral("POS.Entry"), [pos](const Request &request) {
        // The lambda holds the request by reference, which is fine as it is used only while this
        // request is being answered.
        const auto text = [&request](const char *name) {
            return request.elementText(QString::fromLatin1(name)).trimmed();
        };
        const QString operation = text("Query");
        const QString table = _table(text("Table"));
        QString error;
        QList<Line> lines;
        if (table.isEmpty()) {
            error = QStringLiteral("Mesa inválida.");
        } else if (operation == u"Commit") {
            // A commit takes the lines out of the entry, so they must be collected here; reading
            // the entry afterwards would not show what was moved.
            error = pos->commitEntry(table, &lines);
        } else if (operation == u"Insert") {
            const std::optional<qint64> thousandths = MoneyText::readScaled(text("Quantity"), 3);
            // The quantity is read with three decimals but must come to whole units: "2.000" gives
            // 2000 and insertEntry gets 2, as insert does for a ticket. "1.5" leaves a remainder
            // of 500 and is refused.
            error = thousandths && *thousandths % 1000 == 0 ? pos->insertEntry(
                        text("Command"), table, text("Reference"), *thousandths / 1000, text("Price"), text("Discount"))
                                                            : QStringLiteral("Quantidade inválida.");
        } else if (operation != u"Read") {
            // Read has no branch of its own, as it needs nothing beyond the lines gathered below.
            error = QStringLiteral("Operação desconhecida: %1").arg(operation);
        }
        // Reads, inserts and refused requests all show the entry as it stands now, so a terminal
        // sees its lines even after an error. A table without an entry gives an empty list.
        if (operation != u"Commit") {
            if (const Ticket *entry = pos->entry(table))
                lines = entry->lines;
        }
        // Built by hand because the lines are nested elements, which _answer cannot write: it
        // takes one flat row.
        XmlRequestWriter writer;
        writer.start(u"PosEntry")
            .element(u"Entry_Contract", u"1")
            .element(u"Status", error.isEmpty() ? u"OK" : u"ERRO")
            .element(u"ComId", request.comId)
            .element(u"Entry_Operation", operation)
            .element(u"Table", table);
        if (!error.isEmpty())
            writer.element(u"Error", error);
        writer.start(u"Lines");
        for (const Line &line : std::as_const(lines)) {
            writer.start(u"Line");
            // The ticket number is left empty, as the lines of an entry belong to no ticket until
            // they are committed.
            for (const auto &[name, value] : _lineRow({}, table, line))
                writer.element(name, value);
            writer.end();
        }
        // Closes Lines and then PosEntry; each start above needs its end before the content is
        // taken.
        writer.end().end();
        return FakeBackend::ok(FakeBackend::mobResult(writer.content()));
    });
    backend.setMobResponder(QStringLiteral("POS.Payment.Clear"), [pos, xml](const Request &request) {
        const QString ticket = xml(request).value(u"Talao");
        return _answer(pos->clearPayments(ticket), {{"Talao", ticket}});
    });
    backend.setMobResponder(QStringLiteral("POS.Payment.Add"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        const QString ticket = fields.value(u"Talao");
        // An amount that does not read is refused here with its text in the error, before anything
        // is recorded on the ticket.
        const std::optional<qint64> cents = MoneyText::readCents(fields.value(u"Amount"));
        const QString error = cents
            ? pos->addPayment(ticket, {fields.value(u"Payment_Type"), fields.value(u"Method"), *cents})
            : QStringLiteral("Valor inválido: %1").arg(fields.value(u"Amount"));
        return _answer(error, {{"Talao", ticket}});
    });

    // The closes. A request sent again under its ComId (its reply was lost)
    // is answered as the first time, without a second document.
    auto answered = std::make_shared<QHash<QString, Reply>>();
    // Both closes share this one store of replies, so a ComId has to be unique across full and
    // partial closes.
    backend.setMobResponder(QStringLiteral("POS.Close"), [pos, xml, answered](const Request &request) {
        if (answered->contains(request.comId))
            return answered->value(request.comId);
        const Row fields = xml(request);
        const QString ticket = fields.value(u"Query").trimmed();
        // The ticket is looked up while the request is being put together, so its customer is read
        // before closeTicket runs and takes the ticket off its table.
        const CloseResult closed = pos->closeTicket(ticket, _closeRequest(fields, pos->ticket(ticket)));
        Row echo{{"ComId", request.comId}, {"Talao", ticket}};
        // Only a close that issued a document can name its type, series and number; a refused one
        // echoes just the ComId and the ticket.
        if (closed.document) {
            echo.insert(QStringLiteral("Tipo_Documento"), closed.document->type);
            echo.insert(QStringLiteral("Serie"), closed.document->series);
            echo.insert(QStringLiteral("Numero_Documento"), closed.document->number);
        }
        const Reply reply = _answer(closed.error, echo);
        // A request without a ComId cannot be recognised again and is not stored, as otherwise all
        // such requests would get the first one's answer. Refusals are stored too, so a corrected
        // close needs a new ComId.
        if (!request.comId.isEmpty())
            answered->insert(request.comId, reply);
        return reply;
    });
    backend.setMobResponder(QStringLiteral("POS.PartialClose"), [pos, xml, answered](const Request &request) {
        if (answered->contains(request.comId))
            return answered->value(request.comId);
        const Row fields = xml(request);
        const QString ticket = fields.value(u"Talao").trimmed();
        CloseRequest close = _closeRequest(fields, pos->ticket(ticket));
        // The lines and payments are read from the raw body, because their elements repeat and the
        // flat row of fields has no place for a list.
        const std::optional<QMap<int, qint64>> lines = _partialLines(request.body);
        const std::optional<QList<DemoPos::Payment>> payments = _partialPayments(request.body);
        CloseResult closed;
        // An empty selection has to be refused here: closeTicket takes empty partialLines as the
        // whole ticket, so a request without lines would close everything.
        if (!lines || lines->isEmpty())
            closed.error = QStringLiteral("Linhas do fecho parcial inválidas.");
        else if (!payments)
            closed.error = QStringLiteral("Pagamentos do fecho parcial inválidos.");
        else {
            close.partialLines = *lines;
            close.payments = *payments;
            closed = pos->closeTicket(ticket, close);
        }
        // Talao_Emitido is the ticket the document was issued under and Talao_Restante the one
        // that keeps the rest. On an error set above both are empty, as closeTicket was not
        // called.
        const Reply reply = _answer(closed.error,
                                    {{"ComId", request.comId},
                                     {"Talao", ticket},
                                     {"Talao_Emitido", closed.issuedTicket},
                                     {"Talao_Restante", closed.remainingTicket}});
        if (!request.comId.isEmpty())
            answered->insert(request.comId, reply);
        return reply;
    });

    // What the payment step reads on the back-office road: the series of a
    // document type (the shop's book, which the closes number in) and the
    // company's warehouses, as every screen lists them.
    DemoSeriesBook::install(backend, pos->seriesBook());
    backend.setResponder(QStringLiteral("Lookup.Warehouse"), [](const Request &) {
        return FakeBackend::ok(FakeBackend::rows(DemoCompany::warehouseRows()));
    });

    // Customers, suppliers and lookups.
    backend.setMobResponder(QStringLiteral("ReadEntity"), [pos](const Request &request) {
        const QString query = request.elementText(QStringLiteral("Query")).trimmed();
        // Version 1.0 asks for one customer by its exact code; every other version searches inside
        // code, name, tax number and e-mail.
        if (request.elementText(QStringLiteral("Version")) == u"1.0") {
            const std::optional<Row> customer = pos->customer(query);
            return _rows(customer ? RowList{*customer} : RowList());
        }
        RowList rows;
        for (const Row &row : pos->customers()) {
            // An empty query gives no customers, although _matches alone would accept them all;
            // "%" is the way to list everybody.
            if (!query.isEmpty() && _matches(row, query, {u"Entidade", u"Nome", u"Contribuinte", u"Email"}))
                rows.append(row);
        }
        return _rows(rows);
    });
    backend.setMobResponder(QStringLiteral("ReadSupplier"), [pos](const Request &request) {
        const QString query = request.elementText(QStringLiteral("Query"));
        RowList rows;
        for (const Row &row : pos->suppliers()) {
            // Unlike the customer search, an empty query lists all suppliers.
            if (_matches(row, query, {u"Entidade", u"Nome", u"Contribuinte"}))
                rows.append(row);
        }
        return _rows(rows);
    });
    // A customer's delivery addresses, as its record keeps them; its own
    // address when it has no other.
    backend.setMobResponder(QStringLiteral("ReadAddress"), [pos](const Request &request) {
        const std::optional<Row> customer = pos->customer(request.elementText(QStringLiteral("Entity")));
        if (!customer)
            return _rows({});
        // The addresses are filed under the code of the record, so that one is used and not the
        // text of the request.
        const QString code = customer->value(u"Entidade");
        RowList rows;
        for (const Row &kept : pos->_company->addresses().value(code)) {
            // The trim removes the blank left by a missing street number or postal code, so a part
            // with neither is empty and is dropped below.
            const QString street = QStringList{kept.value(u"Morada"), kept.value(u"Numero")}.join(u' ').trimmed();
            const QString place =
                QStringList{kept.value(u"Codigo_Postal"), kept.value(u"Localidade")}.join(u' ').trimmed();
            QStringList parts;
            for (const QString &part : {street, place}) {
                if (!part.isEmpty())
                    parts << part;
            }
            rows.append(Row{{"Codigo_Morada", kept.value(u"Codigo_Morada")},
                            {"Morada", parts.join(QStringLiteral(", "))},
                            {"Entidade", code}});
        }
        // Only a customer without kept addresses gets here. Its own address is made up from the
        // record and offered under code "1", so there is a row to choose.
        if (rows.isEmpty()) {
            const QString address = QStringList{customer->value(u"Morada1"), customer->value(u"Localidade")}.join(
                u", ");
            rows.append(Row{{"Codigo_Morada", "1"}, {"Morada", address}, {"Entidade", code}});
        }
        return _rows(rows);
    });
    for (const QString &action : {QStringLiteral("ReadCountry"), QStringLiteral("ReadActivity"),
                                  QStringLiteral("ReadState"), QStringLiteral("ReadCity")}) {
        // The action is captured by copy, as the loop's variable is gone when a request comes.
        backend.setMobResponder(action, [pos, action](const Request &request) {
            // States and cities belong to a country (and cities to a state),
            // whatever the case a record writes its code in ("pt").
            const QString country = request.elementText(QStringLiteral("Query")).trimmed();
            const QString state = request.elementText(QStringLiteral("State")).trimmed();
            const auto differs = [](const QString &kept, const QString &asked) {
                return kept.compare(asked, Qt::CaseInsensitive) != 0;
            };
            RowList rows;
            // For cities in country "pt" and state "11", a row with Pais "PT" and Estado "11"
            // stays and one with Estado "13" is left out. A row that lacks one of these keys is
            // not filtered by it, and countries and activities are given whole.
            for (const Row &row : pos->lookup(action)) {
                if ((action == u"ReadState" || action == u"ReadCity") && row.contains(u"Pais")
                    && differs(row.value(u"Pais"), country))
                    continue;
                if (action == u"ReadCity" && row.contains(u"Estado") && differs(row.value(u"Estado"), state))
                    continue;
                rows.append(row);
            }
            return _rows(rows);
        });
    }
    backend.setMobResponder(QStringLiteral("SaveEntity"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        // Refused before anything is written, so no customer without a name is created.
        if (fields.value(u"Name").trimmed().isEmpty())
            return _answer(QStringLiteral("O nome do cliente é obrigatório."));
        // Pairs of the name a request uses and the key the customer record keeps. A field that is
        // not listed here does not get into the record.
        static const QList<std::pair<const char *, const char *>> names{{"Entity", "Entidade"},
                                                                        {"Name", "Nome"},
                                                                        {"Alias", "Alias"},
                                                                        {"Country", "Pais"},
                                                                        {"Activity", "Actividade"},
                                                                        {"VatNumber", "Contribuinte"},
                                                                        {"Address", "Morada1"},
                                                                        {"Number", "Numero"},
                                                                        {"District", "Localidade"},
                                                                        {"State", "Estado"},
                                                                        {"City", "Municipio"},
                                                                        {"ZipCode", "Codigo_Postal"},
                                                                        {"Zip", "Descricao_Postal"},
                                                                        {"Contact", "Nome_Contacto"},
                                                                        {"Phone", "Telefone"},
                                                                        {"Mobile", "Telemovel"},
                                                                        {"Email", "Email"},
                                                                        {"Note", "Observacoes"},
                                                                        {"Color", "Cor"}};
        Row customer;
        // Each stored key is set, even when the request has no such field, so a save from here
        // replaces all of them and an omitted field is emptied.
        for (const auto &[wire, stored] : names)
            customer.insert(QLatin1String(stored), fields.value(QString::fromLatin1(wire)));
        // The code is answered because a new customer has it only from saveCustomer.
        return _answer({}, {{"Entidade", pos->saveCustomer(customer)}});
    });

    // Stock and orders.
    backend.setMobResponder(QStringLiteral("SaveStock"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        // Query holds the operation, "Stock" for a count or "Entrance" for a goods receipt, and
        // the same text then picks the document the reply names.
        const QString error = pos->saveStock(fields.value(u"Product"), fields.value(u"Qty"), fields.value(u"Query"));
        // The line went into the open stock document, which the reply names.
        return _answer(error, error.isEmpty() ? pos->stockDocument(fields.value(u"Query")) : Row());
    });
    backend.setMobResponder(QStringLiteral("SaveRequest"),
                            [pos, xml](const Request &request) { return _answer(pos->addOrderLine(xml(request))); });
    backend.setMobResponder(QStringLiteral("CloseRequest"), [pos, xml](const Request &request) {
        const Row fields = xml(request);
        const std::optional<Row> document = pos->closeOrder(fields.value(u"Entity"), fields.value(u"Address"));
        // Success is a row with the document and failure a Status ERRO answer, so the two replies
        // differ in shape.
        return document ? _rows({*document}) : _answer(QStringLiteral("A encomenda não tem linhas."));
    });

    // Reports, history addresses and e-mail.
    backend.setMobResponder(QStringLiteral("Pos.Report"), [pos](const Request &request) {
        return _reportReply(_report(*pos, request.elementText(QStringLiteral("Query")).trimmed()));
    });
    backend.setMobResponder(QStringLiteral("POS.Email.Candidates"), [pos](const Request &request) {
        const QString vat = request.elementText(QStringLiteral("VatNumber")).trimmed();
        QStringList emails;
        for (const Document &document : pos->documents()) {
            // Documents come in the order they were made, and prepending turns that round so that
            // the latest address is offered first. Without a tax number nothing matches; otherwise
            // every document issued without one would.
            if (!vat.isEmpty() && document.customer.vat == vat && !document.email.isEmpty())
                emails.prepend(document.email);
        }
        RowList rows;
        // Keeps the first of equal addresses, which after the reversal is the latest use:
        // documents sent to a, b and then a give a, b.
        emails.removeDuplicates();
        for (const QString &email : std::as_const(emails))
            rows.append(Row{{"Contribuinte", vat}, {"Email", email}});
        return _rows(rows);
    });
    backend.setMobResponder(QStringLiteral("ReadDocumentEmailPayload"), [pos](const Request &request) {
        // Tested before the document is looked for, so without a mail server each request gets
        // this answer, whatever its id.
        if (!pos->mailServer)
            return _answer(QStringLiteral("O envio de documentos por e-mail não está configurado neste servidor."));
        const QString id = request.elementText(QStringLiteral("Query")).trimmed();
        for (const Document &document : pos->documents()) {
            // The id is the Documento field of the document's head row, not its number or its
            // ticket.
            if (document.internalId != id)
                continue;
            const MailServer &mail = *pos->mailServer;
            // Both security fields follow from implicitTls: true gives "1" and "SSL", false gives
            // "0" and "TLS". They must be kept in step, as either may be the one that is read.
            return _rows({Row{{"SmtpHost", mail.host},
                              {"SmtpPort", QString::number(mail.port)},
                              {"SmtpUser", mail.user},
                              {"SmtpPassword", mail.password},
                              {"FromEmail", mail.from},
                              {"SmtpSecure", mail.implicitTls ? QStringLiteral("1") : QStringLiteral("0")},
                              {"SmtpSecurity", mail.implicitTls ? QStringLiteral("SSL") : QStringLiteral("TLS")},
                              {"DocumentXml", _documentXml(document)},
                              {"DocumentType", document.type},
                              {"DocumentSeries", document.series},
                              {"DocumentNumber", document.number},
                              // The document as the server labels it ("FS A/12"),
                              // which the message's subject names.
                              {"DocumentLabel", document.numberText()},
                              {"CompanyName", pos->_company->header().value(u"Empresa_Nome")}}});
        }
        // Reached only when no document has the id, since a match returns from inside the loop.
        return _answer(QStringLiteral("O documento não existe."));
    });
}
