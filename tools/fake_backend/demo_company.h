#pragma once

#include "demo_series.h"
#include "models/row.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class FakeBackend;

// One company's books in the demo: its customers, its articles, its series
// and every document any part of it issued, with their payments. Every area
// of the demo back end answers from it and writes into it, so a document
// issued on the point of sale, the salesperson terminal, the back office,
// the workshop or as a debt receipt is the same document in the documents
// list, the document search, the ledgers, the e-invoices and the point of
// sale's history. Money in cents, quantities in thousandths; every total is
// worked out from the lines, never stored.
//
// Data, from a demo data file (all optional): the customers of the reply
// "Entity.Initial.Read" and of "pos.customers"; the articles of
// "catalogue" (its categories and articles) and of "pos.articles"; the
// suppliers of "pos.suppliers"; the company's header "pos.company"; and the
// tax authority's codes of its series, one per document type,
// "shop.atCodes" ({"A": {"FS": "JJ37KX", "FT": "JJ52PD", ...}}).
class DemoCompany {
public:
    struct Article {
        QString reference;
        QString description;
        QString barcode; // EAN, empty when none
        QString category; // its category's name ("Cafetaria")
        QString categoryCode; // its category's code
        QString unit = QStringLiteral("Un");
        qint64 priceCents = 0; // VAT included
        int vatRate = 23; // percent
        QString law; // exemption law, for a rate of 0
        qint64 stockThousandths = 0;
        bool stockTracked = false;
        bool service = false;
        bool active = true;

        // The company's code of its VAT rate: N (23), I (13), R (6), E (0).
        QString vatCode() const;
        // The price without VAT, to the cent.
        qint64 netCents() const;
    };

    struct Category {
        QString code;
        QString description;
    };

    // A line of a ticket or a document. The point of sale prices with VAT
    // and takes a discount as an amount; the back office prices without
    // VAT and takes it as a percentage.
    struct Line {
        int number = 0;
        QString reference;
        QString description;
        QString category;
        QString flavours;
        QString unit;
        qint64 quantityThousandths = 0;
        qint64 unitCents = 0;
        bool taxIncluded = true;
        qint64 discountCents = 0; // with VAT included
        qint64 discountHundredths = 0; // without: a percentage, in hundredths
        int vatRate = 23;
        QString vatCode; // empty: the rate's own
        QString law;
        bool service = false;
        Row extra; // what the back office keeps of it as sent (warehouse, notes)

        qint64 grossCents() const; // quantity × unit price, to the cent
        qint64 totalCents() const; // with VAT
        qint64 netCents() const; // without
        qint64 taxCents() const { return totalCents() - netCents(); }
        qint64 discountAmountCents() const;
        QString code() const; // vatCode, or the rate's
    };

    // What lines owe at one VAT rate: the rate's base, without VAT, and
    // the VAT on it.
    struct VatShare {
        int rate = 0;
        qint64 baseCents = 0;
        qint64 taxCents = 0;
        // The part of the base from lines priced with VAT, and its VAT.
        qint64 includedBaseCents = 0;
        qint64 includedTaxCents = 0;
        // What the general discounts took from the lines priced without VAT.
        qint64 generalDiscountCents = 0;
    };
    // The VAT of lines, one share per rate, in the order the rates first
    // appear. VAT is worked out once per rate, never per line: on the
    // rate's base for lines priced without it (13 % of 8,09 is 1,05), after
    // the document's general discounts (percentages in hundredths, one after
    // the other); for lines priced with it, as the point of sale sells,
    // their total stands and the base is that total without its VAT. A
    // rate's base and VAT add up to its lines' total, and the shares to the
    // document's.
    static QList<VatShare> vatShares(const QList<Line> &lines, qint64 generalDiscount1 = 0,
                                     qint64 generalDiscount2 = 0);

    struct Payment {
        QString type; // "N", "M", "V", "NU", "MB", ...
        QString method; // its label
        qint64 cents = 0;
    };

    struct Customer {
        QString entity; // empty: none named
        QString vat;
        QString name;
    };

    // What a receipt paid of a document (of one instalment, when the
    // document is paid in instalments).
    struct Settlement {
        QString document;
        int sequence = 0;
        qint64 cents = 0; // signed as the document
    };

    struct Instalment {
        int sequence = 0;
        QDate due;
        qint64 cents = 0;
    };

    struct Document {
        QString internalId; // the server's key ("Documento")
        QString type;
        QString series;
        QString number; // in its type and series; empty until numbered
        QString atcud;
        QDateTime date;
        QDate due;
        Customer customer;
        QList<Line> lines;
        bool closed = true; // finalised
        bool cancelled = false;
        QString cancelReason;
        QString origin; // "documents", "pos", "vendedor", "repair", "receipt", ...
        QString currency = QStringLiteral("EUR");

        // The point of sale's.
        QString ticket; // the ticket it was issued under
        QString table;
        QList<Payment> payments; // what was taken, by kind: the change handed back is not in it
        qint64 changeCents = 0;
        QString paymentType;
        QString email;
        QString hash;
        QString originalDocument; // credit notes: the document they correct
        QString reason;

        // A receipt's: the documents it settles.
        QList<Settlement> settles;
        // An invoice paid in instalments.
        QList<Instalment> instalments;
        QHash<int, QString> debtClasses; // by sequence

        // The e-invoice submission.
        bool submitted = true;
        bool rejected = false;
        bool mailed = false;

        // The back office's: header fields as saved, and the complementary panels.
        Row header;
        RowList paymentRows;
        RowList seals;
        RowList files;
        RowList duplicates;
        RowList imports;
        QString repair; // the repair it bills
        // The back office's general discounts 1 and 2: percentages in
        // hundredths, taken one after the other from the lines priced
        // without VAT.
        qint64 generalDiscount1 = 0;
        qint64 generalDiscount2 = 0;

        // Its lines' VAT by rate, its general discounts taken.
        QList<VatShare> vatShares() const;
        // Worked out per VAT rate (vatShares): the base and its VAT.
        qint64 totalCents() const;
        qint64 netCents() const;
        qint64 taxCents() const;
        qint64 discountCents() const;
        // Each line's part of the total: its own total with VAT, the last
        // line of each rate taking what the rate's VAT rounds apart, so
        // that they add up to totalCents().
        QList<qint64> lineTotals() const;
        // "FT A/12".
        QString numberText() const;
        bool open() const { return !closed && !cancelled; }
        // Finalised and standing.
        bool standing() const { return closed && !cancelled; }
    };

    // An open item of a customer's debts: a document, or one of its
    // instalments, with what is still owed on it.
    struct DebtItem {
        QString document;
        int sequence = 0;
        QDate date;
        QDate due;
        qint64 totalCents = 0; // signed
        qint64 owedCents = 0; // signed
        QString classCode;
    };

    DemoCompany();
    static std::shared_ptr<DemoCompany> fromJson(const QJsonObject &root);
    // Adds what a data file holds; a later file adds to an earlier one.
    void addData(const QJsonObject &root);

    // The company a back end serves; none when nothing installed one.
    static std::shared_ptr<DemoCompany> of(const FakeBackend &backend);
    // The company a back end serves, an empty one made when none was.
    static std::shared_ptr<DemoCompany> on(FakeBackend &backend);
    static void keep(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company);

    // The types and series, which number every document.
    const std::shared_ptr<DemoSeriesBook> &seriesBook() const { return _book; }
    // The company's header on its point of sale and receipts.
    const Row &header() const { return _header; }

    // Articles.
    const QList<Article> &articles() const { return _articles; }
    const QList<Category> &categories() const { return _categories; }
    const Article *article(const QString &reference) const;
    Article *article(const QString &reference);
    // The article of a reference, else of a barcode: what a line may name.
    const Article *articleByCode(const QString &code) const;
    // Adds articles; a reference already known is replaced.
    void addArticles(const QList<Article> &articles);
    void addCategory(const Category &category);
    // The articles created while the back end runs (by the catalog's
    // "NOVO"), by reference.
    const QStringList &createdArticles() const { return _createdArticles; }
    void noteCreatedArticle(const QString &reference) { _createdArticles.append(reference); }
    // A line of an article as the back office makes it: priced without VAT.
    static Line articleLine(const Article &article, qint64 thousandths, qint64 discountHundredths = 0);
    // `count` lines of the company's goods (no services) worth about `cents`
    // with VAT in all, the articles chosen by `seed`; none when it sells none.
    QList<Line> sampleLines(qint64 cents, quint32 seed, int count = 1) const;
    // Articles of a JSON array of objects, with the names of the server's
    // rows (Referencia, Descricao, Preco_Venda, Iva, Categoria, ...) or
    // plain ones (reference, description, price, vat, category, ...).
    static QList<Article> articlesFromJson(const QJsonArray &array);

    // The company's warehouses, code and name, its main one first; every
    // part lists them ("Lookup.Warehouse") and stores in the main one.
    static const QList<std::pair<QString, QString>> &warehouses();
    static RowList warehouseRows();

    // Customers: the customer list, as every part names them.
    const RowList &customers() const { return _customers; }
    Row customer(const QString &code) const;
    // The customer with this code, else the first with this tax number.
    std::optional<Row> customer(const QString &entity, const QString &vat) const;
    // The customer who stands for a sale to no one named ("Consumidor
    // final", tax number 999999990); empty when the list has none.
    Row finalConsumer() const;
    // Creates (empty or "0" code: the number after the highest, the final
    // consumer's 99999990 aside) or changes a customer, the given fields
    // laid over its record; gives its code.
    QString saveCustomer(const Row &fields);
    // Codes of the customers created while the back end runs.
    const QStringList &createdCustomers() const { return _created; }
    // A customer's contacts and addresses, the first address its own.
    QHash<QString, RowList> &contacts() { return _contacts; }
    QHash<QString, RowList> &addresses() { return _addresses; }
    int nextSubRecord() { return ++_lastSubRecord; }
    // A customer's own address, as the first of its addresses, under a new
    // sub-record code.
    Row mainAddressOf(const Row &customer);
    const RowList &suppliers() const { return _suppliers; }
    void addSuppliers(const RowList &rows);

    // Documents, in the order they were made.
    const QList<Document> &documents() const { return _documents; }
    Document *document(const QString &internalId);
    const Document *document(const QString &internalId) const;
    // The document issued under a ticket.
    const Document *documentOfTicket(const QString &ticket) const;
    // "FT A/12", or type, series and number apart.
    const Document *documentNumbered(const QString &numberText) const;
    const Document *documentNumbered(const QString &type, const QString &series, const QString &number) const;
    // Adds a document under `key` (the next when 0), numbered when the
    // book settles (a sample document: numbered among the others by its
    // date); the reference holds until the next document is added.
    Document &add(Document document, int key = 0);
    // Adds a document and numbers it now, the next of its type and series.
    Document &issue(Document document);
    bool remove(const QString &internalId);
    // Cancels a document of any part; gives the refusal, empty when done.
    // One a standing receipt settles, wholly or in part, stays, as a real
    // server keeps it while the receipt stands; so does a receipt.
    QString cancel(const QString &internalId, const QString &reason);
    // Whether a part seeded its samples already (documents of this origin).
    bool holdsOrigin(const QString &origin) const;
    // Numbers the documents added since, in date order; while held, waits
    // until released. The whole shop holds the book while its parts seed
    // their documents, so that they are numbered in one date order.
    void settle();
    void hold() { ++_held; }
    void release();

    // "JJ37KX-12": the code the tax authority gave the type's series, and
    // the number, so no two documents share one; "0-12" while the type's
    // series is not communicated.
    QString atcud(const QString &type, const QString &series, const QString &number) const;

    // What the documents mean.
    static bool isSale(const QString &type); // FT, FS, FR, VD, NC
    static bool isInvoice(const QString &type); // what the tax authority is told of: FT, FS, FR, NC
    static bool isLedger(const QString &type); // what moves a current account: the sales and RC
    static bool paidAtIssue(const QString &type); // FS, FR, VD
    // What was paid when it was issued, signed as the document.
    qint64 paidCents(const Document &document) const;
    // What receipts paid of it (of one instalment; -1: of all), signed.
    qint64 settledCents(const QString &document, int sequence = -1) const;
    // The standing receipt that settles it, wholly or in part.
    const Document *receiptOf(const QString &document) const;
    // The total, negative for a credit note or a receipt.
    static qint64 signedTotal(const Document &document);
    // A customer's open items ("documentos"), oldest first; every
    // customer's when `customer` is empty.
    QList<DebtItem> debtItems(const QString &customer = {}) const;
    qint64 owedCents(const Document &document) const;
    // The sales (standing FT, FS, FR, VD; NC taking back): day and signed total.
    QList<std::pair<QDate, qint64>> sales() const;
    // A document's customer as a list names it: its own, or the final
    // consumer for a sale to no one named.
    Customer namedCustomer(const Document &document) const;
    // A document's type in words ("Fatura").
    QString typeName(const QString &type) const;

private:
    Document *_find(const QString &internalId);
    void _number(Document &document);

    std::shared_ptr<DemoSeriesBook> _book = std::make_shared<DemoSeriesBook>();
    Row _header;
    QList<Article> _articles;
    QList<Category> _categories;
    QStringList _createdArticles;
    RowList _customers;
    RowList _suppliers;
    QStringList _created;
    QHash<QString, RowList> _contacts;
    QHash<QString, RowList> _addresses;
    int _lastSubRecord = 0;
    QList<Document> _documents;
    QHash<QString, qsizetype> _index; // internal id → position
    int _lastKey = 0;
    int _held = 0;
};

// Lays the company's article of a row's "Referencia" over the row's own
// fields of it (Descricao, Preco_Venda, Taxa_Iva, EAN, Existencias), so a
// list the point of sale was given shows the article as it stands; a row
// of no article of the company, or no company, stays as it is.
void demoArticleOverlay(const DemoCompany *company, Row &row);
