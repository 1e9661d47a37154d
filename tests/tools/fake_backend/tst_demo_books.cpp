// The demo's figures read as one shop's books, read back from the demo as
// `scripts/run.sh --demo` installs it: each company's documents are one
// set, which the documents, the search, the ledgers, the e-invoices, the
// workshop and the point of sale's history show, each type and series with
// one counter, numbered in date order and going on with whichever part
// issues next; a finalised invoice of the
// back office moves the dashboard; every A4 invoice prints its lines on one
// basis with their VAT rates and a VAT summary that add up to its total, and
// a receipt names what it settled; no two customers share a tax number; and
// each company counts its own new customers.
#include "demo_companies_test.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "pdf_text.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/transport/pos_data_from_session.h"
#include "services/client/brevant_service.h"
#include "services/entities/entity_tax_id_service.h"
#include "services/finance/fiscal_print.h"
#include "services/print/document_print.h"
#include "support/money_text.h"

#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <numeric>

using TestSupport::run;

namespace {

// A document as one part of the demo names it.
struct Numbered {
    QString book; // "FT A"
    int number = 0;
    QDate date;
    QString where;
};

// "FT A/12" (or "FT A/12 (anulado)") of a part, with its day.
void _collect(QList<Numbered> &found, const QString &text, const QString &day, const QString &where)
{
    static const QRegularExpression number(QStringLiteral("\\b([A-Z]{2,3}) ([AB])/(\\d+)\\b"));
    const QRegularExpressionMatch match = number.match(text);
    if (match.hasMatch())
        found.append({match.captured(1) + u' ' + match.captured(2), match.captured(3).toInt(),
                      QDate::fromString(day.left(10), Qt::ISODate), where});
}

// An A4 page as pdftotext reads it back: its lines, its VAT summary and
// its totals, in cents.
struct Page {
    struct Line {
        QString description;
        QString quantity;
        qint64 unit = 0;
        QString discount;
        int rate = -1;
        qint64 amount = 0;
    };
    QList<Line> lines;
    QMap<int, std::pair<qint64, qint64>> summary; // rate → base, VAT
    std::optional<qint64> untaxed;
    std::optional<qint64> tax;
    std::optional<qint64> total;
    QString text;
};

qint64 _cents(QString money)
{
    money.remove(u' ').remove(u'€');
    return MoneyText::readCents(money).value_or(-1);
}

Page _read(const QByteArray &pdf)
{
    Page page;
    page.text = TestSupport::pdfText(pdf);
    const QString money = QStringLiteral("(-?\\d{1,3}(?: \\d{3})*,\\d\\d €)");
    const QRegularExpression taxed(QStringLiteral("^(.+?) (\\d+(?:[.,]\\d+)?) %1(?: (\\d+(?:[.,]\\d+)?)%)? (\\d+)% %1$")
                                       .arg(money));
    const QRegularExpression rate(QStringLiteral("^(\\d+)% %1 %1$").arg(money));
    const QRegularExpression untaxed(QStringLiteral("^(.+) %1$").arg(money));
    bool lines = false;
    for (const QString &row : page.text.split(u'\n')) {
        const QString line = row.trimmed();
        if (line.startsWith(u"Descrição") || line.startsWith(u"Documento Valor")) {
            lines = true;
            continue;
        }
        if (line.startsWith(u"Resumo do IVA"))
            lines = false;
        if (const auto match = taxed.match(line); lines && match.hasMatch()) {
            page.lines.append({match.captured(1), match.captured(2), _cents(match.captured(3)), match.captured(4),
                               match.captured(5).toInt(), _cents(match.captured(6))});
        } else if (const auto summary = rate.match(line); summary.hasMatch()) {
            page.summary.insert(summary.captured(1).toInt(), {_cents(summary.captured(2)), _cents(summary.captured(3))});
        } else if (line.startsWith(u"Total sem IVA ")) {
            page.untaxed = _cents(line.mid(14));
        } else if (line.startsWith(u"IVA ") && !line.contains(u'%')) {
            page.tax = _cents(line.mid(4));
        } else if (line.startsWith(u"Total ")) {
            page.total = _cents(line.mid(6));
        } else if (const auto plain = untaxed.match(line); lines && plain.hasMatch()) {
            page.lines.append({plain.captured(1), QString(), 0, QString(), -1, _cents(plain.captured(2))});
        }
    }
    return page;
}

} // namespace

class TestDemoBooks : public DemoCompaniesTest {
    Q_OBJECT

    // The back office's documents are read in this many slices.
    static constexpr int _slices = 4;

    RowList _execute(const BrevantSession &session, const QString &action, const Row &fields = {},
                     const QString &query = {}, int page = 0)
    {
        BrevantExecuteOptions options;
        options.fields = fields;
        options.query = query;
        options.page = page;
        const auto outcome = run(_service->execute(session, action, options));
        if (!outcome.ok())
            qWarning("%s failed", qPrintable(action));
        return outcome.value.value_or(RowList());
    }

    RowList _ferv(const BrevantSession &session, const QString &operation, const Row &fields = {})
    {
        return run(_service->ferv(session, operation, fields)).value.value_or(QList<RowList>()).value(0);
    }

    GlobalData _terminal(const BrevantSession &session) const
    {
        return posDataFromSession(session, _backend->url().toString());
    }

    // Every numbered document of a company, as each of its parts names it.
    QList<Numbered> _numbered(const BrevantSession &session)
    {
        QList<Numbered> found;
        const QString yearAgo = QDate::currentDate().addYears(-2).toString(Qt::ISODate);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        for (const Row &listed : _execute(session, QStringLiteral("Document.Query"))) {
            const Row read = _execute(session, QStringLiteral("Document.Read"), {}, listed.value(u"Documento")).value(0);
            _collect(found, read.value(u"Numero_Visivel"), read.value(u"Data_Documento"), QStringLiteral("documents"));
        }
        for (int page = 0;; ++page) {
            const RowList rows = _execute(session, QStringLiteral("Document.Search"),
                                          Row{{"Inicio", yearAgo}, {"Fim", today}}, QString(), page);
            for (const Row &row : rows)
                _collect(found,
                         row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/'
                             + row.value(u"Numero_Visivel"),
                         row.value(u"Data_Documento"), QStringLiteral("search"));
            if (rows.size() < 50)
                break;
        }
        for (const Row &customer : _execute(session, QStringLiteral("CurrentAccount.Entity.Query"))) {
            for (const Row &row : _execute(session, QStringLiteral("CurrentAccount.Query"),
                                           Row{{"Entidade", customer.value(u"Entidade")},
                                               {"Data_Inicio", yearAgo},
                                               {"Data_Fim", today}}))
                _collect(found, row.value(u"Descricao"), row.value(u"Data"), QStringLiteral("ledgers"));
        }
        for (const Row &row : _execute(session, QStringLiteral("Fiscal.Query"),
                                       Row{{"Entidade", "0"}, {"Inicio", yearAgo}, {"Fim", today}}))
            _collect(found, row.value(u"Numero_Documento"), row.value(u"Data_Registo"), QStringLiteral("e-invoices"));
        const auto day = run(PosReportService::lastDocuments(_terminal(session)));
        for (const Row &row : day.value.value_or(RowList()))
            _collect(found,
                     row.value(u"Tipo_Documento") + u' ' + row.value(u"Serie") + u'/' + row.value(u"Numero_Documento"),
                     row.value(u"Data_Documento"), QStringLiteral("history"));
        for (const Row &repair : _ferv(session, QStringLiteral("Query"))) {
            for (const Row &row : _ferv(session, QStringLiteral("Repair.Document.Query"),
                                        Row{{"Reparacao", repair.value(u"Reparacao")}}))
                _collect(found, row.value(u"Numero_Documento"), row.value(u"Data"), QStringLiteral("workshop"));
        }
        return found;
    }

    // The last number of each type and series.
    static QHash<QString, int> _lasts(const QList<Numbered> &numbered)
    {
        QHash<QString, int> lasts;
        for (const Numbered &document : numbered)
            lasts[document.book] = std::max(lasts.value(document.book), document.number);
        return lasts;
    }

    // The dashboard's figure of a code, in cents.
    qint64 _figure(const BrevantSession &session, const QString &code)
    {
        for (const Row &row : _execute(session, QStringLiteral("Home.Read"))) {
            if (row.value(u"Codigo") == code)
                return MoneyText::readCents(row.value(u"Valor")).value_or(-1);
        }
        return -1;
    }

    // The dashboard's chart of a code, oldest first.
    QList<int> _chart(const BrevantSession &session, const QString &code)
    {
        QList<int> values;
        for (const Row &row : _execute(session, QStringLiteral("Home.Read"))) {
            if (row.value(u"Tipo") == u"Grafico" && row.value(u"Codigo") == code)
                values << row.value(u"Valor").toInt();
        }
        return values;
    }

    // The A4 page a print row names.
    static Page _page(const Row &print)
    {
        const auto pdf = run(loadDocumentPdf(documentPrintUri(print)));
        return pdf.ok() ? _read(*pdf.value) : Page();
    }

    // Each page is read once in a run: the demo starts as the same shop in
    // every test, and no test here changes a document it reads.
    Page _documentPage(const QString &document)
    {
        static QHash<QString, Page> pages;
        if (const auto known = pages.constFind(document); known != pages.cend())
            return *known;
        const Page page = _page(
            _execute(_shop, QStringLiteral("Document.Print.Query"), Row{{"Documento", document}}, document).value(0));
        if (!page.lines.isEmpty())
            pages.insert(document, page);
        return page;
    }

    // The company's documents that have lines, every `slices`th from `slice`.
    QStringList _documentsWithLines(int slice, int slices)
    {
        QStringList documents;
        const RowList listed = _execute(_shop, QStringLiteral("Document.Query"));
        for (qsizetype at = slice; at < listed.size(); at += slices) {
            const QString document = listed.at(at).value(u"Documento");
            if (!_execute(_shop, QStringLiteral("Document.Line.Query"), {}, document).isEmpty())
                documents << document;
        }
        return documents;
    }

    // A page of an invoice adds up: each line's quantity at its unit price
    // (less its discount) is its amount, the summary's bases are the lines'
    // amounts by rate, and the amounts and their VAT make the total.
    static void _addsUp(const Page &page, qint64 total)
    {
        QVERIFY2(!page.lines.isEmpty(), qPrintable(page.text));
        QMap<int, qint64> bases;
        qint64 amounts = 0;
        for (const Page::Line &line : page.lines) {
            QVERIFY2(line.rate >= 0, qPrintable(line.description));
            const qint64 quantity = MoneyText::readScaled(line.quantity, 3).value_or(-1);
            const qint64 gross = (quantity * line.unit + 500) / 1000;
            const qint64 discount = MoneyText::readScaled(line.discount.isEmpty() ? "0" : line.discount, 2).value_or(0);
            QCOMPARE(line.amount, (gross * (10000 - discount) + 5000) / 10000);
            bases[line.rate] += line.amount;
            amounts += line.amount;
        }
        qint64 taxes = 0;
        QCOMPARE(page.summary.keys(), bases.keys());
        for (auto it = page.summary.cbegin(); it != page.summary.cend(); ++it) {
            QCOMPARE(it->first, bases.value(it.key()));
            // Each rate's VAT within a cent per line of its base at that rate.
            QVERIFY(qAbs(it->second - (it->first * it.key() + 50) / 100) <= page.lines.size());
            taxes += it->second;
        }
        QCOMPARE(page.untaxed, std::optional<qint64>(amounts));
        QCOMPARE(page.tax, std::optional<qint64>(taxes));
        QCOMPARE(page.total, std::optional<qint64>(amounts + taxes));
        QCOMPARE(page.total, std::optional<qint64>(total));
    }

private Q_SLOTS:
    void init() { startDemo(); }

    void cleanup() { stopDemo(); }

    // Each company's documents, ledgers, e-invoices, workshop and day's
    // sales are one set of documents numbered in one book: every type and
    // series counts 1, 2, 3… with none skipped, in the order of the
    // documents' days, and a number names one document in every part that
    // shows it (the same day everywhere).
    void eachSeriesIsOneBook()
    {
        QHash<QString, int> lasts;
        for (const BrevantSession &session : {_shop, _cafe}) {
            const QList<Numbered> numbered = _numbered(session);
            QSet<QString> parts;
            QHash<QString, QMap<int, Numbered>> books;
            for (const Numbered &document : numbered) {
                if (document.book == u"FT A")
                    parts << document.where;
                const auto known = books[document.book].constFind(document.number);
                if (known != books[document.book].cend()) {
                    QVERIFY2(known->date == document.date,
                             qPrintable(QStringLiteral("%1 %2/%3 of %4 in %5, of %6 in %7")
                                            .arg(session.descricao, document.book)
                                            .arg(document.number)
                                            .arg(known->date.toString(Qt::ISODate), known->where,
                                                 document.date.toString(Qt::ISODate), document.where)));
                    continue;
                }
                books[document.book].insert(document.number, document);
            }
            QCOMPARE(parts, (QSet<QString>{"documents", "search", "ledgers", "e-invoices", "history"}
                             + (session.empresa == u"1" ? QSet<QString>{"workshop"} : QSet<QString>{})));
            for (auto it = books.cbegin(); it != books.cend(); ++it) {
                QCOMPARE(it->firstKey(), 1);
                QCOMPARE(it->lastKey(), int(it->size()));
                QDate last;
                for (const Numbered &document : *it) {
                    QVERIFY2(!last.isValid() || document.date >= last,
                             qPrintable(QStringLiteral("%1/%2 of %3 (%4) after %5")
                                            .arg(it.key())
                                            .arg(document.number)
                                            .arg(document.date.toString(Qt::ISODate), document.where,
                                                 last.toString(Qt::ISODate))));
                    last = document.date;
                }
            }
            if (session.empresa == u"1")
                lasts = _lasts(numbered);
        }

        // The next invoice of every part takes the next number: the back
        // office's, the point of sale's, the workshop's; and a receipt the
        // next of its own.
        const int invoices = lasts.value(QStringLiteral("FT A"));
        const RowList created = _execute(_shop, QStringLiteral("Document.Create"),
                                         Row{{"Entidade", "3"}, {"Tipo_Documento", "FT"}, {"Serie", "A"}});
        QCOMPARE(_execute(_shop, QStringLiteral("Document.Read"), {}, created.value(0).value(u"Documento"))
                     .value(0)
                     .value(u"Numero_Visivel"),
                 QStringLiteral("FT A/%1").arg(invoices + 1));

        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        const GlobalData terminal = _terminal(_shop);
        QVERIFY(run(PosTicketService::insertPOS(terminal, "I", "9", "", 1, "CAF01", "1.0")).ok());
        const auto open = run(PosTicketService::getMesaTalao(terminal, "9", false));
        QVERIFY(open.ok() && open.value->size() == 1);
        const PosCloseRequest close{.amount = QStringLiteral("0"),
                                    .taxId = QStringLiteral("234567899"),
                                    .documentType = QStringLiteral("FT"),
                                    .customerName = QStringLiteral("Maria Fernandes"),
                                    .paymentType = QStringLiteral("N"),
                                    .series = QStringLiteral("A"),
                                    .ticket = open.value->first().value(u"Talao")};
        QVERIFY(run(PosCloseService::closePOS(terminal, close)).ok());

        QVERIFY(!_ferv(_shop, QStringLiteral("Repair.Create"), Row{{"Entidade", "3"}, {"Descricao", "Ecrã"}})
                     .isEmpty());
        QString repair;
        for (const Row &row : _ferv(_shop, QStringLiteral("Query")))
            repair = std::max(repair, row.value(u"Reparacao"));
        QVERIFY(_ferv(_shop, QStringLiteral("Line.Create"),
                      Row{{"Reparacao", repair}, {"Referencia", "MO-DIAG"}, {"Quantidade", "1"}, {"Valor", "15.00"}})
                    .isEmpty());
        _ferv(_shop, QStringLiteral("Document.Create"),
              Row{{"Reparacao", repair}, {"Tipo_Documento", "FT"}, {"Serie", "A"}});

        // Each shows in every part its kind of document shows in: the open
        // document in the lists, the sales in the ledgers, the e-invoices and
        // the history too, the workshop's in the workshop.
        const QList<Numbered> after = _numbered(_shop);
        QHash<int, QSet<QString>> newest; // the parts each of the last three invoices is in
        for (const Numbered &document : after) {
            if (document.book == u"FT A" && document.number > invoices)
                newest[document.number - invoices].insert(document.where);
        }
        const QSet<QString> sold{"documents", "search", "ledgers", "e-invoices", "history"};
        QCOMPARE(newest, (QHash<int, QSet<QString>>{{1, {"documents", "search"}},
                                                    {2, sold},
                                                    {3, sold + QSet<QString>{"workshop"}}}));
    }

    // A finalised invoice of the back office dated today moves the day's
    // and the month's sales, as a sale of the point of sale does; while it
    // is open it does not.
    void aBackOfficeInvoiceMovesTheDashboard()
    {
        const qint64 day = _figure(_shop, QStringLiteral("VendasHoje"));
        const qint64 month = _figure(_shop, QStringLiteral("VendasMes"));
        QVERIFY(day > 0 && month >= day);
        const QString document = _execute(_shop, QStringLiteral("Document.Create"),
                                          Row{{"Entidade", "3"},
                                              {"Tipo_Documento", "FT"},
                                              {"Data_Documento", QDate::currentDate().toString(Qt::ISODate)},
                                              {"Total_Linhas", "2"},
                                              {"Referencia_1", "PAD01"},
                                              {"Quantidade_1", "4"},
                                              {"Referencia_2", "CAF02"},
                                              {"Quantidade_2", "2"}})
                                     .value(0)
                                     .value(u"Documento");
        QVERIFY(!document.isEmpty());
        const qint64 total = MoneyText::readCents(
                                 _execute(_shop, QStringLiteral("Document.Read"), {}, document).value(0).value(u"Valor_Total"))
                                 .value_or(0);
        QVERIFY(total > 0);
        QCOMPARE(_figure(_shop, QStringLiteral("VendasHoje")), day);
        QCOMPARE(_execute(_shop, QStringLiteral("Document.Close"), Row{{"Documento", document}}, document)
                     .value(0)
                     .value(u"Fechado"),
                 "1");
        QCOMPARE(_figure(_shop, QStringLiteral("VendasHoje")), day + total);
        QCOMPARE(_figure(_shop, QStringLiteral("VendasMes")), month + total);
        QCOMPARE(_chart(_shop, QStringLiteral("VendasMensaisData")).last(), int((month + total) / 100));
    }

    // The back office's own documents, priced without VAT, are taxed once
    // per rate: each rate's VAT is that rate of its base, to the cent, and
    // the document's totals, as the editor reads them, are the page's.
    void eachRateIsTaxedOnItsBase()
    {
        int apart = 0; // documents whose lines' own VAT would not add up to it
        QSet<int> rates; // documents of one rate and of several
        for (int key = 1; key <= 30; ++key) {
            const QString document = QString::number(key);
            const Row read = _execute(_shop, QStringLiteral("Document.Read"), {}, document).value(0);
            const Page page = _documentPage(document);
            QVERIFY2(!page.lines.isEmpty(), qPrintable(page.text));
            qint64 taxes = 0;
            for (auto it = page.summary.cbegin(); it != page.summary.cend(); ++it) {
                QCOMPARE(it->second, (it->first * it.key() + 50) / 100);
                taxes += it->second;
            }
            qint64 lineByLine = 0;
            for (const Page::Line &line : page.lines)
                lineByLine += (line.amount * line.rate + 50) / 100;
            apart += lineByLine != taxes;
            rates << int(page.summary.size());
            QCOMPARE(_cents(read.value(u"Valor_Impostos")), taxes);
            QCOMPARE(page.tax, std::optional<qint64>(taxes));
            QCOMPARE(std::optional<qint64>(_cents(read.value(u"Valor_Total"))), page.total);
        }
        QVERIFY(apart > 0);
        QVERIFY(rates.contains(1) && rates.size() > 1);
    }

    // The A4 page of an invoice of every part: its lines on one basis with
    // their rates, a VAT summary per rate and the total, to the cent. The
    // back office's documents are read in slices, so that each row of this
    // test stays short on a loaded machine.
    void everyInvoicePageAddsUp_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("slice");
        for (int slice = 0; slice < _slices; ++slice)
            QTest::addRow("documents, slice %d", slice + 1) << "documents" << slice;
        for (const char *part : {"search", "ledger", "e-invoices"})
            QTest::newRow(part) << part << 0;
    }

    void everyInvoicePageAddsUp()
    {
        QFETCH(QString, part);
        QFETCH(int, slice);
        if (part == u"documents") {
            const QStringList documents = _documentsWithLines(slice, _slices);
            QVERIFY(!documents.isEmpty());
            for (const QString &document : documents) {
                const Row read = _execute(_shop, QStringLiteral("Document.Read"), {}, document).value(0);
                const Page page = _documentPage(document);
                QVERIFY2(page.text.contains(read.value(u"Numero_Visivel")), qPrintable(page.text));
                _addsUp(page, MoneyText::readCents(read.value(u"Valor_Total")).value_or(-1));
                if (QTest::currentTestFailed())
                    return;
            }
        } else if (part == u"search") {
            const RowList searched = _execute(_shop, QStringLiteral("Document.Search"),
                                              Row{{"Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)}});
            // Receipts carry no lines of their own: before the day's first sale
            // the newest documents are the night's receipts.
            RowList invoiced;
            for (const Row &row : searched) {
                if (row.value(u"Tipo_Documento") != u"RC")
                    invoiced.append(row);
            }
            QVERIFY(invoiced.size() > 10);
            for (const Row &row : {invoiced.at(0), invoiced.at(7)})
                _addsUp(_documentPage(row.value(u"Documento")),
                        MoneyText::readCents(row.value(u"Valor_Total")).value_or(-1));
        } else if (part == u"ledger") {
            const RowList ledger = _execute(_shop, QStringLiteral("CurrentAccount.Query"),
                                            Row{{"Entidade", "3"},
                                                {"Data_Inicio", QDate::currentDate().addYears(-1).toString(Qt::ISODate)},
                                                {"Data_Fim", QDate::currentDate().toString(Qt::ISODate)}});
            int receipts = 0;
            for (const Row &row : ledger) {
                const QString description = row.value(u"Descricao");
                if (description.startsWith(u"Fatura ") && !description.contains(u"anulado")) {
                    _addsUp(_documentPage(row.value(u"Documento")),
                            MoneyText::readCents(row.value(u"Valor_Debito")).value_or(-1));
                } else if (description.startsWith(u"Recibo ") && receipts++ < 3) {
                    // A receipt names the documents it settled, without VAT.
                    const Page page = _documentPage(row.value(u"Documento"));
                    QVERIFY2(page.summary.isEmpty() && !page.lines.isEmpty(), qPrintable(page.text));
                    qint64 paid = 0;
                    for (const Page::Line &line : page.lines) {
                        QVERIFY2(line.description.contains(
                                     QRegularExpression(QStringLiteral("^(Fatura FT|Nota de crédito NC) A/\\d+$"))),
                                 qPrintable(line.description));
                        paid += line.amount;
                    }
                    QCOMPARE(page.total, std::optional<qint64>(paid));
                    QCOMPARE(paid, MoneyText::readCents(row.value(u"Valor_Credito")).value_or(-1));
                }
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY(receipts > 0);
        } else {
            const RowList invoices = _execute(_shop, QStringLiteral("Fiscal.Query"),
                                              Row{{"Entidade", "0"},
                                                  {"Inicio", QDate::currentDate().addDays(-7).toString(Qt::ISODate)},
                                                  {"Fim", QDate::currentDate().toString(Qt::ISODate)}});
            QVERIFY(invoices.size() > 10);
            for (const Row &row : {invoices.at(0), invoices.at(5)}) {
                const Row print = _execute(_shop, QStringLiteral("Fiscal.Document.Print.Query"),
                                           Row{{"Documento", row.value(u"Documento")}})
                                      .value(0);
                const auto pdf = run(loadDocumentPdf(fiscalPrintUri(print)));
                QVERIFY(pdf.ok());
                const Page page = _read(*pdf.value);
                QVERIFY2(page.text.contains(row.value(u"Numero_Documento")), qPrintable(page.text));
                QVERIFY(page.total.has_value());
                _addsUp(page, *page.total);
            }
        }
    }

    // No two customers hold one tax number, in either company's list, the
    // point of sale's, the salesperson's or the EU register, unless they are
    // one customer (Maria Fernandes and Restaurante O Farol buy at both).
    void noTwoCustomersShareATaxNumber()
    {
        QHash<QString, QSet<QString>> holders; // country and number → names
        const auto hold = [&holders](const Row &row) {
            const QString country = EntityTaxIdService::countryCode(row.value(u"Pais", QStringLiteral("PT")));
            const QString number = EntityTaxIdService::normalize(country, row.value(u"Contribuinte"));
            if (number.isEmpty() || number == u"999999990")
                return;
            holders[country + u':' + number].insert(row.value(u"Nome").trimmed());
        };
        for (const BrevantSession &session : {_shop, _cafe}) {
            for (const Row &row : _execute(session, QStringLiteral("Entity.Initial.Read")))
                hold(row);
            for (const Row &row : _execute(session, QStringLiteral("Entity.Query"), {}, QStringLiteral("a")))
                hold(row);
            const auto terminal = run(PosCustomerService::searchEntities(_terminal(session), QStringLiteral("%")));
            QVERIFY(terminal.ok() && terminal.value->size() >= 3);
            for (const Row &row : *terminal.value)
                hold(row);
        }
        const QJsonObject vat = demoShopData().value(QStringLiteral("vatRegister")).toObject();
        for (auto it = vat.begin(); it != vat.end(); ++it)
            holders[it.key().left(2) + u':' + it.key().mid(2)].insert(
                it.value().toObject().value(QStringLiteral("name")).toString());
        QVERIFY(holders.size() > 15);
        for (auto it = holders.cbegin(); it != holders.cend(); ++it)
            QVERIFY2(it->size() == 1, qPrintable(it.key() + u' ' + QStringList(it->cbegin(), it->cend()).join(u", ")));
        QCOMPARE(holders.value(QStringLiteral("ES:B12345674")), QSet<QString>{"Distribuciones Norte, S.L."});
        QVERIFY(EntityTaxIdService::locallyValid(QStringLiteral("ES"), QStringLiteral("B28765436")).value_or(false));
    }

    // "Entidades novas" counts each company's own new customers, and a
    // customer created in one company this month.
    void eachCompanyCountsItsNewCustomers()
    {
        const QList<int> shop = _chart(_shop, QStringLiteral("ClientesNovosData"));
        const QList<int> cafe = _chart(_cafe, QStringLiteral("ClientesNovosData"));
        QCOMPARE(shop.size(), 3);
        QCOMPARE(cafe.size(), 3);
        QVERIFY(shop != cafe);
        for (const auto &[session, counts] : {std::pair{_shop, shop}, std::pair{_cafe, cafe}})
            QVERIFY(std::accumulate(counts.cbegin(), counts.cend(), 0)
                    < _execute(session, QStringLiteral("Entity.Initial.Read")).size());
        const auto created = run(_service->saveEntity(
            _shop, Row{{"Nome", "Quiosque da Praça"}, {"Pais", "PT"}, {"Morada1", "Praça da Liberdade 1"},
                       {"Localidade", "Porto"}, {"Codigo_Postal", "4000-322"}, {"Descricao_Postal", "PORTO"}},
            true));
        QVERIFY(created.ok());
        QList<int> more = shop;
        ++more.last();
        QCOMPARE(_chart(_shop, QStringLiteral("ClientesNovosData")), more);
        QCOMPARE(_chart(_cafe, QStringLiteral("ClientesNovosData")), cafe);
    }
};

QTEST_GUILESS_MAIN(TestDemoBooks)
#include "tst_demo_books.moc"
