#include "demo_reports.h"

#include "demo_mail.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QUrlQuery>
#include <memory>

namespace {

struct Customer {
    QString code;
    QString name;
};

struct Line {
    QString description;
    int quantity;
    qint64 cents; // the unit price without VAT
    int rate;
};

struct Shop {
    QList<Customer> customers;
    RowList submissions;
    QHash<QString, QString> lastPrepared; // documents of the last print, by session
    RowList entityRecords;
    std::optional<DemoPos::MailServer> mail;
    std::shared_ptr<DemoSeriesBook> book;
};

// The submissions' customers when the back end has no customer list.
const QList<Customer> &_customers()
{
    static const QList<Customer> customers{
        {QStringLiteral("C0001"), QStringLiteral("Padaria Central, Lda.")},
        {QStringLiteral("C0002"), QStringLiteral("Café Avenida")},
        {QStringLiteral("C0003"), QStringLiteral("Maria Fernandes")},
        {QStringLiteral("C0004"), QStringLiteral("Oficina Rápida Auto")},
        {QStringLiteral("C0005"), QStringLiteral("Restaurante O Farol")},
    };
    return customers;
}

// Three lines per document, chosen by its number.
QList<Line> _lines(int document)
{
    static const QList<Line> articles{
        {QStringLiteral("Café expresso"), 1, 57, 23},           {QStringLiteral("Pastel de nata"), 1, 98, 23},
        {QStringLiteral("Água 0,5 L"), 1, 85, 6},                {QStringLiteral("Tosta mista"), 1, 285, 23},
        {QStringLiteral("Sumo de laranja natural"), 1, 228, 23}, {QStringLiteral("Bolo de arroz"), 1, 106, 23},
    };
    QList<Line> lines;
    for (int i = 0; i < 3; ++i) {
        Line line = articles[(document + i * 2) % articles.size()];
        line.quantity = 1 + (document + i) % 4;
        lines.append(line);
    }
    return lines;
}

// Forty invoices of the last week, each registered ten minutes after it
// was issued, the newest five hours ago: before the point of sale's day,
// which is numbered after them. Their numbers are the company's book's,
// given as it settles.
void _makeSubmissions(const std::shared_ptr<Shop> &shared)
{
    Shop &shop = *shared;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        const Customer &customer = shop.customers[i % shop.customers.size()];
        const QDateTime registered = now.addSecs(-qint64(i) * 4 * 3600 - 5 * 3600);
        const bool error = i % 7 == 3;
        const bool mailed = !error && i % 3 == 0;
        const bool sent = !error && i % 5 != 4;
        shop.submissions.append(Row{
            {QStringLiteral("Documento"), QString::number(9001 + i)},
            {QStringLiteral("Nome"), customer.name},
            {QStringLiteral("Entidade"), customer.code},
            {QStringLiteral("Descricao"), error ? QStringLiteral("Rejeitada") : sent ? QStringLiteral("Aceite")
                                                                                  : QStringLiteral("Pendente")},
            {QStringLiteral("Data_Registo"), registered.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
            {QStringLiteral("Data_Envio"),
             sent ? registered.addSecs(180).toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString()},
            {QStringLiteral("Erro"), error ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Erro_"), error ? QStringLiteral("NIF do adquirente inválido") : QString()},
            {QStringLiteral("Email"), mailed ? QStringLiteral("1") : QStringLiteral("0")},
        });
        shop.book->reserve(QStringLiteral("FT"), QStringLiteral("A"), registered.addSecs(-600),
                           [shared, i, sent](int number) {
                               Row &row = shared->submissions[i];
                               row.insert(QStringLiteral("Numero_Documento"), QStringLiteral("FT A/%1").arg(number));
                               row.insert(QStringLiteral("Nfe"),
                                          sent ? QStringLiteral("ATCUD JJ37KX-%1").arg(number) : QString());
                           });
    }
    shop.book->settle();
}

const Row *_submission(const Shop &shop, const QString &document)
{
    for (const Row &row : shop.submissions) {
        if (row.value(u"Documento") == document.trimmed())
            return &row;
    }
    return nullptr;
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// What every report row carries: the report server is this back end.
Row _printBase(const FakeBackend &backend, const FakeBackend::Request &request)
{
    return Row{{QStringLiteral("Servidor"), QStringLiteral("127.0.0.1:%1").arg(backend.port())},
               {QStringLiteral("Sessao"), request.session},
               {QStringLiteral("Empresa"), demoSessionCompany(backend, request.session, QStringLiteral("1"))},
               {QStringLiteral("Utilizador"), QStringLiteral("demo")},
               {QStringLiteral("Pais"), QStringLiteral("PT")},
               {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")},
               {QStringLiteral("E_Mail_Utilizador"), QStringLiteral("demo@ombrel.pt")}};
}

// The e-invoice's document: three lines chosen by its number.
DemoPrintedDocument _submissionDocument(const Row &submission)
{
    const QString document = submission.value(u"Documento");
    DemoPrintedDocument printed;
    printed.type = QStringLiteral("FT");
    printed.title = QStringLiteral("Fatura %1").arg(submission.value(u"Numero_Documento"));
    printed.entity = submission.value(u"Entidade");
    printed.customer = submission.value(u"Nome");
    printed.date = submission.value(u"Data_Registo").left(10);
    for (const Line &line : _lines(document.toInt()))
        printed.lines.append(DemoPrintedDocument::taxedLine(line.description, QString::number(line.quantity),
                                                            line.cents, line.cents * line.quantity, line.rate));
    printed.notes.append(QStringLiteral("Documento interno: %1").arg(document));
    return printed;
}

// The customer's e-mail address, from its record.
QString _email(const Shop &shop, const QString &entity)
{
    for (const Row &row : shop.entityRecords) {
        if (row.value(u"Entidade") == entity)
            return row.firstNonBlank({u"E_Mail", u"Email"});
    }
    return QString();
}

// The e-invoice's PDF to its customer, through the shop's SMTP server, as
// the receipts of the point of sale go.
void _mail(FakeBackend &backend, const DemoPos::MailServer &mail, const Row &submission, const QString &to)
{
    const DemoPrintedDocument document = _submissionDocument(submission);
    MailMessage message;
    message.fromAddress = mail.from;
    message.fromName = QStringLiteral("Ombrel Demo");
    message.to = to;
    message.subject = document.title;
    message.plainBody = QStringLiteral("Caro cliente,\n\nSegue em anexo a %1 (%2).\n").arg(
        document.title, DemoReportPage::money(document.totalCents()));
    message.attachments.append({DemoReportPage::pdf({document}),
                                submission.value(u"Numero_Documento").replace(u' ', u'-').replace(u'/', u'-')
                                    + QStringLiteral(".pdf"),
                                QByteArrayLiteral("application/pdf")});
    sendDemoMail(&backend, mail, std::move(message));
}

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
    for (const QString &document : std::as_const(documents)) {
        if (const Row *submission = _submission(shop, document))
            printed.append(_submissionDocument(*submission));
        else
            missing.append(document);
    }
    if (printed.isEmpty())
        return DemoReportPage::textPdf({missing.isEmpty() ? QStringLiteral("Sem documentos.")
                                                          : QStringLiteral("Documento %1 não encontrado.")
                                                                .arg(missing.join(QStringLiteral(", ")))});
    return DemoReportPage::pdf(printed);
}

} // namespace

void installDemoReports(FakeBackend &backend, RowList entityRecords, std::optional<DemoPos::MailServer> mail,
                        std::shared_ptr<DemoSeriesBook> book)
{
    auto shop = std::make_shared<Shop>();
    shop->entityRecords = std::move(entityRecords);
    shop->mail = std::move(mail);
    shop->book = book ? std::move(book) : std::make_shared<DemoSeriesBook>();
    QList<std::pair<QString, QString>> fallback;
    for (const Customer &customer : _customers())
        fallback.append({customer.code, customer.name});
    for (const auto &[code, name] : demoNamedCustomers(backend, demoShopProfile(backend).invoiceCustomers, fallback))
        shop->customers.append({code, name});
    if (!shop->customers.isEmpty())
        _makeSubmissions(shop);
    FakeBackend *server = &backend;

    backend.setResponder(QStringLiteral("Fiscal.Entity.Query"), [shop](const FakeBackend::Request &) {
        RowList rows{Row{{QStringLiteral("Entidade"), QStringLiteral("0")}, {QStringLiteral("Nome"), QStringLiteral("Todos")}}};
        for (const Customer &customer : shop->customers)
            rows.append(Row{{QStringLiteral("Entidade"), customer.code}, {QStringLiteral("Nome"), customer.name}});
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("Fiscal.Query"), [shop](const FakeBackend::Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        const QString start = request.elementText(QStringLiteral("Inicio")).trimmed();
        const QString end = request.elementText(QStringLiteral("Fim")).trimmed();
        RowList rows;
        for (const Row &row : shop->submissions) {
            const QString day = row.value(u"Data_Registo").left(10);
            if ((entity.isEmpty() || entity == u"0" || row.value(u"Entidade") == entity) && day >= start && day <= end)
                rows.append(row);
        }
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("Fiscal.Print.Prepare"), [shop, server](const FakeBackend::Request &request) {
        shop->lastPrepared.insert(request.session, request.elementText(QStringLiteral("Documentos")));
        Row row = _printBase(*server, request);
        row.insert(QStringLiteral("Relatorio"), QStringLiteral("EFATURA"));
        return _rows({row});
    });
    backend.setResponder(QStringLiteral("Fiscal.Document.Print.Query"), [shop, server](const FakeBackend::Request &request) {
        const QString document = request.elementText(QStringLiteral("Documento")).trimmed();
        const Row *submission = _submission(*shop, document);
        if (!submission)
            return _rows({});
        Row row = _printBase(*server, request);
        row.insert(QStringLiteral("Relatorio"), QStringLiteral("EFATURA"));
        row.insert(QStringLiteral("Documento"), document);
        row.insert(QStringLiteral("Entidade"), submission->value(u"Entidade"));
        return _rows({row});
    });
    // Each ticked submission goes to its customer's address; only what was
    // handed to the mail server is marked as mailed.
    backend.setResponder(QStringLiteral("Fiscal.Email.Select"), [shop, server](const FakeBackend::Request &request) {
        if (!shop->mail)
            return _rows({Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                              {QStringLiteral("Erro_Texto"),
                               QStringLiteral("O envio de documentos por e-mail não está configurado neste servidor.")}}});
        const QStringList documents = request.elementText(QStringLiteral("Documentos")).split(u',', Qt::SkipEmptyParts);
        int sent = 0;
        for (Row &row : shop->submissions) {
            if (!documents.contains(row.value(u"Documento")))
                continue;
            const QString to = _email(*shop, row.value(u"Entidade"));
            if (to.isEmpty())
                continue;
            _mail(*server, *shop->mail, row, to);
            row.insert(QStringLiteral("Email"), QStringLiteral("1"));
            ++sent;
        }
        return _rows({Row{{QStringLiteral("Enviados"), QString::number(sent)}}});
    });
    // A read that names a known customer gets that record alone; the
    // customer store, when the demo has one, answers with its records as
    // saved.
    const auto store = backend.responder(QStringLiteral("Entity.Read"));
    backend.setResponder(QStringLiteral("Entity.Read"), [shop, store](const FakeBackend::Request &request) {
        if (store)
            return store(request);
        const QString code = request.elementText(QStringLiteral("Query")).trimmed();
        RowList matching;
        for (const Row &row : shop->entityRecords) {
            if (row.value(u"Entidade") == code)
                matching.append(row);
        }
        return _rows(matching.isEmpty() ? shop->entityRecords : matching);
    });

    const auto report = [shop](const FakeBackend::Request &request) {
        const QString target = QString::fromUtf8(request.path);
        const QUrlQuery query(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
        return DemoReportPage::pdfReply(_report(*shop, query, query.queryItemValue(QStringLiteral("s"))));
    };
    backend.setGetResponder(QStringLiteral("/login.aspx"), report);
}
