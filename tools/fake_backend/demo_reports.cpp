/*
 * Answers the back end's e-invoice requests and draws the PDF report page, working on the
 * documents of the DemoCompany that belongs to the back end. Installing first makes sure there are
 * customers and sample invoices, then registers responders that share one Shop. A print request
 * stores the chosen keys under its session, and a later GET of /login.aspx naming that session
 * turns them into a PDF. Listing, filtering and mailing go straight to the company's documents,
 * and rows are built anew for each request, so a document issued or changed elsewhere shows in the
 * next answer.
 */
#include "demo_reports.h"

#include "demo_company.h"
#include "demo_company_print.h"
#include "demo_mail.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

namespace {

using Document = DemoCompany::Document;

// The e-invoices' samples carry keys of their own, from this one on.
constexpr int _firstKey = 9001;

// State shared by the responders below. Each one captures the same shared_ptr, so the Shop lives
// on after installDemoReports returns, and what one request stores the next can read.
struct Shop {
    std::shared_ptr<DemoCompany> company;
    // Holds the raw comma-separated text of the request. The keys are looked up only when the
    // report is drawn.
    QHash<QString, QString> lastPrepared; // documents of the last print, by session
    RowList entityRecords;
    std::optional<DemoPos::MailServer> mail;
};

// The submissions' customers when the back end has no customer list.
const RowList &_fallbackCustomers()
{
    // Static, because the function returns a reference that must outlive the call.
    static const RowList customers{
        {{"Entidade", "1"}, {"Nome", "Pastelaria Estrela, Lda."}, {"Contribuinte", "508234565"}},
        {{"Entidade", "2"}, {"Nome", "Café Avenida"}, {"Contribuinte", "501234560"}},
        {{"Entidade", "3"}, {"Nome", "Maria Fernandes"}, {"Contribuinte", "234567899"}},
        {{"Entidade", "4"}, {"Nome", "Oficina Rápida Auto"}, {"Contribuinte", "514567899"}},
        {{"Entidade", "5"}, {"Nome", "Restaurante O Farol"}, {"Contribuinte", "502345675"}},
    };
    return customers;
}

// When the tax authority registered a document: ten minutes after it was
// issued, never later than now nor on a later day (every list shows a
// document on one day); it was sent three minutes after that, or
// now, whichever came first.
QDateTime _registered(const Document &document)
{
    // The inner max covers documents issued within the day's last minute. One issued at 23:55
    // would register at 00:05 the next day and is held at 23:59; one issued at 23:59:30 is already
    // past that limit and registers at its own time instead of before it.
    const QDateTime dayEnd(document.date.date(), QTime(23, 59));
    return std::min({document.date.addSecs(600), std::max(dayEnd, document.date), QDateTime::currentDateTime()});
}

QString _stamp(const QDateTime &moment)
{
    // Year first and zero-padded, so that text order is time order and the first ten characters
    // are the day. Fiscal.Query relies on both.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Forty invoices of the last week, paid when issued, each registered ten
// minutes after it was issued, the newest five hours ago: before the point
// of sale's day. Some were rejected, some are still pending, some already
// mailed.
void _seed(DemoCompany &company, const QList<Row> &customers)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        // Goes round the customers in turn. The list must not be empty, or the remainder would
        // divide by zero; the caller checks this.
        const Row &customer = customers[i % customers.size()];
        Document document;
        document.origin = QStringLiteral("einvoice");
        document.type = QStringLiteral("FT");
        document.series = QStringLiteral("A");
        // Four hours lie between one invoice and the next. The first is issued 5 h 10 min ago and
        // the last (i = 39) 161 h 10 min ago, a little under seven days; the extra 600 seconds
        // make up for the ten minutes that _registered adds.
        document.date = now.addSecs(-qint64(i) * 4 * 3600 - 5 * 3600 - 600);
        document.due = document.date.date().addDays(30);
        document.customer = {customer.value(u"Entidade"), customer.value(u"Contribuinte"), customer.value(u"Nome")};
        // The arguments depend on i alone, so each start asks for the same forty sets of lines.
        // The first stays between 900 and 3299: for i = 5 it is 900 + 2885 % 2400 = 1385, and the
        // second is 58.
        document.lines = company.sampleLines(900 + (i * 577) % 2400, quint32(i * 11 + 3), 3);
        // Set after the lines, because the amount paid is the total of the document as filled in
        // so far.
        document.payments = {{QStringLiteral("NU"), QStringLiteral("Numerário"), document.totalCents()}};
        // Rejection wins over the two flags below. Six of the forty are rejected (i = 3, 10, 17,
        // 24, 31, 38); i = 24 would also fall among the pending ones, but counts as rejected. That
        // leaves seven pending and 27 accepted.
        document.rejected = i % 7 == 3;
        document.mailed = !document.rejected && i % 3 == 0;
        document.submitted = !document.rejected && i % 5 != 4;
        // The keys run from 9001 to 9040.
        company.add(std::move(document), _firstKey + i);
    }
    company.settle();
}

// A submission as the e-invoice list reads it.
Row _row(const DemoCompany &company, const Document &document)
{
    // The state is tested in the order rejected, submitted, pending, so the rejected flag decides
    // even if the submitted one is set. An invoice issued at 10:00 shows as registered at 10:10
    // and sent at 10:13; asked for at 10:05, both columns show 10:05. The sending time stays empty
    // unless the document was submitted.
    const DemoCompany::Customer customer = company.namedCustomer(document);
    const QDateTime registered = _registered(document);
    return Row{{"Documento", document.internalId},
               {"Nome", customer.name},
               {"Entidade", customer.entity},
               {"Descricao",
                document.rejected        ? QStringLiteral("Rejeitada")
                    : document.submitted ? QStringLiteral("Aceite")
                                         : QStringLiteral("Pendente")},
               {"Data_Registo", _stamp(registered)},
               {"Data_Envio",
                document.submitted ? _stamp(std::min(registered.addSecs(180), QDateTime::currentDateTime()))
                                   : QString()},
               {"Erro", document.rejected ? "1" : "0"},
               {"Erro_", document.rejected ? QStringLiteral("NIF do adquirente inválido") : QString()},
               {"Email", document.mailed ? "1" : "0"},
               {"Numero_Documento", document.numberText()},
               {"Nfe", document.submitted ? QStringLiteral("ATCUD ") + document.atcud : QString()}};
}

// The e-invoices: the company's standing invoices, simplified invoices,
// invoice-receipts and credit notes, whichever part issued them.
QList<const Document *> _submissions(const DemoCompany &company)
{
    // The pointers lead into the company's own documents. They are meant for use within one
    // request and should not be kept, since documents may be added later.
    QList<const Document *> found;
    for (const Document &document : company.documents()) {
        if (document.standing() && !document.number.isEmpty() && DemoCompany::isInvoice(document.type))
            found.append(&document);
    }
    // Newest first. The stable sort leaves documents of the same moment in the company's order, so
    // the list does not shuffle between requests.
    std::stable_sort(found.begin(), found.end(),
                     [](const Document *a, const Document *b) { return a->date > b->date; });
    return found;
}

// Finds one submission by its key, ignoring blanks around it. Gives null for an unknown key, a
// document that no longer stands or a type that is not an invoice, so callers must test the
// result.
const Document *_submission(const DemoCompany &company, const QString &key)
{
    const Document *document = company.document(key.trimmed());
    return document && document->standing() && DemoCompany::isInvoice(document->type) ? document : nullptr;
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// What every report row carries: the report server is this back end.
Row _printBase(const FakeBackend &backend, const FakeBackend::Request &request)
{
    // The port is read at each request, not at installation. The session is handed back because
    // the report page finds the prepared documents under the session it is given.
    return Row{{QStringLiteral("Servidor"), QStringLiteral("127.0.0.1:%1").arg(backend.port())},
               {QStringLiteral("Sessao"), request.session},
               {QStringLiteral("Empresa"), demoSessionCompany(backend, request.session, QStringLiteral("1"))},
               {QStringLiteral("Utilizador"), QStringLiteral("demo")},
               {QStringLiteral("Pais"), QStringLiteral("PT")},
               {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")},
               {QStringLiteral("E_Mail_Utilizador"), QStringLiteral("demo@ombrel.pt")}};
}

// The customer's e-mail address, from its record.
QString _email(const Shop &shop, const QString &entity)
{
    // A customer the company knows settles the answer, even if its address is blank; the given
    // records are searched only for an entity the company does not have. An empty result means
    // there is no address, and the mail request then skips the document.
    const Row customer = shop.company->customer(entity);
    if (!customer.isEmpty())
        return customer.firstNonBlank({u"E_Mail", u"Email"});
    for (const Row &row : shop.entityRecords) {
        if (row.value(u"Entidade") == entity)
            return row.firstNonBlank({u"E_Mail", u"Email"});
    }
    return QString();
}

// The e-invoice's PDF to its customer, through the shop's SMTP server and
// under the company's name, as the receipts of the point of sale go.
void _mail(FakeBackend &backend, const DemoPos::MailServer &mail, const QString &sender,
           const DemoPrintedDocument &document, const QString &number, const QString &to)
{
    MailMessage message;
    message.fromAddress = mail.from;
    message.fromName = sender;
    message.to = to;
    message.subject = document.title;
    message.plainBody = QStringLiteral("Caro cliente,\n\nSegue em anexo a %1 (%2).\n")
                            .arg(document.title, DemoReportPage::money(document.totalCents()));
    // Blanks and slashes in the number become hyphens to make a plain file name: "FT A/12" would
    // give "FT-A-12.pdf". The replacing is done on a copy because QString::replace changes the
    // string it is called on.
    message.attachments.append({DemoReportPage::pdf({document}),
                                QString(number).replace(u' ', u'-').replace(u'/', u'-') + QStringLiteral(".pdf"),
                                QByteArrayLiteral("application/pdf")});
    sendDemoMail(&backend, mail, std::move(message));
}

// Draws the documents asked for into one PDF. Mode "fiscal" takes the list the session prepared
// last; any other mode takes the single key in "d". Keys that are not found are passed over as
// long as at least one document is, and are named only when there is nothing to print.
QByteArray _report(const Shop &shop, const QUrlQuery &query, const QString &session)
{
    const QString mode = query.queryItemValue(QStringLiteral("m"));
    QStringList documents;
    if (mode == u"fiscal")
        documents = shop.lastPrepared.value(session).split(u',', Qt::SkipEmptyParts);
    else
        documents = {query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded)};
    QList<DemoPrintedDocument> printed;
    QStringList missing;
    for (const QString &key : std::as_const(documents)) {
        if (const Document *document = shop.company->document(key.trimmed()))
            printed.append(demoPrintedDocument(*shop.company, *document));
        else
            missing.append(key);
    }
    // Still answers with a PDF, holding one line of text, so the reader sees why no document came.
    // An empty list, as for a session that prepared nothing, gives "Sem documentos."; otherwise
    // the missing keys are listed.
    if (printed.isEmpty())
        return DemoReportPage::textPdf(
            {missing.isEmpty()
                 ? QStringLiteral("Sem documentos.")
                 : QStringLiteral("Documento %1 não encontrado.").arg(missing.join(QStringLiteral(", ")))});
    return DemoReportPage::pdf(printed);
}

} // namespace

// Call this once the back end has its company, its shop profile and any customer store, because
// all three are looked up here and not again later.
void installDemoReports(FakeBackend &backend, RowList entityRecords, std::optional<DemoPos::MailServer> mail)
{
    auto shop = std::make_shared<Shop>();
    shop->company = DemoCompany::on(backend);
    shop->entityRecords = std::move(entityRecords);
    shop->mail = std::move(mail);
    // The submissions' customers: the profile's of the customer list; the
    // records given, or the area's own, when the company has no list.
    if (shop->company->customers().isEmpty()) {
        // Saving them into the company lets the lookups by code just below find them, and the
        // other parts see the same customers.
        for (const Row &record : shop->entityRecords.isEmpty() ? _fallbackCustomers() : shop->entityRecords)
            shop->company->saveCustomer(record);
    }
    QList<Row> customers;
    // The profile's order decides who gets which sample invoice. Codes the company does not know
    // are left out, and the remaining customers share all forty.
    for (const QString &code : demoShopProfile(backend).invoiceCustomers) {
        const Row customer = shop->company->customer(code);
        if (!customer.isEmpty())
            customers.append(customer);
    }
    // The origin check keeps a second installation on the same company from adding the samples
    // again under the same keys.
    if (!customers.isEmpty() && !shop->company->holdsOrigin(QStringLiteral("einvoice")))
        _seed(*shop->company, customers);
    // The responders keep this plain pointer, so the back end must stay at the same address for as
    // long as they can be called.
    FakeBackend *server = &backend;

    // Offers only customers that have a submission, in the order of the company's list. The entity
    // "0" put in front is the one Fiscal.Query reads as no filter.
    backend.setResponder(QStringLiteral("Fiscal.Entity.Query"), [shop](const FakeBackend::Request &) {
        QSet<QString> held;
        for (const Document *document : _submissions(*shop->company))
            held.insert(shop->company->namedCustomer(*document).entity);
        RowList rows{
            Row{{QStringLiteral("Entidade"), QStringLiteral("0")}, {QStringLiteral("Nome"), QStringLiteral("Todos")}}};
        for (const Row &customer : shop->company->customers()) {
            if (held.contains(customer.value(u"Entidade")))
                rows.append(Row{{QStringLiteral("Entidade"), customer.value(u"Entidade")},
                                {QStringLiteral("Nome"), customer.value(u"Nome")}});
        }
        return _rows(rows);
    });
    // Filters by the day of registration, both ends included. Days are compared as text, so the
    // bounds must come as yyyy-MM-dd. An empty start sets no lower bound, while an empty end
    // matches no row.
    backend.setResponder(QStringLiteral("Fiscal.Query"), [shop](const FakeBackend::Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        const QString start = request.elementText(QStringLiteral("Inicio")).trimmed();
        const QString end = request.elementText(QStringLiteral("Fim")).trimmed();
        RowList rows;
        for (const Document *document : _submissions(*shop->company)) {
            const Row row = _row(*shop->company, *document);
            const QString day = row.value(u"Data_Registo").left(10);
            if ((entity.isEmpty() || entity == u"0" || row.value(u"Entidade") == entity) && day >= start && day <= end)
                rows.append(row);
        }
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("Fiscal.Print.Prepare"), [shop, server](const FakeBackend::Request &request) {
        // A new request replaces the session's earlier list. Drawing the report does not clear it,
        // so the page can be loaded again.
        shop->lastPrepared.insert(request.session, request.elementText(QStringLiteral("Documentos")));
        Row row = _printBase(*server, request);
        row.insert(QStringLiteral("Relatorio"), QStringLiteral("EFATURA"));
        return _rows({row});
    });
    // Prints a single submission: the row itself names the document, and the session's prepared
    // list stays untouched. A key that is not a submission gives no rows.
    backend.setResponder(QStringLiteral("Fiscal.Document.Print.Query"),
                         [shop, server](const FakeBackend::Request &request) {
                             const QString key = request.elementText(QStringLiteral("Documento")).trimmed();
                             const Document *document = _submission(*shop->company, key);
                             if (!document)
                                 return _rows({});
                             Row row = _printBase(*server, request);
                             row.insert(QStringLiteral("Relatorio"), QStringLiteral("EFATURA"));
                             row.insert(QStringLiteral("Documento"), key);
                             row.insert(QStringLiteral("Entidade"), shop->company->namedCustomer(*document).entity);
                             return _rows({row});
                         });
    // Each ticked submission goes to its customer's address; only what was
    // handed to the mail server is marked as mailed.
    backend.setResponder(QStringLiteral("Fiscal.Email.Select"), [shop, server](const FakeBackend::Request &request) {
        // Checked first, so that without a mail server nothing is marked as mailed and the client
        // gets an error row instead of a count.
        if (!shop->mail)
            return _rows(
                {Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                     {QStringLiteral("Erro_Texto"),
                      QStringLiteral("O envio de documentos por e-mail não está configurado neste servidor.")}}});
        const QStringList keys = request.elementText(QStringLiteral("Documentos")).split(u',', Qt::SkipEmptyParts);
        int sent = 0;
        for (const QString &key : keys) {
            // Looked up twice because _submission returns a const document, while the mailed flag
            // has to be set on the company's own one.
            Document *document = shop->company->document(key.trimmed());
            if (!document || !_submission(*shop->company, key))
                continue;
            // Documents without an address are passed over and not counted: of three keys, one
            // unknown and one without an address, "Enviados" is 1.
            const QString to = _email(*shop, shop->company->namedCustomer(*document).entity);
            if (to.isEmpty())
                continue;
            _mail(*server, *shop->mail, shop->company->header().value(u"Empresa_Nome"),
                  demoPrintedDocument(*shop->company, *document), document->numberText(), to);
            // Shows as "Email" 1 in the next Fiscal.Query.
            document->mailed = true;
            ++sent;
        }
        return _rows({Row{{QStringLiteral("Enviados"), QString::number(sent)}}});
    });
    // A read that names a known customer gets that record alone; the
    // customer store, when the demo has one, answers with its records as
    // saved.
    const auto store = backend.responder(QStringLiteral("Entity.Read"));
    // The earlier responder is captured before this one takes its place, so it can still be called
    // and gets the whole request. The given records answer only if there was none.
    backend.setResponder(QStringLiteral("Entity.Read"), [shop, store](const FakeBackend::Request &request) {
        if (store)
            return store(request);
        const QString code = request.elementText(QStringLiteral("Query")).trimmed();
        RowList matching;
        for (const Row &row : shop->entityRecords) {
            if (row.value(u"Entidade") == code)
                matching.append(row);
        }
        // A code that matches nothing, an empty one included, gets all the records.
        return _rows(matching.isEmpty() ? shop->entityRecords : matching);
    });

    const auto report = [shop](const FakeBackend::Request &request) {
        const QString target = QString::fromUtf8(request.path);
        // QUrlQuery leaves a plus sign as it is, so pluses become blanks before parsing:
        // "d=FT+A/12" asks for "FT A/12". An encoded plus (%2B) is not affected, as it is decoded
        // later. Without a question mark indexOf gives -1, and the whole target is parsed.
        const QUrlQuery query(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
        return DemoReportPage::pdfReply(_report(*shop, query, query.queryItemValue(QStringLiteral("s"))));
    };
    backend.setGetResponder(QStringLiteral("/login.aspx"), report);
    addDemoCompanyPrints(backend, shop->company);
}
