// The demo road of the assistant page, on the demo back end: a question
// shows the progress lines, then an answer with its chart, SQL, sources and
// a file that saves; a rating is recorded.
#include "demo_assistant.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/assistant/ai_controller.h"
#include "screens/assistant/ai_screen.h"
#include "screens/assistant/bv_ai_chart.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestDemoAssistant : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void questionAnswerFileAndRating()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        installDemoAssistant(backend);
        auto chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(chooser);

        BrevantSession session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                               QStringLiteral("demo"), QStringLiteral("PT")};
        session.raw = Row{{"Nivel", "1"}};
        auto *controller = new AiController(session);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(backend.port());
        controller->setHosts(host, host);
        AiScreen screen(controller);
        screen.resize(1200, 900);
        screen.show();
        screen.start();
        QTRY_COMPARE(controller->previousQuestions().size(), 3);

        QStringList progress;
        connect(controller, &AiController::changed, this, [&] {
            if (!controller->progress().isEmpty() && !progress.contains(controller->progress()))
                progress.append(controller->progress());
        });
        controller->setInput(controller->previousQuestions().first());
        TestSupport::run(controller->send());
        QCOMPARE(progress.size(), 3);
        const AiMessage &answer = controller->messages().last();
        QVERIFY(answer.answer);
        QVERIFY(answer.answer->chartSpec);
        QVERIFY(!answer.answer->sql.isEmpty());
        QVERIFY(!AiController::splitSources(answer.text).second.isEmpty());
        QTRY_COMPARE(screen.conversation()->findChildren<BvAiChart *>().size(), 1);
        QVERIFY(screen.conversation()->findChild<QToolButton *>("aiSources"));
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT"))
            screen.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));

        QTemporaryDir folder;
        chooser->enqueue(folder.filePath("vendas.csv"));
        TestSupport::run(controller->saveFile(controller->messages().size() - 1));
        QCOMPARE(chooser->asked().first().suggestedName, "vendas_por_mes.csv");
        QFile saved(folder.filePath("vendas.csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("mes;vendas;compras\n"));

        TestSupport::run(controller->rate(controller->messages().size() - 1, true));
        QCOMPARE(backend.mobRequests("IA.PUT_QUESTION").size(), 1);
        QVERIFY(controller->messages().last().note);
        FileChooser::setInstance(nullptr);
    }
};

QTEST_MAIN(TestDemoAssistant)
#include "tst_demo_assistant.moc"
