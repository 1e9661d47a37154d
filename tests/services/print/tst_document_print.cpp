// Report addresses built from print rows, the PDF download from the report
// server, and the browser fallback's address check.
#include "fake_backend.h"
#include "sample_report_pdf.h"
#include "task_runner.h"

#include "platform/url_opener.h"
#include "services/client/brevant_exception.h"
#include "services/print/document_print.h"
#include "support/format_exception.h"

#include <QTest>

// QTest keeps table values in QVariants, so a type needs this declaration before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Row)
#include <functional>

Q_DECLARE_METATYPE(FakeBackend::Reply)

using namespace std::chrono_literals;
using TestSupport::run;

namespace {

// Works on its own copy, so the base row stays intact for the next table entry. Removals come
// after changes, so a key named in both ends up missing. Tests need both forms, because a blank
// value and a missing key are separate inputs.
Row _with(Row row, const QList<std::pair<QString, QString>> &changes, const QStringList &removed = {})
{
    for (const auto &[key, value] : changes)
        row.insert(key, value);
    for (const QString &key : removed)
        row.remove(key);
    return row;
}

// A complete row, from which each test spoils one thing or a few. In the address Sessao becomes s,
// Empresa e, Tipo_Documento t, Documento d, Pais p, Codigo_Lingua c and Relatorio r. Servidor has
// no scheme on purpose, so the https default is exercised.
Row _documentRow()
{
    return Row{{"Servidor", "relatorios.loja.pt/rel/doc.aspx"},
               {"Relatorio", "FT_A4"},
               {"Empresa", "1"},
               {"Documento", "42"},
               {"Tipo_Documento", "FT"},
               {"Pais", "PT"},
               {"Sessao", "S-77"},
               {"Codigo_Lingua", "PT"}};
}

// Serves both the debt and the current account address, which use different parameter names for
// the same values: Data_Inicio is sent as i in one and as Inicio in the other.
Row _statementRow()
{
    return Row{{"Servidor", "relatorios.loja.pt/rel"},
               {"Sessao", "S-77"},
               {"Empresa", "1"},
               {"Pais", "PT"},
               {"Utilizador", "ana"},
               {"Entidade", "C12"},
               {"Data_Inicio", "2024-01-01"},
               {"Data_Fim", "2024-01-31"},
               {"Moeda", "EUR"},
               {"Morada", "Rua A, 1"},
               {"Codigo_Lingua", "PT"}};
}

// The address, or the text it was refused with.
QString _outcome(const std::function<QUrl(const Row &)> &build, const Row &row)
{
    // Turning a refusal into its text lets one string column hold both good and refused rows.
    // Other exception types are not caught here, so they still fail the test.
    try {
        // The fully encoded form is compared because the default text form of a QUrl decodes some
        // escapes and could hide an encoding mistake.
        return build(row).toString(QUrl::FullyEncoded);
    } catch (const FormatException &error) {
        return error.message();
    }
}

// One text covers all the server refusals, so a table row proves that an address was refused, not
// which rule refused it.
const QString invalidServer = QStringLiteral("Servidor de impressão HTTPS inválido.");

} // namespace

// The address builders and the browser check are called directly. Downloads go to a fake report
// server that is created anew for each test and each table row, so request and connection counts
// start from zero.
class TestDocumentPrint : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    QUrl _reportUrl(const QString &path = QStringLiteral("/rel/doc.aspx")) const
    {
        return documentPrintUri(_with(_documentRow(), {{"Servidor", QStringLiteral("127.0.0.1:%1%2")
                                                                          .arg(_backend->port())
                                                                          .arg(path)}}));
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }
    // Deleting the server here also takes it off its parent's list of children, so it is not
    // destroyed twice when the test object goes.
    void cleanup() { delete _backend; }

    void documentAddress_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("expected");
        const Row base = _documentRow();
        // The order of the parameters is fixed and part of what is compared. It does not follow
        // the order of keys in the row.
        const QString query = QStringLiteral("?s=S-77&e=1&t=FT&d=42&p=PT&c=PT&r=FT_A4");
        QTest::newRow("bare host gets https, path kept")
            << base << QStringLiteral("https://relatorios.loja.pt/rel/doc.aspx") + query;
        // Blanks around the server are trimmed and the port is kept. With no path, the query
        // follows the port directly and no slash is put in between.
        QTest::newRow("port, no path") << _with(base, {{"Servidor", " https://relatorios.loja.pt:8443 "}})
                                       << QStringLiteral("https://relatorios.loja.pt:8443") + query;
        QTest::newRow("http refused") << _with(base, {{"Servidor", "http://relatorios.loja.pt"}}) << invalidServer;
        QTest::newRow("other scheme refused") << _with(base, {{"Servidor", "ftp://relatorios.loja.pt"}})
                                              << invalidServer;
        QTest::newRow("empty refused") << _with(base, {{"Servidor", "  "}}) << invalidServer;
        QTest::newRow("missing refused") << _with(base, {}, {"Servidor"}) << invalidServer;
        QTest::newRow("query refused, not merged") << _with(base, {{"Servidor", "relatorios.loja.pt/r?x=1"}})
                                                   << invalidServer;
        // QUrl tells an empty query from none at all, so a lone question mark must be refused too.
        QTest::newRow("empty query refused") << _with(base, {{"Servidor", "relatorios.loja.pt/r?"}}) << invalidServer;
        QTest::newRow("fragment refused") << _with(base, {{"Servidor", "relatorios.loja.pt/r#top"}}) << invalidServer;
        QTest::newRow("user info refused") << _with(base, {{"Servidor", "https://ana:pw@relatorios.loja.pt"}})
                                           << invalidServer;
        // A value of blanks counts as missing, and the message names the key as it stands in the
        // row.
        QTest::newRow("blank Pais named") << _with(base, {{"Pais", " "}})
                                          << QStringLiteral("Resposta de impressão incompleta: Pais.");
        // Two values are missing but only one is named. Relatorio comes before Pais here although
        // r is sent after p, so values are not checked in the order of the address.
        QTest::newRow("first blank key named") << _with(base, {{"Pais", ""}}, {"Relatorio"})
                                               << QStringLiteral("Resposta de impressão incompleta: Relatorio.");
        // Both the server and Pais are wrong, and the server's message must win.
        QTest::newRow("server checked before values") << _with(base, {{"Servidor", "http://x"}, {"Pais", ""}})
                                                      << invalidServer;
        // The language is the one value in this address that may be blank: it falls back to EN
        // instead of raising an error.
        QTest::newRow("blank language is EN") << _with(base, {{"Codigo_Lingua", " "}})
                                              << QStringLiteral("https://relatorios.loja.pt/rel/doc.aspx"
                                                                "?s=S-77&e=1&t=FT&d=42&p=PT&c=EN&r=FT_A4");
        // Only the language is trimmed: " es " becomes es, while the blank before 42 is sent as a
        // plus sign. The report name shows the rest of the encoding: blanks become +, % becomes
        // %25, and an accented letter becomes its UTF-8 bytes.
        QTest::newRow("missing language is EN, given one trimmed")
            << _with(base, {{"Relatorio", "Fatura A4 100% ação"}, {"Documento", " 42"}, {"Codigo_Lingua", " es "}})
            << QStringLiteral("https://relatorios.loja.pt/rel/doc.aspx"
                              "?s=S-77&e=1&t=FT&d=+42&p=PT&c=es&r=Fatura+A4+100%25+a%C3%A7%C3%A3o");
        // A plus sign in a value must become %2B, since a bare + stands for a blank. Slash and
        // question mark are escaped as well, although a query could hold them as they are.
        QTest::newRow("reserved characters encoded, unreserved kept")
            << _with(base, {{"Sessao", "a&b=c+d/e?f"}, {"Empresa", "x-y.z_w~v"}})
            << QStringLiteral("https://relatorios.loja.pt/rel/doc.aspx"
                              "?s=a%26b%3Dc%2Bd%2Fe%3Ff&e=x-y.z_w~v&t=FT&d=42&p=PT&c=PT&r=FT_A4");
    }

    void documentAddress()
    {
        QFETCH(Row, row);
        QFETCH(QString, expected);
        QCOMPARE(_outcome(documentPrintUri, row), expected);
    }

    void debtAndCurrentAccountAddresses_data()
    {
        QTest::addColumn<bool>("currentAccount");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("expected");
        const Row base = _statementRow();
        // The debt address keeps the server's path and adds the fixed m=debt in front of the row's
        // values.
        QTest::newRow("debt") << false << base
                              << QStringLiteral("https://relatorios.loja.pt/rel?m=debt&c=PT&s=S-77&e=1&p=PT&u=ana"
                                                "&ent=C12&i=2024-01-01&f=2024-01-31&moeda=EUR&morada=Rua+A%2C+1");
        // The trimming differs from the document address: here the language is sent with its
        // blanks, as +pt+, and the entity is trimmed to C12.
        QTest::newRow("debt, language as received or EN")
            << false << _with(base, {{"Codigo_Lingua", " pt "}, {"Entidade", " C12 "}})
            << QStringLiteral("https://relatorios.loja.pt/rel?m=debt&c=+pt+&s=S-77&e=1&p=PT&u=ana"
                              "&ent=C12&i=2024-01-01&f=2024-01-31&moeda=EUR&morada=Rua+A%2C+1");
        // The start date and the currency are both blank, and the date is the one named.
        QTest::newRow("debt, blank date named") << false << _with(base, {{"Data_Inicio", " "}, {"Moeda", ""}})
                                                << QStringLiteral("Resposta de impressão incompleta: Data_Inicio.");
        QTest::newRow("debt, http refused") << false << _with(base, {{"Servidor", "http://relatorios.loja.pt"}})
                                            << invalidServer;
        // The /rel path of the server is replaced, not extended. Tipo is a fixed percent sign,
        // sent as %25. A missing language has no EN fallback here: its key is sent with neither an
        // equals sign nor a value.
        QTest::newRow("current account: own path, % encoded, bare empty key")
            << true << _with(base, {}, {"Codigo_Lingua"})
            << QStringLiteral("https://relatorios.loja.pt/current-account.aspx?Forma=PT_PT_CC.rpt&Output=PDF"
                              "&Tipo=%25&Sessao=S-77&Empresa=1&Utilizador=ana&Entidade=C12&Inicio=2024-01-01"
                              "&Fim=2024-01-31&Moeda=EUR&Morada=Rua+A%2C+1&Codigo_Lingua");
        // Pais is checked although it has no place in this address, so the check cannot be derived
        // from the parameters sent.
        QTest::newRow("current account needs Pais it does not send")
            << true << _with(base, {}, {"Pais"}) << QStringLiteral("Resposta de impressão incompleta: Pais.");
    }

    void debtAndCurrentAccountAddresses()
    {
        QFETCH(bool, currentAccount);
        QFETCH(Row, row);
        QFETCH(QString, expected);
        // Both builders have the same signature, so the flag can choose between the functions
        // themselves.
        QCOMPARE(_outcome(currentAccount ? currentAccountPrintUri : debtPrintUri, row), expected);
    }

    void aPdfIsLoaded()
    {
        const QByteArray pdf = TestSupport::sampleReportPdf({QStringLiteral("Fatura FT A/42")});
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::Reply{.body = pdf, .contentType = "application/pdf"});
        const auto outcome = run(loadDocumentPdf(_reportUrl()));
        QVERIFY(outcome.ok());
        // The bytes must come back exactly as sent, with no conversion on the way.
        QCOMPARE(*outcome.value, pdf);
        const auto sent = _backend->getRequests(QStringLiteral("/rel/doc.aspx"));
        QCOMPARE(sent.size(), 1);
        // The recorded path includes the query, while the reply was registered under the bare
        // path. Only the start of the query is checked, since the address tests cover the whole of
        // it.
        QVERIFY(sent.first().path.contains("s=S-77&e=1&t=FT&d=42"));
    }

    // Each print has a client of its own, but the second print from the same
    // report server finds the first one's connection open.
    void aSecondPrintReusesTheConnection()
    {
        const QByteArray pdf = TestSupport::sampleReportPdf({QStringLiteral("Fatura FT A/42")});
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), FakeBackend::Reply{.body = pdf, .contentType = "application/pdf"});
        // The first download has to be finished before the second begins; two at once could not
        // share the connection this way.
        QVERIFY(run(loadDocumentPdf(_reportUrl())).ok());
        const auto second = run(loadDocumentPdf(_reportUrl()));
        QVERIFY(second.ok());
        QCOMPARE(*second.value, pdf);
        // Two requests over one connection show that the second print really asked the server
        // again and was not answered from a cache.
        QCOMPARE(_backend->getRequests(QStringLiteral("/rel/doc.aspx")).size(), 2);
        QCOMPARE(_backend->connectionCount(), 1);
    }

    // Each row pairs a reply with the error code, the text shown and the time allowed. The rows
    // with 15000 ms leave ample time, so they fail because of the reply and not the clock. The
    // oversized body is the four bytes of %PDF plus pdfByteLimit blanks, four bytes past the cap.
    void aReplyThatIsNoPdfFails_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limitMs");
        const QString notPdf = QStringLiteral("O servidor não devolveu um PDF válido.");
        QTest::newRow("html page")
            << FakeBackend::Reply{.body = "<html>Sessão expirada</html>", .contentType = "text/html"}
            << BrevantException::serviceError << notPdf << 15000;
        // The body is a valid PDF, so only the status can cause the refusal.
        QTest::newRow("404 with a pdf body")
            << FakeBackend::status(404, TestSupport::sampleReportPdf({QStringLiteral("x")}))
            << BrevantException::serviceError << notPdf << 15000;
        // One byte short of the %PDF mark, so the check has to cope with a body shorter than what
        // it looks for.
        QTest::newRow("3 bytes") << FakeBackend::ok("%PD") << BrevantException::serviceError << notPdf << 15000;
        // Announced past the cap, and sent slowly: refused from its length.
        QTest::newRow("past 64 MiB")
            << FakeBackend::trickle("%PDF" + QByteArray(DocumentPrint::pdfByteLimit, ' '), 65536, 50)
            << BrevantException::serviceError << notPdf << 15000;
        // The server never answers, so the test lasts as long as the limit; 400 ms keeps it short.
        QTest::newRow("slower than the limit") << FakeBackend::never() << BrevantException::timeout
                                               << QStringLiteral("O servidor de impressão não respondeu a tempo.") << 400;
        // A lost connection has its own code and text, distinct from a timeout and from a reply
        // that is no PDF.
        QTest::newRow("connection dropped") << FakeBackend::drop() << BrevantException::connection
                                            << QStringLiteral("Não foi possível contactar o servidor de impressão.") << 15000;
    }

    void aReplyThatIsNoPdfFails()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(int, limitMs);
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), reply);
        const auto error =
            TestSupport::failure<BrevantException>(loadDocumentPdf(_reportUrl(), std::chrono::milliseconds(limitMs)));
        // An error without a code is compared as an empty string, so it fails the comparison
        // instead of throwing.
        QCOMPARE(error.code().value_or(QString()), code);
        QCOMPARE(error.rawMessage(), text);
        // The address carries the session: no failure quotes it.
        QVERIFY(!QString::fromUtf8(error.what()).contains(u"S-77"));
    }

    // The report comes from the server the print reply named: a redirect to
    // another server (another port of 127.0.0.1) is not followed, and the
    // user is told that is what happened.
    void aRedirectElsewhereIsNotFollowed()
    {
        FakeBackend other;
        QVERIFY(other.listenTrusted());
        // The second server would answer with a good PDF on whatever path is asked. If the
        // redirect were followed, the download would succeed and the test would notice.
        other.setDefaultReply(FakeBackend::Reply{.body = TestSupport::sampleReportPdf({QStringLiteral("x")}),
                                                 .contentType = "application/pdf"});
        FakeBackend::Reply moved = FakeBackend::status(302);
        // Resolving the path against the other server's address gives a full Location with its
        // port. A relative one would lead back to the first server.
        moved.headers = {{"Location", other.url().resolved(QUrl(QStringLiteral("/rel/doc.aspx"))).toEncoded()}};
        _backend->setGetReply(QStringLiteral("/rel/doc.aspx"), moved);
        const auto error = TestSupport::failure<BrevantException>(loadDocumentPdf(_reportUrl()));
        QCOMPARE(error.rawMessage(),
                 QStringLiteral("O servidor respondeu com um redirecionamento para outro endereço."));
        // The error text alone would not prove this: the other server must not have been contacted
        // at all.
        QVERIFY(other.requests().isEmpty());
    }

    void onlyHttpsReportsAreDownloaded()
    {
        // The address points at the running server's port, so the empty request list below shows
        // that the scheme was refused before anything was sent.
        const auto error = TestSupport::failure<BrevantException>(
            loadDocumentPdf(QUrl(QStringLiteral("http://127.0.0.1:%1/rel/doc.aspx").arg(_backend->port()))));
        QCOMPARE(error.rawMessage(), QStringLiteral("O servidor não devolveu um PDF válido."));
        QVERIFY(_backend->requests().isEmpty());
    }

    // Https alone is not enough: an address with user info or without a host is refused too. The
    // file, javascript and mailto rows matter because the system may hand such addresses to
    // something other than a web page.
    void theBrowserOpensOnlySafeAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://relatorios.loja.pt/r?s=1" << true;
        QTest::newRow("http") << "http://relatorios.loja.pt/r" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mailto") << "mailto:a@b.pt" << false;
        QTest::newRow("user info") << "https://ana:pw@relatorios.loja.pt/r" << false;
        QTest::newRow("no host") << "https:///r" << false;
    }

    void theBrowserOpensOnlySafeAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Held by a shared pointer, so the list of opened addresses can still be read after the
        // recorder has been taken out.
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        bool refused = false;
        try {
            openPrintUri(QUrl(address));
        } catch (const BrevantException &error) {
            refused = true;
            QCOMPARE(error.rawMessage(), QStringLiteral("Não foi possível abrir o navegador para a impressão."));
        }
        // Taken out before the comparisons below, because a failing QCOMPARE returns at once and
        // would leave the recorder in place for later tests.
        UrlOpener::setInstance(nullptr);
        // Exactly one of the two must happen. The next line adds that a refused address was not
        // opened before the error was raised.
        QCOMPARE(refused, !opened);
        QCOMPARE(opener->opened.size(), opened ? 1 : 0);
    }
};

QTEST_MAIN(TestDocumentPrint)
#include "tst_document_print.moc"
