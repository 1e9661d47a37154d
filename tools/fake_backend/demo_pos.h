#pragma once

#include "demo_company.h"
#include "models/row.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FakeBackend;

// The demo shop's point of sale, kept in memory while the demo back end
// runs: tables, open tickets with their lines, customer and payment parts,
// and the closes that turn them into documents of the company
// (DemoCompany), whose articles it sells and whose customers it names.
// Money in cents, quantities in thousandths; every total is computed,
// never stored.
//
// Data, under the key "pos" of the demo data file (all optional):
//   "company":      {"Empresa_Nome": ..., "Morada": ..., "NIF_Empresa": ..., "Telefone": ...}
//   "documentType": the company's ticket document type ("FS")
//   "series":       the series of closed documents ("A")
//   "tables":       the number of tables (12); table 0 is always there
//   "firstTicket":  the first ticket number (101)
//   "lookups":      {"ReadCountry": [{"Codigo", "Descricao"}], "ReadActivity": ..., "ReadState": ...,
//                    "ReadCity": ...}
// and, for the company: "articles", "customers" and "suppliers" (see
// DemoCompany).
class DemoPos {
public:
    using Article = DemoCompany::Article;
    using Line = DemoCompany::Line;
    using Payment = DemoCompany::Payment;
    using Customer = DemoCompany::Customer;
    using Document = DemoCompany::Document;

    struct Ticket {
        QString number;
        QString table;
        QDateTime opened;
        QList<Line> lines;
        int nextLine = 1;
        Customer customer;
        QList<Payment> payments;

        qint64 totalCents() const;
    };

    // What a close asks for. Empty texts take the defaults: the company's
    // document type, its series, payment "N".
    struct CloseRequest {
        QString documentType;
        QString series;
        QString paymentType;
        Customer customer; // replaces the ticket's when its entity or tax number is given
        QString customerName; // the name the document is issued to; empty: the customer's
        QString email;
        QString originalDocument;
        QString reason;
        // A partial close: line number → quantity in thousandths taken from
        // that line. Empty: the whole ticket.
        QMap<int, qint64> partialLines;
        // A partial close's payment parts, as its request carries them.
        QList<Payment> payments;
    };

    struct CloseResult {
        QString error; // empty on success
        std::optional<Document> document;
        QString issuedTicket; // the ticket number of the document
        QString remainingTicket; // a partial close: the ticket that keeps the rest; empty when nothing is left
    };

    // The point of sale of `company`, set up from the "pos" key of a data file.
    explicit DemoPos(std::shared_ptr<DemoCompany> company, const QJsonObject &pos = {});
    // The shop of a demo data file: its company (see DemoCompany) and its
    // "pos" key.
    static std::shared_ptr<DemoPos> fromJson(const QJsonObject &root);
    static QList<Article> articlesFromJson(const QJsonArray &array) { return DemoCompany::articlesFromJson(array); }
    // Adds articles to the company; a reference already known is replaced.
    void addArticles(const QList<Article> &articles) { _company->addArticles(articles); }
    const std::shared_ptr<DemoCompany> &company() const { return _company; }

    // Answers every point-of-sale operation of tickets, tables, payments,
    // customers, stock, orders, reports, history and e-mail addresses, and
    // the closes: POS.Close and POS.PartialClose turn a ticket into a
    // document with closeTicket, and a request repeated under the same
    // ComId is answered again without a second document.
    static void install(FakeBackend &backend, std::shared_ptr<DemoPos> pos);

    // The SMTP server a document e-mail goes through (the demo's local one);
    // without it, sending says e-mail is not set up on this server.
    struct MailServer {
        QString host;
        int port = 587;
        QString user;
        QString password;
        QString from;
        bool implicitTls = false;
    };
    std::optional<MailServer> mailServer;

    // The time tickets open and documents are issued at (now, unless a test
    // fixes it).
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }
    QDateTime now() const { return _clock ? _clock() : QDateTime::currentDateTime(); }

    // The hook of the closes: the ticket's lines (or the chosen part of
    // them) become a numbered document; a whole ticket leaves its table. The
    // payments recorded on the ticket (a partial close: those of its
    // request) go with the document; with none, one part of the payment
    // type for the whole total. What they give over the total is change,
    // handed back out of the cash parts.
    CloseResult closeTicket(const QString &ticket, const CloseRequest &request);

    // The state, for tests and for the closes.
    const Article *article(const QString &reference) const { return _company->article(reference); }
    // The article of a reference, else of a barcode: what a line may name.
    const Article *articleByCode(const QString &code) const { return _company->articleByCode(code); }
    const QList<Article> &articles() const { return _company->articles(); }
    const Ticket *openTicket(const QString &table) const; // table in canonical form ("7")
    const Ticket *ticket(const QString &number) const;
    // The company's document issued under a ticket.
    const Document *document(const QString &ticket) const { return _company->documentOfTicket(ticket); }
    // Every document of the company, in the order they were made.
    const QList<Document> &documents() const { return _company->documents(); }
    QStringList tables() const;
    QString documentType() const { return _documentType; }
    // The company's book, which its documents are numbered in; the shop's
    // series is added to it.
    const std::shared_ptr<DemoSeriesBook> &seriesBook() const { return _company->seriesBook(); }

    // The operations behind the replies. Each gives an error text, empty
    // when it was done. A line's reference may be an article's barcode.
    QString insert(const QString &command, const QString &table, const QString &reference, qint64 quantity,
                   const QString &price, const QString &discount);
    // A copy of a closed document into the table's ticket ("0": a new one).
    QString copy(const QString &ticket, const QString &table, const QString &type, const QString &series,
                 const QString &number, QString *resultTicket);
    QString discount(const QString &ticket, qint64 percentScaled, qint64 amountCents);
    QString join(const QString &destination, const QStringList &sources);
    QString setCustomer(const QString &ticket, const QString &entity, const QString &vat);
    // The temporary entry of a table on entry-only terminals: lines kept
    // apart from the table's ticket until committed. insertEntry takes the
    // commands of insert; commitEntry moves the lines into the table's
    // ticket and gives the lines it moved.
    const Ticket *entry(const QString &table) const;
    QString insertEntry(const QString &command, const QString &table, const QString &reference, qint64 quantity,
                        const QString &price, const QString &discount);
    QString commitEntry(const QString &table, QList<Line> *committed);
    QString clearPayments(const QString &ticket);
    QString addPayment(const QString &ticket, const Payment &payment);

    // Customers (the company's list), suppliers, lookups, stock and orders.
    const RowList &customers() const { return _company->customers(); }
    const RowList &suppliers() const { return _company->suppliers(); }
    RowList lookup(const QString &action) const { return _lookups.value(action); }
    // Rows added to a lookup list after those of the data file.
    void addLookupRows(const QString &action, const RowList &rows) { _lookups[action] += rows; }
    void addSuppliers(const RowList &rows) { _company->addSuppliers(rows); }
    // The customer with this code, else the first with this tax number.
    std::optional<Row> customer(const QString &entity, const QString &vat = {}) const
    {
        return _company->customer(entity, vat);
    }
    // Creates (empty or "0" code) or updates a customer; gives its code.
    QString saveCustomer(const Row &fields) { return _company->saveCustomer(fields); }
    QString saveStock(const QString &reference, const QString &quantity, const QString &operation);
    // The open stock document a count ("Stock": INV) or a goods receipt
    // ("Entrance": GRE) writes its lines into, numbered when its first line
    // comes and kept open (the back office closes it): its row
    // (Tipo_Documento, Serie, Documento).
    Row stockDocument(const QString &operation);
    QString addOrderLine(const Row &line);
    // The customer's open order for the address, closed as a document of
    // the company ("ENC A/1"): its row (Documento, Tipo_Documento, Total);
    // none when it has no lines.
    std::optional<Row> closeOrder(const QString &entity, const QString &address);

private:
    Ticket *_ticket(const QString &number);
    Ticket &_openTicketFor(const QString &table);
    void _dropIfEmpty(const QString &ticketNumber);
    QString _nextTicket();

    std::shared_ptr<DemoCompany> _company;
    QString _documentType = QStringLiteral("FS");
    QString _series = QStringLiteral("A");
    int _tableCount = 12;
    qint64 _nextTicketNumber = 101;
    QList<Ticket> _tickets;
    QHash<QString, RowList> _lookups;
    RowList _orderLines; // lines of open orders, each with its Entity and Address
    QList<Ticket> _entries; // temporary entries, one per table
    QHash<QString, int> _stockDocuments; // document type → number of the open one
    std::function<QDateTime()> _clock;
};
