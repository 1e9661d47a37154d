/*
 * Runs the debts, receipts and current accounts of the demo company over its one shared list of
 * documents, so every screen computes its figures from the same source. On installation it seeds a
 * ledger for each credit customer unless the company already holds one, then registers the
 * responders. A receipt takes several calls of one session: Prepare stores the chosen items,
 * Payment.Add collects payments, and Create consumes both and issues a document that settles the
 * items. Amounts are handled in whole cents and become text when a reply is built. Actions that
 * other parts may answer are registered here just when nobody has done so, which makes the order
 * of installation matter.
 */
#include "demo_finance.h"

#include "demo_company.h"
#include "demo_company_print.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "fake_backend.h"
#include "support/money_text.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Document = DemoCompany::Document;

// What a session prepared for its next receipt: the items it settles and
// the payments that pay them.
struct Sessions {
    // Kept as the rows the client sent, amounts still as text; Create reads them into cents.
    QHash<QString, RowList> payments; // by session
    // The key joins document and sequence, as in "5001|2" for the second instalment of document
    // 5001; sequence 0 stands for the whole document.
    QHash<QString, QList<std::pair<QString, qint64>>> prepared; // by session: "document|sequence", cents
};

// The ledgers' samples carry keys of their own, from this one on.
constexpr int _firstKey = 5001;

QString _day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// A deterministic spread of amounts and days for the demo.
quint32 _next(quint32 &seed)
{
    // The unsigned product wraps round, which is well defined. The result skips the lowest eight
    // bits, the least random ones in this kind of generator, and lies between 0 and 65535.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffff;
}

// "Fatura FT A/12": a document of the ledger as every screen names it.
QString _describe(const DemoCompany &company, const Document &document)
{
    return company.typeName(document.type) + u' ' + document.numberText();
}

// The customers of the customer list who buy on credit: the profile's.
QList<Row> _accountCustomers(const FakeBackend &backend, const DemoCompany &company)
{
    QList<Row> customers;
    for (const QString &code : demoShopProfile(backend).accountCustomers) {
        // A code of the profile that the company's customer list does not hold is passed over, so
        // nobody gets a ledger without a name and tax number to issue it to.
        const Row row = company.customer(code);
        if (!row.isEmpty())
            customers.append(row);
    }
    return customers;
}

// The customers with a ledger: those of the list with a finalised (or
// cancelled) invoice, credit note or receipt, in the order of the list.
RowList _ledgerCustomers(const DemoCompany &company)
{
    // Collected first and then matched against the customer list, which gives each customer once
    // and in the list's order, however many documents they have.
    QSet<QString> held;
    for (const Document &document : company.documents()) {
        if (!document.open() && DemoCompany::isLedger(document.type))
            held.insert(document.customer.entity);
    }
    RowList rows;
    for (const Row &customer : company.customers()) {
        if (held.contains(customer.value(u"Entidade")))
            rows.append(Row{{"Entidade", customer.value(u"Entidade")}, {"Nome", customer.value(u"Nome")}});
    }
    return rows;
}

// One ledger per customer: invoices on credit, credit notes and the
// receipts that settle them, all documents of the company, so the current
// account and the debts add up to the same balance.
void _seed(DemoCompany &company, const QList<Row> &customers, const QDate &today)
{
    // Both lambdas below draw from this counter, so invoices and receipts share one run of keys
    // across all customers.
    int key = _firstKey;
    // Early in the day, and none of today's later than now.
    const QDateTime now = QDateTime::currentDateTime();
    // The minute counts from 00:10. For the third customer (c = 2) an invoice falls at 00:12 and a
    // receipt at 00:42, so on a shared day the receipt sorts after the invoice. Just after
    // midnight the cap at now can make them equal.
    const auto dated = [now](const QDate &day, int minute) {
        return std::min(QDateTime(day, QTime(0, 10).addSecs(minute * 60)), now);
    };
    for (int c = 0; c < customers.size(); ++c) {
        const Row &customer = customers[c];
        const DemoCompany::Customer named{customer.value(u"Entidade"), customer.value(u"Contribuinte"),
                                          customer.value(u"Nome")};
        // Each customer starts from a seed of their own, 7919 for the first and 15838 for the
        // second, so their ledgers differ without depending on a random source.
        quint32 seed = 7919u * quint32(c + 1);
        // An invoice (or credit note) of about `cents`, on credit.
        const auto invoice = [&](const QString &type, const QDate &day, qint64 cents) -> QString {
            // The lambda hands back the key of the added document, and callers look the document
            // up by it when they need its real total or want to change it.
            Document document;
            document.origin = QStringLiteral("ledger");
            document.type = type;
            document.series = QStringLiteral("A");
            document.date = dated(day, c);
            document.due = day.addDays(30);
            document.customer = named;
            document.lines = company.sampleLines(cents, _next(seed), 1 + int(_next(seed) % 3));
            return company.add(std::move(document), key++).internalId;
        };
        // A receipt of the given parts of documents.
        const auto receipt = [&](const QDate &day, const QList<DemoCompany::Settlement> &paid) {
            Document made;
            made.origin = QStringLiteral("receipt");
            made.type = QStringLiteral("RC");
            made.series = QStringLiteral("A");
            made.date = dated(day, 30 + c);
            made.due = day;
            made.customer = named;
            made.settles = paid;
            // One bank transfer over the receipt's whole total. The total is asked for after the
            // settled parts are set, as this document has no lines.
            made.payments = {{QStringLiteral("TB"), QStringLiteral("Transferência bancária"), made.totalCents()}};
            company.add(std::move(made), key++);
        };
        // The months before the open items: two invoices a month, settled
        // by a receipt of both.
        for (int month = 12; month >= 7; --month) {
            QList<DemoCompany::Settlement> paid;
            for (int half = 0; half < 2; ++half) {
                // The first invoice falls 0 to 11 days before the month's mark and the second 14
                // to 25 days before it. With today 20 June and month 7 the mark is 20 November:
                // one invoice lies between 9 and 20 November, the other between 26 October and 6
                // November, and the receipt follows on the 25th.
                const QDate day = today.addMonths(-month).addDays(-int(_next(seed) % 12) - half * 14);
                const QString made = invoice(QStringLiteral("FT"), day, 2000 + qint64(_next(seed) % 60000));
                // The total is read back from the stored document because the lines only come to
                // about the amount asked for. Settling the requested figure could leave a few
                // cents open.
                paid.append({made, 0, company.document(made)->totalCents()});
            }
            receipt(today.addMonths(-month).addDays(5), paid);
        }
        // 15 to 25 open items over the last 200 days: mostly invoices, some
        // credit notes, some paid in part; one invoice in two instalments
        // within the month.
        const int count = 15 + int(_next(seed) % 11);
        for (int i = 0; i < count; ++i) {
            // Items 3, 10, 17 and 24 are credit notes, so a customer has two of them with 15 items
            // and four with 25.
            const bool credit = i % 7 == 3;
            // Between 1 and 200 days ago, so no open item is dated today.
            const QDate day = today.addDays(-int(_next(seed) % 200) - 1);
            const QString made = invoice(credit ? QStringLiteral("NC") : QStringLiteral("FT"), day,
                                         1500 + qint64(_next(seed) % 45000));
            Document *document = company.document(made);
            // Filed under sequence 0, the whole document, with a class from A to D.
            document->debtClasses.insert(0, QString(QChar(u'A' + int(_next(seed) % 4))));
            // Items 1, 5, 9, 13 and 21 where the count reaches them; 17 also fits the pattern but
            // is a credit note.
            if (i % 4 == 1 && !credit) {
                const qint64 total = document->totalCents();
                // Pays the larger half: of 10001 cents it settles 5001 and leaves 5000 owed.
                // Taking the half away from the total keeps the odd cent. The payment comes ten
                // days after the invoice, or today if that would lie ahead.
                receipt(std::min(day.addDays(10), today), {{made, 0, total - total / 2}});
            }
        }
        const QString split = invoice(QStringLiteral("FT"), today.addDays(-12), 36000);
        Document *instalments = company.document(split);
        const qint64 total = instalments->totalCents();
        // One instalment fell due two days ago and the other comes in 28 days, so the customer has
        // both an overdue and a coming one. The second is the remainder, 18000 and 18001 for a
        // total of 36001, so the two add up to the invoice exactly.
        instalments->instalments = {{1, today.addDays(-2), total / 2}, {2, today.addDays(28), total - total / 2}};
    }
    // Called once, when the documents and receipts of all customers are in.
    company.settle();
}

// A description in the session's language, as a real server writes its
// captions: the Portuguese one, or its English words.
QString _inLanguage(QString description, bool english)
{
    // Applied from top to bottom, so "Fatura simplificada " has to stand before "Fatura "; the
    // other way round would leave "Invoice simplificada". The spaces are part of the match and
    // keep the words apart from the number: "Nota de crédito NC A/3 (anulado)" becomes "Credit
    // note NC A/3 (cancelled)". The match minds case, so "Recibo " does not touch "Fatura-recibo
    // ".
    static const QList<std::pair<QString, QString>> words{{"Nota de crédito ", "Credit note "},
                                                          {"Fatura simplificada ", "Simplified invoice "},
                                                          {"Fatura-recibo ", "Invoice-receipt "},
                                                          {"Fatura ", "Invoice "},
                                                          {"Recibo ", "Receipt "},
                                                          {"Venda a dinheiro ", "Cash sale "},
                                                          {" (prestação ", " (instalment "},
                                                          {" (anulado)", " (cancelled)"},
                                                          {"Saldo anterior", "Previous balance"}};
    if (english) {
        for (const auto &[portuguese, inEnglish] : words)
            description.replace(portuguese, inEnglish);
    }
    return description;
}

// Trims and raises the session's language before comparing, so "en-gb" counts as English as well
// as "GB". Any other language gets the Portuguese text.
bool _english(const FakeBackend &backend, const Request &request)
{
    const QString language = demoSessionLanguage(backend, request.session).trimmed().toUpper();
    return language == u"GB" || language == u"US" || language.startsWith(u"EN");
}

// Builds one line of the debts table. An item whose document is not found is described by its key.
// The protest date, 15 days after the due date, is filled for trade bills and left empty for the
// other kinds.
Row _itemRow(const DemoCompany &company, const DemoCompany::DebtItem &item, const QString &kind, bool english)
{
    const Document *document = company.document(item.document);
    QString description = document ? _describe(company, *document) : item.document;
    // Added before the translation, which also covers the word for an instalment. Sequence 0 is
    // the whole document and gets no suffix.
    if (item.sequence > 0)
        description += QStringLiteral(" (prestação %1)").arg(item.sequence);
    return Row{{"Documento", item.document},
               {"Sequencia", QString::number(item.sequence)},
               {"Sistema", "0"},
               {"Data", _day(item.date)},
               {"Data_Documento", _day(item.date)},
               {"Data_Vencimento", _day(item.due)},
               {"Data_Protesto", kind == u"duplicatas" ? _day(item.due.addDays(15)) : QString()},
               {"Descricao", _inLanguage(description, english)},
               {"Valor_Total", MoneyText::formatCentsWithPoint(item.totalCents)},
               {"Valor_Divida", MoneyText::formatCentsWithPoint(item.owedCents)},
               {"Classe", item.classCode}};
}

// The open items of a customer of a kind: "documentos" every one; a trade
// bill ("duplicatas") and a sale ("vendas") are views of the newest whole
// invoice, so paying one settles the invoice.
QList<DemoCompany::DebtItem> _items(const DemoCompany &company, const QString &entity, const QString &kind)
{
    QList<DemoCompany::DebtItem> items = company.debtItems(entity);
    // Every kind other than "documentos", an empty one included, goes on to the single invoice
    // below.
    if (kind == u"documentos")
        return items;
    QList<DemoCompany::DebtItem> newest;
    for (const DemoCompany::DebtItem &item : std::as_const(items)) {
        const Document *document = company.document(item.document);
        // Leaves out instalments, items without a document and whatever is not an FT, credit notes
        // among them.
        if (item.sequence != 0 || !document || document->type != u"FT")
            continue;
        // With equal dates the later item of the list wins. The result holds one item at most, and
        // none when the customer has no whole invoice open.
        if (newest.isEmpty() || newest.first().date <= item.date)
            newest = {item};
    }
    return newest;
}

// The open items of a period; with "documentos", items before the start
// make one opening-balance row at the top.
RowList _debtRows(const DemoCompany &company, const Request &request, bool english)
{
    const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
    const QString kind = request.elementText(QStringLiteral("Ver")).trimmed();
    // The first ten characters are the date, so a value with a time behind it, such as "2024-03-01
    // 00:00:00", is read too.
    const QDate start = QDate::fromString(request.elementText(QStringLiteral("Data_Inicio")).left(10), Qt::ISODate);
    const QDate end = QDate::fromString(request.elementText(QStringLiteral("Data_Fim")).left(10), Qt::ISODate);
    RowList rows;
    qint64 before = 0;
    for (const DemoCompany::DebtItem &item : _items(company, entity, kind)) {
        // Both ends belong to the period: an item dated on the end day is listed, and one on the
        // start day is a row rather than part of the opening balance.
        if (item.date > end)
            continue;
        if (item.date < start)
            before += item.owedCents;
        else
            rows.append(_itemRow(company, item, kind, english));
    }
    // Open items of 100.00 and 50.00 before the start become one row of 150.00, dated the day
    // before it and marked by Documento "-1" and Sistema "1". No row is made when the sum is zero.
    // For the other kinds an older item is just left out.
    if (before != 0 && kind == u"documentos") {
        rows.prepend(Row{{"Documento", "-1"},
                         {"Sequencia", "0"},
                         {"Sistema", "1"},
                         {"Data", _day(start.addDays(-1))},
                         {"Descricao", _inLanguage(QStringLiteral("Saldo anterior"), english)},
                         {"Valor_Divida", MoneyText::formatCentsWithPoint(before)}});
    }
    return rows;
}

// A customer's movements: every finalised or cancelled invoice, credit
// note and receipt, oldest first. A document paid when it was issued
// carries what was paid as its credit (a credit note's refund as its
// debit), so it leaves nothing owed.
struct Movement {
    // Points at the company's document instead of copying it. The callers build the list anew for
    // each request and do not keep it.
    const Document *document = nullptr;
    qint64 debit = 0;
    qint64 credit = 0;
};

QList<Movement> _movements(const DemoCompany &company, const QString &entity)
{
    QList<Movement> movements;
    for (const Document &document : company.documents()) {
        if (document.open() || document.customer.entity != entity || !DemoCompany::isLedger(document.type))
            continue;
        Movement movement{&document};
        // A cancelled document stays in the list with zero on both sides, so it can be shown
        // without moving the balance.
        if (!document.cancelled) {
            const qint64 paid = company.paidCents(document);
            if (document.type == u"RC") {
                // A receipt counts by what it settles. Parts that come to 7000 cents are a credit
                // of 7000; a sum of -2000 becomes a debit of 2000, so neither column goes
                // negative.
                qint64 settled = 0;
                for (const DemoCompany::Settlement &part : document.settles)
                    settled += part.cents;
                (settled >= 0 ? movement.credit : movement.debit) = settled >= 0 ? settled : -settled;
            } else if (document.type == u"NC") {
                movement.credit = document.totalCents();
                // What was paid on a credit note counts as negative, being a refund. One of 50.00
                // refunded on issue has paid = -5000, which gives a credit and a debit of 5000
                // each and leaves nothing owed.
                movement.debit = -paid;
            } else {
                movement.debit = document.totalCents();
                // An invoice of 80.00 paid in full when issued has 8000 on both sides; one on
                // credit has its debit alone until a receipt comes.
                movement.credit = paid;
            }
        }
        movements.append(movement);
    }
    // The sort is stable, so documents of the same moment stay in the order the company holds
    // them. The running balance of the printed account relies on oldest first.
    std::stable_sort(movements.begin(), movements.end(),
                     [](const Movement &a, const Movement &b) { return a.document->date < b.document->date; });
    return movements;
}

// Gives the client what it needs to open a print page: the address of this server with the page's
// path, the session, and the filters of the request sent back unchanged. A session without a
// company is answered as company "1".
Row _printRow(const FakeBackend &backend, const Request &request, const QString &path)
{
    return Row{{"Servidor", QStringLiteral("127.0.0.1:%1%2").arg(backend.port()).arg(path)},
               {"Sessao", request.session},
               {"Empresa", demoSessionCompany(backend, request.session, QStringLiteral("1"))},
               {"Pais", "PT"},
               {"Utilizador", "demo"},
               {"Codigo_Lingua", "PT"},
               {"Entidade", request.elementText(QStringLiteral("Entidade"))},
               {"Data_Inicio", request.elementText(QStringLiteral("Data_Inicio"))},
               {"Data_Fim", request.elementText(QStringLiteral("Data_Fim"))},
               {"Moeda", request.elementText(QStringLiteral("Moeda"))},
               {"Morada", request.elementText(QStringLiteral("Morada"))}};
}

// An unknown customer is printed by code, so the heading of a report is not left blank.
QString _customerName(const DemoCompany &company, const QString &code)
{
    const Row customer = company.customer(code);
    return customer.isEmpty() ? code : customer.value(u"Nome");
}

FakeBackend::Reply _pdfReply(const QStringList &lines)
{
    return DemoReportPage::pdfReply(DemoReportPage::textPdf(lines));
}

QUrlQuery _query(const Request &request)
{
    // The path still holds the query string. QUrlQuery leaves a plus sign as it is, so pluses are
    // made spaces before parsing; a real plus arrives as %2B and is untouched by this.
    const QString target = QString::fromUtf8(request.path);
    return QUrlQuery(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
}

void _installDebts(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company,
                   const std::shared_ptr<Sessions> &sessions)
{
    // The lambdas need the backend later, to look up the language and port of a session. The plain
    // pointer suits them because the backend itself holds these responders.
    FakeBackend *server = &backend;
    backend.setResponder(QStringLiteral("DebtReceipt.Entity.Query"),
                         [company](const Request &) { return _rows(_ledgerCustomers(*company)); });
    backend.setResponder(QStringLiteral("DebtReceipt.Query"), [company, server](const Request &request) {
        return _rows(_debtRows(*company, request, _english(*server, request)));
    });
    // Sends the client to the page answered just below, so the two paths must stay the same.
    backend.setResponder(QStringLiteral("DebtReceipt.Print.Query"), [server](const Request &request) {
        return _rows({_printRow(*server, request, QStringLiteral("/debt.aspx"))});
    });
    backend.setGetResponder(QStringLiteral("/debt.aspx"), [company](const Request &request) {
        const QUrlQuery query = _query(request);
        const QString entity = query.queryItemValue(QStringLiteral("ent"));
        QStringList lines{
            QStringLiteral("Extrato de dívida"), _customerName(*company, entity),
            QStringLiteral("Período: %1 a %2")
                .arg(query.queryItemValue(QStringLiteral("i")), query.queryItemValue(QStringLiteral("f"))),
            QString()};
        // Summed in cents and formatted once at the end, so the total matches the listed items
        // exactly.
        qint64 total = 0;
        for (const DemoCompany::DebtItem &item : company->debtItems(entity)) {
            const Document *document = company->document(item.document);
            lines << QStringLiteral("%1  %2  %3")
                         .arg(_day(item.date), document ? document->numberText() : item.document,
                              DemoReportPage::money(item.owedCents));
            total += item.owedCents;
        }
        lines << QString() << QStringLiteral("Total em dívida: %1").arg(DemoReportPage::money(total));
        return _pdfReply(lines);
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Class.Save"), [company](const Request &request) {
        const QString code = request.elementText(QStringLiteral("Classe"));
        // The class is kept per sequence, so each instalment can have its own, while 0 marks the
        // whole document. A sequence that is no number counts as 0. The code is echoed back
        // whether or not the document is found.
        if (Document *document = company->document(request.elementText(QStringLiteral("Documento"))))
            document->debtClasses.insert(request.elementText(QStringLiteral("Sequencia")).toInt(), code);
        return _rows({Row{{"Classe", code}}});
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Prepare"), [sessions](const Request &request) {
        QList<std::pair<QString, qint64>> chosen;
        // The text of Selections is itself XML, with one row element per chosen item and its
        // values in attributes. That is why it gets a second reader of its own.
        QXmlStreamReader reader(request.elementText(QStringLiteral("Selections")));
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"row") {
                const auto attributes = reader.attributes();
                // Joined with a bar here and taken apart at the bar in DebtReceipt.Create, so the
                // two must change together.
                chosen.append({attributes.value(QStringLiteral("Documento")).toString() + u'|'
                                   + attributes.value(QStringLiteral("Sequencia")).toString(),
                               MoneyText::readCentsOr0(attributes.value(QStringLiteral("Valor")).toString())});
            }
        }
        // Malformed XML or an empty choice is refused before anything is stored, which leaves an
        // earlier preparation of the session as it was.
        if (reader.hasError() || chosen.isEmpty())
            return _rows({Row{{"Success", "0"}}});
        sessions->prepared.insert(request.session, chosen);
        // A new choice starts without payments. The client therefore has to prepare first and add
        // payments after; any added before this call are dropped.
        sessions->payments.remove(request.session);
        return _rows({Row{{"Success", "1"}}});
    });
}

void _installReceipts(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company,
                      const std::shared_ptr<Sessions> &sessions)
{
    // One list answers for four kinds, told apart by Kind. A series row also names the document
    // type it belongs to, so series A is listed twice, for RC and for RE, and B once.
    backend.setResponder(QStringLiteral("DebtReceipt.Lookup"), [](const Request &) {
        return _rows({Row{{"Kind", "Type"}, {"Codigo", "RC"}, {"Descricao", "Recibo"}},
                      Row{{"Kind", "Type"}, {"Codigo", "RE"}, {"Descricao", "Recibo de adiantamento"}},
                      Row{{"Kind", "Series"}, {"Codigo", "A"}, {"Descricao", "Série A"}, {"Tipo_Documento", "RC"}},
                      Row{{"Kind", "Series"}, {"Codigo", "B"}, {"Descricao", "Série B"}, {"Tipo_Documento", "RC"}},
                      Row{{"Kind", "Series"}, {"Codigo", "A"}, {"Descricao", "Série A"}, {"Tipo_Documento", "RE"}},
                      Row{{"Kind", "Payment"}, {"Codigo", "NU"}, {"Descricao", "Numerário"}},
                      Row{{"Kind", "Payment"}, {"Codigo", "MB"}, {"Descricao", "Multibanco"}},
                      Row{{"Kind", "Payment"}, {"Codigo", "TB"}, {"Descricao", "Transferência bancária"}},
                      Row{{"Kind", "Account"}, {"Codigo", "CX"}, {"Descricao", "Caixa"}},
                      Row{{"Kind", "Account"}, {"Codigo", "BCP"}, {"Descricao", "Conta à ordem BCP"}}});
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Payment.Query"), [sessions](const Request &request) {
        return _rows(sessions->payments.value(request.session));
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Payment.Add"), [sessions](const Request &request) {
        static const QHash<QString, QString> names{
            {"NU", "Numerário"}, {"MB", "Multibanco"}, {"TB", "Transferência bancária"}};
        const QString type = request.elementText(QStringLiteral("Tipo_Pagamento"));
        // The first payment of a session creates its list. A type missing from the names is
        // described by its own code.
        sessions->payments[request.session].append(
            Row{{"Tipo_Pagamento", type},
                {"Valor", request.elementText(QStringLiteral("Valor"))},
                {"Descricao", names.value(type, type)},
                {"Banco", request.elementText(QStringLiteral("Banco"))},
                {"Conta", request.elementText(QStringLiteral("Conta"))},
                {"Numero", request.elementText(QStringLiteral("Numero"))},
                {"Numero_Deposito", request.elementText(QStringLiteral("Numero_Deposito"))},
                {"Data_Pagamento", request.elementText(QStringLiteral("Data_Pagamento"))}});
        return _rows({Row{{"Success", "1"}}});
    });
    // The customer's receipts, each a document of the company.
    backend.setResponder(QStringLiteral("DebtReceipt.Created.Query"), [company](const Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        // The reply opens with a confirmation row under document "0", so it has a row even for a
        // customer without receipts. Receipts follow it, cancelled ones left out.
        RowList rows{Row{{"Confirmed", "1"}, {"Documento", "0"}}};
        for (const Document &document : company->documents()) {
            if (document.type == u"RC" && !document.cancelled && document.customer.entity == entity)
                rows.append(Row{{"Documento", document.internalId},
                                {"Sistema", "0"},
                                {"Valor_Total", MoneyText::formatCentsWithPoint(document.totalCents())}});
        }
        return _rows(rows);
    });
    // A receipt is a document of the company: numbered the next of its
    // series, it settles the prepared items.
    backend.setResponder(QStringLiteral("DebtReceipt.Create"), [company, sessions](const Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        // Both are taken out of the session, so a repeated Create finds nothing and cannot issue
        // the receipt twice. This happens before the check below, so after a refusal the client
        // has to prepare and add payments again.
        const auto chosen = sessions->prepared.take(request.session);
        const RowList payments = sessions->payments.take(request.session);
        qint64 total = 0;
        for (const Row &payment : payments)
            total += MoneyText::readCentsOr0(payment.value(u"Valor"));
        // Refused when nothing was prepared or when the payments add up to zero, which includes
        // there being none.
        if (chosen.isEmpty() || total == 0)
            return _rows({Row{{"Erro", "1"}, {"Erro_Texto", "Não há documentos preparados para o recibo."}}});
        const Row customer = company->customer(entity);
        Document receipt;
        receipt.origin = QStringLiteral("receipt");
        receipt.type = QStringLiteral("RC");
        QString series = request.elementText(QStringLiteral("Serie")).trimmed();
        // A series the company does not know, or none at all, falls back to A.
        receipt.series = company->seriesBook()->knows(series) ? series : QStringLiteral("A");
        // Dated as asked, with its references, as a document's head keeps them.
        const QDate day = QDate::fromString(request.elementText(QStringLiteral("Data_Documento")).trimmed(),
                                            Qt::ISODate);
        // The asked day gets the present time of day, which orders receipts of one day by when
        // they were made. A missing or unreadable day means now.
        receipt.date = day.isValid() ? QDateTime(day, QTime::currentTime()) : QDateTime::currentDateTime();
        receipt.due = receipt.date.date();
        for (const QString &name : {QStringLiteral("Referencia_Externa"), QStringLiteral("Observacoes")})
            receipt.header.insert(name, request.elementText(name).trimmed());
        receipt.customer = {entity, customer.value(u"Contribuinte"), customer.value(u"Nome")};
        // "5001|2" becomes document 5001, sequence 2, with the cents chosen in Prepare.
        for (const auto &[key, cents] : chosen)
            receipt.settles.append({key.section(u'|', 0, 0), key.section(u'|', 1, 1).toInt(), cents});
        for (const Row &payment : payments)
            receipt.payments.append(
                {payment.value(u"Tipo_Pagamento"), payment.value(u"Descricao"), MoneyText::readCentsOr0(payment.value(u"Valor"))});
        // The receipt is moved into the company and must not be used after this; the key given to
        // it is read from the issued document.
        const Document &issued = company->issue(std::move(receipt));
        return _rows({Row{{"Success", "1"}, {"Documento", issued.internalId}}});
    });
    // A receipt read whole, as the documents read it (when they are not
    // installed, the receipts answer it alone).
    if (!backend.responder(QStringLiteral("Document.Read")))
        backend.setResponder(QStringLiteral("Document.Read"), [company](const Request &request) {
            const Document *document = company->document(request.elementText(QStringLiteral("Query")).trimmed());
            // An unknown key is answered with no rows rather than an error.
            if (!document)
                return _rows({});
            Row head{{"Documento", document->internalId},
                     {"Tipo_Documento", document->type},
                     {"Serie", document->series},
                     {"Data_Documento", _day(document->date.date())},
                     {"Entidade", document->customer.entity},
                     {"Moeda", document->currency},
                     {"Referencia_Externa", ""},
                     {"Observacoes", ""},
                     {"Valor_Total", MoneyText::formatCentsWithPoint(document->totalCents())}};
            // Runs after the blank defaults, so a reference or note kept by DebtReceipt.Create
            // replaces them, and a document without a header still has both columns.
            for (const auto &[name, value] : document->header)
                head.insert(name, value);
            return _rows({head});
        });
}

void _installAccounts(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company)
{
    FakeBackend *server = &backend;
    backend.setResponder(QStringLiteral("CurrentAccount.Entity.Query"),
                         [company](const Request &) { return _rows(_ledgerCustomers(*company)); });
    backend.setResponder(QStringLiteral("CurrentAccount.Query"), [company, server](const Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        const QDate start = QDate::fromString(request.elementText(QStringLiteral("Data_Inicio")).left(10), Qt::ISODate);
        const QDate end = QDate::fromString(request.elementText(QStringLiteral("Data_Fim")).left(10), Qt::ISODate);
        const bool english = _english(*server, request);
        RowList rows;
        qint64 before = 0;
        for (const Movement &movement : _movements(*company, entity)) {
            const Document &document = *movement.document;
            const QDate day = document.date.date();
            // What lies before the period goes into the opening balance and gets no row of its
            // own.
            if (day < start) {
                before += movement.debit - movement.credit;
                continue;
            }
            if (day > end)
                continue;
            // Marks a row as settled when it is a receipt itself or when the company finds a
            // receipt for the document.
            const bool settled = document.type == u"RC" || company->receiptOf(document.internalId);
            rows.append(Row{{"Documento", document.internalId},
                            {"Data_Movimento", _day(day)},
                            {"Data", _day(day)},
                            {"Descricao",
                             _inLanguage(_describe(*company, document)
                                             + (document.cancelled ? QStringLiteral(" (anulado)") : QString()),
                                         english)},
                            {"Valor_Debito", document.cancelled ? QStringLiteral("0") : MoneyText::formatCentsWithPoint(movement.debit)},
                            {"Valor_Credito", document.cancelled ? QStringLiteral("0") : MoneyText::formatCentsWithPoint(movement.credit)},
                            {"Anulado", document.cancelled ? "1" : "0"},
                            {"Abatido", settled ? "1" : "0"},
                            {"Sistema", "0"},
                            {"Motivo_Estado", document.cancelReason}});
        }
        // Put in front after the loop, when the balance is known, and also when it is zero. It
        // fills one side: debits of 500.00 and credits of 620.00 before the start make -12000
        // cents, shown as a credit of 120.00.
        rows.prepend(Row{{"Documento", "0"},
                         {"Data", _day(start)},
                         {"Descricao", _inLanguage(QStringLiteral("Saldo anterior"), english)},
                         {"Valor_Debito", before > 0 ? MoneyText::formatCentsWithPoint(before) : QStringLiteral("0")},
                         {"Valor_Credito", before < 0 ? MoneyText::formatCentsWithPoint(-before) : QStringLiteral("0")},
                         {"Sistema", "1"}});
        return _rows(rows);
    });
    // The path is empty, so this row gives the host and port without a page.
    backend.setResponder(QStringLiteral("CurrentAccount.Print.Query"),
                         [server](const Request &request) { return _rows({_printRow(*server, request, QString())}); });
    backend.setGetResponder(QStringLiteral("/current-account.aspx"), [company](const Request &request) {
        const QUrlQuery query = _query(request);
        const QString entity = query.queryItemValue(QStringLiteral("Entidade"));
        const QString start = query.queryItemValue(QStringLiteral("Inicio")).left(10);
        const QString end = query.queryItemValue(QStringLiteral("Fim")).left(10);
        QStringList lines{QStringLiteral("Extrato de conta corrente"), _customerName(*company, entity),
                          QStringLiteral("Período: %1 a %2").arg(start, end), QString()};
        qint64 balance = 0;
        for (const Movement &movement : _movements(*company, entity)) {
            // Counted before the period is checked, so the printed balance includes what came
            // earlier: 100.00 from before the start and an invoice of 50.00 inside it print as
            // 150.00. Moving this below the check would lose the opening balance.
            balance += movement.debit - movement.credit;
            const QString day = _day(movement.document->date.date());
            // The dates are compared as text, which works because yyyy-MM-dd sorts by day. A
            // cancelled document is left out and has moved the balance by nothing.
            if (movement.document->cancelled || day < start || day > end)
                continue;
            lines << QStringLiteral("%1  %2  %3  %4  saldo %5")
                         .arg(day, _describe(*company, *movement.document), DemoReportPage::money(movement.debit),
                              DemoReportPage::money(movement.credit), DemoReportPage::money(balance));
        }
        return _pdfReply(lines);
    });
    // The current account's cancel, as the documents' (when they are not
    // installed, the ledgers answer it alone).
    if (!backend.responder(QStringLiteral("Document.Cancel")))
        backend.setResponder(QStringLiteral("Document.Cancel"), [company](const Request &request) {
            // The key is looked for in Query first and in Documento when that is blank, so both
            // forms of the request work.
            QString key = request.elementText(QStringLiteral("Query")).trimmed();
            if (key.isEmpty())
                key = request.elementText(QStringLiteral("Documento")).trimmed();
            // The company answers with the reason for refusing, which goes to the client as the
            // error text; an empty reason means the document was cancelled.
            if (const QString refusal = company->cancel(key, request.elementText(QStringLiteral("Motivo")));
                !refusal.isEmpty())
                return _rows({Row{{"Erro", "1"}, {"Erro_Texto", refusal}}});
            return _rows({Row{{"Documento", key}, {"Anulado", "1"}}});
        });
}

} // namespace

qint64 demoOpenDebtCents(const FakeBackend &backend)
{
    // Looks for a company without needing a writable backend. Where there is none the debt is
    // zero, so this can be asked before anything is installed.
    const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend);
    qint64 owed = 0;
    if (!company)
        return owed;
    // Called without a customer, so the sum runs over the open items of the whole company.
    for (const DemoCompany::DebtItem &item : company->debtItems())
        owed += item.owedCents;
    return owed;
}

// Parts that answer Document.Read, Document.Cancel, Lookup.Currency or Company.Header have to be
// installed before this one for their answers to be left in place.
void installDemoFinance(FakeBackend &backend, QDate today)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::on(backend);
    // One set of prepared items and payments, shared by the debts and the receipts: the first
    // group fills it and the second uses it up.
    const auto sessions = std::make_shared<Sessions>();
    // Documents of the "ledger" origin show that the seeding was done before. Running it again
    // would add a second ledger under the same run of keys and double the balances.
    if (!company->holdsOrigin(QStringLiteral("ledger")))
        _seed(*company, _accountCustomers(backend, *company), today);
    _installDebts(backend, company, sessions);
    _installReceipts(backend, company, sessions);
    _installAccounts(backend, company);
    // The ledger's documents and receipts in the A4 report.
    addDemoCompanyPrints(backend, company);

    // A plain list of three currencies, enough for the screens here to work without the part that
    // otherwise answers this.
    if (!backend.responder(QStringLiteral("Lookup.Currency")))
        backend.setResponder(QStringLiteral("Lookup.Currency"), [](const Request &) {
            return _rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}, Row{{"Moeda", "USD"}, {"Descricao", "Dólar"}},
                          Row{{"Moeda", "GBP"}, {"Descricao", "Libra"}}});
        });
    if (!backend.responder(QStringLiteral("Company.Header")))
        backend.setResponder(QStringLiteral("Company.Header"), [](const Request &) {
            return _rows({Row{{"Cabecalho", "<strong>Padaria Central, Lda.</strong>"}}});
        });
}
