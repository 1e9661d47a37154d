// The demo shop's point of sale: selling on it with the client's own
// operations and readers, as the touch point of sale will.
#include "demo_service.h"
#include "demo_pos.h"
#include "fake_backend.h"
#include "smtp_server.h"
#include "task_runner.h"

#include "platform/secure_store.h"
#include "platform/tls_trust.h"
#include "pos/services/close/pos_close_flow.h"
#include "pos/services/close/pos_close_service.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_pedido_utils.h"
#include "pos/models/pos_fiscal_data.h"
#include "pos/models/pos_iva_summary.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/device/pos_temporary_service.h"
#include "pos/services/mail/pos_email_delivery_service.h"
#include "pos/services/reports/pos_history_document.h"
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/classic_table_statuses.h"
#include "pos/services/tickets/copy_document_types.h"
#include "pos/services/tickets/linha_pos_reader.h"
#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/mail/pos_mail_service.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/stock/pos_stock_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "pos/services/vendedor/pos_vendedor_service.h"
#include "pos/services/transport/pos_soap_rows.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "support/format_exception.h"
#include "support/money_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QXmlStreamReader>

using TestSupport::run;

namespace {

// Returns the whole data file as one object. It is called outside the Qt Test macros' reach, as
// QVERIFY cannot return from a function with a result, so a file that does not open ends the run
// with qFatal.
QJsonObject _demoData()
{
    QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/demo_data.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("demo data not found");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// An operation run for how it ends, its result dropped.
template<typename T> QCoro::Task<> _ended(QCoro::Task<T> task)
{
    // Turns a task with a result into one without, so that _refusal() can take it. An error thrown
    // by the inner task passes through the co_await unchanged.
    co_await task;
}

// Runs an operation with a typed result and hands it back; an empty one
// when it failed.
template<typename T> T _typed(QCoro::Task<T> &&task)
{
    // The error is dropped here, so a failed call shows up as an empty value in the comparison
    // that follows. Use run() directly where the reason matters.
    auto outcome = run(std::move(task));
    return outcome.ok() ? *outcome.value : T();
}

// The texts of every field of this name in the rows, in order.
QStringList _fieldValues(const RowList &rows, QStringView name)
{
    QStringList values;
    for (const Row &row : rows) {
        // Rows without the field are passed over and leave no empty text, so the list can be
        // shorter than the rows.
        if (row.contains(name))
            values.append(row.value(name));
    }
    return values;
}

// A failed call and a reply without rows both give an empty list. Check the size before taking
// first(), as the slots do for the table and the settings.
RowList _rows(QCoro::Task<RowList> &&task)
{
    auto outcome = run(std::move(task));
    return outcome.ok() ? *outcome.value : RowList();
}

// The same for calls that return a ticket document. It keeps the rows alone, so the fiscal data
// has to be read through run().
RowList _rows(QCoro::Task<PosTicketDocument> &&task)
{
    auto outcome = run(std::move(task));
    return outcome.ok() ? outcome.value->rows : RowList();
}

// Whether the server confirmed the write.
bool _confirmed(QCoro::Task<> &&task)
{
    return run(std::move(task)).ok();
}

// What the server said when it refused the write.
QString _refusal(QCoro::Task<> &&task)
{
    // Other kinds of request error, and a write that succeeded, give an empty text. A text that is
    // not empty therefore means that the server itself refused.
    const auto error = run(std::move(task)).errorAs<PosRequestError>();
    return error && error->kind() == PosRequestError::Kind::refused ? error->detail() : QString();
}

// The texts of every element of this name, in order.
QStringList _values(const QString &xml, QStringView name)
{
    QStringList values;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // readElementText() also moves past the closing tag and reports an error if it meets a
        // child element, so this suits elements that hold plain text. An error makes atEnd() true
        // and ends the loop with the values found so far.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            values.append(reader.readElementText());
    }
    return values;
}

// The message of the format error an operation ended with.
template<typename T> QString _failure(const TestSupport::Outcome<T> &outcome)
{
    // The "template" keyword is needed because the type of the outcome depends on T. Success and
    // other errors give the text in brackets, which then appears in the failed comparison.
    const auto error = outcome.template errorAs<FormatException>();
    return error ? error->message() : QStringLiteral("(no format error)");
}

} // namespace

// Sells on a demo shop through the client's services and compares their answers with the shop's
// own state. init() gives each slot and data row a new back end, a new shop and a session that
// points to them, so ticket numbers start again at 101 and documents at 1. Requests go through the
// services to the back end, while the test also holds the same shop object and can close tickets,
// look at them or name a mail server directly. Many expected amounts follow from catalogue prices,
// such as 0,80 for CAF01.
class TestDemoPos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        TestSupport::raisePosTimeLimits();
        // The order matters: the back end has to listen before its URL is put in the session, and
        // the shop has to exist before it is installed.
        _backend = std::make_unique<FakeBackend>();
        QVERIFY(_backend->listenTrusted());
        // The test keeps the shop it installs, so a change made directly on it is seen by the next
        // request, and a sale made by request is seen through it.
        _pos = DemoPos::fromJson(_demoData());
        DemoPos::install(*_backend, _pos);
        _session = std::make_unique<GlobalData>(GlobalData::Fields{
            .empresa = "1", .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f", .apiUrl = _backend->url().toString()});
    }

    // Reads the settings row and the tables as the client does at the start.
    void configurationAndTables()
    {
        const RowList config = _rows(PosTicketService::getPosConfig(*_session));
        QCOMPARE(config.size(), 1);
        QCOMPARE(config.first().value(u"Tipo_Documento"), QStringLiteral("FS"));
        QCOMPARE(config.first().value(u"Mesas"), QStringLiteral("12"));
        // The access time has to parse in this exact pattern, with whole seconds.
        QVERIFY(QDateTime::fromString(config.first().value(u"Data_Acesso"), u"yyyy-MM-dd HH:mm:ss").isValid());

        QStringList tables;
        for (const Row &row : _rows(PosTicketService::getPosTables(*_session)))
            tables << row.value(u"Mesa");
        // Twelve tables, as the settings say, and table 0 as well.
        QCOMPARE(tables.size(), 13);
        QCOMPARE(tables.first(), QStringLiteral("0"));
        QCOMPARE(tables.last(), QStringLiteral("12"));
    }

    // The table selector's readers on the demo's replies: its tables, and the
    // table with an open ticket occupied with that ticket's total.
    void tableSelectorReadsTheDemo()
    {
        const GlobalData &s = *_session;
        // Two CAF01 at 0,80 open a ticket of 160 cents on table 3, the amount expected for that
        // table below.
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "3", "", 2, "CAF01", "1.0")));
        const QStringList tables = classicTableNumbers(_rows(PosTicketService::getPosTables(s)));
        // One fewer than the rows sent: the selector's reader leaves table 0 out, so the list
        // starts at 1.
        QCOMPARE(tables.size(), 12);
        QCOMPARE(tables.first(), QStringLiteral("1"));
        const QMap<QString, ClassicTableStatus> statuses = classicOpenTableStatuses(
            _rows(PosTicketService::getMesasAbertas(s)), _pos->documentType());
        // Just the table that was sold on counts as open. Free tables have no entry in the map.
        QCOMPARE(statuses.keys(), QStringList{"3"});
        QCOMPARE(statuses.value("3").totalCents, std::optional<qint64>(160));
    }

    // The copy-document dialog's types, read as the classic controller reads
    // them.
    void documentTypesToCopyFrom()
    {
        const CopyDocumentTypes types = copyDocumentTypesFromRows(
            _rows(PosBvEntityService::readLookup(QStringLiteral("Lookup.DocumentType"), *_session, {}, std::nullopt,
                                                 ClassicPosRepository::rows)));
        QVERIFY(types.size() >= 2);
        // The pair stands in brackets because the macro would take the comma between its template
        // arguments as a separator of its own.
        QCOMPARE(types.first(), (std::pair<QString, QString>("FS", "Fatura simplificada")));
    }

    // The articles on the shop's buttons sell at their catalogue price.
    void catalogueArticlesSell()
    {
        const GlobalData &s = *_session;
        // The insert names no price, so the amount checked below has to come from the catalogue: 2
        // × 0,80 = 1,60.
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "3", "", 2, "CAF01", "1.0")));
        const RowList table = _rows(PosTicketService::getMesaTalao(s, "3", false));
        QCOMPARE(table.size(), 1);
        QCOMPARE(table.first().value(u"Total"), QStringLiteral("1,60"));
    }

    // A whole sale: lines in and out, a discount, the customer, payments,
    // the close through the hook, and the document read back as the receipt
    // and the history read it.
    void aSaleFromFirstLineToDocument()
    {
        const GlobalData &s = *_session;
        // Written to table "05" and read back from "5", so a leading zero must not make another
        // table.
        for (const auto &[reference, quantity] :
             QList<std::pair<QString, int>>{{"CAF01", 2}, {"CAF04", 1}, {"BEB05", 1}})
            QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "05", "", quantity, reference, "1.0")));
        // "E" takes one CAF01 back, with the reference in lower case. What stays is 0,80 + 1,30 +
        // 1,80 = 3,90.
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "E", "5", "", 1, "caf01", "1.0")));

        const RowList table = _rows(PosTicketService::getMesaTalao(s, "5", false));
        QCOMPARE(table.size(), 1);
        const QString ticket = table.first().value(u"Talao");
        // The first ticket of a new shop. The later calls go by this number, not by the table.
        QCOMPARE(ticket, QStringLiteral("101"));
        QCOMPARE(table.first().value(u"Total"), QStringLiteral("3,90"));
        QCOMPARE(_rows(PosTicketService::getMesasAbertas(s)).size(), 1);

        // A percentScaled of 1000000 is ten per cent, so 3,90 becomes 3,51.
        const Row discounted = run(PosTicketService::editTicket(s, "POS.Discount", PosService::newComId(s), "5", ticket,
                                                          {.percentScaled = 1000000}))
                                   .value.value_or(Row());
        QCOMPARE(discounted.value(u"Talao"), ticket);

        // Lines are sorted by number before they are grouped, so the panel keeps the order of sale
        // and can be checked by index.
        const QList<LinhaUI> panel = agruparLinhas(
            ordenarLinhasPorNumero(LinhaPosReader::fromTicketRows(_rows(PosTicketService::getTalaoCompleto(s, ticket)))));
        QCOMPARE(panel.size(), 3);
        QCOMPARE(panel[0].referencia, QStringLiteral("CAF01"));
        QCOMPARE(panel[0].quantidade, QStringLiteral("1"));
        // Each line carries its own share of the discount: 0,80 becomes 0,72 and 1,80 becomes
        // 1,62.
        QCOMPARE(panel[0].total, QStringLiteral("0,72"));
        QCOMPARE(panel[2].total, QStringLiteral("1,62"));
        // POS.Lines of the table gives the same lines.
        QCOMPARE(_rows(PosTicketService::getMesaLinhas(s, "5")).size(), 3);

        // The VAT rows add up to the ticket, to the cent.
        qint64 vatTotal = 0;
        const QList<PosIvaSummary> vat =
            run(PosTicketService::getIvaResumo(s, ticket)).value.value_or(QList<PosIvaSummary>());
        QCOMPARE(vat.size(), 2);
        // Base and tax of each rate are added in whole cents. Together they must give 351, the
        // discounted total, so rounding may not lose or add a cent.
        for (const PosIvaSummary &row : vat)
            vatTotal += MoneyText::readCentsOr0(row.incidencia) + MoneyText::readCentsOr0(row.valor);
        QCOMPARE(vatTotal, 351);

        // The company's customer, found by the tax number.
        QVERIFY(run(PosTicketService::posVat(s, "", "5", "", ticket, "234567899")).ok());
        // The call above sent just the tax number, so the name was found by the shop.
        QCOMPARE(_rows(PosTicketService::getMesaTalao(s, "5", false)).first().value(u"Nome"),
                 QStringLiteral("Maria Fernandes"));
        // Clears the ticket's payments first, so that the two added next are the whole of them.
        QVERIFY(run(PosTicketService::clearTalaoPaymentsPOS(s, ticket)).ok());
        // One amount has a decimal point and the other a comma, and both have to be read: 2.00 +
        // 1,51 = 3,51, the amount due.
        QVERIFY(run(PosTicketService::addTalaoPaymentPOS(s, {"N", "Dinheiro", "2.00"}, ticket)).ok());
        QVERIFY(run(PosTicketService::addTalaoPaymentPOS(s, {"M", "Multibanco", "1,51"}, ticket)).ok());

        // Closes on the shop object itself, without a request, with empty options for a whole
        // close. Such a close keeps the ticket's number and leaves nothing on the table, as the
        // next checks show.
        const DemoPos::CloseResult closed = _pos->closeTicket(ticket, {});
        QVERIFY2(closed.error.isEmpty(), qPrintable(closed.error));
        QCOMPARE(closed.issuedTicket, ticket);
        QVERIFY(closed.remainingTicket.isEmpty());
        QVERIFY(_rows(PosTicketService::getMesaTalao(s, "5", false)).isEmpty());

        // Read again by ticket number after the table has been emptied: the closed ticket stays
        // available, now with its fiscal data.
        const auto closedDocument = run(PosTicketService::getTalaoCompleto(s, ticket, "2.0"));
        QVERIFY(closedDocument.ok());
        const PosFiscalData &fiscal = closedDocument.value->fiscal;
        QVERIFY(fiscal.hasFiscalIdentity());
        QCOMPARE(fiscal.documentType.value_or(QString()), QStringLiteral("FS"));
        QCOMPARE(fiscal.series.value_or(QString()), QStringLiteral("A"));
        // The first document of this shop. The same number ends the ATCUD below.
        QCOMPARE(fiscal.documentNumber.value_or(QString()), QStringLiteral("1"));
        QCOMPARE(fiscal.totalAmount.value_or(QString()), QStringLiteral("3,51"));
        QCOMPARE(fiscal.customerName, QStringLiteral("Maria Fernandes"));
        QCOMPARE(fiscal.customerVat, QStringLiteral("234567899"));
        // Its ATCUD: the series' code from the tax authority and its number.
        QCOMPARE(fiscal.atcud.value_or(QString()), QStringLiteral("JJ37KX-1"));
        QStringList sold;
        // Rows without a reference are not articles and are left out. The others keep their order
        // and their discounted amounts.
        for (const LinhaPos &line :
             LinhaPosReader::fromDocumentRows(_rows(PosTicketService::getTalaoCompleto(s, ticket, "2.0"))))
            if (!line.Referencia.isEmpty())
                sold << line.Referencia + u' ' + line.Valor_Linha_Total;
        QCOMPARE(sold, (QStringList{"CAF01 0,72", "CAF04 1,17", "BEB05 1,62"}));

        const QList<PosHistoryDocument> history = PosHistoryDocument::listFromRows(
            _typed(PosReportService::lastDocuments(s)));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().displayNumber(), QStringLiteral("FS A/1"));
        QCOMPARE(history.first().total, QStringLiteral("3,51"));

        // Runs one report by its number and keeps the Total of each row, in the order received.
        const auto totals = [&s](const char *report) {
            QStringList totals;
            for (const PosReportRow &row : _typed(PosReportService::getPosReport(s, QString::fromLatin1(report))))
                totals << row.values.value(u"Total");
            return totals;
        };
        QCOMPARE(totals("1"), QStringList{"3,51"});
        // Report 2 splits the day by payment, so its totals are the two payments added above,
        // while report 1 has the one sum.
        QCOMPARE(totals("2"), (QStringList{"2,00", "1,51"}));
    }

    // A name typed on the payment step beside a tax number that no customer
    // holds: the close names the document so, and the receipt made from
    // the server's data shows that name, not "Consumidor final".
    void typedNameNamesTheDocument()
    {
        // Set before the close, so that anything stored on the way stays in memory and not in the
        // device's own store.
        SecureStore::setInstance(std::make_shared<MemorySecureStore>());
        const GlobalData &s = *_session;
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "7", "", 1, "CAF01", "1.0")));
        // The number is copied at once, because the close ends the open ticket that this pointer
        // leads to.
        const QString ticket = _pos->openTicket("7")->number;
        // As the close writes the customer first: no entity, the tax number.
        QVERIFY(run(PosTicketService::posVat(s, "", "7", "00", ticket, "509123457")).ok());
        const PosCloseRequest close{.amount = QStringLiteral("0"),
                                    .taxId = QStringLiteral("509123457"),
                                    .documentType = QStringLiteral("FS"),
                                    .customerName = QStringLiteral("Oficina do Rui"),
                                    .paymentType = QStringLiteral("N"),
                                    .series = QStringLiteral("A"),
                                    .ticket = ticket};
        // Here the close goes through the client's service and the back end, unlike the direct
        // closes on the shop in other slots.
        QVERIFY(run(PosCloseService::closePOS(s, close)).ok());
        const auto receipt = run(PosCloseFlow::issuedInvoice(s, ticket, QStringLiteral("7")));
        // Two things to check: the call has to succeed, and the invoice it returns is optional and
        // has to be there.
        QVERIFY(receipt.ok() && receipt.value->has_value());
        QCOMPARE(receipt.value->value().customer.name, QStringLiteral("Oficina do Rui"));
        QCOMPARE(receipt.value->value().customer.nif, QStringLiteral("509123457"));
    }

    // Follows one set of lines through a join, a close, a copy, a partial close and a discount.
    // The ticket numbers build on each other, so an extra sale or close near the top shifts all
    // the later ones.
    void joinCopyAndPartialClose()
    {
        const GlobalData &s = *_session;
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "1", "", 1, "REF01", "1.0")));
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "2", "", 2, "PAS09", "1.0")));
        // Ticket 102 of table 2 moves into 101 of table 1. Table 2 has no open ticket afterwards.
        QVERIFY(run(PosTicketService::joinTables(s, PosService::newComId(s), "101", {"102"})).ok());
        QVERIFY(!_pos->openTicket("2"));
        // One REF01 at 8,50 and two PAS09 at 1,40 each.
        QCOMPARE(_pos->openTicket("1")->totalCents(), 850 + 280);

        const auto unknown = run(PosTicketService::joinTables(s, PosService::newComId(s), "101", {"999"}));
        // The shop's reason reaches the caller as a format error, which _failure() reads, and not
        // as the refusal that _refusal() looks for.
        QCOMPARE(_failure(unknown), QStringLiteral("Talão não encontrado: 999"));

        // Issues document FS A/1, which the copy below asks for by type, series and number.
        QVERIFY(_pos->closeTicket("101", {}).error.isEmpty());
        const auto copied = run(
            PosTicketService::editTicket(s, "POS.Copy", PosService::newComId(s), "3", "0", {"FS", "A", "1"}));
        QVERIFY(copied.ok());
        const QString copy = copied.value->value(u"Talao");
        // 101 and 102 are used up, so the copy gets 103. The joined ticket did not free its
        // number.
        QCOMPARE(copy, QStringLiteral("103"));
        QCOMPARE(_pos->openTicket("3")->totalCents(), 1130);
        const auto missing = run(
            PosTicketService::editTicket(s, "POS.Copy", PosService::newComId(s), "3", "0", {"FS", "A", "9"}));
        QCOMPARE(_failure(missing), QStringLiteral("Documento não encontrado: FS A/9"));

        // A partial close issues the chosen line under a new ticket; the
        // rest stays on the table.
        const DemoPos::CloseResult partial = _pos->closeTicket(copy, {.partialLines = {{1, 1000}}});
        QVERIFY2(partial.error.isEmpty(), qPrintable(partial.error));
        QCOMPARE(partial.issuedTicket, QStringLiteral("104"));
        // The remainder keeps the copy's number, 103, and the part that was closed gets the new
        // one. Further changes to the table therefore still go to the copy.
        QCOMPARE(partial.remainingTicket, copy);
        QCOMPARE(partial.document->number, QStringLiteral("2"));
        // The 1130 cents split into 850 on the document and 280 left on the table.
        QCOMPARE(partial.document->totalCents(), 850);
        QCOMPARE(_pos->openTicket("3")->totalCents(), 280);

        // A discount by amount, then every line removed.
        QVERIFY(
            run(PosTicketService::editTicket(s, "POS.Discount", PosService::newComId(s), "3", copy, {.discountCents = 100}))
                .ok());
        // The amount is taken from what is left after the partial close: 280 - 100 = 180.
        QCOMPARE(_pos->openTicket("3")->totalCents(), 180);
        // "R" removes all lines and needs neither quantity nor reference. A ticket without lines
        // is no longer open, as the next check shows.
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "R", "3", "", 0, "", "1.0")));
        QVERIFY(!_pos->openTicket("3"));
    }

    // Compares the reason given for several refused writes, and checks that a refused line leaves
    // nothing behind.
    void refusedWritesSayWhy()
    {
        const GlobalData &s = *_session;
        QCOMPARE(_refusal(PosTicketService::insertPOS(s, "I", "4", "", 1, "ZZZ", "1.0")),
                 QStringLiteral("Artigo desconhecido: ZZZ"));
        // A refused first line must not leave an empty ticket on the table.
        QVERIFY(!_pos->openTicket("4"));
        // A typed reference with a price is sold as it is.
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "4", "", 1, "Extra", "1.0", "3.00")));
        QCOMPARE(_pos->openTicket("4")->totalCents(), 300);
        // "dois" is a word and not a number, so the amount cannot be read and the payment is
        // refused.
        const auto badAmount = run(PosTicketService::addTalaoPaymentPOS(s, {"N", "Dinheiro", "dois"}, "101"));
        QVERIFY(badAmount.errorAs<PosRequestError>()->detail().contains("Valor inválido"));
        // Nothing has been closed in this slot, yet the answer is about the mail set-up: without a
        // mail server that reason comes before a missing document.
        QCOMPARE(_refusal(_ended(PosMailService::getDocumentEmailPayload(s, "5001", ""))),
                 QStringLiteral("O envio de documentos por e-mail não está configurado neste servidor."));
    }

    // With a mail server named (the demo's local one), a closed document's
    // e-mail settings name it and the message reaches it.
    void documentEmailGoesThroughTheNamedServer()
    {
        SmtpServer smtp;
        QVERIFY2(smtp.start(), qPrintable(smtp.error()));
        // The client checks the mail server's certificate, so the local server's authority has to
        // be added before the message is sent.
        QVERIFY(TlsTrust::addCertificateAuthorities(smtp.authorityFile()));
        const GlobalData &s = *_session;
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "3", "", 2, "CAF01", "1.0")));
        const DemoPos::CloseResult closed = _pos->closeTicket(_pos->openTicket("3")->number, {});
        QVERIFY2(closed.error.isEmpty(), qPrintable(closed.error));
        // The e-mail request goes by the internal id, not by the printed document number.
        const QString id = _pos->documents().last().internalId;
        QVERIFY(!_refusal(_ended(PosMailService::getDocumentEmailPayload(s, id, ""))).isEmpty()); // none named yet

        // Set directly on the shop that is already installed, so the same request that was refused
        // above now gives settings. The last value asks for no implicit TLS, as is checked below.
        _pos->mailServer = DemoPos::MailServer{
            "127.0.0.1", smtp.port(), smtp.options().user, smtp.options().password, "loja@demo.example", false};
        const PosDocumentEmailPayload payload = _typed(PosMailService::getDocumentEmailPayload(s, id, ""));
        QCOMPARE(payload.smtpHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(payload.smtpPort, int(smtp.port()));
        QVERIFY(!PosEmailDeliveryService::mailServer(payload).implicitTls);
        // The sale has a single line of 2 × 0,80, so the line and the document come to the same
        // amount. The XML writes it with a decimal point, where the rows use a comma.
        QCOMPARE(_values(payload.documentXml, u"Total"), (QStringList{"1.60", "1.60"}));
        QCOMPARE(payload.documentNumber, _pos->documents().last().number);
        // The document as the server labels it, "FS A/12", names the message.
        const QString label = _pos->documents().last().numberText();
        // Makes sure that the label has series and number, so that comparing the payload with it
        // means something.
        QVERIFY2(label.contains(u'/'), qPrintable(label));
        QCOMPARE(payload.label(), label);
        // With a mail server named, an unknown id gets its own reason and no longer the one about
        // the set-up.
        QCOMPARE(_refusal(_ended(PosMailService::getDocumentEmailPayload(s, "999999", ""))),
                 QStringLiteral("O documento não existe."));

        const auto sent = run(
            PosEmailDeliveryService::sendDocument(payload, "%PDF-1.4 demo", "FS-A-1.pdf", "cliente@example.com"));
        QVERIFY(sent.ok());
        QCOMPARE(smtp.messages().size(), 1);
        QCOMPARE(smtp.messages().first().parsed.value("recipients").toArray().first().toString(),
                 QStringLiteral("cliente@example.com"));
        // The subject starts with the document's label and a dash. What follows is not compared.
        QVERIFY2(smtp.messages().first().parsed.value("subject").toString().startsWith(label + QStringLiteral(" - ")),
                 qPrintable(smtp.messages().first().parsed.value("subject").toString()));
    }

    // Entry-only terminals: lines go to the table's entry, apart from its
    // ticket, until the commit moves them there; every answer echoes the
    // request, as the client requires.
    void temporaryEntriesCommitIntoTheTicket()
    {
        const GlobalData &s = *_session;
        QVERIFY(run(PosTemporaryService::insertTemporary("I", s, "7", "00", 2, "CAF01")).ok());
        auto inserted = run(PosTemporaryService::insertTemporary("I", s, "7", "00", 1, "PAS01"));
        QVERIFY(inserted.ok());
        QCOMPARE(inserted.value->operation, QStringLiteral("Insert"));
        // The answer lists the whole entry after the write, not just the line sent: two CAF01 and
        // one PAS01 make two lines.
        QCOMPARE(inserted.value->lines().size(), 2);
        QVERIFY(run(PosTemporaryService::insertTemporary("E", s, "7", "00", 1, "PAS01")).ok());
        // Three writes went to the entry, and still no ticket is open on the table.
        QVERIFY(!_pos->openTicket("7"));

        // Asks for "07" what was written for "7": the entry too is found whatever the leading
        // zero.
        auto read = run(PosTemporaryService::readTemporary(s, "07", "00"));
        QVERIFY(read.ok());
        QCOMPARE(read.value->lines().size(), 1);
        QCOMPARE(read.value->lines().first().Quantidade, QStringLiteral("2"));

        auto committed = run(PosTemporaryService::commitTemporary(s, "7", "00"));
        QVERIFY(committed.ok());
        QCOMPARE(committed.value->operation, QStringLiteral("Commit"));
        // The answer lists the lines that were moved. PAS01 was taken back before, so one is left.
        QCOMPARE(committed.value->lines().size(), 1);
        QCOMPARE(committed.value->lines().first().Referencia, QStringLiteral("CAF01"));
        QVERIFY(_pos->openTicket("7"));
        QCOMPARE(_pos->openTicket("7")->totalCents(), 160);
        // Still the first number, so the entry had not used up a ticket number before the commit.
        QCOMPARE(_pos->openTicket("7")->number, QStringLiteral("101"));
        auto after = run(PosTemporaryService::readTemporary(s, "7", "00"));
        QVERIFY(after.ok());
        // The commit empties the entry, so a second one cannot add the same lines to the ticket
        // again.
        QVERIFY(after.value->lines().isEmpty());

        // Nothing to commit is refused, so the terminal keeps its lines.
        auto empty = run(PosTemporaryService::commitTemporary(s, "7", "00"));
        QVERIFY(!empty.ok());
        // "Elim. tudo" empties the entry.
        QVERIFY(run(PosTemporaryService::insertTemporary("I", s, "123", "-1", 1, "CAF01")).ok());
        auto removed = run(PosTemporaryService::insertTemporary("R", s, "123", "-1", 0, ""));
        QVERIFY(removed.ok());
        QVERIFY(removed.value->lines().isEmpty());
    }

    // Goes once through each of the remaining services: articles, stock, customers, addresses,
    // cities and a seller's order.
    void articlesCustomersStockAndOrders()
    {
        const GlobalData &s = *_session;
        const QList<ProdutoPos> nata = produtosFromRows(_typed(PosTicketService::searchArticles(s, "", "nata")));
        // The company's one article, at its catalogue price.
        QCOMPARE(nata.size(), 1);
        QCOMPARE(nata.first().Referencia, QStringLiteral("PAS01"));
        QCOMPARE(nata.first().Preco_Venda, QStringLiteral("1,15"));
        // An empty query returns the whole catalogue.
        QCOMPARE(produtosFromRows(_typed(PosTicketService::searchArticles(s, "", ""))).size(), _pos->articles().size());

        QVERIFY(run(PosStockService::saveStock(s, "1", "12", "12", "Entrance", "MER04", "")).ok());
        // The stock is read back through the article search, so the entry saved above must reach
        // the article itself.
        QCOMPARE(produtosFromRows(_typed(PosTicketService::searchArticles(s, "", "MER04"))).first().stockQuantity(), 60.0);

        // The back office's customers, and one made here joins their list.
        QVERIFY(_fieldValues(_typed(PosCustomerService::searchEntities(s, "maria")), u"Contribuinte").contains("234567899"));
        // Returns the new customer's number as text. It depends on how many customers the demo
        // data holds, so adding one there changes this value.
        QCOMPARE(_typed(PosVendedorService::saveEntity(s, {.name = "Bruno Dias", .vatNumber = "246813571"})), "16");
        QVERIFY(_fieldValues(_typed(PosCustomerService::readEntityDetail(s, "16")), u"Nome").contains("Bruno Dias"));
        // The shop's company object has the new customer as well, so services that read from it
        // find the same person.
        QVERIFY(_pos->company()->customer(QStringLiteral("16")).value(u"Nome") == u"Bruno Dias");
        QVERIFY(!_fieldValues(_typed(PosCustomerService::readEntityAddresses(s, "1")), u"Codigo_Morada").isEmpty());
        QCOMPARE(_fieldValues(_typed(PosVendedorService::readVendedorLookup(s, "ReadCity", "BR", QStringLiteral("SP"), false)),
                              u"Descricao"),
                 (QStringList{"São Paulo", "Campinas"}));

        // Two CAF04 at 1,30 each make the 2,60 expected in the closing text.
        QVERIFY(run(PosVendedorService::saveRequest(s, "1", "0", "1", "1,30", "CAF04", "2", "")).ok());
        const QString order =
            VendedorReplies::summarizeClose(_typed(PosVendedorService::closeRequest(s, "1", "1")));
        QVERIFY(order.contains("ENC A/1"));
        QVERIFY(order.contains("2,60"));
    }

    // Articles are found by reference, barcode or description, whatever the
    // case and accents.
    void articleSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("barcode") << "5607731000504" << QStringList{"CAF05"};
        QTest::newRow("reference, other case") << "caf05" << QStringList{"CAF05"};
        QTest::newRow("description without accents") << "galao" << QStringList{"CAF05"};
        QTest::newRow("description in capitals") << "GALÃO" << QStringList{"CAF05"};
        QTest::newRow("accented query, plain text") << "Água com gás" << QStringList{"BEB02"};
        // A code that no article has gives an empty list.
        QTest::newRow("nothing") << "5600000000000" << QStringList{};
    }

    void articleSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        const QList<ProdutoPos> articles = produtosFromRows(_typed(PosTicketService::searchArticles(*_session, "", query)));
        QStringList references;
        for (const ProdutoPos &article : articles)
            references << article.Referencia;
        // The whole list is compared, so an article found beside the expected one fails the row as
        // well.
        QCOMPARE(references, found);
    }

    // A barcode sent as the reference sells (and takes back) its article.
    void barcodeInPlaceOfReference()
    {
        const GlobalData &s = *_session;
        // This barcode belongs to PAS01. Two are added and one is taken back by the same code,
        // which leaves 1000 thousandths.
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "2", "", 2, "5607731001204", "1.0")));
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "I", "2", "", 1, "CAF01", "1.0")));
        QVERIFY(_confirmed(PosTicketService::insertPOS(s, "E", "2", "", 1, "5607731001204", "1.0")));
        // Looked up after the writes, because it points into the shop's own state.
        const DemoPos::Ticket *ticket = _pos->openTicket("2");
        QVERIFY(ticket);
        QCOMPARE(ticket->lines.size(), 2);
        // The line keeps the article's reference, not the barcode, so a sale by either name ends
        // up on the same line.
        QCOMPARE(ticket->lines[0].reference, QStringLiteral("PAS01"));
        QCOMPARE(ticket->lines[0].description, QStringLiteral("Pastel de nata"));
        QCOMPARE(ticket->lines[0].quantityThousandths, 1000);
        QCOMPARE(ticket->totalCents(), 115 + 80);
        // A code that is no article's is still refused without a price.
        QVERIFY(_refusal(PosTicketService::insertPOS(s, "I", "2", "", 1, "5600000000000", "1.0"))
                    .contains("Artigo desconhecido"));
    }

    // The catalogue of the data file gives the articles; the shop's own
    // list adds to it and wins on a shared reference.
    void articlesFromTheCatalogue()
    {
        // The articles come in both spellings of the keys, with prices as a number, with a comma
        // and with a point, so each form has to be read.
        const QJsonObject root = QJsonDocument::fromJson(R"({
            "catalogue": {"articles": [{"reference": "X1", "description": "Xis", "price": 2.5, "vat": 6},
                                       {"Referencia": "X2", "Descricao": "Dois", "Preco_Venda": "1,20"}]},
            "pos": {"articles": [{"Referencia": "x1", "Descricao": "Xis da casa", "Preco_Venda": "3.00"}]}
        })")
                                     .object();
        const auto pos = DemoPos::fromJson(root);
        // "X1" and "x1" are one article, so three entries make two.
        QCOMPARE(pos->articles().size(), 2);
        QCOMPARE(pos->article("X1")->description, QStringLiteral("Xis da casa"));
        // The shop's "3.00" becomes 300 cents and replaces the catalogue's 2.5.
        QCOMPARE(pos->article("X1")->priceCents, 300);
        QCOMPARE(pos->article("X2")->priceCents, 120);
        // Reads the catalogue list alone, where X1 still has its own tax rate of 6.
        QCOMPARE(DemoPos::articlesFromJson(root["catalogue"]["articles"].toArray()).first().vatRate, 6);
    }

private:
    // Replaced in init() for each slot, so no slot depends on what another sold.
    std::unique_ptr<FakeBackend> _backend;
    std::shared_ptr<DemoPos> _pos;
    // Holds the URL of the current back end, so it is rebuilt together with it.
    std::unique_ptr<GlobalData> _session;
};

QTEST_GUILESS_MAIN(TestDemoPos)
#include "tst_demo_pos.moc"
