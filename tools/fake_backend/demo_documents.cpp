/*
 * Serves the back office's document screens from the shared company: list, head, lines, side
 * panels, copies, cancelling, deleting and deliveries. The installer seeds the samples once and
 * registers responders that hold the company. A typical request goes through _key to find its
 * document, is checked for existence and often for being open, then changes the company's own
 * document in place, so that the next read shows it. Refusals come either as a failed call or as
 * an error row. Two responders wrap the ones registered earlier for customers and articles, so
 * those must be installed before this.
 */
#include "demo_documents.h"

#include "demo_company.h"
#include "demo_company_print.h"
#include "demo_pos_customers.h"
#include "demo_shop_profile.h"
#include "fake_backend.h"

#include "support/money_text.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Document = DemoCompany::Document;
using Line = DemoCompany::Line;

// The documents area's samples carry the company's first keys, in the order
// they were made (the list's "Nr.", which a delete needs to be a number);
// each is numbered apart in its type and series ("FT A/12").
constexpr int _firstKey = 1;
// The seeded document that shows every complementary panel.
constexpr int _showcase = 16;
// The days after which the company's customers pay, and its documents fall due.
constexpr int _paymentDays = 30;

// The order matters to _seed, which walks it by remainder: the showcase is sample 15, and 15 % 5
// picks FT. Lookup.DocumentType offers these types even when no document has them.
const QStringList _types{"FT", "FS", "FR", "NC", "GR"};

// What the documents area names a customer by when the company has no list.
const QList<Row> &_fallbackCustomers()
{
    // Built once and kept for the whole run, so the returned reference stays valid.
    static const QList<Row> customers{
        {{"Entidade", "1"}, {"Nome", "Pastelaria Estrela, Lda."}, {"Contribuinte", "508234565"}},
        {{"Entidade", "2"}, {"Nome", "Café Avenida"}, {"Contribuinte", "501234560"}},
        {{"Entidade", "3"}, {"Nome", "Maria Fernandes"}, {"Contribuinte", "234567899"}},
        {{"Entidade", "4"}, {"Nome", "Oficina Rápida Auto"}, {"Contribuinte", "514567899"}},
        {{"Entidade", "5"}, {"Nome", "Restaurante O Farol"}, {"Contribuinte", "502345675"}},
        {{"Entidade", "11"}, {"Nome", "Mercearia São João"}, {"Contribuinte", "501987657"}},
    };
    return customers;
}

// Cents of an amount text with a comma or a point.
qint64 _cents(const QString &text)
{
    return MoneyText::readCentsOr0(text);
}

// A quantity with three decimals: "1,5" gives 1500. Text that cannot be read counts as one unit,
// 1000.
qint64 _thousandths(const QString &text)
{
    return MoneyText::readScaled(text, 3).value_or(1000);
}

// The request's own fields. Action, Version, Query and Page steer the call and sit under the same
// element, so they are taken out before the rest is read as document data.
Row _fields(const Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

// The key of the document a request is about: the Query text when there is one, else the field
// Documento. Empty when neither is sent.
QString _key(const Request &request)
{
    const QString query = request.elementText(QStringLiteral("Query")).trimmed();
    return query.isEmpty() ? _fields(request).value(u"Documento", "").trimmed() : query;
}

FakeBackend::Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// A refusal as a failed call: status 500 with the text as its fault. _declined, by contrast,
// answers as a successful call whose row carries the error.
FakeBackend::Reply _refused(const QString &text)
{
    return FakeBackend::status(500, FakeBackend::fault(text));
}

// A rule of the shop the user can act on: a real server words it in an
// error row, which the client shows as the server's own reason.
FakeBackend::Reply _declined(const QString &text)
{
    return FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Erro_Texto", text}}}));
}

// An invalid date gives an empty text, which is why callers put the document's date in place of a
// missing due date.
QString _day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The company's VAT codes (Lookup.Vat).
const QHash<QString, int> &_rates()
{
    // Code to percentage. A line carries both, so whoever changes the code must set the rate from
    // here too. _lineWrite declines a code that is not in this table, while _create passes over it
    // and leaves the article's VAT.
    static const QHash<QString, int> rates{{"N", 23}, {"I", 13}, {"R", 6}, {"E", 0}};
    return rates;
}

Line _articleLine(const DemoCompany::Article &article, qint64 thousandths, qint64 discountHundredths)
{
    return DemoCompany::articleLine(article, thousandths, discountHundredths);
}

int _nextLine(const Document &document)
{
    int last = 0;
    for (const Line &line : document.lines)
        last = std::max(last, line.number);
    return last + 1;
}

// The percentage of a discount text ("5", "2,5") in hundredths.
qint64 _hundredths(const QString &text)
{
    // "2,5" gives 250; text that cannot be read gives 0, no discount.
    return MoneyText::readScaled(text, 2).value_or(0);
}

// Whole percentages go without decimals, others with two: 500 gives "5" and 250 gives "2,50".
QString _percentText(qint64 hundredths)
{
    if (hundredths % 100 == 0)
        return QString::number(hundredths / 100);
    return QString::number(double(hundredths) / 100.0, 'f', 2).replace(u'.', u',');
}

// A percentage in hundredths as the back office writes an amount: "5,00".
QString _percentCents(qint64 hundredths)
{
    // An amount's formatter fits because hundredths of a percent, like cents, have two decimals.
    return MoneyText::formatCents(hundredths);
}

// A line as the back office reads it.
Row _lineRow(const Line &line, int position)
{
    // Takes the VAT out of a price that includes it, rounding to the nearest cent by adding half
    // the divisor first: 999 cents at 23 % is (99900 + 61) / 123 = 812.
    const qint64 unit = line.taxIncluded ? (line.unitCents * 100 + (100 + line.vatRate) / 2) / (100 + line.vatRate)
                                         : line.unitCents;
    qint64 discount = line.discountHundredths;
    // A line priced with VAT keeps its discount in cents, so the percentage is worked back from
    // it: 150 cents off 1999 is (1500000 + 999) / 1999 = 750, shown as "7,50". The check on the
    // gross keeps a free line from dividing by zero.
    if (line.taxIncluded && line.grossCents() > 0)
        discount = (line.discountCents * 10000 + line.grossCents() / 2) / line.grossCents();
    Row row{{"Numero_Linha_Documento", QString::number(line.number)},
            {"Linha", QString::number(position)},
            {"Referencia", line.reference},
            {"Descricao", line.description},
            {"Tipo", line.service ? "S" : "P"},
            {"Servico", line.service ? "1" : "0"},
            {"Quantidade", demoQuantityText(line.quantityThousandths)},
            {"Unidade", line.unit.isEmpty() ? QStringLiteral("UN") : line.unit},
            {"Preco", MoneyText::formatCents(unit)},
            {"Desconto", _percentText(discount)},
            {"Codigo_Iva_Empresa", line.code()},
            {"Taxa_IVA", QString::number(line.vatRate)},
            {"Valor_Total", MoneyText::formatCents(line.netCents())},
            {"Valor_Impostos", MoneyText::formatCents(line.taxCents())},
            {"Total_Linha", MoneyText::formatCents(line.totalCents())}};
    // Fields the line holds besides its amounts, such as the warehouse and notes that _lineWrite
    // stores.
    for (const auto &[name, value] : line.extra)
        row.insert(name, value);
    return row;
}

RowList _lineRows(const Document &document)
{
    RowList rows;
    for (qsizetype i = 0; i < document.lines.size(); ++i)
        rows.append(_lineRow(document.lines[i], int(i + 1)));
    return rows;
}

// Cancelled comes first, because a cancelled document can also be closed.
QString _state(const Document &document)
{
    return document.cancelled ? QStringLiteral("Anulado")
        : document.closed     ? QStringLiteral("Fechado")
                              : QStringLiteral("Aberto");
}

// Whether the document credits its customer: a credit note or a receipt,
// or another document whose lines come to less than nothing (a returned
// article, a quantity below zero).
bool _credits(const Document &document)
{
    const bool creditType = document.type == u"NC" || document.type == u"RC";
    // The sign turns the side over: an FT of -1000 cents credits the customer, an NC of -1000
    // debits them, and an NC of zero still credits.
    return creditType != (document.netCents() < 0);
}

// What a document amounts to, as its head and its row in the list carry
// it: without VAT on the debit side, or on the credit side when it credits
// the customer, its VAT and its total.
Row _amounts(const Document &document)
{
    const bool credit = _credits(document);
    // The side already tells the direction, so the net loses its sign: an FT of -1000 cents has 0
    // in debit and 1000 in credit. VAT and total keep their own sign.
    const qint64 net = qAbs(document.netCents());
    return Row{{"Valor_Debito", MoneyText::formatCents(credit ? 0 : net)},
               {"Valor_Credito", MoneyText::formatCents(credit ? net : 0)},
               {"Valor_Impostos", MoneyText::formatCents(document.taxCents())},
               {"Valor_Total", MoneyText::formatCents(document.totalCents())}};
}

// The document's head as the editor reads it: the fields saved with it,
// under what the company keeps of it.
Row _header(const DemoCompany &company, const Document &document)
{
    // Laid down in layers, a later one replacing an earlier one: these defaults, the fields saved
    // with the document, what the company keeps, then the amounts. A saved field therefore cannot
    // hide the real number, state or customer.
    Row header{{"Morada", "1"}, {"Vendedor", "demo"}, {"Referencia_Externa", ""}, {"Observacoes", ""}};
    for (const auto &[name, value] : document.header)
        header.insert(name, value);
    const DemoCompany::Customer customer = company.namedCustomer(document);
    const bool credit = _credits(document);
    // The customer comes from namedCustomer, but the country is looked up in the customer list,
    // with PT when the list has none.
    const Row kept{{"Documento", document.internalId},
                   {"Numero", document.internalId},
                   {"Tipo_Documento", document.type},
                   {"Tipo", document.type},
                   {"Descricao_Tipo_Documento", company.typeName(document.type)},
                   {"Serie", document.series},
                   {"Numero_Visivel", document.numberText()},
                   {"ATCUD", document.atcud},
                   {"Data_Documento", _day(document.date.date())},
                   {"Data_Vencimento", _day(document.due.isValid() ? document.due : document.date.date())},
                   {"Entidade", customer.entity},
                   {"Nome", customer.name},
                   {"Contribuinte", customer.vat},
                   {"Pais", company.customer(customer.entity).value(u"Pais", QStringLiteral("PT")).toUpper()},
                   {"Moeda", document.currency},
                   {"Estado", _state(document)},
                   {"Fechado", document.closed ? "1" : "0"},
                   {"Anulado", document.cancelled ? "1" : "0"},
                   {"Desconto_Geral1", _percentCents(document.generalDiscount1)},
                   {"Desconto_Geral2", _percentCents(document.generalDiscount2)},
                   {"Debito", credit ? "0" : "1"}};
    for (const auto &[name, value] : kept)
        header.insert(name, value);
    for (const auto &[name, value] : _amounts(document))
        header.insert(name, value);
    // Goes in last, so that the reason given on cancelling replaces a Motivo saved with the head.
    if (document.cancelled)
        header.insert(QStringLiteral("Motivo"), document.cancelReason);
    return header;
}

// Points at the company's own document, not a copy, so a change through it stays. Callers must
// check for null, and must not use the pointer after adding or removing documents.
Document *_document(DemoCompany &company, const Request &request)
{
    return company.document(_key(request));
}

// The customers of the customer list who buy on account, as the list has
// them; the area's own when the company has no list.
QList<Row> _customersOf(const FakeBackend &backend, const DemoCompany &company)
{
    QList<Row> customers;
    // Codes the customer list lacks are skipped. The result is not empty even then, which _seed
    // relies on when it takes a remainder by its size.
    for (const QString &code : demoShopProfile(backend).documentCustomers) {
        const Row row = company.customer(code);
        if (!row.isEmpty())
            customers.append(row);
    }
    return customers.isEmpty() ? _fallbackCustomers() : customers;
}

void _setCustomer(Document &document, const Row &customer)
{
    // The values go in by position: entity, VAT number, name.
    document.customer = {customer.value(u"Entidade"), customer.value(u"Contribuinte"), customer.value(u"Nome")};
}

// The header fields a save sends, laid over the document. The series stays
// the one the document was numbered in.
void _write(DemoCompany &company, Document &document, const Row &fields)
{
    // The fields kept as plain text with the head. Dates, currency, discounts and customer are
    // read one by one below, and any other field sent is dropped.
    static const QStringList kept{"Vendedor",
                                  "Referencia_Externa",
                                  "Observacoes",
                                  "Morada",
                                  "Motivo",
                                  "Codigo_Morada_Carga",
                                  "Data_Carga",
                                  "Hora_Carga",
                                  "Codigo_Morada_Entrega",
                                  "Data_Entrega",
                                  "Hora_Entrega",
                                  "Armazem_Saida",
                                  "Armazem_Entrada",
                                  "Modalidade_Frete",
                                  "Estado_Expedicao",
                                  "Estado_Transportador",
                                  "Estado_Viatura",
                                  "Expedicao",
                                  "Nome_Expeditor",
                                  "Chave",
                                  "Chave_Relacionada",
                                  "Vagao",
                                  "Balsa",
                                  "Navio",
                                  "Peso_Liquido",
                                  "Peso_Bruto",
                                  "Volumes",
                                  "Numeracao_Volumes",
                                  "Especie",
                                  "Marca",
                                  "CODENT",
                                  "NATTRA",
                                  "Via",
                                  "Duplicata_Emissao"};
    // A blank field leaves the saved one as it was, so a save may send just the fields that
    // changed.
    for (const QString &key : kept) {
        if (fields.contains(key) && !fields.value(key).trimmed().isEmpty())
            document.header.insert(key, fields.value(key).trimmed());
    }
    // The time of day stays when the date changes, since the lists sort by both. The due date does
    // not follow: it moves only when Data_Vencimento is sent as a valid date.
    const QDate date = QDate::fromString(fields.value(u"Data_Documento", "").trimmed(), Qt::ISODate);
    if (date.isValid())
        document.date = QDateTime(date, document.date.time());
    const QDate due = QDate::fromString(fields.value(u"Data_Vencimento", "").trimmed(), Qt::ISODate);
    if (due.isValid())
        document.due = due;
    if (const QString currency = fields.value(u"Moeda", "").trimmed(); !currency.isEmpty())
        document.currency = currency;
    // The general discounts, percentages taken from the document's lines.
    for (const auto &[key, discount] : {std::pair{u"Desconto_Geral1", &Document::generalDiscount1},
                                        std::pair{u"Desconto_Geral2", &Document::generalDiscount2}}) {
        // Held in hundredths between 0 and 10000, that is 0 to 100 %: "5" gives 500 and "150" is
        // brought down to 10000.
        if (const QString text = fields.value(key, "").trimmed(); !text.isEmpty())
            document.*discount = std::clamp<qint64>(_hundredths(text), 0, 10000);
    }
    // An unknown or missing customer leaves the document with the one it has.
    const Row customer = company.customer(fields.value(u"Entidade", "").trimmed());
    if (!customer.isEmpty())
        _setCustomer(document, customer);
}

// One row of the payments panel, the same for the samples and for Document.Payment.Save. The
// values are shown as they are given, so the amount must already be formatted text.
Row _payment(const QString &method, const QString &value, const QString &account, const QString &deposit,
             const QString &date)
{
    return Row{{"Tipo_Pagamento", method},   {"Valor", value},        {"Banco", account}, {"Numero", ""},
               {"Numero_Deposito", deposit}, {"Data_Pagamento", date}};
}

// Bills of `quantity` parts of `cents`, the first due on `start`.
RowList _bills(int quantity, qint64 cents, const QDate &start, int spacing, int protest)
{
    RowList bills;
    qint64 left = cents;
    for (int i = 0; i < quantity; ++i) {
        // The last bill takes what is left, so the parts add up to the amount whatever the
        // division drops: 1000 cents in 3 gives 333, 333 and 334. A quantity of zero or less makes
        // no bills and does not reach the division.
        const qint64 part = i == quantity - 1 ? left : cents / quantity;
        left -= part;
        // With a spacing of 15 and a start on 1 March, the bills fall due on 1 and 16 March; a
        // protest of 4 days puts those dates on 5 and 20 March.
        const QDate due = start.addDays(qint64(i) * spacing);
        bills.append(Row{{"Sequencia", QString::number(i + 1)},
                         {"Valor", MoneyText::formatCents(part)},
                         {"Data_Vencimento", _day(due)},
                         {"Data_Protesto", _day(due.addDays(protest))},
                         {"Dia", QString::number(due.day())},
                         {"Data", _day(QDate::currentDate())}});
    }
    return bills;
}

// Complementary data of the samples: payments, seals, attached files,
// installment bills and import records.
void _seedSections(Document &document, int n, bool showcase)
{
    const QString date = _day(document.date.date());
    // Worked out from the lines, so these must be in the document before this is called.
    const qint64 total = document.totalCents();
    // Document 16, a service invoice, shows every panel: a deposit paid,
    // a seal, a file, bills, an import record and a withholding.
    if (document.closed && total > 0)
        document.paymentRows.append(_payment(n % 2 ? "MB" : "NU", MoneyText::formatCents(total), n % 2 ? "CGD" : "", "", date));
    // Half the total, the odd cent dropped: 2501 cents gives 1250. The showcase, sample 15, is
    // left open by _seed, so this deposit is its only payment row.
    if (showcase)
        document.paymentRows.append(_payment("TR", MoneyText::formatCents(total / 2), "CGD", "TRF-20431", date));
    // The seal's number follows the sample: the showcase, with n 15, gets LC-7115.
    if (showcase || document.type == u"GR") {
        document.seals.append(Row{{"Lacres", QStringLiteral("LC-%1").arg(7100 + n)},
                                  {"Peso_Liquido", "18,400"},
                                  {"Peso_Bruto", "19,900"},
                                  {"Altura", "0,60"},
                                  {"Comprimento", "1,20"},
                                  {"Largura", "0,80"},
                                  {"Data", date},
                                  {"UserID", "demo"}});
    }
    // Every third sample has a file. The numbers run from 500, apart from those of
    // Document.File.Save, which start at 900.
    if (showcase || n % 3 == 0) {
        document.files.append(Row{{"Ficheiro", QString::number(500 + n)},
                                  {"Nome_Ficheiro", QStringLiteral("encomenda-%1.pdf").arg(document.internalId)},
                                  {"Descricao", "Nota de encomenda do cliente"},
                                  {"Tipo_Ficheiro", "application/pdf"},
                                  {"Tamanho_Ficheiro", QString::number(48213 + n * 311)},
                                  {"Data", date},
                                  {"UserID", "demo"}});
    }
    // Two bills, the first due with the document's 30 days and the second 15 days later: a total
    // of 2501 cents gives 1250 and 1251.
    if (document.type == u"FT" && total > 0)
        document.duplicates = _bills(2, total, document.date.date().addDays(_paymentDays), 15, 4);
    // Samples 2, 7, 12 and so on, besides the showcase. The customs value is 80 % of the total:
    // 2000 for 2500 cents.
    if (showcase || n % 5 == 2) {
        document.imports.append(Row{{"DI", QStringLiteral("24PT%1").arg(310000000 + n * 977)},
                                    {"DI_Data", date},
                                    {"Data_Desembaraco", date},
                                    {"Estado_Desembaraco", "Desalfandegado"},
                                    {"Valor_Aduaneiro", MoneyText::formatCents(total * 8 / 10)}});
    }
}

// Thirty documents of five types over the last three months for the
// area's customers, their lines of the company's articles, and two drafts
// without lines; numbered when the company settles.
void _seed(DemoCompany &company, const QList<Row> &customers, int count)
{
    // Pointers to the company's articles, good while the article list is not changed. All goods
    // are kept, but of the services just the first, for the showcase.
    QList<const DemoCompany::Article *> goods;
    const DemoCompany::Article *service = nullptr;
    for (const DemoCompany::Article &article : company.articles()) {
        if (article.service)
            service = service ? service : &article;
        else
            goods.append(&article);
    }
    // One sample every three days from here: with 30 of them the last, number 29, is dated 87 days
    // later, three days ago.
    const QDate start = QDate::currentDate().addDays(-90);
    int key = _firstKey;
    for (int i = 0; i < count; ++i, ++key) {
        Document document;
        document.origin = QStringLiteral("documents");
        document.type = _types[i % _types.size()];
        document.series = QStringLiteral("A");
        document.date = QDateTime(start.addDays(i * 3), QTime(9, 0).addSecs(i * 60));
        document.due = document.date.date().addDays(_paymentDays);
        _setCustomer(document, customers[i % customers.size()]);
        // Between 1 and 5 lines: samples 0 to 4 get 1, 3, 5, 2 and 4, and then it repeats. The
        // showcase, sample 15, gets 1 before its service is added.
        const int lines = 1 + (i * 7) % 5;
        // Without goods the documents stay without these lines, and the remainder by the list's
        // size is not taken.
        for (int l = 0; l < lines && !goods.isEmpty(); ++l) {
            Line line = _articleLine(*goods[(i * 5 + l * 3) % goods.size()], qint64(1 + (i + l) % 4) * 1000,
                                     l == 2 ? 500 : 0);
            line.number = l + 1;
            document.lines.append(line);
        }
        // The showcase bills a service too: its withholding shows.
        if (key == _showcase && service) {
            // Two units of the service, numbered after the goods. _taxes shows a withholding
            // because of this line.
            Line line = _articleLine(*service, 2000, 0);
            line.number = _nextLine(document);
            document.lines.append(line);
        }
        // Samples 1, 5, 9 and so on are closed. Of the two cancelled ones, 9 is closed as well and
        // 22 is not, so both cases occur.
        document.closed = i % 4 == 1;
        if (i == 9 || i == 22) {
            document.cancelled = true;
            document.cancelReason = QStringLiteral("Emitido por engano");
        }
        // The panels are filled on the document as the company holds it, because the local one has
        // been moved away and the file's name uses the key it was added under.
        _seedSections(company.add(std::move(document), key), i, key == _showcase);
    }
    // Two drafts without lines, which the back end lets the user delete.
    for (int i = 0; i < 2; ++i, ++key) {
        // Their keys go on from the samples: 31 and 32 after thirty.
        Document draft;
        draft.origin = QStringLiteral("documents");
        draft.type = QStringLiteral("FT");
        draft.series = QStringLiteral("A");
        // At 00:05 and 00:06 of today, or now if that is earlier, so that no draft is dated ahead.
        draft.date = std::min(QDateTime(QDate::currentDate(), QTime(0, 5 + i)), QDateTime::currentDateTime());
        draft.due = draft.date.date().addDays(_paymentDays);
        draft.closed = false;
        _setCustomer(draft, customers[i % customers.size()]);
        company.add(std::move(draft), key);
    }
    company.settle();
}

// The list is not paged, and it includes cancelled documents. The filters add up: a document must
// pass all that are sent.
FakeBackend::Reply _list(const DemoCompany &company, const Request &request)
{
    const Row fields = _fields(request);
    const QString customer = fields.value(u"Entidade", "").trimmed();
    const QString type = fields.value(u"Tipo_Documento", "").trimmed();
    // Here Query is a text to look for in the number or the customer's name, not a document's key,
    // so _key has no place in this method.
    const QString search = request.elementText(QStringLiteral("Query")).trimmed().toLower();
    QList<const Document *> found;
    for (const Document &document : company.documents()) {
        const DemoCompany::Customer named = company.namedCustomer(document);
        if (!customer.isEmpty() && named.entity != customer)
            continue;
        if (!type.isEmpty() && document.type.compare(type, Qt::CaseInsensitive) != 0)
            continue;
        if (!search.isEmpty() && !document.numberText().toLower().contains(search)
            && !named.name.toLower().contains(search))
            continue;
        found.append(&document);
    }
    // Newest first.
    std::stable_sort(found.begin(), found.end(), [](const Document *a, const Document *b) {
        // Documents of the same moment go by key, compared as numbers so that 10 counts as later
        // than 9.
        return a->date != b->date ? a->date > b->date : a->internalId.toInt() > b->internalId.toInt();
    });
    RowList rows;
    for (const Document *document : std::as_const(found)) {
        const DemoCompany::Customer named = company.namedCustomer(*document);
        Row row{{"Documento", document->internalId},
                {"Cliente", named.name},
                {"Entidade", named.entity},
                {"Tipo", document->type},
                {"Tipo_Documento", document->type},
                {"Descricao", company.typeName(document->type)},
                {"Serie", document->series},
                {"Numero_Visivel", document->numberText()},
                {"Data", _day(document->date.date())},
                {"Vencimento", _day(document->due.isValid() ? document->due : document->date.date())}};
        for (const auto &[name, value] : _amounts(*document))
            row.insert(name, value);
        row.insert(QStringLiteral("Estado"), _state(*document));
        rows.append(row);
    }
    return _reply(rows);
}

// Issues a new open document from the fields sent. Customer and series are checked before anything
// is built, so a refusal leaves the company as it was and uses up no number.
FakeBackend::Reply _create(DemoCompany &company, const Request &request)
{
    const Row fields = _fields(request);
    const Row customer = company.customer(fields.value(u"Entidade", "").trimmed());
    if (customer.isEmpty())
        return _refused(QStringLiteral("Cliente desconhecido."));
    QString type = fields.value(u"Tipo_Documento", "").trimmed().toUpper();
    if (type.isEmpty())
        type = QStringLiteral("FT");
    // A missing series and a blank one both mean "A".
    const QString series = fields.value(u"Serie", "A").trimmed().isEmpty() ? QStringLiteral("A")
                                                                           : fields.value(u"Serie", "A").trimmed();
    if (!company.seriesBook()->knows(series))
        return _refused(QStringLiteral("Série inexistente: %1").arg(series));
    const QDate date = QDate::fromString(fields.value(u"Data_Documento", ""), QStringLiteral("yyyy-MM-dd"));
    Document document;
    document.origin = QStringLiteral("documents");
    document.type = type;
    document.series = series;
    document.closed = false;
    // An unreadable or missing date means today. The time is the current one, which puts the new
    // document ahead of earlier ones of the same day.
    document.date = QDateTime(date.isValid() ? date : QDate::currentDate(), QTime::currentTime());
    document.due = document.date.date().addDays(_paymentDays);
    _setCustomer(document, customer);
    // Comes after the defaults, so that a due date, currency or discount sent with the request
    // replaces them.
    _write(company, document, fields);
    // Its lines: of the company's articles, at the price, discount and VAT
    // sent when they are.
    const int count = fields.value(u"Total_Linhas", "0").toInt();
    for (int n = 1; n <= count; ++n) {
        // The lines arrive as numbered fields, Referencia_1, Quantidade_1 and so on up to
        // Total_Linhas. A field not sent reads as empty.
        const auto field = [&fields, n](const char *name) {
            return fields.value(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(n), "").trimmed();
        };
        const DemoCompany::Article *article = company.article(field("Referencia"));
        // A line whose article is unknown is passed over and leaves no gap: if the second of three
        // is unknown, the third is numbered 2.
        if (!article)
            continue;
        // The article gives the line its starting values; what was sent is laid over them
        // afterwards. No quantity means one unit.
        Line line = _articleLine(*article, field("Quantidade").isEmpty() ? 1000 : _thousandths(field("Quantidade")),
                                 _hundredths(field("Desconto")));
        if (!field("Preco").isEmpty())
            line.unitCents = _cents(field("Preco"));
        // Code and rate change together. A missing or unknown code leaves the article's VAT.
        if (_rates().contains(field("IVA"))) {
            line.vatCode = field("IVA");
            line.vatRate = _rates().value(line.vatCode);
        }
        if (!field("Descricao").isEmpty())
            line.description = field("Descricao");
        line.number = _nextLine(document);
        document.lines.append(line);
    }
    // Numbered now, the next of its type and series.
    const Document &issued = company.issue(std::move(document));
    // The key the company gave, by which later requests name the document.
    return _reply({Row{{"Documento", issued.internalId}}});
}

// Creates or changes one line of an open document. Both ways work on a local line that is stored
// at the very end, so a request declined halfway, for its VAT say, leaves the document untouched.
FakeBackend::Reply _lineWrite(DemoCompany &company, const Request &request, bool create)
{
    Document *document = _document(company, request);
    if (!document)
        return _declined(QStringLiteral("Documento inexistente."));
    if (!document->open())
        return _declined(QStringLiteral("O documento já não está aberto: não aceita alterações às linhas."));
    const Row fields = _fields(request);
    const QString reference = fields.value(u"Referencia", "").trimmed();
    // Matters when a line is created. An update keeps the line's own reference, whatever is sent.
    const DemoCompany::Article *article = company.article(reference);
    Line line;
    qsizetype at = -1;
    if (create) {
        if (article) {
            line = _articleLine(*article, 1000, 0);
        } else {
            // A line without an article: the reference doubles as description until one is sent.
            // The rate of -1 marks that no VAT has been chosen, and the check near the end
            // declines the line if it is still there.
            line.reference = reference;
            line.description = reference;
            line.taxIncluded = false;
            line.quantityThousandths = 1000;
            line.vatRate = -1;
        }
        line.number = _nextLine(*document);
    } else {
        const int id = fields.value(u"Numero_Linha_Documento", "").toInt();
        // Found by the line's number, not by its place in the list.
        for (qsizetype i = 0; i < document->lines.size(); ++i) {
            if (document->lines[i].number == id)
                at = i;
        }
        if (at < 0)
            return _declined(QStringLiteral("Linha inexistente."));
        line = document->lines[at];
        // A line priced with VAT takes its price without it once the back
        // office changes it.
        if (line.taxIncluded) {
            // Taken first, while the line still has its price with VAT. One unit of 1230 cents at
            // 23 % with 123 off becomes a discount of (1230000 + 615) / 1230 = 1000, that is 10 %,
            // and a unit price of (123000 + 61) / 123 = 1000.
            const qint64 gross = line.grossCents();
            line.discountHundredths = gross > 0 ? (line.discountCents * 10000 + gross / 2) / gross : 0;
            line.discountCents = 0;
            line.unitCents = (line.unitCents * 100 + (100 + line.vatRate) / 2) / (100 + line.vatRate);
            // Cleared after the conversion, so a later change does not take the VAT out a second
            // time. A price sent with this request is then read as one without VAT.
            line.taxIncluded = false;
        }
    }
    // In this and the fields that follow, a blank value means no change.
    if (const QString text = fields.value(u"Descricao", "").trimmed(); !text.isEmpty())
        line.description = text;
    if (const QString text = fields.value(u"Quantidade", "").trimmed(); !text.isEmpty())
        line.quantityThousandths = _thousandths(text);
    if (const QString text = fields.value(u"Preco", "").trimmed(); !text.isEmpty())
        line.unitCents = _cents(text);
    if (const QString text = fields.value(u"Desconto", "").trimmed(); !text.isEmpty())
        line.discountHundredths = _hundredths(text);
    if (const QString text = fields.value(u"Unidade", "").trimmed(); !text.isEmpty())
        line.unit = text;
    // Kept beside the line's own values; _lineRow hands them back under the same names.
    for (const char16_t *key : {u"Armazem", u"Observacoes"}) {
        const QString value = fields.value(key, "").trimmed();
        if (!value.isEmpty())
            line.extra.insert(QString::fromUtf16(key), value);
    }
    // The company's VAT codes (Lookup.Vat); a line never goes without one.
    const QString vat = fields.value(u"IVA", "").trimmed();
    if (!vat.isEmpty()) {
        // Declined before anything is stored, so that code and rate cannot part.
        if (!_rates().contains(vat))
            return _declined(QStringLiteral("Código de IVA desconhecido: %1.").arg(vat));
        line.vatCode = vat;
        line.vatRate = _rates().value(vat);
    } else if (line.vatRate < 0) {
        return _declined(QStringLiteral("Indique o IVA da linha."));
    }
    if (create)
        document->lines.append(line);
    else
        document->lines[at] = line;
    // The number is what an update or a delete of this line must send.
    return _reply({Row{{"Numero_Linha_Documento", QString::number(line.number)}}});
}

// A row for a choice list. The name of the code's column differs from list to list: Tipo, Codigo
// or Moeda.
Row _listItem(const QString &codeKey, const QString &code, const QString &description)
{
    Row row;
    row.insert(codeKey, code);
    row.insert(QStringLiteral("Descricao"), description);
    return row;
}

// The tax panel's rows: one for each VAT rate, lowest first as the map orders them, then the
// withholding if the document has services.
RowList _taxes(const Document &document)
{
    // Each rate's base and VAT as the document's totals have them.
    QMap<int, std::pair<qint64, qint64>> byRate;
    for (const DemoCompany::VatShare &share : document.vatShares())
        byRate.insert(share.rate, {share.baseCents, share.taxCents});
    // Services are added up without VAT, the base of the withholding.
    qint64 services = 0;
    for (const Line &line : document.lines) {
        if (line.service)
            services += line.netCents();
    }
    // The tax in euros before rounding, with four decimals: 1999 cents at 23 % gives "4,5977". It
    // stands beside the rounded amount in the row.
    const auto precise = [](qint64 cents, int rate) {
        return QString::number(double(cents) * rate / 10000.0, 'f', 4).replace(u'.', u',');
    };
    RowList rows;
    for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
        const int rate = it.key();
        rows.append(Row{{"Descricao", QStringLiteral("IVA %1%").arg(rate)},
                        {"Incidencia", MoneyText::formatCents(it->first)},
                        {"Taxa", QString::number(rate)},
                        {"Lei", rate ? "CIVA, art. 18.º" : "CIVA, art. 9.º"},
                        {"Valor", precise(it->first, rate)},
                        {"Valor_Arredondado", MoneyText::formatCents(it->second)},
                        {"Interno", "0"}});
    }
    // A quarter of the services, rounded to the cent: 1999 gives 500. Services that come to zero
    // or less, as on a credit, have no withholding. Interno sets this row apart from the VAT rows.
    if (services > 0) {
        rows.append(Row{{"Descricao", "Retenção na fonte IRS"},
                        {"Incidencia", MoneyText::formatCents(services)},
                        {"Taxa", "25"},
                        {"Lei", "CIRS, art. 101.º"},
                        {"Valor", precise(services, 25)},
                        {"Valor_Arredondado", MoneyText::formatCents(qRound64(services * 0.25))},
                        {"Interno", "1"}});
    }
    return rows;
}

// A new open document with another's lines, for the copy commands; gives
// its key.
QString _copyDocument(DemoCompany &company, const Document &source, const Row &customer)
{
    // Takes over type, series and lines. Head fields, general discounts, payments and panels stay
    // behind, and the dates start afresh from now.
    Document copy;
    copy.origin = QStringLiteral("documents");
    copy.type = source.type;
    copy.series = source.series;
    copy.closed = false;
    copy.date = QDateTime::currentDateTime();
    copy.due = copy.date.date().addDays(_paymentDays);
    copy.lines = source.lines;
    _setCustomer(copy, customer);
    return company.issue(std::move(copy)).internalId;
}

// Runs one of the commands on a document. Duplicating and copying leave the source as it is, so
// they come before the check that it is open; what follows that check changes the document itself.
FakeBackend::Reply _command(DemoCompany &company, const Request &request, const QString &action)
{
    Document *document = _document(company, request);
    if (!document)
        return _refused(QStringLiteral("Documento inexistente."));
    const Row fields = _fields(request);
    const bool open = document->open();
    const QString id = document->internalId;
    if (action == u"Document.Duplicate") {
        // A copy, because issuing adds a document to the company and the pointer may not outlive
        // that.
        const Document source = *document;
        // A customer who is no longer in the list is taken from the document itself, so
        // duplicating still works.
        Row customer = company.customer(source.customer.entity);
        if (customer.isEmpty())
            customer = Row{{"Entidade", source.customer.entity},
                           {"Nome", source.customer.name},
                           {"Contribuinte", source.customer.vat}};
        return _reply({Row{{"Documento", _copyDocument(company, source, customer)}}});
    }
    if (action == u"Document.Copy" || action == u"Document.Move") {
        // Copy and move need a customer from the list: an unknown one is refused before anything
        // changes.
        const Row customer = company.customer(fields.value(u"ComandoEntidadeDestino", "").trimmed());
        if (customer.isEmpty())
            return _refused(QStringLiteral("Entidade de destino desconhecida."));
        if (action == u"Document.Copy") {
            const Document source = *document;
            return _reply({Row{{"Documento", _copyDocument(company, source, customer)}}});
        }
        if (!open)
            return _refused(QStringLiteral("O documento não está aberto."));
        // Moving gives the same document another customer; its key, number and lines stay.
        _setCustomer(*document, customer);
        return _reply({Row{{"Documento", id}}});
    }
    if (!open)
        return _refused(QStringLiteral("O documento não está aberto."));
    if (action == u"Document.Lines.Delete") {
        document->lines.clear();
    } else if (action == u"Document.Discount.Save") {
        // Replaces the discount on the lines rather than adding to it; a missing field means 0 and
        // so takes the discounts off.
        const qint64 percent = _hundredths(fields.value(u"ComandoDesconto", "0"));
        for (Line &line : document->lines) {
            if (line.taxIncluded) {
                // A line priced with VAT holds its discount in cents: 5 % of 1999 is (1999 * 500 +
                // 5000) / 10000 = 100.
                line.discountCents = (line.grossCents() * percent + 5000) / 10000;
            } else {
                line.discountHundredths = percent;
            }
        }
    } else if (action == u"Document.Line.Copy") {
        // The source is named by type, series and number, not by key.
        const Document *source = company.documentNumbered(fields.value(u"ComandoTipoDocumentoCopiar", ""),
                                                          fields.value(u"ComandoSerieCopiar", ""),
                                                          fields.value(u"ComandoNumeroCopiar", ""));
        if (!source)
            return _refused(QStringLiteral("Documento de origem inexistente."));
        // A copy first: the source may be this very document.
        const QList<Line> copied = source->lines;
        for (Line line : copied) {
            line.number = _nextLine(*document);
            document->lines.append(line);
        }
    }
    return _reply({Row{{"Documento", id}}});
}

// Registers the side panels, the document commands and the list of destinations. The panels' saves
// ask just that the document exists, so they also take a closed one.
void _installSections(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company)
{
    // Makes the responder for one of the document's row lists, chosen by a pointer to the member,
    // so five queries share the code. An unknown document gives an empty list, not a refusal.
    const auto list = [company](RowList Document::*store) {
        return [company, store](const Request &request) {
            const Document *document = _document(*company, request);
            return _reply(document ? document->*store : RowList{});
        };
    };
    backend.setResponder(QStringLiteral("Document.Payment.Query"), list(&Document::paymentRows));
    backend.setResponder(QStringLiteral("Document.Seal.Query"), list(&Document::seals));
    backend.setResponder(QStringLiteral("Document.File.Query"), list(&Document::files));
    backend.setResponder(QStringLiteral("Document.Duplicate.Query"), list(&Document::duplicates));
    backend.setResponder(QStringLiteral("Document.Import.Query"), list(&Document::imports));
    // Worked out at each request, so the panel follows changes to the lines.
    backend.setResponder(QStringLiteral("Document.Tax.Query"), [company](const Request &request) {
        const Document *document = _document(*company, request);
        return _reply(document ? _taxes(*document) : RowList{});
    });
    backend.setResponder(QStringLiteral("Document.Payment.Save"), [company](const Request &request) {
        Document *document = _document(*company, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const Row fields = _fields(request);
        // Appends the amount as the text that was sent; the document's total and state do not
        // change.
        document->paymentRows.append(
            _payment(fields.value(u"Pagamento_Forma", ""), fields.value(u"Pagamento_Valor", ""),
                     fields.value(u"Pagamento_Conta", ""), fields.value(u"Pagamento_Numero_Deposito", ""),
                     fields.value(u"Pagamento_Data", "")));
        return _reply({Row{{"Gravado", "1"}, {"Documento", document->internalId}}});
    });
    backend.setResponder(QStringLiteral("Document.Seal.Save"), [company](const Request &request) {
        Document *document = _document(*company, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        document->seals.append(Row{{"Lacres", _fields(request).value(u"Lacres", "")},
                                   {"Data", _day(QDate::currentDate())},
                                   {"UserID", "demo"}});
        return _reply({});
    });
    backend.setResponder(QStringLiteral("Document.File.Save"), [company](const Request &request) {
        Document *document = _document(*company, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const Row fields = _fields(request);
        // Counts on from the files already there: 900 for the first, 901 if a sample file came
        // before it. The number tells files apart within one document, not between documents.
        const QString id = QString::number(900 + document->files.size());
        document->files.append(Row{{"Ficheiro", id},
                                   {"Nome_Ficheiro", fields.value(u"Ficheiro_Nome", "")},
                                   {"Descricao", fields.value(u"Ficheiro_Descricao", "")},
                                   {"Tipo_Ficheiro", fields.value(u"Ficheiro_Tipo", "")},
                                   {"Tamanho_Ficheiro", fields.value(u"Ficheiro_Tamanho", "")},
                                   {"Data", _day(QDate::currentDate())},
                                   {"UserID", "demo"}});
        return _reply({Row{{"Ficheiro", id}}});
    });
    backend.setResponder(QStringLiteral("Document.Duplicate.Create"), [company](const Request &request) {
        Document *document = _document(*company, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const Row fields = _fields(request);
        const int quantity = fields.value(u"Duplicata_Quantidade", "0").toInt();
        // A missing or unreadable start means today.
        QDate start = QDate::fromString(fields.value(u"Duplicata_Inicio", ""), QStringLiteral("yyyy-MM-dd"));
        if (!start.isValid())
            start = QDate::currentDate();
        // The new bills replace the earlier ones. Spaces are taken out of the amount first, so "1
        // 250,00" is read as 125000 cents.
        document->duplicates = _bills(quantity, _cents(fields.value(u"Duplicata_Valor", "0").remove(u' ')), start,
                                      fields.value(u"Duplicata_Espacamento", "15").toInt(),
                                      fields.value(u"Duplicata_Protesto", "0").toInt());
        return _reply({Row{{"Documento", document->internalId}, {"Quantidade_Criada", QString::number(quantity)}}});
    });
    for (const char *action : {"Document.Line.Copy", "Document.Discount.Save", "Document.Lines.Delete", "Document.Move",
                               "Document.Copy", "Document.Duplicate"}) {
        // Each responder captures its own copy of the name, and _command uses it to tell which
        // command was asked for.
        const QString name = QString::fromUtf8(action);
        backend.setResponder(name,
                             [company, name](const Request &request) { return _command(*company, request, name); });
    }
    backend.setResponder(QStringLiteral("Lookup.DocumentDestination"), [company](const Request &) {
        RowList destinations;
        // The customers of the list, which are the ones that _command accepts as a destination.
        for (const Row &customer : company->customers())
            destinations.append(Row{{"Entidade", customer.value(u"Entidade")}, {"Nome", customer.value(u"Nome")}});
        return _reply(destinations);
    });
}

// Only an open document without lines may go; the back end answers with
// its refusal codes otherwise.
FakeBackend::Reply _delete(DemoCompany &company, const Request &request)
{
    // The order of the checks decides which code the client gets: a closed document with lines
    // answers CLOSED, not HAS_LINES.
    Document *document = _document(company, request);
    if (!document)
        return _refused(QStringLiteral("DOCUMENT_DELETE_NOT_FOUND"));
    if (!document->open())
        return _refused(QStringLiteral("DOCUMENT_DELETE_CLOSED"));
    const QString stamp = _fields(request).value(u"Data_Alteracao", "");
    const QString kept = document->header.value(u"Data_Alteracao", "");
    // Guards against deleting a document changed since it was read. It applies when both sides
    // have a stamp; without one the delete goes on.
    if (!stamp.isEmpty() && !kept.isEmpty() && stamp != kept)
        return _refused(QStringLiteral("DOCUMENT_DELETE_CHANGED"));
    if (!document->lines.isEmpty())
        return _refused(QStringLiteral("DOCUMENT_DELETE_HAS_LINES"));
    // Copied before the removal, after which the pointer must not be used.
    const QString id = document->internalId;
    company.remove(id);
    return _reply({Row{{"Documento", id}, {"Eliminado", "1"}}});
}

FakeBackend::Reply _cancel(DemoCompany &company, const Request &request)
{
    const QString key = _key(request);
    // The reason is looked for among the fields first, then as an element of the request.
    QString reason = _fields(request).value(u"Motivo", "").trimmed();
    if (reason.isEmpty())
        reason = request.elementText(QStringLiteral("Motivo")).trimmed();
    // The company decides: an empty text means that it cancelled, anything else is its reason for
    // not doing so and goes to the user as an error row.
    if (const QString refusal = company.cancel(key, reason); !refusal.isEmpty())
        return _declined(refusal);
    return _reply({Row{{"Documento", key}, {"Anulado", "1"}}});
}

} // namespace

// The company's sales by date, for other parts of the demo. A back end without a company gives an
// empty list.
QList<std::pair<QDate, qint64>> demoFinalisedSales(const FakeBackend &backend)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend);
    return company ? company->sales() : QList<std::pair<QDate, qint64>>();
}

// Seeds the company and registers the documents area. The customer list should be there first, or
// the samples go to the fallback customers; so should the earlier Entity.Read and Catalog.Read,
// which are picked up here to be wrapped.
void installDemoDocuments(FakeBackend &backend)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::on(backend);
    // The samples carry this origin, so a second install finds them and does not seed again.
    if (!company->holdsOrigin(QStringLiteral("documents")))
        _seed(*company, _customersOf(backend, *company), demoShopProfile(backend).documents);

    backend.setResponder(QStringLiteral("Document.Query"), [company](const Request &r) { return _list(*company, r); });
    backend.setResponder(QStringLiteral("Document.OpenEntity.Query"), [company](const Request &request) {
        const QString search = request.elementText(QStringLiteral("Query")).trimmed().toLower();
        QSet<QString> seen;
        RowList rows;
        // The customers with open documents.
        for (const Document &document : company->documents()) {
            const DemoCompany::Customer customer = company->namedCustomer(document);
            // One row per customer, however many open documents they have; a document without a
            // customer is passed over.
            if (!document.open() || customer.entity.isEmpty() || seen.contains(customer.entity))
                continue;
            if (search.isEmpty() || customer.name.toLower().contains(search)
                || customer.entity.toLower().contains(search) || customer.vat.contains(search)) {
                seen.insert(customer.entity);
                rows.append(
                    Row{{"Entidade", customer.entity}, {"Nome", customer.name}, {"Contribuinte", customer.vat}});
            }
        }
        // Sorted as text, so entity "11" comes before "2".
        std::sort(rows.begin(), rows.end(),
                  [](const Row &a, const Row &b) { return a.value(u"Entidade") < b.value(u"Entidade"); });
        return _reply(rows);
    });
    backend.setResponder(QStringLiteral("Document.Read"), [company](const Request &request) {
        const Document *document = _document(*company, request);
        // An unknown document reads as no rows rather than as a fault.
        return _reply(document ? RowList{_header(*company, *document)} : RowList{});
    });
    backend.setResponder(QStringLiteral("Document.Line.Query"), [company](const Request &request) {
        const Document *document = _document(*company, request);
        return _reply(document ? _lineRows(*document) : RowList{});
    });
    backend.setResponder(QStringLiteral("Document.Create"),
                         [company](const Request &r) { return _create(*company, r); });
    backend.setResponder(QStringLiteral("Document.Update"), [company](const Request &request) {
        Document *document = _document(*company, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        // A head can be changed while the document is open; after that the save is refused as a
        // whole.
        if (!document->open())
            return _refused(QStringLiteral("O documento não está aberto."));
        _write(*company, *document, _fields(request));
        return _reply({Row{{"Documento", document->internalId}}});
    });
    backend.setResponder(QStringLiteral("Document.Close"), [company](const Request &request) {
        Document *document = _document(*company, request);
        // A missing or cancelled document answers Fechado 0 instead of a fault. Closing one that
        // is already closed answers 1 again.
        if (!document || document->cancelled)
            return _reply({Row{{"Fechado", "0"}}});
        document->closed = true;
        return _reply({Row{{"Fechado", "1"}, {"Documento", document->internalId}}});
    });
    backend.setResponder(QStringLiteral("Document.Cancel"),
                         [company](const Request &r) { return _cancel(*company, r); });
    backend.setResponder(QStringLiteral("Document.Delete"),
                         [company](const Request &r) { return _delete(*company, r); });
    backend.setResponder(QStringLiteral("Document.Line.Create"),
                         [company](const Request &r) { return _lineWrite(*company, r, true); });
    backend.setResponder(QStringLiteral("Document.Line.Update"),
                         [company](const Request &r) { return _lineWrite(*company, r, false); });
    backend.setResponder(QStringLiteral("Document.Line.Delete"), [company](const Request &request) {
        Document *document = _document(*company, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        if (!document->open())
            return _declined(QStringLiteral("O documento já não está aberto: não aceita alterações às linhas."));
        const int id = _fields(request).value(u"Numero_Linha_Documento", "").toInt();
        // The other lines keep their numbers. A number that no line has removes nothing and still
        // answers well.
        document->lines.removeIf([id](const Line &line) { return line.number == id; });
        return _reply({});
    });
    _installSections(backend, company);
    // A customer's record names its payment days, which a new document's
    // due date counts from; the list's and the search's "Dias" is another
    // figure (the customer's band of days without an invoice).
    const auto record = backend.responder(QStringLiteral("Entity.Read"));
    // The earlier responder was taken before this one replaces it, and answers for customers the
    // company's list does not have.
    backend.setResponder(QStringLiteral("Entity.Read"), [company, record](const Request &request) {
        Row customer = company->customer(request.elementText(QStringLiteral("Query")).trimmed());
        if (customer.isEmpty())
            return record ? record(request) : _reply({});
        customer.insert(QStringLiteral("Dias"), QString::number(_paymentDays));
        return _reply({customer});
    });
    // The company's articles, as the document editor reads one (by query
    // text) for a line: its price with VAT, as the catalog has it, and
    // without, as the line takes it. The catalog's own screens name the
    // article in a field and read its whole record.
    const auto catalogRead = backend.responder(QStringLiteral("Catalog.Read"));
    backend.setResponder(QStringLiteral("Catalog.Read"), [company, catalogRead](const Request &request) {
        // Tests for null, not for empty: a Referencia element that is there but blank still
        // belongs to the catalog's own screens.
        if (catalogRead && !request.elementText(QStringLiteral("Referencia")).isNull())
            return catalogRead(request);
        const QString reference = request.elementText(QStringLiteral("Query")).trimmed();
        if (const DemoCompany::Article *article = company->article(reference))
            return _reply({Row{{"Referencia", article->reference},
                               {"Descricao", article->description},
                               {"Preco_Venda", MoneyText::formatCents(article->priceCents)},
                               {"Iva_Incluido", "1"},
                               {"Preco", MoneyText::formatCents(article->netCents())},
                               {"Codigo_Iva_Empresa", article->vatCode()},
                               {"Servico", article->service ? "1" : "0"},
                               {"Stock", article->service ? "0" : "1"}}});
        // An article the company does not have is left to the catalog, or reads as no rows when
        // there is none.
        return catalogRead ? catalogRead(request) : _reply({});
    });

    // Every document of the company in the A4 report, drawn as it stands.
    addDemoCompanyPrints(backend, company);

    // "Entregas": the company's delivery notes, found by number, customer
    // or address, newest first; a finalised one has gone out.
    const auto delivery = [company](const Document &document) {
        // Shared by the list and the single read, so both show the same values. The driver is the
        // one saved with the head, or a fixed name when none was.
        const DemoCompany::Customer customer = company->namedCustomer(document);
        return Row{{"Documento", document.numberText()},
                   {"Entidade", customer.name},
                   {"Morada", demoCustomerAddress(company->customer(customer.entity))},
                   {"Data", _day(document.date.date())},
                   {"Estado", document.closed ? "Entregue" : "Em preparação"},
                   {"Motorista", document.header.value(u"Nome_Expeditor", QStringLiteral("Rui Costa"))},
                   {"Observacoes", document.header.value(u"Observacoes")}};
    };
    backend.setResponder(QStringLiteral("Delivery.Query"), [company, delivery](const Request &request) {
        const QString search = request.elementText(QStringLiteral("Query")).trimmed().toLower();
        QList<const Document *> found;
        for (const Document &document : company->documents()) {
            // Cancelled notes and those without a number stay out of the list.
            if (document.type == u"GR" && !document.cancelled && !document.number.isEmpty())
                found.append(&document);
        }
        // A stable sort: notes of the same moment keep the company's order.
        std::stable_sort(found.begin(), found.end(),
                         [](const Document *a, const Document *b) { return a->date > b->date; });
        RowList rows;
        for (const Document *document : std::as_const(found)) {
            const Row row = delivery(*document);
            // The text is looked for in number, customer and address joined by spaces, so a search
            // can run across two of them. Driver and notes are not searched, and the list's rows
            // leave them out.
            const QString text = (row.value(u"Documento") + u' ' + row.value(u"Entidade") + u' '
                                  + row.value(u"Morada"))
                                     .toLower();
            if (search.isEmpty() || search == u"%" || text.contains(search))
                rows.append(Row{{"Documento", row.value(u"Documento")},
                                {"Entidade", row.value(u"Entidade")},
                                {"Morada", row.value(u"Morada")},
                                {"Data", row.value(u"Data")},
                                {"Estado", row.value(u"Estado")}});
        }
        return _reply(rows);
    });
    backend.setResponder(QStringLiteral("Delivery.Read"), [company, delivery](const Request &request) {
        // The query is the note's full number, as the list shows it, not the document's key. A
        // document of another type reads as no rows.
        const Document *document = company->documentNumbered(request.elementText(QStringLiteral("Query")));
        return _reply(document && document->type == u"GR" ? RowList{delivery(*document)} : RowList{});
    });

    // The types the back office issues, and any other the company's
    // documents have (a receipt, an order).
    backend.setResponder(QStringLiteral("Lookup.DocumentType"), [company](const Request &) {
        QSet<QString> used(_types.cbegin(), _types.cend());
        for (const Document &document : company->documents())
            used.insert(document.type);
        RowList types;
        // Goes through the series book, which gives the order and the description; the used types
        // merely pick from it.
        for (const DemoSeriesBook::Type &type : company->seriesBook()->types()) {
            if (!used.contains(type.code))
                continue;
            types.append(Row{{"Tipo", type.code},
                             {"Tipo_Documento", type.code},
                             {"Descricao", type.description},
                             {"Cliente", "1"},
                             {"Activo", "1"},
                             {"Recibo", type.code == u"RC" ? "1" : "0"},
                             {"Documento", "0"}});
        }
        return _reply(types);
    });
    DemoSeriesBook::install(backend, company->seriesBook());
    backend.setReply(QStringLiteral("Lookup.DocumentLineType"),
                     _reply({_listItem("Tipo", "P", "Produto"), _listItem("Tipo", "S", "Serviço")}));
    // The same codes that the samples' payments carry.
    backend.setReply(QStringLiteral("Lookup.PaymentMethod"),
                     _reply({_listItem("Codigo", "NU", "Numerário"), _listItem("Codigo", "MB", "Multibanco"),
                             _listItem("Codigo", "TR", "Transferência bancária")}));
    backend.setReply(QStringLiteral("Lookup.Currency"), _reply({_listItem("Moeda", "EUR", "Euro")}));
    backend.setReply(QStringLiteral("Lookup.Warehouse"), _reply(DemoCompany::warehouseRows()));
}
