// The demo road of the assistant page, on the demo back end: a question
// shows the progress lines, then an answer with its chart, SQL, sources and
// a file that saves; a rating is recorded.
#include "demo_service.h"
#include "demo_assistant.h"
#include "demo_shop_data.h"
#include "demo_shop_install.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/assistant/ai_controller.h"
#include "screens/assistant/ai_screen.h"
#include "screens/assistant/bv_ai_chart.h"
#include "services/client/brevant_service.h"
#include "support/money_text.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <QTest>
#include <QToolButton>

// Sends questions through the assistant's controller to a fake back end on the local machine and
// checks what comes back: the answer on screen, its saved file against the dashboard's sales, and
// its wording in each language. Each test builds its own back end and session, and sets the hosts
// and the input before it sends. The file chooser is shared by the whole process, so the tests
// that save a file install one in memory and take it away afterwards.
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
        // Both hosts are the fake back end's address, with the port it is listening on.
        controller->setHosts(host, host);
        AiScreen screen(controller);
        screen.resize(1200, 900);
        screen.show();
        screen.start();
        // The start is not awaited, so the list is polled while events run; the question sent
        // below is taken from it.
        QTRY_COMPARE(controller->previousQuestions().size(), 3);

        QStringList progress;
        // Connected before the send, since each progress line is replaced by the next. The signal
        // can come again with the same line, or with none, so only new text is kept.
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
        // The chart widget is waited for, as the page may build it after the send has finished.
        QTRY_COMPARE(screen.conversation()->findChildren<BvAiChart *>().size(), 1);
        QVERIFY(screen.conversation()->findChild<QToolButton *>("aiSources"));
        if (!qEnvironmentVariableIsEmpty("BREVANT_SCREENSHOT"))
            screen.grab().save(qEnvironmentVariable("BREVANT_SCREENSHOT"));

        QTemporaryDir folder;
        chooser->enqueue(folder.filePath("vendas.csv"));
        // The path is queued first because the chooser answers from its queue. The index is that
        // of the last message, the answer.
        TestSupport::run(controller->saveFile(controller->messages().size() - 1));
        // The suggested name is the answer's own; the file still goes to the queued path, which
        // has another name.
        QCOMPARE(chooser->asked().first().suggestedName, "vendas_por_mes.csv");
        QFile saved(folder.filePath("vendas.csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith("mes;vendas\n"));

        TestSupport::run(controller->rate(controller->messages().size() - 1, true));
        QCOMPARE(backend.mobRequests("IA.PUT_QUESTION").size(), 1);
        QVERIFY(controller->messages().last().note);
        FileChooser::setInstance(nullptr);
    }

    // The answer's months are the dashboard's: the same sales, month by
    // month, in the company asked about.
    void theAnswerAgreesWithTheDashboard()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QVERIFY(installDemoShop(backend, {demoShopData()}));
        auto service = TestSupport::demoService(backend.url());
        const auto signedIn = TestSupport::run(service->loginSessions(QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(signedIn.ok() && !signedIn.value->isEmpty());
        BrevantSession session = signedIn.value->first();
        session.raw.insert(QStringLiteral("Nivel"), QStringLiteral("1"));
        QHash<QString, qint64> dashboard; // month name → whole euros
        const auto home = TestSupport::run(service->execute(session, QStringLiteral("Home.Read"), {}));
        QVERIFY(home.ok());
        for (const Row &row : *home.value) {
            // The dashboard's reply mixes several figures and charts, so only the monthly sales
            // rows are kept. Their values must be whole numbers: text with decimals would read as
            // 0.
            if (row.value(u"Codigo") == u"VendasMensaisData")
                dashboard.insert(row.value(u"Etiqueta"), row.value(u"Valor").toLongLong());
        }
        QCOMPARE(dashboard.size(), 6);

        auto chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(chooser);
        AiController controller(session);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(backend.port());
        controller.setHosts(host, host);
        controller.setInput(QStringLiteral("Quais foram as vendas por mês este ano?"));
        TestSupport::run(controller.send());
        QVERIFY(controller.messages().last().answer);
        QTemporaryDir folder;
        chooser->enqueue(folder.filePath("vendas.csv"));
        TestSupport::run(controller.saveFile(controller.messages().size() - 1));
        FileChooser::setInstance(nullptr);
        QFile saved(folder.filePath("vendas.csv"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(saved.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // One header line and one line for each month so far this year: 4 lines in March.
        QCOMPARE(lines.size(), QDate::currentDate().month() + 1);
        int compared = 0;
        for (const QString &line : lines.mid(1)) {
            const QString month = line.section(u';', 0, 0);
            // An amount that cannot be read becomes -1 and fails the next check, instead of
            // passing as a month without sales.
            const qint64 cents = MoneyText::readCents(line.section(u';', 1, 1)).value_or(-1);
            QVERIFY(cents >= 0);
            // The two cover different months. In October the file runs from January but the
            // dashboard only from May; in March the dashboard also holds months of last year,
            // which the file lacks.
            if (dashboard.contains(month)) {
                // The dashboard drops the cents, so the division does too: 123456 cents compare as
                // 1234 euros.
                QCOMPARE(cents / 100, dashboard.value(month));
                ++compared;
            }
        }
        // Months without a match are skipped above, so this count keeps the test from passing when
        // no names agree: 3 are needed in March, 6 from June on.
        QVERIFY(compared >= std::min(6, QDate::currentDate().month()));
    }

    // The answer speaks the language the question was asked in: its
    // progress, its text and the amounts in it, its chart's months and
    // legend.
    void theAnswerSpeaksTheSessionLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("legend");
        QTest::addColumn<QString>("february");
        QTest::addColumn<QString>("firstProgress");
        // An amount as the language writes it; its digits are captured.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("otherAmount");
        // The two patterns differ in separators and in the side of the euro sign, "1.234,56 €"
        // against "€1,234.56", so neither matches the other's form. Each row below takes one as
        // its own and the other as the one that must be absent.
        const QString portuguese = QStringLiteral("(\\d{1,3}(?:\\.\\d{3})*,\\d{2}) €");
        const QString english = QStringLiteral("€(\\d{1,3}(?:,\\d{3})*\\.\\d{2})");
        QTest::newRow("Portuguese") << "PT" << "Vendas (€)" << "Fev" << "A analisar a pergunta…" << portuguese << english;
        QTest::newRow("English") << "EN" << "Sales (€)" << "Feb" << "Analysing the question…" << english << portuguese;
    }
    void theAnswerSpeaksTheSessionLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, legend);
        QFETCH(QString, february);
        QFETCH(QString, firstProgress);
        QFETCH(QString, amount);
        QFETCH(QString, otherAmount);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        QVERIFY(installDemoShop(backend, {demoShopData()}));
        BrevantSession session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                               QStringLiteral("demo"), language};
        session.raw = Row{{"Nivel", "1"}};
        AiController controller(session);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(backend.port());
        controller.setHosts(host, host);
        QStringList progress;
        connect(&controller, &AiController::changed, this, [&] {
            if (!controller.progress().isEmpty() && !progress.contains(controller.progress()))
                progress.append(controller.progress());
        });
        // The question is the same Portuguese text in both rows, so only the session's language
        // can make the answer English.
        controller.setInput(QStringLiteral("Quais foram as vendas por mês este ano?"));
        TestSupport::run(controller.send());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.first(), firstProgress);
        const AiMessage &answer = controller.messages().last();
        QVERIFY(answer.answer && answer.answer->chartSpec);
        const QJsonObject chart = *answer.answer->chartSpec;
        QCOMPARE(chart.value("series").toArray().first().toObject().value("name").toString(), legend);
        const QJsonArray data = chart.value("data").toArray();
        // In January the chart has a single month and there is no February to check.
        if (data.size() >= 2)
            QCOMPARE(data.at(1).toObject().value("mes").toString(), february);

        // The year, its best month and this month, each written the
        // language's way and none the other's; the first is the year's
        // total of the chart's months.
        qint64 year = 0;
        // Rounded to whole cents month by month, because a decimal fraction is not exact as a
        // double: 19.99 times 100 falls just under 1999 and would be cut to 1998.
        for (const QJsonValue &month : data)
            year += std::llround(month.toObject().value("vendas").toDouble() * 100);
        QVERIFY(year > 0);
        QStringList amounts;
        for (const QRegularExpressionMatch &match : QRegularExpression(amount).globalMatch(answer.text))
            amounts.append(match.captured(1));
        QCOMPARE(amounts.size(), 3);
        QVERIFY2(!QRegularExpression(otherAmount).match(answer.text).hasMatch(), qPrintable(answer.text));
        QString digits = amounts.first();
        // With two decimals in both languages, dropping all but the digits leaves cents:
        // "1.234,56" and "1,234.56" both give 123456.
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        QCOMPARE(digits.toLongLong(), year);
    }
};

// The screen is made of widgets, so this main has to create a full application object and not just
// a core one.
QTEST_MAIN(TestDemoAssistant)
#include "tst_demo_assistant.moc"
