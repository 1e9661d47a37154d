// The assistant client against the fake back end over HTTPS: what a question
// sends, streamed and whole replies, time limits, ratings, and the readers of
// answer text.
#include "fake_backend.h"
#include "task_runner.h"

#include "services/assistant/bv_ai_service.h"
#include "support/brevant_config.h"
#include "support/format_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Both types are used as columns of data tables and read back with QFETCH, which needs them known
// to the meta-type system.
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcome)

namespace {

using Reply = FakeBackend::Reply;
using Chunks = QList<std::pair<int, QByteArray>>;

// A complete session for the questions. The blanks around Nivel are deliberate, since requests are
// expected to carry "0", and Server must come back as the "servidor" member.
BrevantSession _session()
{
    BrevantSession session{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"),
                           QStringLiteral("ana"), QStringLiteral("PT")};
    session.raw = Row{{"Nivel", " 0 "}, {"Server", "loja.example"}};
    return session;
}

QByteArray _line(const QJsonObject &object)
{
    // Compact JSON contains no line breaks of its own, so the added one ends the line and each
    // object takes exactly one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A line with "fim" set to 0 is progress: its text goes to the status callback and does not become
// the answer.
QByteArray _progress(const QString &text)
{
    return _line({{"fim", "0"}, {"resposta", text}});
}

} // namespace

// Each test scripts the fake back end's reply first, then runs one or more calls on _ai and checks
// the result or the recorded requests. _ask() serves the questions that must succeed and
// _askFailure() those that must end in a BvAiException; tests expecting another exception type
// call ask() directly.
class TestBvAiService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    std::unique_ptr<BvAiService> _ai;

    // Runs a question to its end and returns the answer. Status texts are appended to the list if
    // one is given, in the order they arrive.
    BvAiResponse _ask(QStringList *statuses = nullptr)
    {
        const auto outcome = TestSupport::run(_ai->ask(
            _session(), QStringLiteral("Vendas de março?"), QStringLiteral("medio"), QStringLiteral("Clientes"),
            [statuses](const QString &text) {
                if (statuses)
                    statuses->append(text);
            },
            QStringLiteral("kovra")));
        // QVERIFY leaves a function with a bare return, which does not fit one that returns a
        // value, so a failed question aborts the whole test program here.
        if (!outcome.ok())
            qFatal("the question failed");
        return *outcome.value;
    }

    // The message of the BvAiException a question ends with.
    QString _askFailure()
    {
        // The empty braces pass no status callback, so the client must also cope with progress
        // lines when nobody listens.
        return TestSupport::failure<BvAiException>(_ai->ask(_session(), QStringLiteral("Olá"), QStringLiteral("medio"),
                                                            QStringLiteral("Geral"), {}, QStringLiteral("kovra")))
            .message();
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The port is known once the back end listens, so this has to follow listenTrusted(). The
        // same host is given for both arguments, which brings questions and ratings to one back
        // end.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(_backend->port());
        _ai = std::make_unique<BvAiService>(host, host);
    }

    void cleanup()
    {
        // The client goes before the back end it talks to.
        _ai.reset();
        delete _backend;
    }

    void progressLinesThenAnAnswer()
    {
        const QJsonObject chart{{"type", "bar"}, {"data", QJsonArray{QJsonObject{{"mes", "Jan"}, {"v", 3}}}}};
        // Three progress lines come before the answer: one with its text in "resposta", one with a
        // numeric 0 and its text in "texto", and one without text. The last line has no "fim" and
        // is therefore the answer.
        _backend->setPostReply(
            "/", FakeBackend::chunked({{0, _progress("A ler as vendas")},
                                       {50, _line({{"fim", 0}, {"texto", "A preparar o gráfico"}})},
                                       {50, _line({{"fim", "0"}})},
                                       {50, _line({{"resposta", "Vendeu 3."},
                                                   {"sql", "select 1"},
                                                   {"took_ms", 840},
                                                   {"request_id", "r-9"},
                                                   {"chart_spec", chart},
                                                   {"file_name", "vendas.csv"},
                                                   {"file_bytes", "YSxi"}})}}));
        QStringList statuses;
        const BvAiResponse answer = _ask(&statuses);
        // Three progress lines give two statuses, because the one without text is not reported.
        QCOMPARE(statuses, (QStringList{"A ler as vendas", "A preparar o gráfico"}));
        QCOMPARE(answer.text, "Vendeu 3.");
        QCOMPARE(answer.sql, "select 1");
        // The fallback of -1 cannot be mistaken for the 840 sent, so a missing time fails the
        // comparison.
        QCOMPARE(answer.elapsedMs.value_or(-1), 840);
        QCOMPARE(answer.requestId, "r-9");
        QCOMPARE(answer.chartSpec.value_or(QJsonObject()), chart);
        QCOMPARE(answer.fileName.value_or(QString()), "vendas.csv");
        QCOMPARE(answer.fileBytes.value_or(QString()), "YSxi");

        const auto requests = _backend->postRequests("/");
        QCOMPARE(requests.size(), 1);
        const FakeBackend::Request &sent = requests.first();
        QCOMPARE(sent.header("x-ai-stream"), "1");
        QCOMPARE(sent.header("Content-Type"), "application/json; charset=utf-8");
        bool numeric = false;
        // The call on the left of && runs first and sets the flag that the right side reads, so
        // the order of the two operands matters.
        QVERIFY(sent.header("x-request-id").toLongLong(&numeric) > 0 && numeric);
        // Members in their fixed order.
        QCOMPARE(sent.body, QByteArray(R"({"prompt":"Vendas de março?","empresa":"1","sessao":"6f1c2a8e-3d4b",)"
                                       R"("user":"ana","nivel":"0","programa":"kovra","modulo":"Clientes",)"
                                       R"("modelo":"medio","lingua":"pt-pt","quem":"Veyla",)"
                                       R"("servidor":"loja.example"})"));
    }

    // A row with an empty error column expects an answer with the given text; otherwise the
    // question must fail with that message.
    void streamedReplies_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        const QByteArray ndjson = "application/x-ndjson";
        // A stream that ends after progress lines alone has no answer, and the last progress text
        // is not taken for one.
        QTest::newRow("progress only") << ndjson << Chunks{{0, _progress("a")}, {20, _progress("b")}} << QString()
                                       << "O serviço IA devolveu uma resposta inválida.";
        // The "data:" prefix is accepted with one blank, two or none after it. The closing [DONE]
        // is no JSON and must not disturb the answer already read.
        QTest::newRow("data prefix and DONE")
            << QByteArray("text/event-stream")
            << Chunks{{0, "data: " + _line({{"fim", "0"}, {"resposta", "..."}})},
                      {10, "data:  " + _line({{"resposta", "Olá"}})},
                      {10, "data:[DONE]\n\n"}}
            << "Olá" << QString();
        // Answers replace one another and are not joined: "primeira" followed by "segunda" gives
        // "segunda".
        QTest::newRow("later answer wins")
            << ndjson << Chunks{{0, _line({{"resposta", "primeira"}})}, {10, _line({{"resposta", "segunda"}})}}
            << "segunda" << QString();
        // The media type is matched despite its capitals and its charset parameter. The text may
        // also come under "message", and a last line without a line end still counts.
        QTest::newRow("text/plain with charset, one object, no line end")
            << QByteArray("Text/Plain; charset=utf-8") << Chunks{{0, R"({"message":"Só uma"})"}} << "Só uma"
            << QString();
        // The three pieces join to {"resposta":"inteira"} and a line end, so a line must be
        // gathered whole before it is parsed.
        QTest::newRow("lines split across pieces")
            << ndjson << Chunks{{0, "{\"resp"}, {20, "osta\":\"inteira\"}"}, {20, "\n"}} << "inteira" << QString();
        // Without "erro_texto" the error value itself becomes the message, here the number 1 as
        // "1".
        QTest::newRow("error without its text") << ndjson << Chunks{{0, _line({{"erro", 1}})}} << QString() << "1";
        QTest::newRow("error with its text")
            << ndjson << Chunks{{0, _line({{"erro", "E7"}, {"erro_texto", "Sem dados"}})}} << QString() << "Sem dados";
        // Neither line may end the question as an error, and the text of the second, "b", replaces
        // the "a" of the first.
        QTest::newRow("erro 0 and empty are no errors")
            << ndjson << Chunks{{0, _line({{"erro", 0}, {"resposta", "a"}})}, {0, _line({{"erro", ""}, {"texto", "b"}})}}
            << "b" << QString();
        // Plain text is passed over both before and after the answer, so the closing "fim" does
        // not turn "ok" into an invalid reply.
        QTest::newRow("not JSON lines are skipped")
            << ndjson << Chunks{{0, "a pensar...\n"}, {0, _line({{"resposta", "ok"}})}, {0, "fim\n"}} << "ok"
            << QString();
    }

    void streamedReplies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(Chunks, chunks);
        QFETCH(QString, text);
        QFETCH(QString, error);
        _backend->setPostReply("/", FakeBackend::chunked(chunks, contentType));
        if (error.isEmpty())
            QCOMPARE(_ask().text, text);
        else
            QCOMPARE(_askFailure(), error);
    }

    // These replies arrive as one body, not as a stream. The columns work as in streamedReplies:
    // an empty error means that the text is expected.
    void wholeReplies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        QTest::newRow("bare string") << FakeBackend::json(R"("Só texto")") << "Só texto" << QString();
        // A whole body may also hold several lines, with either kind of line end and an optional
        // "data:" prefix. The answers are "a" and then "b"; "c" is progress, so "b" stands.
        QTest::newRow("lines: last answer, progress passed over")
            << FakeBackend::json("{\"resposta\":\"a\"}\r\ndata: {\"resposta\":\"b\"}\n{\"fim\":\"0\",\"resposta\":\"c\"}\n")
            << "b" << QString();
        // The body holds a usable answer, yet 201 is refused: a status in the 2xx range is not
        // enough.
        QTest::newRow("status 201") << FakeBackend::json(R"({"resposta":"x"})", 201) << QString()
                                    << "O serviço IA respondeu com HTTP 201.";
        QTest::newRow("status 500") << FakeBackend::json("", 500) << QString() << "O serviço IA respondeu com HTTP 500.";
        // Blanks and line ends alone count as an empty reply, which has a message of its own apart
        // from the one for invalid content.
        QTest::newRow("empty") << FakeBackend::json(" \n ") << QString() << "O serviço IA devolveu uma resposta vazia.";
        QTest::newRow("no JSON") << FakeBackend::json("<html>erro</html>") << QString()
                                 << "O serviço IA devolveu uma resposta inválida.";
    }

    void wholeReplies()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, text);
        QFETCH(QString, error);
        _backend->setPostReply("/", reply);
        if (error.isEmpty())
            QCOMPARE(_ask().text, text);
        else
            QCOMPARE(_askFailure(), error);
    }

    // A malformed extra does not fail the answer; it is left out. A time of 12.5 is dropped, while
    // the string "77" is read as 77.
    void elapsedTimeMustBeAnInteger()
    {
        _backend->setPostReply("/", FakeBackend::json(R"({"resposta":"a","took_ms":12.5})"));
        QVERIFY(!_ask().elapsedMs);
        _backend->setPostReply("/", FakeBackend::json(R"({"resposta":"a","took_ms":"77","chart_spec":[1]})"));
        const BvAiResponse answer = _ask();
        QCOMPARE(answer.elapsedMs.value_or(-1), 77);
        // The chart was sent as an array where an object is needed, so it is absent, just like the
        // file name that was not sent.
        QVERIFY(!answer.chartSpec);
        QVERIFY(!answer.fileName);
    }

    // Each row stalls at a different stage: before the reply head, between two lines, inside one
    // line, and within a whole body. All of them must end as a timeout.
    void timeLimits_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("no head") << FakeBackend::never();
        // The first line arrives at once, so the head is in time. The next is due after 3000 ms,
        // far beyond the 600 ms allowed between lines.
        Reply late = FakeBackend::chunked({{0, _progress("a")}, {3000, _line({{"resposta", "tarde"}})}});
        QTest::newRow("gap between lines") << late;
        // Bytes keep coming, but no whole line within the limit.
        QTest::newRow("a line that never ends")
            << FakeBackend::chunked({{0, "{\"resposta\":"}, {200, "\"a"}, {200, "b"}, {200, "c"}, {200, "d"},
                                     {3000, "\"}\n"}});
        Reply slowWhole = FakeBackend::trickle(R"({"resposta":"devagar"})", 2, 200);
        // Marks the slow reply as plain JSON, so that it is read as one body and not line by line.
        slowWhole.contentType = "application/json";
        QTest::newRow("whole body too slow") << slowWhole;
    }

    void timeLimits()
    {
        QFETCH(Reply, reply);
        _backend->setPostReply("/", reply);
        // The limits are short to keep the test quick, and well below the 3000 ms pauses in the
        // table, so a scripted stall outlasts them clearly.
        _ai->setLimits({.head = std::chrono::milliseconds(400),
                        .body = std::chrono::milliseconds(500),
                        .lineGap = std::chrono::milliseconds(600)});
        const auto failure = TestSupport::failure<BvAiTransportException>(
            _ai->ask(_session(), "a", "medio", "Geral", {}, "kovra"));
        QCOMPARE(failure.kind(), BvAiTransportException::Kind::Timeout);
    }

    void closedConnectionIsAConnectionFailure()
    {
        _backend->setPostReply("/", FakeBackend::drop());
        const auto failure =
            TestSupport::failure<BvAiTransportException>(_ai->ask(_session(), "a", "medio", "Geral", {}, "kovra"));
        // The kind tells a dropped connection from a timeout; both come as the same exception
        // type.
        QCOMPARE(failure.kind(), BvAiTransportException::Kind::Connection);
    }

    void malformedUtf8InAStreamFails()
    {
        // C3 opens a two-byte UTF-8 sequence, but 28 is "(" and no continuation byte. The question
        // must fail instead of showing a replacement character.
        _backend->setPostReply("/", FakeBackend::chunked({{0, "{\"resposta\":\"\xC3\x28\"}\n"}}));
        TestSupport::failure<FormatException>(_ai->ask(_session(), "a", "medio", "Geral", {}, "kovra"));
    }

    void incompleteSessionSendsNothing_data()
    {
        // The number picks the session member to blank: 0 for sessao, 1 for empresa, 2 for
        // utilizador.
        QTest::addColumn<int>("blank");
        QTest::newRow("session") << 0;
        QTest::newRow("company") << 1;
        QTest::newRow("user") << 2;
    }

    void incompleteSessionSendsNothing()
    {
        QFETCH(int, blank);
        // Two blanks are used in place of an empty string, so the test also shows that white space
        // counts as missing.
        BrevantSession session = _session();
        (blank == 0 ? session.sessao : blank == 1 ? session.empresa : session.utilizador) = QStringLiteral("  ");
        const auto error =
            TestSupport::failure<FormatException>(_ai->ask(session, "a", "medio", "Geral", {}, "kovra"));
        QCOMPARE(error.message(), "Sessão IA incompleta. Volte a iniciar sessão.");
        // The session is checked before anything is sent, so the back end must have recorded no
        // request at all.
        QVERIFY(_backend->requests().isEmpty());
    }

    // Commands travel as ordinary questions with a fixed prompt, so both requests land on the same
    // path and are told apart by their order.
    void commands()
    {
        // The first option gives its decoded value, "Vendas & compras". The second has capitals,
        // blanks around the equals sign and an empty value, so its inner text is used without the
        // tags. The third repeats the first and is dropped, which leaves two questions.
        _backend->setPostReply(
            "/", FakeBackend::json(QJsonDocument(QJsonObject{
                                                     {"resposta",
                                                      "<select><option value=\"Vendas &amp; compras\">x</option>"
                                                      "<OPTION value = ''>Stock\n<b>baixo</b></OPTION>"
                                                      "<option value='Vendas &amp; compras'>y</option></select>"}})
                                       .toJson()));
        const auto questions = TestSupport::run(_ai->topQuestions(_session(), "lento"));
        QVERIFY(questions.ok());
        QCOMPARE(*questions.value, (QStringList{"Vendas & compras", "Stock\nbaixo"}));
        // The module comes before the program in this call: "Clientes" must arrive as "modulo" and
        // "Geral" as "programa", as checked below.
        QVERIFY(TestSupport::run(_ai->clearHistory(_session(), "rapido", "Clientes", "Geral")).ok());

        const auto requests = _backend->postRequests("/");
        QCOMPARE(requests.size(), 2);
        const QJsonObject top = requests[0].json();
        QCOMPARE(top.value("prompt").toString(), "command select_top_perguntas");
        QCOMPARE(top.value("programa").toString(), "Command");
        QCOMPARE(top.value("modulo").toString(), "Geral");
        QCOMPARE(top.value("modelo").toString(), "lento");
        // A command expects a whole reply, so it does not carry the header with which ask()
        // requests a stream.
        QVERIFY(requests[0].header("x-ai-stream").isEmpty());
        const QJsonObject clear = requests[1].json();
        QCOMPARE(clear.value("prompt").toString(), "command clear history");
        QCOMPARE(clear.value("programa").toString(), "Geral");
        QCOMPARE(clear.value("modulo").toString(), "Clientes");
    }

    void feedbackIsOneEscapedMobJob()
    {
        _backend->setMobReply("IA.PUT_QUESTION", FakeBackend::ok(FakeBackend::mobPlain("<ok/>")));
        // The ideal answer is given as a blank, and the request is expected to repeat the answer
        // itself under "Ideal". The rating false becomes "0" under "Like".
        QVERIFY(TestSupport::run(_ai->feedback(_session(), "a < b & c", " ", false, "Clientes", "kovra",
                                               "<script>x</script>"))
                    .ok());
        const auto requests = _backend->mobRequests("IA.PUT_QUESTION");
        QCOMPARE(requests.size(), 1);
        const FakeBackend::Request &sent = requests.first();
        QCOMPARE(sent.path, "/service.asmx");
        QCOMPARE(sent.header("SOAPAction"), (BrevantConfig::serviceNamespace() + "Mob").toUtf8());
        QCOMPARE(sent.header("Content-Type"), "text/xml; charset=utf-8");
        QCOMPARE(sent.session, "6f1c2a8e-3d4b");
        QVERIFY(sent.comId.toLongLong() > 0);
        // A list of entries compares names, values and order together. The values are those after
        // parsing, so the markup characters must come back just as they were passed in.
        const QList<Row::Entry> expected{{"Action", "IA.PUT_QUESTION"}, {"Empresa", "1"},
                                         {"Pergunta", "<script>x</script>"}, {"Resposta", "a < b & c"},
                                         {"Ideal", "a < b & c"}, {"Programa", "kovra"},
                                         {"Modulo", "Clientes"}, {"Nivel", "0"},
                                         {"Like", "0"}, {"Utilizador", "ana"}};
        QCOMPARE(sent.children("xml").entries(), expected);
        // The raw body is checked as well: together with the parsed value above, this shows that
        // the question was escaped exactly once.
        QVERIFY(!sent.body.contains("<script>"));
    }

    // A fault is a refusal; a page or an error status is no answer: the
    // rating may have been recorded.
    void feedbackNotRecorded_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<WriteOutcome>("outcome");
        // The fault in the body decides, not the status: it is a refusal with 500 here and with
        // 200 in the next row.
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault("Erro")) << WriteOutcome::refused;
        QTest::newRow("fault with 200") << FakeBackend::ok(FakeBackend::fault("Erro")) << WriteOutcome::refused;
        QTest::newRow("status 404") << FakeBackend::status(404) << WriteOutcome::unknown;
        // A status of 200 does not prove that the service answered. The page is neither a fault
        // nor the expected result, so the outcome stays unknown.
        QTest::newRow("a proxy's page with 200")
            << FakeBackend::ok("<html><body><h1>Em manutenção</h1></body></html>") << WriteOutcome::unknown;
    }

    void feedbackNotRecorded()
    {
        QFETCH(Reply, reply);
        QFETCH(WriteOutcome, outcome);
        _backend->setMobReply("IA.PUT_QUESTION", reply);
        const auto done = TestSupport::run(_ai->feedback(_session(), "a", "b", true, "Geral", "kovra", "q"));
        const auto error = done.errorAs<BvAiException>();
        QVERIFY(error);
        QCOMPARE(error->message(), "Não foi possível guardar a avaliação da resposta.");
        // The message is the same in every row, so a caller that must tell a refusal from an
        // unknown outcome has to ask feedbackOutcome().
        QCOMPARE(BvAiService::feedbackOutcome(done.error), outcome);
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // Decoding twice would turn the first part into "<b>". The second part shows that tags are
        // removed before entities are decoded, or the resulting "<i>" would be lost.
        QTest::newRow("entity decoded once") << "&amp;lt;b&amp;gt; &lt;i&gt;" << "&lt;b&gt; <i>";
        QTest::newRow("self-closing break") << "um<BR />dois" << "um\ndois";
        // Several block tags in a row, as between "mundo" and "a", give a single line break, and
        // none is left at the end.
        QTest::newRow("blocks and tags") << "<p>Olá&nbsp;<b>mundo</b></p><ul><li>a</li><li>b</li></ul>"
                                         << "Olá mundo\na\nb";
        QTest::newRow("quotes") << "&quot;x&quot; &#39;y&apos;" << "\"x\" 'y'";
        // An entity that is not recognised stays as written and does not stop the next one from
        // being decoded.
        QTest::newRow("unknown entity kept") << "&copy; &amp;" << "&copy; &";
    }

    void plainText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(BvAiService::plainText(html), text);
    }

    void safeFileName_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "vendas.csv" << "vendas.csv";
        // The directories are cut off and the leading dot goes too, so a sent name cannot produce
        // a hidden file.
        QTest::newRow("unix path") << "../../.bashrc" << "bashrc";
        // Backslashes separate directories on every platform, not just on Windows.
        QTest::newRow("windows path") << "C:\\Temp\\relatorio.xlsx" << "relatorio.xlsx";
        // Once the dots are removed nothing is left, so the fixed name "resposta" steps in, as it
        // does for a trailing separator and an empty name.
        QTest::newRow("dots only") << ".." << "resposta";
        QTest::newRow("trailing separator") << "dados/" << "resposta";
        QTest::newRow("empty") << "" << "resposta";
        // Control characters are removed, not replaced. In the literal, the hex escape ends at the
        // dot, so it stands for the single character 01.
        QTest::newRow("control characters") << "a\nb\x01.txt" << "ab.txt";
    }

    void safeFileName()
    {
        QFETCH(QString, sent);
        QFETCH(QString, kept);
        QCOMPARE(BvAiService::safeFileName(sent), kept);
    }

    void language_data()
    {
        QTest::addColumn<QString>("lingua");
        QTest::addColumn<QString>("pais");
        QTest::addColumn<QString>("sent");
        // The country can override the language: "PT" alone means pt-pt, but with "BR" it becomes
        // pt-br.
        QTest::newRow("PT in Brazil") << "PT" << "BR" << "pt-br";
        QTest::newRow("pt-PT in Portugal") << " pt-PT " << "PT" << "pt-pt";
        QTest::newRow("br") << "BR" << "" << "pt-br";
        QTest::newRow("es") << "ES" << "" << "es-es";
        // A language without a rule of its own is passed on trimmed and in lower case, so " EN "
        // gives "en".
        QTest::newRow("other") << " EN " << "" << "en";
        QTest::newRow("empty") << "" << "" << "pt-pt";
    }

    void language()
    {
        QFETCH(QString, lingua);
        QFETCH(QString, pais);
        QFETCH(QString, sent);
        BrevantSession session = _session();
        session.lingua = lingua;
        // The country is read from the raw row, not from a member of the session. Rows without a
        // country insert an empty value.
        session.raw.insert(QStringLiteral("Pais"), pais);
        QCOMPARE(BvAiService::language(session), sent);
    }
};

// As the client works over the network without any window, a core application is enough to drive
// it.
QTEST_GUILESS_MAIN(TestBvAiService)
#include "tst_bv_ai_service.moc"
