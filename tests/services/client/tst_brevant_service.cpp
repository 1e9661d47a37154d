// The back-office client driven over HTTP against the fake back end.
#include "fake_backend.h"
#include "task_runner.h"
#include "test_certificates.h"

#include "platform/http_client.h"
#include "platform/tls_trust.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/session_client.h"
#include "services/client/write_outcome.h"
#include "support/brevant_config.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

using namespace std::chrono_literals;
using TestSupport::run;
using Reply = FakeBackend::Reply;

namespace {

// Drives the client over real connections to a local fake back end and checks both sides: the
// request that arrives, and the rows or the BrevantException that come back. A test scripts
// replies, runs the coroutine to its end through run or _failure, then reads the recorded
// requests; where a call must be refused early, that record has to stay empty. init makes back end
// and client anew for each row, so request counters and time limits start fresh. The session below
// is a shared constant, and tests that need another company change a copy.
const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

// Gives a braced list of fields the type Row. The tables need it because a bare braced list cannot
// stand after the << operator.
Row _row(std::initializer_list<Row::Entry> entries)
{
    return Row(entries);
}

} // namespace

// Tests reach the back end through _backend and the client through _service, and both are replaced
// between rows. Where a test needs a second server, client or session it makes its own, so the
// shared pair keeps its plain settings.
class TestBrevantService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Shared ownership, because a SessionClient holds the same client beside the test that made
    // it.
    std::shared_ptr<BrevantService> _service;

    // Reads the address of the back end at the moment of the call, so _backend must already be
    // listening. With supplier set, document actions are sent under their supplier names.
    std::shared_ptr<BrevantService> _client(bool supplier = false)
    {
        return BrevantService::create({.api = _backend->url().toString(), .supplierDocuments = supplier});
    }

    // A template because the calls give different results, such as a list of rows or a list of row
    // sets, while the failure wanted is the same type. The task is moved, since a coroutine task
    // has one owner.
    template<typename T> BrevantException _failure(QCoro::Task<T> &&task)
    {
        return TestSupport::failure<BrevantException>(std::move(task));
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        // Uses TLS, since the client turns down a plain http address before it sends anything.
        QVERIFY(_backend->listenTrusted());
        _service = _client();
    }

    void cleanup()
    {
        // The client goes first, while the server it may still have connections to exists. The
        // back end also has this object as its parent, but deleting it here frees it after each
        // row instead of at the end of the program.
        _service.reset();
        delete _backend;
    }

    // Holds the whole request to the letter. The action, the query and the field values lose their
    // outer spaces, the blank field disappears, markup characters are escaped, and the fields
    // follow Action, Version, Query and Page in the order given.
    void envelopeAndHeadersAreExact()
    {
        QVERIFY(run(_service->execute(_session, QStringLiteral(" Entity.Initial.Read "),
                                      {.fields = {{QStringLiteral("Nome"), QStringLiteral("  A & B <\"x'> ")},
                                                  {QStringLiteral("Blank"), QStringLiteral("   ")},
                                                  {QStringLiteral("Pos.Codigo"), QStringLiteral("7")}},
                                       .page = 2,
                                       .query = QStringLiteral(" q ")}))
                    .ok());
        QCOMPARE(_backend->requests().size(), 1);
        const auto &request = _backend->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/service.asmx"));
        QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(request.header("SOAPAction"), (BrevantConfig::serviceNamespace() + QStringLiteral("BV")).toUtf8());

        QString body = QString::fromUtf8(request.body);
        // The identifier has a part taken from the clock and a count after the hyphen. The pattern
        // demands 1, because this is the first request of a new client.
        static const QRegularExpression comId(QStringLiteral("ComId=\"(\\d+)-1\""));
        const auto match = comId.match(body);
        QVERIFY(match.hasMatch());
        const qint64 micros = match.captured(1).toLongLong();
        // The clock part is in microseconds: dividing by 1000 gives milliseconds, which must lie
        // within 60000, one minute, of the present time.
        QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60000);
        // Replaced by a fixed word, as the clock part differs at each run and the rest of the body
        // can then be compared as one string.
        body.replace(match.captured(0), QStringLiteral("ComId=\"ID\""));
        QCOMPARE(body,
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas."
                                "xmlsoap.org/soap/envelope/\"><soap:Body><BV xmlns=\"%1\"><Session>6f1c2a8e-3d4b-4c5a-"
                                "9e7f-0a1b2c3d4e5f</Session><job><xml xmlns=\"\" ComId=\"ID\"><Action>Entity.Initial."
                                "Read</Action><Version>1.0</Version><Query>q</Query><Page>2</Page><Nome>A &amp; B "
                                "&lt;&quot;x&apos;&gt;</Nome><Pos.Codigo>7</Pos.Codigo></xml></job></BV></soap:Body>"
                                "</soap:Envelope>")
                     .arg(BrevantConfig::serviceNamespace()));
    }

    void emptyFieldsAreWrittenOnlyWhenAsked()
    {
        QVERIFY(run(_service->execute(
                        _session, QStringLiteral("Document.Query"),
                        {.fields = {{QStringLiteral("Blank"), QStringLiteral("  ")}}, .includeEmptyFields = true}))
                    .ok());
        // The two spaces are trimmed to nothing and the field is written as an opening and a
        // closing tag. The default page appears as 0, right before the fields.
        QVERIFY(_backend->requests().first().body.contains("<Page>0</Page><Blank></Blank></xml>"));
    }

    // Validity checks take the whole text: "$" alone also matches before a
    // final line break.
    void actionNamesAreCheckedWhole()
    {
        QVERIFY(BrevantService::isValidAction(u"Repair.List"));
        QVERIFY(!BrevantService::isValidAction(u"Repair.List\n"));
        QVERIFY(!BrevantService::isValidAction(u"Repair.List\r\n"));
        // One letter is enough for a part, and digits may follow a letter, as in List50 or a1.
        for (QStringView good : {u"A", u"Entity", u"Supplier.Document.Import", u"Rows.List50", u"a1.B2"})
            QVERIFY2(BrevantService::isValidAction(good), qPrintable(good.toString()));
        // Points may not lead, trail or double, a part may not begin with a digit, and letters
        // outside ASCII are refused, as Reparação shows.
        for (QStringView bad : {u"", u".", u"Repair.", u".Repair", u"Repair..List", u"1Repair", u"Repair.1List",
                                u"Repair List", u"Repair_List", u"Reparação", u"Repair.List;drop"})
            QVERIFY2(!BrevantService::isValidAction(bad), qPrintable(bad.toString()));
    }

    // A text XML 1.0 cannot carry is refused with its field named, never sent
    // as another value; what it can carry reaches the wire as typed, a
    // carriage return included.
    void uncarriableTextsAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusedField"); // empty: sent as it is
        // Half a surrogate pair cannot be written as an escape in a string literal, so the broken
        // texts are put together from single QChar values.
        const QChar lone(0xD800);
        // Below the space character XML 1.0 admits tab, line feed and carriage return and nothing
        // else. The separator, U+001D, therefore has no legal form, not even as a character
        // reference.
        QTest::newRow("group separator in a code") << QStringLiteral("0105601234567890\u001D10LOTE1") << "Nota";
        QTest::newRow("control characters") << QStringLiteral("a\u0001b\u0008c\u000Bd\u000Ce") << "Nota";
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "Nota";
        QTest::newRow("U+FFFE") << QStringLiteral("x\uFFFEy") << "Nota";
        QTest::newRow("U+FFFF") << QStringLiteral("x\uFFFFy") << "Nota";
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + lone + QStringLiteral("b") << "Nota";
        QTest::newRow("lone low surrogate at the end") << QStringLiteral("ab") + QChar(0xDC00) << "Nota";
        QTest::newRow("in the search text") << QStringLiteral("q\u0007") << "Query";
        QTest::newRow("tab and line feed") << QStringLiteral("a\tb\nc") << "";
        QTest::newRow("carriage returns") << QStringLiteral("a\r\nb\rc") << "";
        // Two surrogates in the right order make one character, U+1F600. It must pass, so the
        // check has to look at pairs and not at single units.
        QTest::newRow("a surrogate pair") << QString::fromUcs4(U"a\U0001F600b") << "";
        QTest::newRow("markup characters") << QStringLiteral("<a & 'b' \"c\">") << "";
    }

    void uncarriableTextsAreRefused()
    {
        QFETCH(QString, value);
        QFETCH(QString, refusedField);
        // The doubtful value goes into one place and a harmless ok into the other, so the error
        // has to name the place that really holds it.
        const bool inQuery = refusedField == u"Query";
        const QString note = inQuery ? QStringLiteral("ok") : value;
        const QString query = inQuery ? value : QStringLiteral("ok");
        const BrevantExecuteOptions options{.fields = {{QStringLiteral("Nota"), note}}, .query = query};
        if (!refusedField.isEmpty()) {
            const auto error = _failure(_service->execute(_session, QStringLiteral("Document.Query"), options));
            QCOMPARE(error.code().value(), QStringLiteral("INVALID_REQUEST"));
            // The name in the sentence is the element name, Nota or Query, so the user can tell
            // which input to correct.
            QCOMPARE(error.rawMessage(), QStringLiteral("O campo %1 contém caracteres que não podem ser enviados. "
                                                        "Apague-os e tente novamente.")
                                             .arg(refusedField));
            // The refusal comes before any traffic; an error after sending would leave the outcome
            // of a write open.
            QVERIFY(_backend->requests().isEmpty());
            return;
        }
        QVERIFY(run(_service->execute(_session, QStringLiteral("Document.Query"), options)).ok());
        const QByteArray body = _backend->requests().first().body;
        // A parser turns a raw carriage return into a line feed, alone or before one. Sent raw,
        // "a\r\nb\rc" would be read as "a\nb\nc"; the character reference keeps it.
        QVERIFY(!value.contains(u'\r') || body.contains("&#13;"));
        QXmlStreamReader reader(body);
        QString sent;
        // Reads the request the way a receiver would, with a real parser, so that escaping is
        // judged by its result and not by its spelling.
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"Nota")
                sent = reader.readElementText();
        }
        // The loop also ends when the parser meets an error, so this check is what tells a
        // complete document from a broken one.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(sent, value);
    }

    // A fork counts from one again, while the original keeps its own count. The requests all
    // arrive at one back end, so the order of the counters is the order of sending: 1, 2 from the
    // client, then 1 from the fork.
    void requestIdentifiersCountPerClient()
    {
        for (int i = 0; i < 2; ++i)
            QVERIFY(run(_service->query(_session, QStringLiteral("Document.Query"))).ok());
        auto forked = _service->fork();
        QVERIFY(run(forked->query(_session, QStringLiteral("Document.Query"))).ok());
        QStringList counters;
        // Takes the identifier apart in three steps: what follows the opening quote, up to the
        // closing quote, then what follows the hyphen. An identifier ending in -2 gives 2.
        for (const auto &request : _backend->requests())
            counters << QString::fromUtf8(request.body)
                            .section(QStringLiteral("ComId=\""), 1)
                            .section(u'"', 0, 0)
                            .section(u'-', 1);
        QCOMPARE(counters, (QStringList{"1", "2", "1"}));
        // Still 2 after the fork's request, so the fork does not write to the counter of the
        // client it came from.
        QCOMPARE(_service->requestCounter(), 2);
    }

    // The limits are taken from both sides: 150 characters pass and 151 do not. Apart from the
    // tested value, the rows stay valid, so a refusal has one possible cause.
    void refusedRequests_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("sent");

        const QString ok = QStringLiteral("Document.Query");
        QTest::newRow("query of 150 is sent") << ok << 0 << QString(150, u'x') << "1"
                                              << "Nome" << true;
        QTest::newRow("query of 151 is refused") << ok << 0 << QString(151, u'x') << "1"
                                                 << "Nome" << false;
        // 149 letters and two spaces make 151. Trimmed, the text would fit, so the length is
        // measured before the spaces are removed.
        QTest::newRow("spaces count in the length") << ok << 0 << QString(149, u'x') + "  "
                                                    << "1"
                                                    << "Nome" << false;
        QTest::newRow("negative page") << ok << -1 << ""
                                       << "1"
                                       << "Nome" << false;
        QTest::newRow("blank company") << ok << 0 << ""
                                       << "  "
                                       << "Nome" << false;
        // Actions that isValidAction refuses must be stopped by execute as well, not just by a
        // caller that asks first.
        QTest::newRow("double point") << "Document..Query" << 0 << ""
                                      << "1"
                                      << "Nome" << false;
        QTest::newRow("starts with a digit") << "1Document" << 0 << ""
                                             << "1"
                                             << "Nome" << false;
        QTest::newRow("markup in the action") << "Document.Query<x>" << 0 << ""
                                              << "1"
                                              << "Nome" << false;
        // Names are written into the request as element names. This one would close its element
        // and open another, so a name is checked and never escaped.
        QTest::newRow("field name with markup") << ok << 0 << ""
                                                << "1"
                                                << "Nome><Admin>1</Admin><x" << false;
        QTest::newRow("field name with a space") << ok << 0 << ""
                                                 << "1"
                                                 << "Data Inicio" << false;
        // A colon would make the part before it a namespace prefix that the envelope does not
        // declare.
        QTest::newRow("field name with a colon") << ok << 0 << ""
                                                 << "1"
                                                 << "a:b" << false;
        QTest::newRow("empty field name") << ok << 0 << ""
                                          << "1"
                                          << "" << false;
        // Field names may have accented letters, unlike action names, where Reparação is refused.
        QTest::newRow("accented field name") << ok << 0 << ""
                                             << "1"
                                             << "Descrição" << true;
        // Letters to Unicode, but no name characters to XML 1.0.
        QTest::newRow("ordinal indicator") << ok << 0 << ""
                                           << "1"
                                           << "Nº" << false;
        QTest::newRow("feminine ordinal") << ok << 0 << ""
                                          << "1"
                                          << "ª" << false;
        QTest::newRow("micro sign") << ok << 0 << ""
                                    << "1"
                                    << "Valorµ" << false;
        QTest::newRow("field name with a line break") << ok << 0 << ""
                                                      << "1"
                                                      << "Nome\n"
                                                      << false;
    }

    void refusedRequests()
    {
        QFETCH(QString, action);
        QFETCH(int, page);
        QFETCH(QString, query);
        QFETCH(QString, company);
        QFETCH(QString, field);
        QFETCH(bool, sent);

        // The shared session is const, so the row's company goes into a copy.
        BrevantSession session = _session;
        session.empresa = company;
        // The value v is not blank, so the field is really written in the rows that are sent and
        // does not drop out as an empty one would.
        auto outcome = run(_service->execute(session, action,
                                             {.fields = {{field, QStringLiteral("v")}}, .page = page, .query = query}));
        // Counted before the outcome is judged, so a request that left and then failed cannot pass
        // for a refusal.
        QCOMPARE(_backend->requests().size(), sent ? 1 : 0);
        QCOMPARE(outcome.ok(), sent);
        if (!sent) {
            const auto error = outcome.errorAs<BrevantException>();
            QVERIFY(error);
            QCOMPARE(error->code(), std::optional<QString>(QStringLiteral("INVALID_REQUEST")));
            // One text for every refused row: these are mistakes of the calling code, which a user
            // could not correct field by field.
            QCOMPARE(error->rawMessage(), QStringLiteral("Pedido Brevant inválido."));
            QVERIFY(!error->fromServer());
            // A refused call uses up no identifier, so the next one sent still gets number 1.
            QCOMPARE(_service->requestCounter(), 0);
        }
    }

    // Base64 fields go after the text fields as the bytes given; an empty
    // one follows includeEmptyFields; a bad name or bytes that are not
    // Base64 refuse the whole request before anything is sent.
    void base64Fields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("includeEmpty");
        QTest::addColumn<QStringList>("sent"); // field names in order; none: refused
        const QString name = QStringLiteral("Conteudo");
        // Vazio is listed although empty fields are off in this row; the slot takes it out of the
        // expectation when they are not asked for.
        QTest::newRow("after the text fields") << name << QByteArray("PGZhdHVyYS8+") << false
                                               << QStringList{"Nome", "Vazio", "Conteudo"};
        QTest::newRow("empty left out") << name << QByteArray() << false << QStringList{"Nome"};
        QTest::newRow("empty kept when asked") << name << QByteArray() << true
                                               << QStringList{"Nome", "Vazio", "Conteudo"};
        QTest::newRow("markup, not Base64") << name << QByteArray("PGZh</Conteudo>") << false << QStringList();
        // Many encoders break lines, but here a line break makes the bytes invalid. The caller
        // must hand over one unbroken run.
        QTest::newRow("MIME line breaks") << name << QByteArray("PGZh\r\ndHVy") << false << QStringList();
        QTest::newRow("name with markup") << QStringLiteral("Conteudo><Admin") << QByteArray("PGZh") << false
                                          << QStringList();
    }

    void base64Fields()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, includeEmpty);
        QFETCH(QStringList, sent);
        // Vazio is there to show that the switch for empty fields governs text fields and Base64
        // fields alike.
        auto outcome = run(_service->execute(_session, QStringLiteral("Document.Query"),
                                             {.fields = {{"Nome", "a"}, {"Vazio", ""}},
                                              .base64Fields = {{name, bytes}},
                                              .includeEmptyFields = includeEmpty}));
        // No name at all cannot be a sent request, since Nome would be in it, so an empty list is
        // free to mean refused.
        if (sent.isEmpty()) {
            QVERIFY(_backend->requests().isEmpty());
            const auto error = outcome.errorAs<BrevantException>();
            QVERIFY(error);
            QCOMPARE(error->rawMessage(), QStringLiteral("Pedido Brevant inválido."));
            return;
        }
        QVERIFY(outcome.ok());
        QCOMPARE(_backend->requests().size(), 1);
        // Reads the children of the xml element in their order, then drops those that belong to
        // the protocol. What remains are the caller's fields, and comparing the keys checks
        // presence and position together.
        Row fields = _backend->requests().first().children(QStringLiteral("xml"));
        for (const char16_t *field : {u"Action", u"Version", u"Query", u"Page"})
            fields.remove(field);
        if (!includeEmpty)
            sent.removeAll("Vazio");
        QCOMPARE(fields.keys(), sent);
        // Compared as text, with no decoding: the bytes have to arrive as they were given. For the
        // field left out, both sides are empty, and the comparison of the names above tells that
        // case from an empty element.
        QCOMPARE(fields.value(u"Conteudo"), QString::fromLatin1(bytes));
    }

    void shortEntitySearchSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("two letters") << "ab" << false;
        QTest::newRow("three letters") << "abc" << true;
        // Four characters but just two letters. Punctuation does not count toward the minimum of
        // three.
        QTest::newRow("punctuation") << "a.-b" << false;
    }

    // Too short a search is no error: the call succeeds with an empty list. execute and query must
    // behave alike, which is why a text that is long enough makes two requests.
    void shortEntitySearchSendsNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, sent);
        // The back end would answer with a row, so an empty result proves that it was not asked.
        _backend->setReply(QStringLiteral("Entity.Query"),
                           FakeBackend::ok(FakeBackend::rows({_row({{"Entidade", "1"}})})));
        auto viaExecute = run(_service->execute(_session, QStringLiteral("Entity.Query"), {.query = text}));
        auto viaQuery = run(_service->query(_session, QStringLiteral("Entity.Query"), 0, text));
        QVERIFY(viaExecute.ok() && viaQuery.ok());
        QCOMPARE(_backend->requests().size(), sent ? 2 : 0);
        QCOMPARE(viaExecute.value->size(), sent ? 1 : 0);
    }

    // The prefix goes to document actions and to the lookup of document types. Other lookups and
    // the entity actions are shared by both kinds of client and keep their names.
    void supplierClientPrefixesDocumentActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sentAs");
        QTest::newRow("documents") << "Document.Query"
                                   << "Supplier.Document.Query";
        QTest::newRow("document-type lookup") << "Lookup.DocumentType"
                                              << "Supplier.Lookup.DocumentType";
        QTest::newRow("import") << "Document.Import"
                                << "Supplier.Document.Import";
        QTest::newRow("other lookups") << "Lookup.Series"
                                       << "Lookup.Series";
        QTest::newRow("entities") << "Entity.Initial.Read"
                                  << "Entity.Initial.Read";
    }

    void supplierClientPrefixesDocumentActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, sentAs);
        auto supplier = _client(true);
        QVERIFY(run(supplier->execute(_session, action)).ok());
        QVERIFY(run(_service->execute(_session, action)).ok());
        // Both clients talk to the same back end, so the order of the two calls decides the index:
        // the supplier's request is 0, the ordinary one is 1.
        QCOMPARE(_backend->requests().at(0).action, sentAs);
        QCOMPARE(_backend->requests().at(1).action, action);
    }

    void supplierImportHasTheLongerLimit()
    {
        auto supplier = _client(true);
        // The reply takes 1200 ms, between the two limits: past the standard 300 ms and well
        // within the 10 s for an import. The same reply therefore succeeds for one action and
        // times out for the other.
        supplier->setTimeLimits({.standard = 300ms, .supplierImport = 10s});
        _backend->setDefaultReply(Reply{200, FakeBackend::rows({}), 1200});
        QVERIFY(run(supplier->execute(_session, QStringLiteral("Document.Import"))).ok());
        const auto error = _failure(supplier->execute(_session, QStringLiteral("Document.Query")));
        QCOMPARE(error.code().value(), QStringLiteral("TIMEOUT"));
        // query() always takes the standard limit.
        QCOMPARE(_failure(supplier->query(_session, QStringLiteral("Document.Import"))).code().value(),
                 QStringLiteral("TIMEOUT"));
    }

    // The code tells the program what kind of failure it was, the text is for the user, and the
    // flag tells whether the words are the server's own. A cut of -1 leaves the reply whole.
    void transportFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fromServer");

        const int answer = int(Reply::Mode::Answer);
        const QString generic = QStringLiteral("O servidor não aceitou o pedido. Verifique o acesso.");
        // The code is UNREADABLE_REPLY as with the unreadable text, but a status that reports a
        // failure gets a sentence saying the request was not answered.
        const QString unanswered = QStringLiteral("O serviço não respondeu ao pedido. Tente novamente.");
        const QString lost = QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
        // The server was reached: its reply is what failed.
        const QString unreadable = QStringLiteral("Não foi possível ler a resposta do servidor. Tente novamente.");
        const QByteArray rows = FakeBackend::rows({_row({{"Codigo", "1"}, {"Nome", "Ana"}})});
        // Each row level copies the text inside it once more.
        const QByteArray nested = FakeBackend::envelope(QStringLiteral("<Empresa><A><Empresa><B><Empresa><C>")
                                                        + QString(20000, u'x')
                                                        + QStringLiteral("</C></Empresa></B></Empresa></A></Empresa>"));
        QTest::newRow("fault in a 500") << 500 << FakeBackend::fault("SESSION_INVALID") << answer << -1 << "SESSION_INVALID"
                                        << "SESSION_INVALID" << false;
        // The code is picked out of the text: the exception name before it and the stack lines
        // after it are dropped. It becomes both code and message.
        QTest::newRow("database code with stack trace")
            << 500
            << FakeBackend::fault("System.Data.SqlClient.SqlException: Erro_Alterar_Documento_Existe_Documento_Data_"
                                  "Superior\n   at Brevant.Documents.Close()\n   at Brevant.Service.BV()")
            << answer << -1 << "Erro_Alterar_Documento_Existe_Documento_Data_Superior"
            << "Erro_Alterar_Documento_Existe_Documento_Data_Superior" << false;
        // These are the database engine's own English words. They mean nothing to a user, so the
        // general sentence replaces them.
        QTest::newRow("deadlock") << 500
                                  << FakeBackend::fault("System.Data.SqlClient.SqlException: Transaction (Process ID "
                                                        "61) was deadlocked on lock resources and has been chosen as "
                                                        "the deadlock victim.")
                                  << answer << -1 << "SERVICE_ERROR" << generic << false;
        // Here the words behind the exception name are meant for the user. The prefix and
        // everything from the line break on are removed, and the rest is marked as coming from the
        // server.
        QTest::newRow("database words") << 500
                                        << FakeBackend::fault("SqlException: O cliente tem faturas vencidas.\r\n at x")
                                        << answer << -1 << "SERVICE_ERROR"
                                        << "O cliente tem faturas vencidas." << true;
        QTest::newRow("plain words") << 500 << FakeBackend::fault("Server was unable to process request.") << answer << -1
                                     << "SERVICE_ERROR" << generic << false;
        // A fault counts whatever the status is; a 200 does not make it a success.
        QTest::newRow("fault in a 200") << 200 << FakeBackend::fault("ACTION_UNKNOWN") << answer << -1 << "ACTION_UNKNOWN"
                                        << "ACTION_UNKNOWN" << false;
        // The fault is found by its local name, with any prefix and inside another element. The
        // words after the colon are dropped and the code stays.
        QTest::newRow("fault with a prefix of its own")
            << 500
            << QByteArray("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"urn:e\"><s:Body><s:Fault><s:Reason>"
                          "<faultstring>Erro_Sem_Acesso: nope</faultstring></s:Reason></s:Fault></s:Body></s:Envelope>")
            << answer << -1 << "Erro_Sem_Acesso"
            << "Erro_Sem_Acesso" << false;
        QTest::newRow("not XML with 200") << 200 << QByteArray("<html>oops") << answer << -1 << "UNREADABLE_REPLY" << unreadable << false;
        QTest::newRow("not UTF-8 with 200")
            << 200 << QByteArray("<a>\xff\xfe</a>") << answer << -1 << "UNREADABLE_REPLY" << unreadable << false;
        // An error page in place of the reply: what the request did is unknown.
        QTest::newRow("not XML with 503")
            << 503 << QByteArray("Service Unavailable") << answer << -1 << "UNREADABLE_REPLY" << unanswered << false;
        // The body is a well-formed reply with no rows, yet the status prevails: a 500 never
        // counts as an empty result.
        QTest::newRow("XML without fault in a 500")
            << 500 << FakeBackend::rows({}) << answer << -1 << "UNREADABLE_REPLY" << unanswered << false;
        // SOAP carries no DTD: refused before any entity is expanded.
        QTest::newRow("DTD with entities in a 200")
            << 200
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY e \"") + QByteArray(4000, 'x')
                + "\">]><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                + "<Empresa><Nome>" + QByteArray("&e;").repeated(1000) + "</Nome></Empresa></soap:Body></soap:Envelope>"
            << answer << -1 << "UNREADABLE_REPLY" << unreadable << false;
        // The page is well formed and even holds an Empresa element. Rows are taken from a SOAP
        // envelope alone, otherwise a sign-in page could pass for data.
        QTest::newRow("HTML page in a 200")
            << 200
            << QByteArray("<html><head><title>Sign in</title></head><body><Empresa><Codigo>1</Codigo></Empresa>"
                          "</body></html>")
            << answer << -1 << "UNREADABLE_REPLY" << unreadable << false;
        QTest::newRow("Envelope without a Body in a 200")
            << 200 << QByteArray("<s:Envelope xmlns:s=\"urn:e\"><Empresa><C>1</C></Empresa></s:Envelope>") << answer << -1
            << "UNREADABLE_REPLY" << unreadable << false;
        // A Body counts only as a direct child of the Envelope. One found by searching the whole
        // tree would be accepted here by mistake.
        QTest::newRow("Body deeper than the Envelope's child")
            << 200 << QByteArray("<s:Envelope xmlns:s=\"urn:e\"><x><s:Body/></x></s:Envelope>") << answer << -1
            << "UNREADABLE_REPLY" << unreadable << false;
        QTest::newRow("rows nested in rows past the copy budget")
            << 200 << nested << answer << -1 << "UNREADABLE_REPLY" << unreadable << false;
        // The server was reached and began to answer, so this is an unreadable reply and not a
        // lost connection. A write that ends this way may have taken effect.
        QTest::newRow("body cut short of its announced length")
            << 200 << rows << answer << int(rows.size() / 2) << "UNREADABLE_REPLY" << unreadable << false;
        // Half the document with a matching length: the transfer is complete, and it is the parser
        // that has to notice the missing end.
        QTest::newRow("truncated document")
            << 200 << rows.left(rows.size() / 2) << answer << -1 << "UNREADABLE_REPLY" << unreadable << false;
        // Nothing comes back at all, the one row of this table that counts as a connection
        // failure.
        QTest::newRow("connection dropped")
            << 200 << QByteArray() << int(Reply::Mode::Drop) << -1 << "CONNECTION" << lost << false;
    }

    void transportFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, mode);
        QFETCH(int, cutAfter);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, fromServer);

        // The third value is the delay, none here. The mode travels through the table as an int
        // because the column is one, and is turned back on the way in.
        Reply reply{status, body, 0, Reply::Mode(mode)};
        reply.cutAfter = cutAfter;
        _backend->setDefaultReply(reply);
        const auto error = _failure(_service->execute(_session, QStringLiteral("Document.Query")));
        QCOMPARE(error.code().value_or(QString()), code);
        QCOMPARE(error.rawMessage(), message);
        QCOMPARE(error.fromServer(), fromServer);
    }

    // A read, as its caller says (query, an execute marked readOnly, an
    // area's read), whose kept connection the server closed as the request
    // came, unanswered, goes once more on a fresh connection. A write in
    // the same place is never sent again: its outcome is unknown.
    void onlyAReadDroppedUnansweredGoesAgain_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("sent");
        QTest::newRow("query") << "query" << 2;
        QTest::newRow("execute marked readOnly") << "readOnly" << 2;
        QTest::newRow("an area's read") << "area" << 2;
        QTest::newRow("write") << "write" << 1;
    }

    void onlyAReadDroppedUnansweredGoesAgain()
    {
        QFETCH(QString, call);
        QFETCH(int, sent);
        const QString action = QStringLiteral("Document.Query");
        // Home.Read exists to open a connection and leave it idle. It is another action, so its
        // request does not mix with those counted below.
        _backend->setReply(QStringLiteral("Home.Read"), FakeBackend::okRows({}));
        _backend->setReply(action, FakeBackend::okRows({_row({{"Codigo", "1"}})}));
        // The connection an answered request leaves open.
        QVERIFY(run(_service->query(_session, QStringLiteral("Home.Read"))).ok());
        // Remembers the connection's number. Without it, the test could not show that the dropped
        // request really used the kept connection.
        const int kept = _backend->requestsFor(QStringLiteral("Home.Read")).first().connection;
        // The queued drop is used up by the first request; the second then meets the ordinary
        // reply set above. A write stops at the drop and never sees that row.
        _backend->enqueue(action, FakeBackend::drop());
        const SessionClient area(_service, _session);
        // The last branch serves two rows: for write, the comparison gives false and the execute
        // call is not marked as a read. The action is the same in all rows, so it is the caller's
        // word and not the action's name that allows the repeat.
        QCoro::Task<RowList> task = call == u"query" ? _service->query(_session, action)
            : call == u"area"                        ? area.read(action)
                              : _service->execute(_session, action, {.readOnly = call == u"readOnly"});
        const auto outcome = run(std::move(task));
        const QList<FakeBackend::Request> requests = _backend->requestsFor(action);
        QCOMPARE(requests.size(), sent);
        QCOMPARE(requests.first().connection, kept);
        if (sent == 2) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->first().value(u"Codigo"), QStringLiteral("1"));
            // The repeat must use another connection, since the kept one is already closed.
            QVERIFY(requests.last().connection != kept);
        } else {
            // Unknown, neither done nor refused: the server may have acted before it closed, and
            // sending again could do the work twice.
            QCOMPARE(WriteOutcomes::ofFailure(outcome.error), WriteOutcome::unknown);
        }
    }

    // Plain http is refused before anything is sent, with the sign-in's
    // text, for reads and writes alike.
    void plainHttpIsRefusedAtOnce()
    {
        // A server of its own that listens without TLS and would answer, so the refusal must come
        // from the client.
        FakeBackend plain;
        QVERIFY(plain.listen());
        auto service = BrevantService::create({.api = plain.url().toString()});
        const QString insecure = QStringLiteral("A ligação ao servidor não é segura. Use um endereço https.");
        const auto read = _failure(service->execute(_session, QStringLiteral("Document.Query")));
        QCOMPARE(read.code().value(), QStringLiteral("INVALID_REQUEST"));
        QCOMPARE(read.rawMessage(), insecure);
        const auto write = _failure(service->saveEntity(_session, {{QStringLiteral("Nome"), QStringLiteral("Ana")}}, true));
        QCOMPARE(write.rawMessage(), insecure);
        // Lets the event loop run a little, so that a request sent in the background would have
        // time to arrive and be seen.
        QTest::qWait(50);
        QVERIFY(plain.requests().isEmpty());
    }

    void unreachableServerIsAConnectionFailure()
    {
        const QUrl url = _backend->url();
        // Deleting the server leaves its address without a listener. The new object takes its
        // place but never listens; it is there because cleanup deletes _backend, which would
        // otherwise be deleted twice.
        delete _backend;
        _backend = new FakeBackend(this);
        auto service = BrevantService::create({.api = url.toString()});
        QCOMPARE(_failure(service->execute(_session, QStringLiteral("Document.Query"))).code().value(),
                 QStringLiteral("CONNECTION"));
    }

    void replyThatNeverComesTimesOut()
    {
        // Both limits are shortened, so the result does not depend on which of them the action
        // takes.
        _service->setTimeLimits({.standard = 200ms, .supplierImport = 200ms});
        // The connection is accepted and stays open, with no bytes and no end. The time limit is
        // the one thing that can finish this call.
        _backend->setDefaultReply(Reply{200, {}, 0, Reply::Mode::Never});
        const auto error = _failure(_service->execute(_session, QStringLiteral("Document.Query")));
        QCOMPARE(error.code().value(), QStringLiteral("TIMEOUT"));
        QCOMPARE(error.rawMessage(),
                 QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente."));
    }

    // The limit covers the whole exchange, not only silence: a reply that
    // keeps trickling in past it is cut off.
    void replyThatTricklesPastTheLimitTimesOut()
    {
        _service->setTimeLimits({.standard = 400ms, .supplierImport = 400ms});
        Reply slow = FakeBackend::ok(FakeBackend::rows({_row({{"Codigo", "1"}})}));
        slow.trickleBytes = 4;
        slow.trickleIntervalMs = 20; // never 50 ms of silence
        // Time the whole reply needs: pieces of 4 bytes, 20 ms apart. A body of 400 bytes would
        // take 100 pieces, or 2000 ms.
        const qint64 trickling = slow.body.size() / slow.trickleBytes * slow.trickleIntervalMs;
        // Makes sure the reply is long enough to mean something: it must last well beyond the
        // limit of 400 ms, even if the body's wording changes.
        QVERIFY(trickling > 1000);
        _backend->setDefaultReply(slow);
        QElapsedTimer clock;
        clock.start();
        const auto error = _failure(_service->execute(_session, QStringLiteral("Document.Query")));
        QCOMPARE(error.code().value(), QStringLiteral("TIMEOUT"));
        // The failure came before the last piece was due, so the client cut the reply off and did
        // not wait for its end.
        QVERIFY(clock.elapsed() < trickling);

        // The same reply within the limit is read whole (over TLS, on a
        // loaded machine, the pieces can take a while).
        _service->setTimeLimits({.standard = 40s, .supplierImport = 40s});
        auto outcome = run(_service->execute(_session, QStringLiteral("Document.Query")), 50000);
        QVERIFY2(outcome.ok(), outcome.errorAs<BrevantException>() ? outcome.errorAs<BrevantException>()->what() : "");
        QCOMPARE(outcome.value->first().value(u"Codigo"), QStringLiteral("1"));
    }

    // A reply past the size limit is refused while it streams in, whether it
    // announces its length or not.
    void replyLargerThanTheLimitIsRefused_data()
    {
        QTest::addColumn<bool>("lengthHeader");
        QTest::addColumn<int>("trickleBytes");
        QTest::newRow("announced") << true << 0;
        // Pieces of 64 KiB go out without an announced length. The limit of 256 KiB is passed in
        // the fifth of about eight, so the client has to count as it reads.
        QTest::newRow("streamed without a length") << false << 64 * 1024;
    }

    void replyLargerThanTheLimitIsRefused()
    {
        QFETCH(bool, lengthHeader);
        QFETCH(int, trickleBytes);
        // Pins the built-in limit of 64 MiB. The test then lowers it to 256 KiB for this client,
        // so that a small reply can go past it.
        QCOMPARE(HttpClient::defaultReplyLimit, 64LL * 1024 * 1024);
        _service->client()->setReplyLimit(256 * 1024);
        // Two rows of 300 and 200 KiB give about 500 KiB, nearly twice the limit.
        Reply large = FakeBackend::ok(FakeBackend::rows(
            {_row({{"Nota", QString(300 * 1024, u'x')}}), _row({{"Nota", QString(200 * 1024, u'y')}})}));
        large.lengthHeader = lengthHeader;
        large.trickleBytes = trickleBytes;
        large.trickleIntervalMs = 5;
        _backend->setDefaultReply(large);
        const auto error = _failure(_service->execute(_session, QStringLiteral("Document.Query")));
        // Sent and answered, though too much to read: unknown for a write.
        QCOMPARE(error.code().value(), QStringLiteral("UNREADABLE_REPLY"));
        QCOMPARE(error.rawMessage(), QStringLiteral("A resposta do servidor é demasiado grande."));

        // Just under the limit is read.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({_row({{"Nota", QString(200 * 1024, u'x')}})})));
        QVERIFY(run(_service->execute(_session, QStringLiteral("Document.Query"))).ok());
    }

    // A sign-in page answered with 200 is no confirmation of a save.
    void saveEntityNeedsASoapReply()
    {
        // The page holds an Empresa row with Erro 0, which inside an envelope would mean success.
        // The missing envelope alone makes it a failure.
        _backend->setDefaultReply(
            FakeBackend::ok("<html><body><p>Sessão expirada</p><Empresa><Erro>0</Erro></Empresa></body></html>"));
        const auto error = _failure(
            _service->saveEntity(_session, {{QStringLiteral("Nome"), QStringLiteral("Ana")}}, true));
        QCOMPARE(error.code().value(), QStringLiteral("UNREADABLE_REPLY"));
        // The save is not repeated, since the server did receive it and may have carried it out.
        QCOMPARE(_backend->requests().size(), 1);
    }

    // HTTPS with certificates checked: refused until the authority is trusted.
    void httpsWithAnExtraAuthority()
    {
        TestCertificates certificates;
        QVERIFY(certificates.make());
        QFile keyFile(certificates.key());
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        FakeBackend secure;
        QVERIFY(secure.listenTls(QSslCertificate::fromPath(certificates.certificate()).first(),
                                 QSslKey(keyFile.readAll(), QSsl::Rsa)));
        QCOMPARE(secure.url().scheme(), QStringLiteral("https"));

        // Kept because adding an authority changes the default configuration of the whole process;
        // it is put back at the end so that other tests see the earlier trust.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        auto untrusted = BrevantService::create({.api = secure.url().toString()});
        // The reason goes to the log; the user gets a text of its own.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^TLS: the certificate of 127\\.0\\.0\\.1 was refused: .+")));
        const auto refused = _failure(untrusted->execute(_session, QStringLiteral("Document.Query")));
        // Refused in the handshake: the request never left.
        QCOMPARE(refused.code().value(), QStringLiteral("NOT_SENT"));
        QCOMPARE(refused.rawMessage(), QStringLiteral("O certificado do servidor não é de confiança."));
        QVERIFY(secure.requests().isEmpty());

        QVERIFY(TlsTrust::addCertificateAuthorities(certificates.authority()));
        // A new client, made after the authority was added, meets the same server and certificate.
        // The trust setting is the only difference from the refused call.
        auto trusted = BrevantService::create({.api = secure.url().toString()});
        QVERIFY(run(trusted->execute(_session, QStringLiteral("Document.Query"))).ok());
        QCOMPARE(secure.requests().size(), 1);
        QSslConfiguration::setDefaultConfiguration(before);
    }

    // A fork has counters of its own but shares the transport, as the equal client pointers show.
    // Closing the original therefore ends the fork too, and its next call fails as CONNECTION
    // without reaching the server.
    void closeEndsEveryForkTransport()
    {
        auto forked = _service->fork();
        QCOMPARE(forked->client(), _service->client());
        _service->close();
        QCOMPARE(_failure(forked->execute(_session, QStringLiteral("Document.Query"))).code().value(),
                 QStringLiteral("CONNECTION"));
        QVERIFY(_backend->requests().isEmpty());
    }

    void rowErrors_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("code"); // empty: no error
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("fromServer");

        // The flag decides, not the text: 0 means success even when a message comes with it.
        QTest::newRow("Erro 0 with a text")
            << "Document.Query" << _row({{"Erro", "0"}, {"Erro_Texto", "Tudo bem"}}) << ""
            << "" << false;
        // The flag is trimmed and compared without regard to case.
        QTest::newRow("Erro false") << "Document.Query" << _row({{"Erro", " FALSE "}}) << ""
                                    << "" << false;
        // With no text at all, the value of the flag becomes the message. It is not marked as the
        // server's words, since 1 tells a user nothing.
        QTest::newRow("Erro 1 without text") << "Document.Query" << _row({{"Erro", "1"}}) << "SERVICE_ERROR"
                                             << "1" << false;
        QTest::newRow("server text and code")
            << "Document.Query"
            << _row({{"Erro", "1"}, {"Erro_Texto", " Documento bloqueado "}, {"Codigo_Erro", "E42"}}) << "E42"
            << "Documento bloqueado" << true;
        // The code field is present but empty, and it stays empty instead of becoming
        // SERVICE_ERROR. The default is for a missing field.
        QTest::newRow("empty code kept") << "Document.Query"
                                         << _row({{"Erro", "1"}, {"Mensagem", "Falhou"}, {"Codigo_Erro", ""}}) << ""
                                         << "Falhou" << true;
        QTest::newRow("Error when Erro is absent") << "Document.Query" << _row({{"Error", "true"}}) << "SERVICE_ERROR"
                                                   << "true" << false;
        // In this answer Erro belongs to the status of a document, so a row with Nfe and Documento
        // is data and must reach the caller.
        QTest::newRow("fiscal status is no error")
            << "Fiscal.Query" << _row({{"Nfe", "1"}, {"Documento", "FT 1"}, {"Erro", "true"}}) << ""
            << "" << false;
        // The exception covers Erro alone. The same kind of row still fails when Error carries a
        // text, and that text becomes the message.
        QTest::newRow("fiscal status with an Error")
            << "Fiscal.Query" << _row({{"Nfe", "1"}, {"Documento", "FT 1"}, {"Erro", "1"}, {"Error", "Rejeitada"}})
            << "SERVICE_ERROR"
            << "Rejeitada" << false;
        QTest::newRow("status rule only for Fiscal.Query")
            << "Document.Query" << _row({{"Nfe", "1"}, {"Documento", "FT 1"}, {"Erro", "true"}}) << "SERVICE_ERROR"
            << "true" << false;
        QTest::newRow("fiscal row without Nfe")
            << "Fiscal.Query" << _row({{"Documento", "FT 1"}, {"Erro", "true"}}) << "SERVICE_ERROR"
            << "true" << false;
    }

    void rowErrors()
    {
        QFETCH(QString, action);
        QFETCH(Row, row);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, fromServer);

        // A good row stands in front, so the check has to look beyond the first row to find the
        // bad one.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({_row({{"Codigo", "1"}}), row})));
        auto outcome = run(_service->execute(_session, action));
        // No error is expected only when code and message are both empty; the row with the kept
        // empty code still has a message and goes on.
        if (code.isEmpty() && message.isEmpty()) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->size(), 2);
            return;
        }
        const auto error = outcome.errorAs<BrevantException>();
        QVERIFY(error);
        // The placeholder keeps a missing code apart from an empty one, which the row with the
        // kept empty code depends on.
        QCOMPARE(error->code().value_or(QStringLiteral("<none>")), code);
        QCOMPARE(error->rawMessage(), message);
        QCOMPARE(error->fromServer(), fromServer);
    }

    // Four Empresa elements go in and two rows come out: the one with nothing but text and the
    // empty one have no fields and are passed over, while the one inside Outra is found.
    void rowsAreReadByLocalName()
    {
        _backend->setDefaultReply(FakeBackend::ok(
            "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<soap:Body><r:Result xmlns:r=\"urn:r\">"
            "<r:Empresa><r:Codigo>1</r:Codigo><Nome> Ana "
            "<b>Maria</b></Nome><Codigo>2</Codigo><Nota><![CDATA[<x>]]></Nota></r:Empresa>"
            "<Empresa>texto sem filhos</Empresa>"
            "<Empresa/>"
            "<Outra><Empresa><Codigo>3</Codigo><Vazio></Vazio></Empresa></Outra>"
            "</r:Result></soap:Body></soap:Envelope>"));
        auto outcome = run(_service->execute(_session, QStringLiteral("Document.Query")));
        QVERIFY(outcome.ok());
        const RowList rows = *outcome.value;
        QCOMPARE(rows.size(), 2);
        // Codigo comes twice, once with a prefix. Both have the same local name, so the second
        // value, 2, replaces the first, while the field keeps its first position.
        QCOMPARE(rows[0].keys(), (QStringList{"Codigo", "Nome", "Nota"}));
        QCOMPARE(rows[0].value(u"Codigo"), QStringLiteral("2"));
        // The text inside the nested element is joined on, and the leading space stays: values are
        // not trimmed when they are read.
        QCOMPARE(rows[0].value(u"Nome"), QStringLiteral(" Ana Maria"));
        QCOMPARE(rows[0].value(u"Nota"), QStringLiteral("<x>"));
        QCOMPARE(rows[1].value(u"Codigo"), QStringLiteral("3"));
        // A missing field also reads as an empty text, so presence has to be asked for separately.
        QVERIFY(rows[1].contains(u"Vazio"));
        QCOMPARE(rows[1].value(u"Vazio"), QString());
    }

    void furtherResultSetsOnlyForSomeActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("codes");
        // Main rows come first, then the numbered sets in the order they arrive, here 2 before 1.
        // They are not sorted by number.
        const QStringList all{"main", "two", "one"};
        QTest::newRow("Admin") << "Admin" << all;
        QTest::newRow("Catalog.Save") << "Catalog.Save" << all;
        QTest::newRow("document close") << "Sales.Document.Close" << all;
        // The same reply gives just the main set here, so further sets are ignored without an
        // error.
        QTest::newRow("other actions") << "Document.Query" << QStringList{"main"};
    }

    void furtherResultSetsOnlyForSomeActions()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, codes);
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::resultSets({
            {"Empresa2", {_row({{"C", "two"}})}},
            {"Empresa", {_row({{"C", "main"}})}},
            {"Empresa1", {_row({{"C", "one"}})}},
            {"EmpresaX", {_row({{"C", "not a set"}})}},
        })));
        auto outcome = run(_service->execute(_session, action));
        QVERIFY(outcome.ok());
        QStringList got;
        for (const Row &row : *outcome.value)
            got << row.value(u"C");
        QCOMPARE(got, codes);
    }

    // This call keeps the sets apart instead of joining them, and sorts them by number. Sorted as
    // text, Empresa10 would come before Empresa2; the unnumbered set counts as the first.
    void repairResultSetsInNumericOrder()
    {
        _backend->setReply(QStringLiteral("FERV/Repair.List"),
                           FakeBackend::ok(FakeBackend::resultSets({
                               {"Empresa2", {_row({{"C", "2"}})}},
                               {"Empresa", {_row({{"C", "0"}}), _row({{"C", "0b"}})}},
                               {"Empresa10", {_row({{"C", "10"}})}},
                           })));
        auto outcome = run(
            _service->ferv(_session, QStringLiteral("Repair.List"),
                           {{QStringLiteral("Estado"), QString()}, {QStringLiteral("Nota"), QStringLiteral(" a ")}}));
        QVERIFY(outcome.ok());
        // Three sets for the numbers 0, 2 and 10. The missing numbers leave no empty places, so a
        // position in the list is not the number of the set.
        QCOMPARE(outcome.value->size(), 3);
        QCOMPARE(outcome.value->at(0).size(), 2);
        QCOMPARE(outcome.value->at(1).first().value(u"C"), QStringLiteral("2"));
        QCOMPARE(outcome.value->at(2).first().value(u"C"), QStringLiteral("10"));

        const auto &request = _backend->requests().first();
        // Unlike execute, this call writes empty fields without being asked and keeps the spaces
        // in " a ". The operation has an element of its own after the fixed action FERV, and no
        // Query is written.
        QVERIFY(request.body.contains("<Action>FERV</Action><Version>1.0</Version><Operation>Repair.List</Operation>"
                                      "<Estado></Estado><Nota> a </Nota></xml>"));
        QVERIFY(!request.body.contains("<Query>"));

        // An envelope with nothing inside is a valid answer without sets, not an unreadable one.
        _backend->setReply(QStringLiteral("FERV/Repair.List"), FakeBackend::ok(FakeBackend::envelope({})));
        auto empty = run(_service->ferv(_session, QStringLiteral("Repair.List")));
        QVERIFY(empty.ok());
        QVERIFY(empty.value->isEmpty());
    }

    // One bad row in any set fails the whole call, so the good first set is not handed over with
    // the error hidden behind it.
    void repairRowErrorInALaterSet()
    {
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::resultSets({
            {"Empresa", {_row({{"C", "ok"}})}},
            {"Empresa1", {_row({{"Erro", "1"}, {"Erro_Texto", "Reparação fechada"}})}},
        })));
        const auto error = _failure(_service->ferv(_session, QStringLiteral("Repair.Save")));
        QCOMPARE(error.rawMessage(), QStringLiteral("Reparação fechada"));
    }

    // The names are held to stricter rules than in execute, which takes a field called Pos.Codigo
    // and trims spaces around the action. Here a point in a field and a space before the operation
    // are both refused.
    void repairRefusesBadNames_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("field");
        QTest::newRow("hyphen in a field") << "Repair.List"
                                           << "Data-Inicio";
        QTest::newRow("point in a field") << "Repair.List"
                                          << "Data.Inicio";
        QTest::newRow("markup in a field") << "Repair.List"
                                           << "a><b";
        QTest::newRow("operation with spaces") << " Repair.List"
                                               << "Estado";
        QTest::newRow("operation with a final line break") << "Repair.List\n"
                                                           << "Estado";
        QTest::newRow("field with a final line break") << "Repair.List"
                                                       << "Estado\n";
    }

    void repairRefusesBadNames()
    {
        QFETCH(QString, operation);
        QFETCH(QString, field);
        BrevantSession session = _session;
        session.empresa.clear(); // the company code is not looked at
        const auto error = _failure(_service->ferv(session, operation, {{field, QStringLiteral("1")}}));
        QCOMPARE(error.rawMessage(), QStringLiteral("Pedido FERV inválido."));
        QCOMPARE(error.code().value(), QStringLiteral("INVALID_REQUEST"));
        QVERIFY(_backend->requests().isEmpty());
    }

    // Creating and updating share a call but treat blanks differently. A new entity drops the
    // blank Morada, since there is nothing to clear, whereas an update sends the blank Telefone so
    // that the stored value is emptied.
    void saveEntityRequests()
    {
        QVERIFY(run(_service->saveEntity(_session,
                                         {{QStringLiteral("Entidade"), QStringLiteral("C9")},
                                          {QStringLiteral("Nome"), QStringLiteral(" Ana ")},
                                          {QStringLiteral("Morada"), QStringLiteral("  ")}},
                                         true))
                    .ok());
        // The code may come as Codigo and the name as Descricao, where the create call above used
        // Entidade and Nome. The code is trimmed before use.
        QVERIFY(run(_service->saveEntity(_session,
                                         {{QStringLiteral("Codigo"), QStringLiteral(" C9 ")},
                                          {QStringLiteral("Descricao"), QStringLiteral("Ana")},
                                          {QStringLiteral("Telefone"), QStringLiteral("  ")}},
                                         false))
                    .ok());
        const auto created = _backend->requests().at(0);
        QCOMPARE(created.action, QStringLiteral("Entity.Create"));
        // A new entity is asked for with 0 in Query, even though the caller supplied the code C9,
        // which travels among the fields.
        QVERIFY(created.body.contains("<Query>0</Query><Page>0</Page><EntidadeFicha><Entidade>C9</Entidade>"
                                      "<Nome>Ana</Nome></EntidadeFicha></xml>"));
        const auto updated = _backend->requests().at(1);
        QCOMPARE(updated.action, QStringLiteral("Entity.Update"));
        // An update names the entity it changes in Query, taken from the Codigo field without its
        // spaces.
        QCOMPARE(updated.elementText(QStringLiteral("Query")), QStringLiteral("C9"));
        // An update clears what it is given blank: an empty element.
        QCOMPARE(updated.children(QStringLiteral("EntidadeFicha")),
                 _row({{"Codigo", "C9"}, {"Descricao", "Ana"}, {"Telefone", ""}}));
    }

    void saveEntityRefusals_data()
    {
        QTest::addColumn<Row>("fields");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("message");
        // The name is present, so the blank code is the one reason to refuse. Without a code an
        // update would not say which entity to change.
        QTest::newRow("update without code") << _row({{"Entidade", " "}, {"Nome", "Ana"}}) << false << "1"
                                             << "Escolha a entidade antes de alterar.";
        QTest::newRow("without name") << _row({{"Entidade", "C1"}, {"Nome", "  "}}) << false << "1"
                                      << "Indique o nome da entidade.";
        // The first two rows give a user something to correct; this one and the next are faults of
        // the calling code and get the general text.
        QTest::newRow("blank company") << _row({{"Nome", "Ana"}}) << true << " "
                                       << "Pedido Brevant inválido.";
        QTest::newRow("bad field name") << _row({{"Nome", "Ana"}, {"x y", "1"}}) << true << "1"
                                        << "Pedido Brevant inválido.";
    }

    void saveEntityRefusals()
    {
        QFETCH(Row, fields);
        QFETCH(bool, isNew);
        QFETCH(QString, company);
        QFETCH(QString, message);
        BrevantSession session = _session;
        session.empresa = company;
        const auto error = _failure(_service->saveEntity(session, fields, isNew));
        QCOMPARE(error.rawMessage(), message);
        QCOMPARE(error.code().value(), QStringLiteral("INVALID_REQUEST"));
        // Nothing may leave after a refusal, since a half-checked save could already have changed
        // data on the server.
        QVERIFY(_backend->requests().isEmpty());
    }

    void entitySearchUsesTheCachePerServerAndSession()
    {
        RowList initial;
        // One row more than the 50 that are shown, the smallest number that makes the list
        // incomplete.
        for (int i = 0; i < 51; ++i)
            initial.append(_row({{"Entidade", QString::number(i)}, {"Nome", QStringLiteral("Cliente %1").arg(i)}}));
        _backend->setReply(QStringLiteral("Entity.Initial.Read"), FakeBackend::ok(FakeBackend::rows(initial)));
        _backend->setReply(QStringLiteral("Entity.Query"),
                           FakeBackend::ok(FakeBackend::rows({_row({{"Entidade", "7"}})})));

        auto first = run(_service->searchEntities(_session, false, QString()));
        QVERIFY(first.ok());
        // Of 51 rows 50 are returned, and the flag tells the caller that typing may find others.
        QCOMPARE(first.value->rows.size(), 50);
        QVERIFY(first.value->mayBeIncomplete);
        auto typed = run(_service->searchEntities(_session, false, QStringLiteral("Cli")));
        QVERIFY(typed.ok());
        // The names in the first list all begin with Cli, so a search within it would have given
        // many rows. The single row shows that an incomplete list sends the search to the server.
        QCOMPARE(typed.value->rows.size(), 1);
        // Still one read after two searches: the second took the list from the cache.
        QCOMPARE(_backend->requestsFor(QStringLiteral("Entity.Initial.Read")).size(), 1);
        const auto search = _backend->requestsFor(QStringLiteral("Entity.Query")).first();
        // The keys are compared in order, so the search fields must follow the four protocol
        // elements exactly as listed.
        QCOMPARE(search.children(QStringLiteral("xml")).keys(),
                 (QStringList{"Action", "Version", "Query", "Page", "Limite", "Aberto", "Fechado", "Divida"}));
        QCOMPARE(search.elementText(QStringLiteral("Query")), QStringLiteral("Cli"));

        // The same session on another server has its own list.
        FakeBackend other;
        QVERIFY(other.listenTrusted());
        other.setReply(QStringLiteral("Entity.Initial.Read"),
                       FakeBackend::ok(FakeBackend::rows({_row({{"Entidade", "X"}})})));
        // Only the address changes; the session stays the same. The single row of the other server
        // must appear, not the 51 kept for the first one.
        _service->setApi(other.url().toString());
        auto elsewhere = run(_service->searchEntities(_session, false, QString()));
        QVERIFY(elsewhere.ok());
        QCOMPARE(elsewhere.value->rows.size(), 1);

        // A save empties the cache.
        _service->setApi(_backend->url().toString());
        QVERIFY(run(_service->saveEntity(_session, {{QStringLiteral("Nome"), QStringLiteral("Novo")}}, true)).ok());
        QVERIFY(run(_service->searchEntities(_session, false, QString())).ok());
        // The second read can be explained only by an emptied cache, as the first server's list
        // had been read before.
        QCOMPARE(_backend->requestsFor(QStringLiteral("Entity.Initial.Read")).size(), 2);
    }

    // The main row and the detail row have the same reference and become one. The detail wins
    // where both have a field, and some of its fields also appear under a second name.
    void catalogReadMerge()
    {
        _backend->setReply(
            QStringLiteral("Catalog.Read"),
            FakeBackend::ok(FakeBackend::resultSets({
                {"Empresa",
                 {_row({{"Referencia", "A1"}, {"Descricao", "Caneta"}, {"Pos.Descricao", "Can."}, {"Margem", "5"}})}},
                {"Empresa1",
                 {_row({{"Referencia", "A1"},
                        {"Margem", "30"},
                        {"Entrada_Factor", "2"},
                        {"Entrada.Factor", "3"},
                        {"Stock", "12"},
                        {"Data", "2026-01-02"},
                        {"Activo", "1"}})}},
            })));
        auto outcome = run(_service->execute(_session, QStringLiteral("Catalog.Read")));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->size(), 1);
        const Row merged = outcome.value->first();
        // The name for the point of sale comes from Pos.Descricao, not from the longer Descricao.
        QCOMPARE(merged.value(u"PDV_Nome"), QStringLiteral("Can."));
        // Main says 5 and detail says 30; the detail's value stays.
        QCOMPARE(merged.value(u"Margem"), QStringLiteral("30"));
        // The detail gives the factor twice, 2 with an underscore and 3 with a point. The spelling
        // with a point is preferred.
        QCOMPARE(merged.value(u"Factor_Entrada"), QStringLiteral("3"));
        QCOMPARE(merged.value(u"Estoque"), QStringLiteral("12"));
        // The old name stays beside the new one, so code that reads either finds 12.
        QCOMPARE(merged.value(u"Stock"), QStringLiteral("12"));
        QCOMPARE(merged.value(u"Data_Extenso"), QStringLiteral("2026-01-02"));
        QCOMPARE(merged.value(u"Extenso_Codigo"), QStringLiteral(""));
        // The detail has no code field, yet the merged row holds the name with an empty value.
        // Reading the value alone could not tell that from a missing field.
        QVERIFY(merged.contains(u"Extenso_Codigo"));
        QCOMPARE(merged.value(u"Activo_Extenso"), QStringLiteral("1"));
        QVERIFY(!merged.contains(u"Referencia_Detalhe"));
    }

    // A detail belongs to a main row through its reference, or without one when no doubt is
    // possible. With two main rows, or with two details for one row, a guess could put a price or
    // stock on the wrong article, so the whole read fails.
    void catalogReadMergeEdges_data()
    {
        QTest::addColumn<RowList>("main");
        QTest::addColumn<RowList>("detail");
        QTest::addColumn<bool>("ambiguous");
        const Row a = _row({{"Referencia", "A"}});
        const Row b = _row({{"Referencia", "B"}});
        const Row loose = _row({{"Margem", "1"}});
        QTest::newRow("two main rows, detail without reference") << RowList{a, b} << RowList{loose} << true;
        // With a single main row, a detail without a reference can belong to nothing else, so it
        // is accepted.
        QTest::newRow("one main row, detail without reference") << RowList{a} << RowList{loose} << false;
        // The first detail matches by reference and the second could belong too, as there is one
        // main row. Neither is preferred.
        QTest::newRow("two candidates") << RowList{a} << RowList{a, loose} << true;
        // The details stand in the opposite order to the main rows, so pairing them by position
        // would give A the 20 that belongs to B.
        QTest::newRow("details matched by reference")
            << RowList{a, b}
            << RowList{_row({{"Referencia", "B"}, {"Stock", "20"}}), _row({{"Referencia", "A"}, {"Stock", "10"}})}
            << false;
        // Without details the rows come back unmerged, and nothing is ambiguous however many there
        // are.
        QTest::newRow("no detail") << RowList{a, b} << RowList{} << false;
    }

    void catalogReadMergeEdges()
    {
        QFETCH(RowList, main);
        QFETCH(RowList, detail);
        QFETCH(bool, ambiguous);
        _backend->setReply(QStringLiteral("Catalog.Read"),
                           FakeBackend::ok(FakeBackend::resultSets({{"Empresa", main}, {"Empresa1", detail}})));
        auto outcome = run(_service->execute(_session, QStringLiteral("Catalog.Read")));
        if (ambiguous) {
            const auto error = outcome.errorAs<BrevantException>();
            QVERIFY(error);
            QCOMPARE(error->rawMessage(),
                     QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir."));
            QCOMPARE(error->code().value(), QStringLiteral("SERVICE_ERROR"));
            return;
        }
        QVERIFY(outcome.ok());
        // Details add fields, not rows, so the number of main rows never changes.
        QCOMPARE(outcome.value->size(), main.size());
        // The merge adds Data_Extenso even when the detail has no date, so its presence shows
        // whether a row went through the merge.
        for (const Row &row : *outcome.value)
            QCOMPARE(row.contains(u"Data_Extenso"), !detail.isEmpty());
        // Each row took the detail of its own reference, wherever it stood.
        for (qsizetype i = 0; i < main.size(); ++i) {
            const QString reference = main[i].value(u"Referencia");
            QCOMPARE(outcome.value->at(i).value(u"Referencia"), reference);
            for (const Row &row : detail) {
                // For the crossed pair, A must end with 10 and B with 20. Details without a Stock
                // field give nothing to compare and are skipped.
                if (row.value(u"Referencia") == reference && row.contains(u"Stock"))
                    QCOMPARE(outcome.value->at(i).value(u"Estoque"), row.value(u"Stock"));
            }
        }
    }
};

// Sockets and coroutines need an event loop, which this main supplies through a QCoreApplication
// without any display.
QTEST_GUILESS_MAIN(TestBrevantService)
#include "tst_brevant_service.moc"
