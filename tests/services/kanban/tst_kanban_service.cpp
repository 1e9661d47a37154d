// The kanban service against the fake back end: what each call sends, how
// board payloads are joined, which replies confirm a write, how field rows
// are read, and the Values document and card identifiers it builds.
#include "fake_backend.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"
#include "services/kanban/kanban_service.h"
#include "task_runner.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(Row)

namespace {

const BrevantSession _session{QStringLiteral("0d3c2b1a-9f8e-4d7c-8b6a-5e4f3d2c1b0a"), QStringLiteral("1"),
                              QStringLiteral("Loja Centro"), QStringLiteral("ana")};

QList<KanbanField> _fields(const RowList &rows)
{
    return KanbanService::readFields(rows);
}

} // namespace

class TestKanbanService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    KanbanService _api;

private Q_SLOTS:
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _api = KanbanService(BrevantService::create({.api = _backend->url().toString()}), _session);
    }
    void cleanup()
    {
        delete _backend;
        _backend = nullptr;
    }

    void callSendsEveryFieldInOrder()
    {
        _backend->setReply("Kanban.Move", FakeBackend::ok(FakeBackend::rows({{{"Confirmado", "1"}}})));
        const auto outcome = run(_api.call("Move", {{"State", " 4 "}, {"Blank", ""}, {"Note", "a<b"}}, "c-1"));
        QVERIFY(outcome.ok());
        const auto sent = _backend->requestsFor("Kanban.Move");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), QStringLiteral("c-1"));
        const Row job = sent.first().children("xml");
        QStringList names = job.keys();
        names = names.mid(names.indexOf("State"));
        QCOMPARE(names, QStringList({"State", "Blank", "Note"}));
        QCOMPARE(job.value(u"State"), QStringLiteral("4"));
        QCOMPARE(job.value(u"Blank"), QString(""));
        QCOMPARE(job.value(u"Note"), QStringLiteral("a<b"));
    }

    void boardsFromPayloads_data()
    {
        QTest::addColumn<QStringList>("payloads");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("one list") << QStringList{"[{id: 1, title: 'A'}, {id: 2, title: 'B'},]"}
                                  << QStringList{"1", "2"};
        QTest::newRow("one board a row") << QStringList{"{id: 1, title: 'A'}", "  ", "{id: 2, title: 'B'}"}
                                         << QStringList{"1", "2"};
        QTest::newRow("no rows") << QStringList{} << QStringList{};
        QTest::newRow("blank payloads") << QStringList{"", " \n"} << QStringList{};
        QTest::newRow("number skipped") << QStringList{"[7, {id: 'x'}]"} << QStringList{"x"};
    }
    void boardsFromPayloads()
    {
        QFETCH(QStringList, payloads);
        QFETCH(QStringList, ids);
        RowList rows;
        for (const QString &payload : payloads)
            rows.append(Row{{"Payload", payload}});
        _backend->setReply("Kanban.Query", FakeBackend::ok(FakeBackend::rows(rows)));
        const auto outcome = run(_api.boards({{"Cards", "T1"}, {"Open", "0"}}));
        QVERIFY(outcome.ok());
        QStringList read;
        for (const KanbanBoard &board : *outcome.value)
            read.append(board.id());
        QCOMPARE(read, ids);
    }

    void malformedBoardsFail()
    {
        _backend->setReply("Kanban.Query", FakeBackend::ok(FakeBackend::rows({{{"Payload", "[{id: 1}] extra"}}})));
        const auto outcome = run(_api.boards({}));
        const auto error = outcome.errorAs<KanbanFormatException>();
        QVERIFY(error.has_value());
        QCOMPARE(error->offset(), 10);
    }

    void writeNeedsConfirmation_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("1 among others") << RowList{{{"Estado", "x"}}, {{"Confirmado", "1"}}} << true;
        QTest::newRow("true") << RowList{{{"Confirmado", "true"}}} << true;
        QTest::newRow("True in capitals") << RowList{{{"Confirmado", "True"}}} << false;
        QTest::newRow("sim") << RowList{{{"Confirmado", "sim"}}} << false;
        QTest::newRow("nothing") << RowList{{{"Estado", "ok"}}} << false;
        QTest::newRow("no rows") << RowList{} << false;
    }
    void writeNeedsConfirmation()
    {
        QFETCH(RowList, rows);
        QFETCH(bool, confirmed);
        _backend->setReply("Kanban.Wait", FakeBackend::ok(FakeBackend::rows(rows)));
        const auto outcome = run(_api.write("Wait", "c-9", {{"Wait", "1"}}));
        QCOMPARE(outcome.ok(), confirmed);
        if (!confirmed) {
            const auto error = outcome.errorAs<BrevantException>();
            QVERIFY(error.has_value());
            QCOMPARE(error->rawMessage(), QStringLiteral("O servidor não confirmou a operação. Atualize antes de repetir."));
            // Without its confirmation the write may still have been made.
            QCOMPARE(error->code(), std::optional<QString>("UNCONFIRMED"));
            QVERIFY(!error->fromServer());
        }
    }

    void serverFailuresPassUnchanged()
    {
        _backend->setReply("Kanban.Move", FakeBackend::status(500, FakeBackend::fault("Cartão bloqueado")));
        const auto outcome = run(_api.write("Move", "c-1", {{"State", "2"}}));
        const auto error = outcome.errorAs<BrevantException>();
        QVERIFY(error.has_value());
        QVERIFY(error->rawMessage() != KanbanService::unconfirmedText());
    }

    void fieldsFromReadRows()
    {
        _backend->setReply(
            "Kanban.Read",
            FakeBackend::ok(FakeBackend::rows({
                {{"Payload", R"({"bind":"obs","label":"Obs","type":"TEXTAREA","value":"a"})"}, {"Descricao", "Observações"}, {"Stamp", "s1"}},
                {{"Descricao", "sem dados"}},
                {{"Payload", R"({"bind":"valor","label":"Valor"})"}, {"Descricao", "  "}},
            })));
        const auto outcome = run(_api.fields("c-2"));
        QVERIFY(outcome.ok());
        const QList<KanbanField> fields = *outcome.value;
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(0).label(), QStringLiteral("Observações"));
        QCOMPARE(fields.at(0).type(), QStringLiteral("textarea"));
        QCOMPARE(fields.at(0).stamp, QStringLiteral("s1"));
        QCOMPARE(fields.at(1).label(), QStringLiteral("Valor"));
        QCOMPARE(fields.at(1).type(), QStringLiteral("text"));
        QCOMPARE(fields.at(1).stamp, QString());
        QCOMPARE(_backend->requestsFor("Kanban.Read").first().elementText("Query"), QStringLiteral("c-2"));
    }

    void fieldsFailAsAWhole_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::newRow("not JSON") << "{bind: 'x'}";
        QTest::newRow("not an object") << "[1]";
    }
    void fieldsFailAsAWhole()
    {
        QFETCH(QString, payload);
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 _fields({{{"Payload", R"({"bind":"ok"})"}}, {{"Payload", payload}}}));
    }

    void changedFieldsDocument()
    {
        const QList<KanbanField> fields = _fields({
            {{"Payload", R"({"bind":"obs","value":"a"})"}, {"Stamp", "s\"1"}},
            {{"Payload", R"({"bind":"fixo","value":"f","ReadOnly":"1"})"}},
            {{"Payload", R"({"bind":"cab","value":"c","object":"true"})"}},
            {{"Payload", R"({"bind":"preco","value":1.5})"}, {"Stamp", "s2"}},
            {{"Payload", R"({"bind":"nada"})"}},
        });
        QCOMPARE(KanbanService::changedFields(fields, {}), QStringLiteral("<fields></fields>"));
        QCOMPARE(KanbanService::changedFields(fields, {{"obs", "a"}, {"preco", "1.5"}, {"nada", ""}}),
                 QStringLiteral("<fields></fields>"));
        QCOMPARE(KanbanService::changedFields(
                     fields, {{"obs", "P&D <já> 'x'"}, {"fixo", "mudado"}, {"cab", "mudado"}, {"preco", "2"}}),
                 QStringLiteral("<fields><field id=\"obs\" stamp=\"s&quot;1\">P&amp;D &lt;já&gt; &apos;x&apos;</field>"
                                "<field id=\"preco\" stamp=\"s2\">2</field></fields>"));
        // A carriage return survives the reader; a control character is
        // refused, naming the field, never sent as another text.
        QCOMPARE(KanbanService::changedFields(fields, {{"obs", "a\rb"}}),
                 QStringLiteral("<fields><field id=\"obs\" stamp=\"s&quot;1\">a&#13;b</field></fields>"));
        QVERIFY_THROWS_EXCEPTION(BrevantException, KanbanService::changedFields(fields, {{"obs", QStringLiteral("a\x01")}}));
    }

    void newIdShape()
    {
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = KanbanService::newId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestKanbanService)
#include "tst_kanban_service.moc"
