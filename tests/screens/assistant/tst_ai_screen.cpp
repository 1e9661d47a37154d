// The assistant page against the fake back end: the menus by level, the
// previous-questions menu, how answers and questions are shown (HTML whole,
// plain text split at the sources), and the title bar after a clear.
#include "fake_backend.h"

#include "screens/assistant/ai_controller.h"
#include "screens/assistant/ai_screen.h"
#include "support/task_starter.h"
#include "task_runner.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "screens/assistant/bv_ai_chart.h"
#include "widgets/bv_look.h"
#include "widgets/details_dialog.h"
#include "widgets/safe_text_browser.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The level sits in the raw row under "Nivel", as text. The tests below show what follows from it:
// at "2" the theme menu is disabled, at "0" it is enabled.
BrevantSession _session(const QString &level)
{
    BrevantSession session{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("1"), QStringLiteral("Loja"),
                           QStringLiteral("ana"), QStringLiteral("PT")};
    session.raw = Row{{"Nivel", level}};
    return session;
}

// Compact JSON writes a line break inside a string as an escape, so the newline added here is the
// only real one and marks the end of the object.
QByteArray _line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

// Each test gets a new back end from init, opens its own page with _open and may then call _ask
// several times. _ask and _texts read _screen, so _open must come first.
class TestAiScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Null until _open has run. A test that stops before that leaves cleanup with a null pointer,
    // which delete accepts.
    AiScreen *_screen = nullptr;

    // Starts a page at the given level and returns once its first request has reached the back
    // end. That request still meets the 503 set in init, because a test changes the reply only
    // afterwards.
    void _open(const QString &level)
    {
        auto *controller = new AiController(_session(level));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(_backend->port());
        // Both hosts are the one fake server, so whichever the controller uses, the request lands
        // in the same list.
        controller->setHosts(host, host);
        _screen = new AiScreen(controller);
        _screen->resize(1100, 800);
        _screen->show();
        _screen->start();
        QTRY_COMPARE(_backend->requests().size(), 1);
    }

    // Puts the answer in place before the click, then waits for two more messages, the question
    // and its answer. The count alone does not prove that the controller has finished, so the wait
    // for busy to end follows; without it a second _ask could start too early.
    void _ask(const QString &question, const QJsonObject &answer)
    {
        _backend->setPostReply("/", FakeBackend::chunked({{0, _line(answer)}}));
        const int before = _screen->controller()->messages().size();
        _screen->input()->setPlainText(question);
        _screen->sendButton()->click();
        QTRY_COMPARE(_screen->controller()->messages().size(), before + 2);
        QTRY_VERIFY(!_screen->controller()->busy());
    }

    // Looks labels up by object name and keeps the order of the widget tree, which lets a test
    // take last() as the newest text.
    QStringList _texts(const QString &name) const
    {
        QStringList out;
        for (QLabel *label : _screen->conversation()->findChildren<QLabel *>(name))
            out.append(label->text());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setPostReply("/", FakeBackend::json("", 503)); // the previous questions fail
    }

    // The page goes before the server it talks to. _screen is set to null because the next test
    // may fail before _open, and a stale pointer would then be deleted twice; _backend needs no
    // such reset, as init always assigns it first.
    void cleanup()
    {
        delete _screen;
        _screen = nullptr;
        delete _backend;
    }

    void menusAtLevelTwo()
    {
        _open("2");
        // The failure arrives through the event loop, so its text is waited for. The checks after
        // it can then read the menus directly.
        QTRY_COMPARE(_screen->previousBox()->itemText(0), "Não foi possível carregar as perguntas anteriores.");
        QVERIFY(!_screen->previousBox()->isEnabled());
        QVERIFY(!_screen->themeBox()->isEnabled());
        QVERIFY(!_screen->programBox()->isEnabled());
        QVERIFY(_screen->modelBox()->isEnabled());
        // "Geral" is the last of the three themes, so this selection is not merely the first entry
        // of the list.
        QCOMPARE(_screen->themeBox()->currentText(), "Geral");
        QStringList themes;
        for (int i = 0; i < _screen->themeBox()->count(); ++i)
            themes.append(_screen->themeBox()->itemText(i));
        QCOMPARE(themes, (QStringList{"Administrativo", "Clientes", "Geral"}));
    }

    // The option lists' labels are shown as written, whatever the interface
    // language; the keys sent stay as they are.
    void optionLabelsAreNotTranslated()
    {
        // The translations are loaded first, so that a label passed through them by mistake could
        // really change when the language does.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        _open("2");
        const auto items = [](QComboBox *box) {
            QStringList out;
            for (int i = 0; i < box->count(); ++i)
                out.append(box->itemText(i));
            return out;
        };
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        const QStringList models = items(_screen->modelBox());
        const QStringList themes = items(_screen->themeBox());
        // The key "medio" has no accent while its label "Médio" does, which tells the two apart.
        const QString model = _screen->modelBox()->currentData().toString();
        // The language and the translations are shared by the whole program. They are restored
        // before the comparisons, because a failing QCOMPARE leaves the test at once and later
        // tests would run in English.
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(models, (QStringList{"Rápido", "Médio", "Lento"}));
        QCOMPARE(themes, (QStringList{"Administrativo", "Clientes", "Geral"}));
        QCOMPARE(model, QStringLiteral("medio"));
    }

    // The time an answer took: a drawn stopwatch, then the milliseconds and
    // the request's id, every character of which the interface font has.
    void timingShowsWithItsStopwatch()
    {
        // The theme must be set before the page is built: the loop below checks the characters
        // against the label's own font.
        BvLook::applyTheme(qApp);
        _open("1");
        _ask("Vendas?", {{"resposta", "Vendeu 3."}, {"took_ms", 1180}, {"request_id", "demo-7f3a"}});
        auto *timing = _screen->conversation()->findChild<QWidget *>("aiTiming");
        QVERIFY(timing);
        auto *text = timing->findChild<QLabel *>("aiTimingText");
        auto *watch = timing->findChild<QLabel *>("aiTimingIcon");
        QVERIFY(text && watch);
        QCOMPARE(text->text(), QStringLiteral("1180 ms • id demo-7f3a"));
        QVERIFY(!watch->pixmap().isNull());
        const QFontMetrics metrics(text->font());
        // Goes by whole code points, the bullet included. A missing one is reported in
        // hexadecimal, so the bullet would print as 2022.
        for (const char32_t character : text->text().toUcs4())
            QVERIFY2(metrics.inFontUcs4(character), qPrintable(QString::number(character, 16)));
    }

    // The question field is one line high, grows with its lines up to four,
    // then stays four high.
    void questionFieldGrowsToFourLines()
    {
        _open("1");
        QPlainTextEdit *input = _screen->input();
        const int line = input->fontMetrics().lineSpacing();
        // The height is read straight after the text is set, with no wait, so the field has to
        // resize during the text change itself.
        const auto heightFor = [input](const QString &text) {
            input->setPlainText(text);
            return input->height();
        };
        // The empty field gives the base height, margins included. The other heights are that base
        // plus whole line spacings: four lines add three, and six lines add no more than four do.
        const int one = heightFor(QString());
        QCOMPARE(heightFor(QStringLiteral("Vendas?")), one);
        QCOMPARE(heightFor(QStringLiteral("a\nb")), one + line);
        QCOMPARE(heightFor(QStringLiteral("a\nb\nc\nd")), one + 3 * line);
        QCOMPARE(heightFor(QStringLiteral("a\nb\nc\nd\ne\nf")), one + 3 * line);
        QCOMPARE(heightFor(QString()), one);
    }

    // A small letter typed where a sentence begins becomes a capital; one
    // inside a sentence, or after a point with no blank, stays as typed.
    void sentencesStartWithACapital()
    {
        _open("1");
        QPlainTextEdit *input = _screen->input();
        // Typed key by key, as the capital is made while typing. "b", "q" and the "e" after the
        // question mark change; "loja" and "pt" follow a point directly and do not.
        QTest::keyClicks(input, "boa tarde. quanto vendeu www.loja.pt? e ontem");
        QCOMPARE(input->toPlainText(), QStringLiteral("Boa tarde. Quanto vendeu www.loja.pt? E ontem"));
        // Exchanging a letter must leave the cursor at the end, or the next key would land in the
        // wrong place.
        QCOMPARE(input->textCursor().position(), int(input->toPlainText().size()));
    }

    void answersAreShownByKind()
    {
        _open("0");
        QVERIFY(_screen->themeBox()->isEnabled());
        _ask("Quais as fontes: todas?", {{"resposta", "<p>Resultado</p><p>Fontes: vendas</p>"}});
        // The question stops at its marker; the HTML answer is shown whole.
        QCOMPARE(_texts("aiText"), (QStringList{"Olá, seja bem-vindo! Como posso ajudar você?", "Quais as"}));
        // The HTML answer also contains "Fontes:", yet it stays in one piece and gets no sources
        // button.
        QCOMPARE(_screen->conversation()->findChildren<SafeTextBrowser *>("aiHtml").size(), 1);
        QVERIFY(!_screen->conversation()->findChild<QToolButton *>("aiSources"));

        // The same marker in plain text does split the answer: "Vendeu 3." remains as the text,
        // without its line break, and the sources get a button.
        _ask("Vendas?", {{"resposta", "Vendeu 3.\nFontes: documentos 2025"},
                         {"sql", "select 3"},
                         {"chart_spec", QJsonObject{{"type", "bar"},
                                                    {"data", QJsonArray{QJsonObject{{"m", "Jan"}, {"v", 3}}}},
                                                    {"series", QJsonArray{QJsonObject{{"field", "v"}}}}}}});
        QCOMPARE(_texts("aiText").last(), "Vendeu 3.");
        QVERIFY(_screen->conversation()->findChild<QToolButton *>("aiSources"));
        QVERIFY(_screen->conversation()->findChild<QToolButton *>("aiSql"));
        QCOMPARE(_screen->conversation()->findChildren<BvAiChart *>().size(), 1);
        QVERIFY(_screen->undoButton()->isEnabled());
        // The SQL opens in the details dialog, in a body 680 wide.
        _screen->conversation()->findChild<QToolButton *>("aiSql")->click();
        DetailsDialog *details = nullptr;
        // The inner brackets hold an assignment, repeated at each try until the dialog exists, so
        // details is set when the wait ends.
        QTRY_VERIFY((details = _screen->findChild<DetailsDialog *>()));
        QCOMPARE(details->findChild<QLabel *>("title")->text(), "SQL usado");
        QCOMPARE(details->entries().first().second, "select 3");
        QCOMPARE(details->findChild<QWidget *>("body")->width(), 680);
        // A QPointer turns null when its object is destroyed, so the wait after reject proves that
        // the dialog is deleted and not just hidden.
        QPointer<DetailsDialog> shown = details;
        details->reject();
        QTRY_VERIFY(!shown);

        // Clearing also posts to "/", which would otherwise still return the chart answer set by
        // the last _ask.
        _backend->setPostReply("/", FakeBackend::json(R"({"resposta":"ok"})"));
        _screen->clearButton()->click();
        // One message remains after a clear, the greeting. The list, the undo button and the
        // labels are each waited for, so the test does not depend on their changing together.
        QTRY_COMPARE(_screen->controller()->messages().size(), 1);
        QTRY_VERIFY(!_screen->undoButton()->isEnabled());
        QTRY_COMPARE(_texts("aiText").size(), 1);
    }
};

QTEST_MAIN(TestAiScreen)
#include "tst_ai_screen.moc"
