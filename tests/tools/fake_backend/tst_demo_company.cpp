// The demo shop as one company's books, walked with the program's own
// services against the demo back end as `scripts/run.sh --demo` installs
// it: a document issued anywhere (the back office, the point of sale, the
// salesperson terminal, a debt receipt) is the same document, with the
// same number and total, in the documents list, the document search, the
// ledgers (the debts while it is owed), the e-invoices and the point of
// sale's history; a ticket carries its series' ATCUD; the point of sale
// knows the back office's customers and sells the catalog's articles as
// the catalog saves them; and the dashboard's figures are those of the
// documents.
#include "demo_companies_test.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "pdf_text.h"
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/reports/pos_history_document.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_data_from_session.h"
#include "pos/services/vendedor/pos_vendedor_service.h"
#include "services/catalog/catalog_service.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_service.h"
#include "services/finance/debt_receipt_service.h"
#include "services/finance/debt_selection.h"
#include "services/finance/fiscal_print.h"
#include "services/finance/fiscal_service.h"
#include "services/print/document_print.h"
#include "services/workspace/admin_service.h"
#include "services/workspace/workspace_service.h"
#include "support/money_text.h"

#include <QRegularExpression>
#include <QTest>

using TestSupport::run;

namespace {

// Where a document shows, each with the total it shows there.
using Seen = QMap<QString, qint64>;

// A document as the part that issued it names it.
struct Issued {
    QString number; // "FT A/12"
    qint64 cents = 0;
};

QString _today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

qint64 _cents(QString money)
{
    money.remove(u' ').remove(u'€');
    return MoneyText::readCents(money).value_or(-1);
}

// The customer every road here sells to: a customer of the list who buys
// on credit.
const QString _customer = QStringLiteral("5");
const QString _customerVat = QStringLiteral("502345675");

} // namespace

class TestDemoCompany : public DemoCompaniesTest {
    Q_OBJECT

    GlobalData _terminal(const BrevantSession &session) const
    {
        return posDataFromSession(session, _backend->url().toString());
    }

    // ---- the four roads that issue a document ------------------------------

    // "NOVO" and "FINALIZAR" in the documents: an invoice of two lines,
    // finalised and not paid.
    Issued _backOfficeInvoice()
    {
        const DocumentService documents(_service, _shop);
        const Row record{
            {"Entidade", _customer}, {"Tipo_Documento", "FT"}, {"Serie", "A"}, {"Data_Documento", _today()}};
        const auto saved = run(documents.save(
            record,
            {Row{{"Referencia", "PAD01"}, {"Quantidade", "24"}}, Row{{"Referencia", "CAF02"}, {"Quantidade", "3"}}},
            true));
        if (!saved.ok())
            return {};
        const QString key = saved.value->number;
        if (!run(documents.run(DocumentAction::finalise, key, record)).ok())
            return {};
        const auto header = run(documents.header(key));
        if (!header.ok() || !*header.value)
            return {};
        return {(*header.value)->value(u"Numero_Visivel"), _cents((*header.value)->value(u"Valor_Total"))};
    }

    // A sale on the point of sale, closed as an invoice to the customer's
    // tax number, paid in cash.
    Issued _pointOfSaleClose()
    {
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        const GlobalData terminal = _terminal(_shop);
        for (const auto &[reference, quantity] : QList<std::pair<QString, int>>{{"CAF01", 4}, {"PAS01", 4}}) {
            if (!run(PosTicketService::insertPOS(terminal, "I", "11", "", quantity, reference, "1.0")).ok())
                return {};
        }
        const auto open = run(PosTicketService::getMesaTalao(terminal, "11", false));
        if (!open.ok() || open.value->size() != 1)
            return {};
        const QString ticket = open.value->first().value(u"Talao");
        const PosCloseRequest close{.amount = QStringLiteral("0"),
                                    .taxId = _customerVat,
                                    .documentType = QStringLiteral("FT"),
                                    .customerName = QStringLiteral("Restaurante O Farol"),
                                    .paymentType = QStringLiteral("N"),
                                    .series = QStringLiteral("A"),
                                    .ticket = ticket};
        if (!run(PosCloseService::closePOS(terminal, close)).ok())
            return {};
        const auto issued = run(PosTicketService::getTalaoCompleto(terminal, ticket, QStringLiteral("2.0")));
        if (!issued.ok())
            return {};
        const PosFiscalData &fiscal = issued.value->fiscal;
        return {QStringLiteral("%1 %2/%3")
                    .arg(fiscal.documentType.value_or(QString()), fiscal.series.value_or(QString()),
                         fiscal.documentNumber.value_or(QString())),
                _cents(fiscal.totalAmount.value_or(QString()))};
    }

    // "Fechar encomenda" on the salesperson terminal: the customer's order
    // of two lines.
    Issued _vendedorOrder()
    {
        const GlobalData terminal = _terminal(_shop);
        for (const auto &[reference, price, quantity] :
             QList<std::tuple<QString, QString, QString>>{{"BEB07", "1,50", "6"}, {"SAL03", "1,40", "10"}}) {
            if (!run(PosVendedorService::saveRequest(terminal, "1", "0", _customer, price, reference, quantity, "Un"))
                     .ok())
                return {};
        }
        const auto closed = run(PosVendedorService::closeRequest(terminal, "1", _customer));
        if (!closed.ok() || closed.value->isEmpty())
            return {};
        return {closed.value->first().value(u"Documento"), _cents(closed.value->first().value(u"Total"))};
    }

    // "Processar" and "Processar recebimento" in "Dívida / Recibo": 5,00 of
    // the customer's newest unpaid invoice, paid in cash; the receipt is the
    // one the server lists anew for that amount.
    Issued _debtReceipt()
    {
        const DebtReceiptService debts(_service, _shop);
        const DebtFilters filters{_customer,
                                  QString(),
                                  QStringLiteral("EUR"),
                                  QStringLiteral("documentos"),
                                  QDate::currentDate().addYears(-1).toString(Qt::ISODate),
                                  _today()};
        const auto open = run(debts.debts(filters));
        if (!open.ok())
            return {};
        DebtSelection selection(*open.value);
        int newest = -1;
        for (int i = 0; i < int(selection.size()); ++i) {
            const Row &row = selection.rows().at(i);
            if (row.value(u"Descricao").startsWith(u"Fatura FT") && row.value(u"Sequencia") == u"0"
                && selection.selectable(i))
                newest = i;
        }
        if (newest < 0)
            return {};
        selection.selected().insert(newest);
        selection.setAmount(newest, QStringLiteral("5,00"));
        if (!run(debts.prepareReceipt(_customer, filters.kind, selection.paymentRows())).ok())
            return {};
        if (!run(debts.addPayment(DebtPayment{.type = QStringLiteral("NU"), .date = _today(), .amount = 500})).ok())
            return {};
        const ReceiptHeader header{.customer = _customer,
                                   .currency = QStringLiteral("EUR"),
                                   .kind = filters.kind,
                                   .documentType = QStringLiteral("RC"),
                                   .series = QStringLiteral("A"),
                                   .date = _today()};
        const auto before = run(debts.receipts(header));
        if (!before.ok() || !run(debts.createReceipt(header)).ok())
            return {};
        const auto made = run(debts.findReceipt(*before.value, header, 500));
        if (!made.ok() || made.value->reread != WriteOutcomes::Reread::shown)
            return {};
        const auto receipt = run(DocumentService(_service, _shop).header(made.value->row.value(u"Documento")));
        if (!receipt.ok() || !*receipt.value)
            return {};
        return {(*receipt.value)->value(u"Numero_Visivel"), _cents((*receipt.value)->value(u"Valor_Total"))};
    }

    // ---- where a document shows --------------------------------------------

    // Every part that shows the document of this number, with the total it
    // shows there; "debts" only while something is owed on it.
    Seen _seen(const QString &number)
    {
        Seen seen;
        const QString today = _today();
        const QString yearAgo = QDate::currentDate().addYears(-1).toString(Qt::ISODate);

        // "Documento": the customer's documents, each read as the editor reads it.
        const DocumentService documents(_service, _shop);
        const auto listed = run(documents.customerDocuments(_customer, QString()));
        for (const Row &row : listed.value.value_or(std::nullopt).value_or(RowList())) {
            const auto header = run(documents.header(row.value(u"Documento")));
            if (header.ok() && *header.value && (*header.value)->value(u"Numero_Visivel") == number)
                seen.insert(QStringLiteral("documents"), _cents(row.value(u"Valor_Total")));
        }

        // "Pesquisa Documento" by the number, as its search field sends it.
        const WorkspaceService workspace(_service, _shop);
        BrevantExecuteOptions search;
        search.fields = Row{{"Entidade", "%"},
                            {"Inicio", "1900-01-01"},
                            {"Fim", "2099-12-31"},
                            {"Tipo_Documento", "%"},
                            {"Numero_Documento", number.section(u'/', -1)},
                            {"Moeda", "%"}};
        const auto found = run(
            workspace.list(WorkspaceModules::module(WorkspaceModules::documentSearch), std::move(search)));
        for (const Row &row : found.value.value_or(RowList())) {
            if (row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/' + row.value(u"Numero_Documento")
                == number)
                seen.insert(QStringLiteral("search"), _cents(row.value(u"Valor_Total")));
        }

        // "Conta Corrente" of the customer's year, and "Dívida / Recibo".
        BrevantExecuteOptions account;
        account.fields = Row{{"Entidade", _customer}, {"Data_Inicio", yearAgo}, {"Data_Fim", today}};
        const auto movements = run(
            workspace.list(WorkspaceModules::module(WorkspaceModules::currentAccount), std::move(account)));
        const QRegularExpression named(QStringLiteral("\\b%1$").arg(QRegularExpression::escape(number)));
        for (const Row &row : movements.value.value_or(RowList())) {
            if (named.match(row.value(u"Descricao")).hasMatch())
                seen.insert(QStringLiteral("account"),
                            std::max(_cents(row.value(u"Valor_Debito")), _cents(row.value(u"Valor_Credito"))));
        }
        const auto debts = run(
            DebtReceiptService(_service, _shop)
                .debts({_customer, QString(), QStringLiteral("EUR"), QStringLiteral("documentos"), yearAgo, today}));
        for (const Row &row : debts.value.value_or(RowList())) {
            if (named.match(row.value(u"Descricao")).hasMatch() && _cents(row.value(u"Valor_Divida")) != 0)
                seen.insert(QStringLiteral("debts"), _cents(row.value(u"Valor_Total")));
        }

        // "EFactura" of today: the submission, and the total its report prints.
        const FiscalService fiscal(_service, _shop);
        const auto submissions = run(fiscal.submissions({QStringLiteral("0"), today, today}));
        for (const Row &row : submissions.value.value_or(RowList())) {
            if (row.value(u"Numero_Documento") != number)
                continue;
            seen.insert(QStringLiteral("e-invoices"), _printedTotal(fiscal, row));
        }

        // The point of sale's "Histórico", and the document its card reads
        // back from the server.
        const GlobalData terminal = _terminal(_shop);
        const auto history = run(PosReportService::lastDocuments(terminal));
        for (const PosHistoryDocument &document : PosHistoryDocument::listFromRows(history.value.value_or(RowList()))) {
            if (document.displayNumber() != number)
                continue;
            const auto read = run(PosTicketService::getTalaoCompleto(terminal, document.ticket, QStringLiteral("2.0")));
            const qint64 listed = _cents(document.total);
            const bool same = read.ok() && _cents(read.value->fiscal.totalAmount.value_or(QString())) == listed;
            seen.insert(QStringLiteral("history"), same ? listed : -1);
        }
        return seen;
    }

    // The total an e-invoice's report prints; -1 when it prints none.
    static qint64 _printedTotal(const FiscalService &fiscal, const Row &submission)
    {
        const auto print = run(fiscal.printRow(submission));
        if (!print.ok())
            return -1;
        const auto pdf = run(loadDocumentPdf(fiscalPrintUri(*print.value)));
        if (!pdf.ok())
            return -1;
        static const QRegularExpression total(QStringLiteral("^Total (\\d[\\d ]*,\\d\\d €)$"),
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch printed = total.match(TestSupport::pdfText(*pdf.value));
        return printed.hasMatch() ? _cents(printed.captured(1)) : -1;
    }

    // The dashboard's figure of a code, in cents.
    qint64 _figure(const BrevantSession &session, const QString &code)
    {
        const auto rows = run(_service->execute(session, QStringLiteral("Home.Read"), {}));
        for (const Row &row : rows.value.value_or(RowList())) {
            if (row.value(u"Codigo") == code)
                return MoneyText::readCents(row.value(u"Valor")).value_or(-1);
        }
        return -1;
    }

private Q_SLOTS:
    void init() { startDemo(); }

    void cleanup() { stopDemo(); }

    // Each road's document is found wherever its kind of document shows,
    // with its number and total: a sale in the ledgers (the debts while
    // unpaid), the e-invoices and the history; an order and a receipt,
    // which are not sales, in the lists, the history and (a receipt) the
    // current account.
    void aDocumentIssuedAnywhereIsFoundEverywhere_data()
    {
        QTest::addColumn<QStringList>("shown");
        const QStringList lists{"documents", "search", "history"};
        QTest::newRow("back office invoice") << lists + QStringList{"account", "debts", "e-invoices"};
        QTest::newRow("point of sale close") << lists + QStringList{"account", "e-invoices"};
        QTest::newRow("salesperson order") << lists;
        QTest::newRow("debt receipt") << lists + QStringList{"account"};
    }

    void aDocumentIssuedAnywhereIsFoundEverywhere()
    {
        QFETCH(QStringList, shown);
        const QString road = QString::fromLatin1(QTest::currentDataTag());
        const Issued issued = road == u"back office invoice" ? _backOfficeInvoice()
            : road == u"point of sale close"                 ? _pointOfSaleClose()
            : road == u"salesperson order"                   ? _vendedorOrder()
                                                             : _debtReceipt();
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{2,3} A/\\d+$")).match(issued.number).hasMatch(),
                 qPrintable(issued.number));
        QVERIFY(issued.cents > 0);
        const Seen seen = _seen(issued.number);
        shown.sort();
        QCOMPARE(seen.keys(), shown);
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            QVERIFY2(it.value() == issued.cents,
                     qPrintable(QStringLiteral("%1 in %2: %3, issued for %4")
                                    .arg(issued.number, it.key())
                                    .arg(it.value())
                                    .arg(issued.cents)));
    }

    // A ticket's ATCUD is its series' code from the tax authority, as "Tipos
    // / Séries" shows it, and its number; the e-invoice names the same.
    // Each company has its own code.
    void aTicketCarriesItsSeriesAtcud()
    {
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        QSet<QString> codes;
        for (const BrevantSession &session : {_shop, _cafe}) {
            const auto series = run(AdminService(_service, session).series(QStringLiteral("FS")));
            QVERIFY(series.ok());
            QString code;
            for (const Row &row : *series.value) {
                if (row.value(u"Serie") == u"A")
                    code = row.value(u"Codigo_AT");
            }
            QVERIFY(!code.isEmpty());
            codes.insert(code);

            const GlobalData terminal = _terminal(session);
            QVERIFY(run(PosTicketService::insertPOS(terminal, "I", "4", "", 2, "CAF01", "1.0")).ok());
            const auto open = run(PosTicketService::getMesaTalao(terminal, "4", false));
            QVERIFY(open.ok() && open.value->size() == 1);
            const QString ticket = open.value->first().value(u"Talao");
            const PosCloseRequest close{.amount = QStringLiteral("0"),
                                        .documentType = QStringLiteral("FS"),
                                        .paymentType = QStringLiteral("N"),
                                        .series = QStringLiteral("A"),
                                        .ticket = ticket};
            QVERIFY(run(PosCloseService::closePOS(terminal, close)).ok());
            const auto issued = run(PosTicketService::getTalaoCompleto(terminal, ticket, QStringLiteral("2.0")));
            QVERIFY(issued.ok());
            const QString number = issued.value->fiscal.documentNumber.value_or(QString());
            QCOMPARE(issued.value->fiscal.atcud.value_or(QString()), code + u'-' + number);

            const auto submissions = run(FiscalService(_service, session).submissions({"0", _today(), _today()}));
            QVERIFY(submissions.ok());
            QStringList named;
            for (const Row &row : *submissions.value) {
                if (row.value(u"Numero_Documento") == QStringLiteral("FS A/") + number)
                    named << row.value(u"Nfe");
            }
            QCOMPARE(named, QStringList{QStringLiteral("ATCUD %1-%2").arg(code, number)});
        }
        QCOMPARE(codes.size(), 2);
    }

    // The tax authority gives each type's series a code of its own, which
    // "Tipos / Séries" shows: the e-invoices of the last year, of every
    // type, each carry their type's code and their number, and no two
    // share an ATCUD.
    void noTwoDocumentsShareAnAtcud()
    {
        for (const BrevantSession &session : {_shop, _cafe}) {
            QHash<QString, QString> codes; // type → series A's code
            for (const QString &type : {QStringLiteral("FT"), QStringLiteral("FS"), QStringLiteral("FR"),
                                        QStringLiteral("NC"), QStringLiteral("GR"), QStringLiteral("RC")}) {
                const auto series = run(AdminService(_service, session).series(type));
                QVERIFY(series.ok());
                for (const Row &row : *series.value) {
                    if (row.value(u"Serie") == u"A")
                        codes.insert(type, row.value(u"Codigo_AT"));
                }
                QVERIFY2(!codes.value(type).isEmpty(), qPrintable(type));
            }
            const QList<QString> given = codes.values();
            QCOMPARE(QSet<QString>(given.cbegin(), given.cend()).size(), given.size());

            const auto submissions = run(FiscalService(_service, session)
                                             .submissions({"0", QDate::currentDate().addYears(-1).toString(Qt::ISODate),
                                                           _today()}));
            QVERIFY(submissions.ok());
            static const QRegularExpression number(QStringLiteral("^(FT|FS|FR|NC) A/(\\d+)$"));
            QSet<QString> atcuds;
            QSet<QString> types;
            for (const Row &row : *submissions.value) {
                const QRegularExpressionMatch match = number.match(row.value(u"Numero_Documento"));
                const QString atcud = row.value(u"Nfe");
                if (!match.hasMatch() || atcud.isEmpty())
                    continue;
                types.insert(match.captured(1));
                QCOMPARE(atcud, QStringLiteral("ATCUD %1-%2").arg(codes.value(match.captured(1)), match.captured(2)));
                QVERIFY2(!atcuds.contains(atcud), qPrintable(atcud));
                atcuds.insert(atcud);
            }
            QCOMPARE(types, (QSet<QString>{"FT", "FS", "FR", "NC"}));
        }
    }

    // The point of sale finds the back office's customers by their tax
    // numbers, and no customer bears its company's name.
    void thePointOfSaleKnowsTheCustomerList()
    {
        const auto found = run(PosCustomerService::customersWithTaxId(_terminal(_shop), QStringLiteral("PT"),
                                                                      QStringLiteral("234567899")));
        QVERIFY(found.ok());
        QCOMPARE(found.value->size(), 1);
        QCOMPARE(found.value->first().value(u"Entidade"), QStringLiteral("3"));
        QCOMPARE(found.value->first().value(u"Nome"), QStringLiteral("Maria Fernandes"));
        for (const BrevantSession &session : {_shop, _cafe}) {
            const auto customers = run(_service->execute(session, QStringLiteral("Entity.Initial.Read"), {}));
            QVERIFY(customers.ok() && customers.value->size() > 4);
            for (const Row &customer : *customers.value)
                QVERIFY2(customer.value(u"Nome") != session.descricao, qPrintable(customer.value(u"Entidade")));
        }
    }

    // The catalog, the point of sale and the document editor sell one
    // article of one code, name, barcode, VAT and price.
    void oneArticleOfOneCodeEverywhere_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("vatCode");
        QTest::addColumn<QString>("rate");
        QTest::newRow("coffee") << "CAF01"
                                << "5607731000108"
                                << "Café expresso"
                                << "0,80"
                                << "I"
                                << "13";
        QTest::newRow("water") << "BEB01"
                               << "5607731002300"
                               << "Água 0,5 L"
                               << "0,90"
                               << "N"
                               << "23";
        QTest::newRow("bread") << "PAD01"
                               << "5607731006902"
                               << "Pão de mistura"
                               << "0,25"
                               << "R"
                               << "6";
    }

    void oneArticleOfOneCodeEverywhere()
    {
        QFETCH(QString, reference);
        QFETCH(QString, barcode);
        QFETCH(QString, description);
        QFETCH(QString, price);
        QFETCH(QString, vatCode);
        QFETCH(QString, rate);
        const auto catalog = run(CatalogService(_service, _shop).readArticle(reference));
        QVERIFY(catalog.ok() && *catalog.value);
        const Row &record = **catalog.value;
        QCOMPARE(record.value(u"Descricao"), description);
        QCOMPARE(record.value(u"EAN"), barcode);
        QCOMPARE(record.value(u"Preco_Venda"), price);
        QCOMPARE(record.value(u"Codigo_Iva_Empresa"), vatCode);

        // The point of sale finds it by its barcode, at its price and rate.
        const auto sold = run(PosTicketService::searchArticles(_terminal(_shop), QString(), barcode));
        QVERIFY(sold.ok());
        QCOMPARE(sold.value->size(), 1);
        QCOMPARE(sold.value->first().value(u"Referencia"), reference);
        QCOMPARE(sold.value->first().value(u"Descricao"), description);
        QCOMPARE(sold.value->first().value(u"Preco_Venda"), price);
        QCOMPARE(sold.value->first().value(u"Iva"), rate);

        // The document editor's line takes its VAT code, and its price
        // without VAT, which with its VAT is the till's.
        const auto line = run(DocumentService(_service, _shop).searchArticles(reference));
        QVERIFY(line.ok() && !line.value->isEmpty());
        QCOMPARE(line.value->first().value(u"Codigo_Iva_Empresa"), vatCode);
        const qint64 net = MoneyText::readCents(line.value->first().value(u"Preco")).value_or(-1);
        QVERIFY(net > 0 && net < _cents(price));
        QCOMPARE(net + (net * rate.toInt() + 50) / 100, _cents(price));
    }

    // Every article of each company costs on a document line, priced
    // without VAT as the back office prices, what the till charges for it
    // with VAT: one unit of it makes its price to the cent.
    void everyArticleCostsTheTillsPriceOnADocumentLine()
    {
        static const QHash<QString, int> rates{{"N", 23}, {"I", 13}, {"R", 6}, {"E", 0}};
        for (const BrevantSession &session : {_shop, _cafe}) {
            const auto articles = run(DocumentService(_service, session).searchArticles(QString()));
            QVERIFY(articles.ok());
            QVERIFY(articles.value->size() > 40);
            for (const Row &article : *articles.value) {
                const QString code = article.value(u"Codigo_Iva_Empresa");
                QVERIFY2(rates.contains(code), qPrintable(article.value(u"Referencia")));
                const qint64 net = MoneyText::readCents(article.value(u"Preco")).value_or(-1);
                const qint64 price = _cents(article.value(u"Preco_Venda"));
                QVERIFY2(net + (net * rates.value(code) + 50) / 100 == price,
                         qPrintable(QStringLiteral("%1 of %2: %3 without VAT, %4 with")
                                        .arg(article.value(u"Referencia"), session.descricao,
                                             article.value(u"Preco"), article.value(u"Preco_Venda"))));
            }
        }
    }

    // An article saved in the catalog is the till's: its button reads its
    // new name and a ticket sells it at its new price.
    void anArticleSavedInTheCatalogIsTheTills()
    {
        const CatalogService catalog(_service, _shop);
        const auto read = run(catalog.readArticle(QStringLiteral("CAF01")));
        QVERIFY(read.ok() && *read.value);
        const Row &article = **read.value;
        const Row saved{{"Referencia", "CAF01"},
                        {"Section", "Base"},
                        {"Create", "0"},
                        {"Data", article.value(u"Data")},
                        {"Data_Extenso", article.value(u"Data_Extenso")},
                        {"Extenso_Codigo", article.value(u"Extenso_Codigo")},
                        {"Extenso", "1"},
                        {"Descricao", "Café expresso curto"},
                        {"Preco_Venda", "0,85"}};
        QVERIFY(run(catalog.saveSection(saved)).ok());

        const GlobalData terminal = _terminal(_shop);
        ClassicPosRepository buttons(terminal);
        QVERIFY(run(buttons.loadLayout()).ok());
        QStringList captions;
        for (const ClassicArticle &article : buttons.allArticles()) {
            if (article.code == u"CAF01")
                captions << article.description;
        }
        QCOMPARE(captions, QStringList{"Café expresso curto"});
        QVERIFY(run(PosTicketService::insertPOS(terminal, "I", "8", "", 2, "CAF01", "1.0")).ok());
        const auto open = run(PosTicketService::getMesaTalao(terminal, "8", false));
        QVERIFY(open.ok() && open.value->size() == 1);
        QCOMPARE(open.value->first().value(u"Total"), QStringLiteral("1,70"));
    }

    // The dashboard's day is the day's sale documents of the search, within
    // its month; what the customers owe is what the debts list owes.
    void theDashboardAgreesWithTheDocuments()
    {
        for (const BrevantSession &session : {_shop, _cafe}) {
            const WorkspaceService workspace(_service, session);
            qint64 day = 0;
            for (int page = 0;; ++page) {
                BrevantExecuteOptions options;
                options.fields = Row{{"Entidade", "%"},       {"Inicio", _today()},      {"Fim", _today()},
                                     {"Tipo_Documento", "%"}, {"Numero_Documento", "%"}, {"Moeda", "%"}};
                options.page = page;
                const auto rows = run(
                    workspace.list(WorkspaceModules::module(WorkspaceModules::documentSearch), std::move(options)));
                QVERIFY(rows.ok());
                for (const Row &row : *rows.value) {
                    const QString type = row.value(u"Tipo_Documento");
                    if (row.value(u"Fechado") != u"1" || row.value(u"Anulado") == u"1"
                        || !QStringList{"FT", "FS", "FR", "VD", "NC"}.contains(type))
                        continue;
                    day += (type == u"NC" ? -1 : 1) * _cents(row.value(u"Valor_Total"));
                }
                if (rows.value->size() < 50)
                    break;
            }
            QVERIFY(day > 0);
            QCOMPARE(_figure(session, QStringLiteral("VendasHoje")), day);
            QVERIFY(_figure(session, QStringLiteral("VendasMes")) >= day);

            const DebtReceiptService debts(_service, session);
            const auto customers = run(debts.customers(QStringLiteral("documentos"), QString()));
            QVERIFY(customers.ok() && !customers.value->isEmpty());
            qint64 owed = 0;
            for (const Row &customer : *customers.value) {
                const auto items = run(
                    debts.debts({customer.value(u"Entidade"), QString(), QStringLiteral("EUR"),
                                 QStringLiteral("documentos"), QStringLiteral("2000-01-01"), _today()}));
                QVERIFY(items.ok());
                for (const Row &item : *items.value)
                    owed += _cents(item.value(u"Valor_Divida"));
            }
            QVERIFY(owed > 0);
            QCOMPARE(_figure(session, QStringLiteral("Dividas")), owed);
        }
    }

    // The shop's e-mails go under one name: an e-invoice mailed by the back
    // end names the company, as the point of sale's mail does.
    void theShopMailsUnderOneName()
    {
        SmtpServer smtp;
        QVERIFY2(smtp.start(), qPrintable(smtp.error()));
        QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        stopDemo();
        startDemo(DemoPos::MailServer{QStringLiteral("127.0.0.1"), int(smtp.port()), smtp.options().user,
                                      smtp.options().password, QStringLiteral("loja@demo.example"), false});
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString yearAgo = QDate::currentDate().addYears(-1).toString(Qt::ISODate);
        const FiscalService fiscal(_service, _shop);
        const auto submissions = run(fiscal.submissions({QStringLiteral("0"), yearAgo, today}));
        QVERIFY(submissions.ok() && !submissions.value->isEmpty());
        for (const Row &row : *submissions.value) {
            QVERIFY(run(fiscal.selectForEmail(row.value(u"Documento"))).ok());
            if (!smtp.messages().isEmpty())
                break;
        }
        QVERIFY(!smtp.messages().isEmpty());
        const QString from = smtp.messages().first().parsed.value(QStringLiteral("from")).toString();
        QCOMPARE(_shop.descricao, QStringLiteral("Padaria Central, Lda."));
        QVERIFY2(from.contains(_shop.descricao), qPrintable(from));
    }
};

QTEST_GUILESS_MAIN(TestDemoCompany)
#include "tst_demo_company.moc"
