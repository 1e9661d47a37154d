// The assistant chat's flows against the fake back end: questions with
// progress, failures that give the question back, clearing, ratings, files,
// the option menus by level, and how answer texts are split.
#include "fake_backend.h"
#include "full_disk.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/assistant/ai_controller.h"
#include "support/task_starter.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Drives AiController through its public calls and checks its messages, input, notices and the
// requests that a local FakeBackend recorded. A typical test sets the reply, builds a controller
// with _make(), sets the input and runs the coroutine to its end with TestSupport::run. Replies
// have to be in place before the call that fetches them. Messages are addressed by index: 0 is the
// greeting, 1 the first question and 2 its answer, which is why rate() and saveFile() are called
// with 2. The metatype declared here lets a whole reply travel as a column of a data-driven test.
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// Finishes at once with the given value, standing in for the comment dialog. The parameter is
// taken by value, so the coroutine keeps its own copy. An empty optional means the dialog was
// cancelled; an empty string means it was confirmed without text.
QCoro::Task<std::optional<QString>> _give(std::optional<QString> comment)
{
    co_return comment;
}

// The level goes only into the raw row, under NIVEL; menusByLevel varies it to get different
// option menus.
BrevantSession _session(const QString &level = QStringLiteral("1"))
{
    BrevantSession session{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"),
                           QStringLiteral("ana"), QStringLiteral("PT")};
    session.raw = Row{{"NIVEL", level}};
    return session;
}

// Compact JSON holds no line breaks of its own, so the newline added here is the only one and
// marks the end of one object. That lets a chunked reply carry several objects, one per line.
QByteArray _line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Clears the conversation and asks another question, whose answer takes
// the rated answer's place in the list.
QCoro::Task<> _replaceConversation(AiController *controller, FakeBackend *backend)
{
    // Clearing and asking both post to "/", so the clear is awaited before the reply for the next
    // question is set. Afterwards the list again holds greeting, question and answer, with "Vendeu
    // 9" at index 2.
    backend->setPostReply("/", FakeBackend::json(R"({"resposta":"ok"})"));
    co_await controller->clear();
    backend->setPostReply("/", FakeBackend::chunked({{0, _line({{"resposta", "Vendeu 9"}})}}));
    controller->setInput(QStringLiteral("Outra pergunta"));
    co_await controller->send();
}

// A dislike's comment typed while the conversation is replaced.
QCoro::Task<std::optional<QString>> _commentAfterReplacing(AiController *controller, FakeBackend *backend)
{
    // The comment is handed back only once the replacement is complete, so rate() resumes with a
    // conversation that has already changed. The text is not empty, so this counts as a given
    // comment and not as a cancelled dialog.
    co_await _replaceConversation(controller, backend);
    co_return QStringLiteral("Errado");
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of a
// data-driven one. Every row therefore starts with a new backend and an empty request log, which
// is what allows tests to compare absolute request counts.
class TestAiController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Shared with FileChooser's instance; the test keeps its own pointer so that it can queue
    // paths and read back what was asked.
    std::shared_ptr<MemoryFileChooser> _chooser;

    // Needs the backend to be listening already, as the port is read here. Both hosts point at the
    // same fake server, so chat posts and rating requests can be checked on one object.
    std::unique_ptr<AiController> _make(const QString &level = QStringLiteral("1"))
    {
        auto controller = std::make_unique<AiController>(_session(level));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(_backend->port());
        controller->setHosts(host, host);
        return controller;
    }

    // Asks the question with an answer waiting.
    void _answered(AiController &controller, const QJsonObject &answer)
    {
        // A single line without "fim" is the final answer. Each call appends a question and an
        // answer: the first pair lands at indexes 1 and 2, a second pair at 3 and 4.
        _backend->setPostReply("/", FakeBackend::chunked({{0, _line(answer)}}));
        controller.setInput(QStringLiteral("Pergunta"));
        // A failing QVERIFY returns from this helper only; the calling test runs on.
        QVERIFY(TestSupport::run(controller.send()).ok());
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The in-memory chooser takes the place of the platform's, so saving a file opens no real
        // dialog and the path comes from the test's queue.
        _chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(_chooser);
    }

    void cleanup()
    {
        // Detaches the test's chooser from the global instance, so it does not stay installed
        // after the test. The backend is deleted here although it has a parent, because the parent
        // lives for the whole run.
        FileChooser::setInstance(nullptr);
        delete _backend;
    }

    void questionShowsProgressThenTheAnswer()
    {
        auto controller = _make();
        QStringList progress;
        // Collects the progress texts seen while busy. The signal may fire several times with the
        // same text, so repeats are dropped and the list does not depend on how often it fires.
        connect(controller.get(), &AiController::changed, this, [&] {
            if (controller->busy() && !controller->progress().isEmpty() && !progress.contains(controller->progress()))
                progress.append(controller->progress());
        });
        // The two lines with "fim" set to "0" are progress; the last has no "fim" and ends the
        // question. Its "resposta" is empty although it carries "sql", so the message shows the
        // fallback "Resposta não disponível" and not the query.
        _backend->setPostReply("/", FakeBackend::chunked({{0, _line({{"fim", "0"}, {"resposta", "A ler"}})},
                                                          {80, _line({{"fim", "0"}, {"resposta", "A somar"}})},
                                                          {80, _line({{"resposta", ""}, {"sql", "select 1"}})}}));
        // The spaces around the question are trimmed before it is stored: "  Vendas de hoje?  "
        // becomes "Vendas de hoje?" in the list, in lastQuestion() and in the answer's question
        // field.
        controller->setInput(QStringLiteral("  Vendas de hoje?  "));
        TestSupport::run(controller->send());
        QCOMPARE(progress, (QStringList{"A ler", "A somar"}));
        QVERIFY(!controller->busy());
        QVERIFY(controller->progress().isEmpty());
        QCOMPARE(controller->lastQuestion(), "Vendas de hoje?");
        QCOMPARE(controller->input(), "");
        const auto &messages = controller->messages();
        QCOMPARE(messages.size(), 3);
        QVERIFY(messages[1].fromUser);
        QCOMPARE(messages[1].text, "Vendas de hoje?");
        QCOMPARE(messages[2].text, "Resposta não disponível");
        QCOMPARE(messages[2].question, "Vendas de hoje?");
        // The test picks no model, so "medio" is what a new controller sends by default.
        QCOMPARE(_backend->postRequests("/").first().json().value("modelo").toString(), "medio");
    }

    void nothingIsSent_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("busy");
        // Spaces and a line break alone count as no question, yet the input is left exactly as
        // typed.
        QTest::newRow("blank") << "  \n " << false;
        QTest::newRow("while busy") << "Outra" << true;
    }

    void nothingIsSent()
    {
        QFETCH(QString, input);
        QFETCH(bool, busy);
        auto controller = _make();
        if (busy) {
            // A reply that never comes keeps the first question open. It is started without
            // waiting, since running it to its end would block, and the request's arrival shows
            // that the controller really is busy.
            _backend->setPostReply("/", FakeBackend::never());
            controller->setInput(QStringLiteral("Primeira"));
            TaskStarter::start(controller.get(), controller->send());
            QTRY_COMPARE(_backend->requests().size(), 1);
        }
        controller->setInput(input);
        // A refused send still finishes normally: it returns without a request and without an
        // error.
        QVERIFY(TestSupport::run(controller->send()).ok());
        QCOMPARE(_backend->requests().size(), busy ? 1 : 0);
        QCOMPARE(controller->input(), input);
        // While busy the list holds the greeting and the first question, still without an answer;
        // otherwise just the greeting.
        QCOMPARE(controller->messages().size(), busy ? 2 : 1);
    }

    void failureGivesTheQuestionBack_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("notice");
        // The reply itself arrives, with the error inside its JSON, so the service's own text is
        // shown. A dropped connection brings no text, and a fixed notice takes its place.
        QTest::newRow("service error") << FakeBackend::json(R"({"erro":"1","erro_texto":"Sem permissão"})")
                                       << "Sem permissão";
        QTest::newRow("no connection") << FakeBackend::drop() << "O serviço IA não respondeu. Tente novamente.";
    }

    void failureGivesTheQuestionBack()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, notice);
        auto controller = _make();
        _backend->setPostReply("/", reply);
        QSignalSpy notices(controller.get(), &AiController::notice);
        controller->setInput(QStringLiteral("Quanto vendi?"));
        TestSupport::run(controller->send());
        // Only the greeting is left: the failed question is taken out of the list and put back
        // into the input, ready to be sent again.
        QCOMPARE(controller->messages().size(), 1);
        QCOMPARE(controller->input(), "Quanto vendi?");
        QVERIFY(!controller->busy());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), notice);
    }

    void incompleteSessionSendsNothing()
    {
        BrevantSession session = _session();
        // One empty session field is enough to stop the question before any request goes out, even
        // though the host is reachable.
        session.sessao.clear();
        AiController controller(session);
        controller.setHosts(QStringLiteral("127.0.0.1:%1").arg(_backend->port()), {});
        QSignalSpy notices(&controller, &AiController::notice);
        controller.setInput(QStringLiteral("Olá"));
        TestSupport::run(controller.send());
        QCOMPARE(notices.first().first().toString(), "Sessão IA incompleta. Volte a iniciar sessão.");
        QVERIFY(_backend->requests().isEmpty());
        QCOMPARE(controller.input(), "Olá");
    }

    void previousQuestions()
    {
        auto controller = _make();
        // The earlier questions come as option tags inside "resposta", and their order is kept.
        _backend->setPostReply("/", FakeBackend::json(R"({"resposta":"<option>Vendas?</option><option>Stock?</option>"})"));
        TestSupport::run(controller->start());
        QCOMPARE(controller->previousQuestions(), (QStringList{"Vendas?", "Stock?"}));
        QVERIFY(!controller->previousQuestionsError());

        // A new controller, so that the empty list checked below cannot be confused with one
        // already loaded.
        auto failing = _make();
        _backend->setPostReply("/", FakeBackend::json("", 500));
        TestSupport::run(failing->start());
        QVERIFY(failing->previousQuestions().isEmpty());
        QCOMPARE(failing->previousQuestionsError().value_or(QString()), "Não foi possível carregar as perguntas anteriores.");
    }

    void clearLeavesTheGreetingAlone()
    {
        auto controller = _make();
        _answered(*controller, {{"resposta", "Olá"}});
        QCOMPARE(controller->messages().size(), 3);
        _backend->setPostReply("/", FakeBackend::json(R"({"resposta":"ok"})"));
        TestSupport::run(controller->clear());
        QCOMPARE(controller->messages().size(), 1);
        QCOMPARE(controller->messages().first().text, AiController::greeting);
        QVERIFY(controller->lastQuestion().isEmpty());
        // Clearing is itself a post to "/" with a command as its prompt. It is read with last()
        // because the question's own post comes before it.
        QCOMPARE(_backend->postRequests("/").last().json().value("prompt").toString(), "command clear history");
    }

    void ratings()
    {
        auto controller = _make();
        _answered(*controller, {{"resposta", "Vendeu 3"}, {"sql", "select 3"}});
        _backend->setMobReply("IA.PUT_QUESTION", FakeBackend::ok(FakeBackend::mobPlain("<ok/>")));
        std::optional<QString> comment;
        int asked = 0;
        // The lambda reads comment by reference, so changing the variable between two ratings
        // changes what the next dialog gives back. It starts as an empty optional, the cancelled
        // case.
        controller->setCommentAsker([&]() {
            ++asked;
            return _give(comment);
        });

        // A cancelled dislike sends nothing and leaves no note.
        TestSupport::run(controller->rate(2, false));
        QCOMPARE(asked, 1);
        QVERIFY(_backend->mobRequests().isEmpty());
        QVERIFY(!controller->messages()[2].note);

        // A dislike with an empty comment sends the answer (the SQL) as the ideal.
        comment = QString();
        // The optional now holds an empty string, which is a given comment and not a cancellation,
        // so this time the rating is sent.
        TestSupport::run(controller->rate(2, false));
        QCOMPARE(_backend->mobRequests().size(), 1);
        const FakeBackend::Request &sent = _backend->mobRequests().first();
        QCOMPARE(sent.elementText("Resposta"), "select 3");
        QCOMPARE(sent.elementText("Ideal"), "select 3");
        QCOMPARE(sent.elementText("Pergunta"), "Pergunta");
        QCOMPARE(sent.elementText("Like"), "0");
        QCOMPARE(controller->messages()[2].rating, AiMessage::Rating::Dislike);
        QCOMPARE(controller->messages()[2].note.value_or(QString()),
                 "Obrigado pelo seu comentário. O feedback foi registado.");

        // Rated again: a like, with no dialog.
        TestSupport::run(controller->rate(2, true));
        // Still 2: the cancelled dislike and the sent one asked for a comment, the like did not.
        // The second rating replaces the first one's note.
        QCOMPARE(asked, 2);
        QCOMPARE(_backend->mobRequests().size(), 2);
        QCOMPARE(_backend->mobRequests().last().elementText("Like"), "1");
        QCOMPARE(controller->messages()[2].note.value_or(QString()), "Obrigado pela sua avaliação.");
    }

    // A rating whose answer is lost may have been recorded: no operation
    // reads ratings back, so it shows as given and says so; refused, it
    // shows the reason and stays unrated.
    void ratingOutcomes_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        // The spoil mode travels as an int and is cast back to the enum where it is set.
        QTest::addColumn<int>("spoil");
        QTest::addColumn<bool>("unknown");
        // Both unclear rows use this good reply; the spoil mode alone alters what reaches the
        // controller. The refused row is a plain fault with nothing spoiled.
        const FakeBackend::Reply ok = FakeBackend::ok(FakeBackend::mobPlain("<ok/>"));
        QTest::newRow("refused") << FakeBackend::status(500, FakeBackend::fault("Erro"))
                                 << int(FakeBackend::Spoil::none) << false;
        QTest::newRow("applied then no reply") << ok << int(FakeBackend::Spoil::dropReply) << true;
        QTest::newRow("applied then an HTML page") << ok << int(FakeBackend::Spoil::htmlPage) << true;
    }
    void ratingOutcomes()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(int, spoil);
        QFETCH(bool, unknown);
        auto controller = _make();
        _answered(*controller, {{"resposta", "Vendeu 3"}});
        _backend->setMobReply("IA.PUT_QUESTION", reply);
        _backend->setSpoil(FakeBackend::mobKey("IA.PUT_QUESTION"), FakeBackend::Spoil(spoil));
        QSignalSpy notices(controller.get(), &AiController::notice);
        TestSupport::run(controller->rate(2, true));
        // Exactly one request, in the unclear cases too: a rating that may already be recorded is
        // not sent a second time.
        QCOMPARE(_backend->mobRequests("IA.PUT_QUESTION").size(), 1);
        const AiMessage &rated = controller->messages()[2];
        if (unknown) {
            QCOMPARE(rated.rating, AiMessage::Rating::Like);
            QCOMPARE(rated.note.value_or(QString()),
                     "O servidor não deu uma resposta clara: a avaliação pode ter sido registada.");
            QVERIFY(notices.isEmpty());
        } else {
            QCOMPARE(rated.rating, AiMessage::Rating::None);
            QVERIFY(!rated.note);
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().first().toString(), "Não foi possível guardar a avaliação da resposta.");
        }
    }

    // The rated answer leaves the conversation while its comment is typed:
    // nothing is sent, and the answer now in its place stays unrated.
    void aRatingWhoseAnswerWentBeforeSendingIsDropped()
    {
        auto controller = _make();
        _answered(*controller, {{"resposta", "Vendeu 3"}});
        _backend->setMobReply("IA.PUT_QUESTION", FakeBackend::ok(FakeBackend::mobPlain("<ok/>")));
        AiController *raw = controller.get();
        FakeBackend *backend = _backend;
        // The free coroutine receives both pointers as parameters, so once started it does not
        // depend on the lambda's captures. It clears and asks on the same controller whose rate()
        // is waiting for the comment.
        controller->setCommentAsker([raw, backend] { return _commentAfterReplacing(raw, backend); });
        QSignalSpy notices(controller.get(), &AiController::notice);
        TestSupport::run(controller->rate(2, false));
        // The new conversation has as many messages as the old one, so index 2 is still valid but
        // names another answer. A range check on the index alone would not notice the change.
        QCOMPARE(controller->messages().size(), 3);
        QCOMPARE(controller->messages()[2].text, "Vendeu 9");
        QVERIFY(!controller->messages()[2].note);
        QCOMPARE(controller->messages()[2].rating, AiMessage::Rating::None);
        QVERIFY(_backend->mobRequests("IA.PUT_QUESTION").isEmpty());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(),
                 "A resposta já não está na conversa: a avaliação não foi enviada.");
    }

    // The conversation is replaced while a rating is on its way: its note
    // never lands on the answer now in the rated one's place.
    void aRatingWhoseAnswerWentWhileSendingLeavesNoNote()
    {
        auto controller = _make();
        _answered(*controller, {{"resposta", "Vendeu 3"}});
        FakeBackend::Reply late = FakeBackend::ok(FakeBackend::mobPlain("<ok/>"));
        // The late reply leaves time to replace the conversation while the rating is still open.
        late.delayMs = 2000;
        _backend->setMobReply("IA.PUT_QUESTION", late);
        QSignalSpy notices(controller.get(), &AiController::notice);
        auto rating = std::make_shared<TestSupport::Outcome<void>>();
        // Starts the rating without waiting for it; its end is recorded in the shared outcome.
        // TestSupport::run would return only after the late reply, too late to replace anything.
        TestSupport::detail::drive(controller->rate(2, true), rating, std::make_shared<QEventLoop>());
        // The rating must have left before the conversation is replaced; otherwise this would be
        // the case where the answer goes before sending.
        QTRY_COMPARE(_backend->mobRequests("IA.PUT_QUESTION").size(), 1);
        TestSupport::run(_replaceConversation(controller.get(), _backend));
        // On a slow machine the late reply may come before the replacement is done. The flag
        // records which happened, as the single notice below is expected only in the usual order.
        const bool replacedFirst = !rating->finished;
        // The missing note proves something only after the rating has ended; checked earlier, the
        // note could still be on its way.
        QTRY_VERIFY_WITH_TIMEOUT(rating->finished, TestSupport::waitLimitMs);
        QCOMPARE(controller->messages().size(), 3);
        QCOMPARE(controller->messages()[2].text, "Vendeu 9");
        QVERIFY(!controller->messages()[2].note);
        QCOMPARE(controller->messages()[2].rating, AiMessage::Rating::None);
        if (replacedFirst) { // the usual order: the rating was registered, its thanks said apart
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), "Obrigado pela sua avaliação.");
        }
    }

    void savedFileKeepsOnlyItsName()
    {
        QTemporaryDir folder;
        auto controller = _make();
        _answered(*controller,
                  {{"resposta", "Aqui está"}, {"file_name", "../../etc/vendas.csv"}, {"file_bytes", "YTtiCjE7Mgo="}});
        const QString path = folder.filePath("escolhido.csv");
        _chooser->enqueue(path);
        QSignalSpy notices(controller.get(), &AiController::notice);
        TestSupport::run(controller->saveFile(2));
        // The folders in "../../etc/vendas.csv" are dropped and only the last part is suggested.
        // The file is written to the path the chooser returns, here "escolhido.csv".
        QCOMPARE(_chooser->asked().first().suggestedName, "vendas.csv");
        QCOMPARE(_chooser->asked().first().title, "Guardar ficheiro da IA");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "a;b\n1;2\n");
        QCOMPARE(notices.first().first().toString(), "Ficheiro guardado: " + path);

        // Bytes that are not Base64 are refused before any dialog.
        _answered(*controller, {{"resposta", "x"}, {"file_bytes", "não é base64!"}});
        // The second answer sits at index 4, after greeting, question, answer and question. The
        // chooser's count stays at 1, so no dialog was opened for it.
        TestSupport::run(controller->saveFile(4));
        QCOMPARE(_chooser->asked().size(), 1);
        QCOMPARE(notices.last().first().toString(), "O ficheiro da resposta não é válido.");
    }

    // A disk that fills up while the file is flushed: the process may write
    // no file past a few bytes, so the write only fails once the buffered
    // bytes go out. Nothing may be said saved, and the file already under
    // the chosen name stays as it was.
    void aFileCutShortOnTheDiskIsNotSaidSaved()
    {
        QTemporaryDir folder;
        auto controller = _make();
        // 11 bytes repeated 8 times make 88, well past the 8 given to FullDisk below.
        const QByteArray bytes = QByteArray("data;valor\n").repeated(8);
        _answered(*controller, {{"resposta", "Aqui está"},
                                {"file_name", "vendas.csv"},
                                {"file_bytes", QString::fromLatin1(bytes.toBase64())}});
        const QString path = folder.filePath("vendas.csv");
        {
            // The inner block closes the file, so the old content is on disk before the limit
            // applies.
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("antes\n");
        }
        _chooser->enqueue(path);
        QSignalSpy notices(controller.get(), &AiController::notice);

        bool ran = false;
        {
            // The limit holds only inside this block. The result is kept in ran and checked
            // afterwards, so that the later checks and file reads run without it. isSet() guards
            // against a run in which no limit was applied and the save would simply succeed.
            const FullDisk disk(8);
            QVERIFY(disk.isSet());
            ran = TestSupport::run(controller->saveFile(2)).ok();
        }

        QVERIFY(ran);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().first().toString(), "Não foi possível guardar o ficheiro.");
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), "antes\n");
        // The old file is the only one listed: the failed save leaves no partial file beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"vendas.csv"});
    }

    void menusByLevel_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("themes");
        QTest::addColumn<bool>("administrator");
        // The lists are compared in order, so the menu's order matters too: "Geral" and "Clientes"
        // swap places between levels 1 and 2. Level 1 offers the theme "Administrador" without
        // administrator() being true.
        QTest::newRow("1") << "1" << QStringList{"Administrador", "Administrativo", "Geral", "Clientes"} << false;
        QTest::newRow("2") << "2" << QStringList{"Administrativo", "Clientes", "Geral"} << false;
        QTest::newRow("other") << "7" << QStringList{"Geral"} << false;
    }

    void menusByLevel()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, themes);
        QFETCH(bool, administrator);
        auto controller = _make(level);
        QStringList keys;
        for (const auto &option : controller->allowedModules())
            keys.append(option.first);
        QCOMPARE(keys, themes);
        QCOMPARE(controller->administrator(), administrator);
        // "Geral" appears in each of the three lists, so the default module is one that every
        // tested level may use.
        QCOMPARE(controller->module(), "Geral");
        QCOMPARE(_make("0")->allowedModules().size(), 21);
    }

    void answerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("sources");
        QTest::newRow("sources") << "Vendeu 3.\nFontes: vendas 2025" << false << "Vendeu 3.\n" << "Fontes: vendas 2025";
        // Letter case, repeated spaces and a space before the colon do not stop the match, and the
        // text keeps its original spelling in both parts.
        QTest::newRow("relevance, accents, any case")
            << "A. FONTE  E   Relevância : x" << false << "A. " << "FONTE  E   Relevância : x";
        QTest::newRow("references") << "B referencias: y" << false << "B " << "referencias: y";
        // Without a colon, "Fontes" is an ordinary word and the whole text stays in the main part.
        QTest::newRow("no marker") << "Fontes de receita" << false << "Fontes de receita" << "";
        QTest::newRow("html") << "<p>Fontes: x</p>" << true << "" << "";
        // Comparison signs around plain text do not count as a tag.
        QTest::newRow("not a tag") << "3 < 4 e 5 > 2" << false << "3 < 4 e 5 > 2" << "";
    }

    void answerText()
    {
        QFETCH(QString, text);
        QFETCH(bool, html);
        QFETCH(QString, main);
        QFETCH(QString, sources);
        QCOMPARE(AiController::hasHtmlTag(text), html);
        // Answers with HTML are not split here, so the empty columns of the "html" row are not
        // used. In the other rows the two parts joined give back the whole text: nothing is
        // trimmed, not even the line break before "Fontes:".
        if (!html) {
            const auto [before, rest] = AiController::splitSources(text);
            QCOMPARE(before, main);
            QCOMPARE(rest, sources);
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so its generated moc code has to be included after
// the class definition.
QTEST_MAIN(TestAiController)
#include "tst_ai_controller.moc"
