// The administration service against the fake back end: what each read and
// change sends, which replies confirm a change, and what a page read again
// says of a change whose reply was lost.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/workspace/admin_service.h"

#include <QTest>

// Runs AdminService against a fake back end that records requests and gives prepared replies.
// Static functions of the service build an AdminChange; write sends it and succeeds when a reply
// row confirms it. The same change is then used without any request, to pick the rows it touches
// and to judge rows read before and after it. The declarations here let these types be columns of
// the data tables. The back end is started and stopped around each test, so replies and recorded
// requests do not carry over.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(AdminChange)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

using TestSupport::run;

namespace {

using Entries = QList<Row::Entry>;

// Every service under test is built with this one session.
const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana"), QStringLiteral("PT")};

// The request's fields after Page, in the order sent.
Entries _fields(const FakeBackend::Request &request)
{
    // Works on the ordered entries, not on lookups by name, because the tests compare the order of
    // the fields as well as their values.
    const Entries all = request.children(QStringLiteral("xml")).entries();
    Entries fields;
    bool afterPage = false;
    for (const Row::Entry &entry : all) {
        // The append comes before the flag is updated, so Page itself is left out: Page,
        // Operation, Ordem gives Operation, Ordem. A request without Page gives an empty list.
        if (afterPage)
            fields.append(entry);
        afterPage = afterPage || entry.first == u"Page";
    }
    return fields;
}

} // namespace

// The fake back end and the client service come from BackendTest. The admin service is built anew
// at each call, so it uses the client that init has just set up.
class TestAdminService : public BackendTest {
    Q_OBJECT

    AdminService _admin() const { return AdminService(_service, _session); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so every row
    // starts with a fresh back end.
    void init()
    {
        QVERIFY(startBackend());
        // An operation with no reply of its own succeeds with no rows. A change left at this
        // default is therefore not confirmed, and a read finds nothing.
        _backend->setDefaultReply(FakeBackend::okRows({}));
    }

    void cleanup() { stopBackend(); }

    // Every change goes as "Admin" with its operation first, then the
    // edited fields, blank ones included, then the keys of what it changes.
    void changesSendTheirFieldsInOrder_data()
    {
        QTest::addColumn<AdminChange>("change");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Entries>("expected");
        // Ordem is 2 here and 3 in the edit, and the edit is what is sent. Descricao was not
        // edited, so it does not appear in the request. The key Tipo_Documento comes from this
        // row; Data is missing from it and goes as blank.
        const Row type{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Ordem", "2"}};
        QTest::newRow("document type")
            << AdminService::typeUpdate(
                   type, Row{{"Ordem", "3"}, {"Observacoes", ""}, {"Texto_E_Mail", ""}, {"Activo", "1"}})
            << "Type.Update"
            << Entries{{"Operation", "Type.Update"}, {"Ordem", "3"},           {"Observacoes", ""}, {"Texto_E_Mail", ""},
                       {"Activo", "1"},              {"Tipo_Documento", "FT"}, {"Data", ""}};
        // Data identifies the existing series and is taken from this row, after the edited fields.
        // Fiscal is neither edited nor a key, so it is not sent.
        const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Fiscal", "1"}, {"Data", "2026-01-01"}};
        QTest::newRow("series") << AdminService::seriesSave("FT", series, Row{{"Serie", "A"}, {"Activo", "0"}}, false)
                                << "Series.Update"
                                << Entries{{"Operation", "Series.Update"},
                                           {"Serie", "A"},
                                           {"Activo", "0"},
                                           {"Tipo_Documento", "FT"},
                                           {"Data", "2026-01-01"}};
        // The last argument chooses Series.Create over Series.Update. There is no earlier row to
        // take Data from, so it is sent blank.
        QTest::newRow("new series") << AdminService::seriesSave("NC", Row(), Row{{"Serie", "B"}, {"Activo", "1"}}, true)
                                    << "Series.Create"
                                    << Entries{{"Operation", "Series.Create"},
                                               {"Serie", "B"},
                                               {"Activo", "1"},
                                               {"Tipo_Documento", "NC"},
                                               {"Data", ""}};
        // Nothing is edited here, so the request holds the operation and the three keys alone.
        QTest::newRow("communication") << AdminService::seriesSend("FT", series) << "Series.Send"
                                       << Entries{{"Operation", "Series.Send"},
                                                  {"Tipo_Documento", "FT"},
                                                  {"Serie", "A"},
                                                  {"Data", "2026-01-01"}};
        // Stamp is carried over from the row that was read and closes the request; Utilizador is
        // not sent.
        const Row settings{{"Utilizador", "ana"}, {"Stamp", "s1"}};
        QTest::newRow("user settings")
            << AdminService::settingsUpdate(
                   settings, Row{{"Nivel", "2"}, {"Codigo_Lingua", "PT"}, {"Color", "#112233"}, {"E_Mail", ""}})
            << "Config.Update"
            << Entries{{"Operation", "Config.Update"}, {"Nivel", "2"}, {"Codigo_Lingua", "PT"},
                       {"Color", "#112233"},           {"E_Mail", ""}, {"Stamp", "s1"}};
    }

    void changesSendTheirFieldsInOrder()
    {
        QFETCH(AdminChange, change);
        QFETCH(QString, operation);
        QFETCH(Entries, expected);
        // The confirming row is needed: with the default empty reply the write would fail before
        // its fields could be checked.
        _backend->setReply("Admin/" + operation, FakeBackend::okRows({Row{{"Confirmado", "1"}}}));
        QVERIFY(run(_admin().write(change)).ok());
        const auto sent = _backend->requestsFor("Admin/" + operation);
        // Shows that the change was sent once, and guards the calls to first below.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(_fields(sent.first()), expected);
        QCOMPARE(sent.first().elementText("Action"), QStringLiteral("Admin"));
    }

    void aChangeCountsOnlyWhenARowConfirmsIt_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("confirmed");
        // One confirming row is enough wherever it stands, and letter case does not matter: the
        // "0" before it does not cancel the TRUE.
        QTest::newRow("TRUE in a later row") << RowList{Row{{"Confirmado", "0"}}, Row{{"Confirmado", "TRUE"}}} << true;
        QTest::newRow("1") << RowList{Row{{"Confirmado", "1"}}} << true;
        // A successful reply is not enough by itself; the field Confirmado has to be there.
        QTest::newRow("no confirmation field") << RowList{Row{{"Estado", "OK"}}} << false;
        QTest::newRow("no rows") << RowList{} << false;
        QTest::newRow("sim is not yes") << RowList{Row{{"Confirmado", "sim"}}} << false;
    }

    void aChangeCountsOnlyWhenARowConfirmsIt()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, confirmed);
        // The reply is marked as successful in each case, so the outcome depends on its rows
        // alone.
        _backend->setReply("Admin/Series.Update", FakeBackend::okRows(reply));
        const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Data", "2026-01-01"}};
        const auto written =
            run(_admin().write(AdminService::seriesSave("FT", series, Row{{"Serie", "A"}, {"Activo", "0"}}, false)));
        QCOMPARE(written.ok(), confirmed);
        if (!confirmed) {
            const auto refused = written.errorAs<BrevantException>();
            // The code tells an unconfirmed change from other failures; the first operand keeps an
            // absent error from being dereferenced.
            QVERIFY(refused && refused->hasCode(BrevantException::unconfirmed));
            QCOMPARE(refused->rawMessage(), QStringLiteral("O servidor não confirmou a alteração."));
        }
    }

    void readsSendTheirOperation()
    {
        // Two rows here and one in each of the others. A failed read becomes an empty list through
        // value_or, so it shows up as a wrong size.
        _backend->setReply("Admin/Types.Query", FakeBackend::okRows({Row{{"Tipo_Documento", "FT"}}, Row{{"Tipo_Documento", "NC"}}}));
        _backend->setReply("Admin/Series.Query", FakeBackend::okRows({Row{{"Serie", "A"}, {"Activo", "1"}}}));
        _backend->setReply("Admin/Language.Query", FakeBackend::okRows({Row{{"Codigo_Lingua", "PT"}, {"Lingua", "Português"}}}));
        QCOMPARE(run(_admin().documentTypes()).value.value_or(RowList()).size(), 2);
        QCOMPARE(run(_admin().series("NC")).value.value_or(RowList()).size(), 1);
        QCOMPARE(run(_admin().languages()).value.value_or(RowList()).size(), 1);
        QCOMPARE(_fields(_backend->requestsFor("Admin/Types.Query").first()), (Entries{{"Operation", "Types.Query"}}));
        // The document type given to series is sent after the operation; the other two reads send
        // the operation alone.
        QCOMPARE(_fields(_backend->requestsFor("Admin/Series.Query").first()),
                 (Entries{{"Operation", "Series.Query"}, {"Tipo_Documento", "NC"}}));
        QCOMPARE(_fields(_backend->requestsFor("Admin/Language.Query").first()),
                 (Entries{{"Operation", "Language.Query"}}));
    }

    void userSettingsNeedARow()
    {
        // No reply is set yet, so the default one arrives: a success without rows, which this read
        // has to turn into an error.
        const auto none = run(_admin().userSettings());
        QVERIFY(!none.ok());
        QCOMPARE(none.errorAs<BrevantException>().value().rawMessage(),
                 QStringLiteral("O servidor não devolveu a configuração."));

        // The second row belongs to another user and must not be returned.
        _backend->setReply("Admin/Config.Query",
                           FakeBackend::okRows({Row{{"Utilizador", "ana"}, {"Stamp", "s1"}}, Row{{"Utilizador", "rui"}}}));
        const auto settings = run(_admin().userSettings());
        QVERIFY(settings.ok());
        QCOMPARE(*settings.value, (Row{{"Utilizador", "ana"}, {"Stamp", "s1"}}));
    }

    // A series is found by its code, a document type by its; the settings
    // are the one row.
    void aChangeTouchesTheRowsOfItsKey()
    {
        const RowList types{Row{{"Tipo_Documento", "FT"}}, Row{{"Tipo_Documento", "NC"}}};
        const RowList series{Row{{"Serie", "A"}}, Row{{"Serie", "B"}}};
        const Row settings{{"Stamp", "s1"}};
        // Binds the same three tables for each call, so that only the change decides which of them
        // is searched.
        const auto touched = [&](const AdminChange &change) {
            return AdminService::touched(change, types, series, settings);
        };
        QCOMPARE(touched(AdminService::typeUpdate(types.at(1), {})), RowList{types.at(1)});
        // The earlier row is empty, so code B can only come from the edited values.
        QCOMPARE(touched(AdminService::seriesSave("FT", {}, Row{{"Serie", "B"}}, false)), RowList{series.at(1)});
        // Series C is not in the list yet, as with a series about to be created, so nothing is
        // touched.
        QCOMPARE(touched(AdminService::seriesSave("FT", {}, Row{{"Serie", "C"}}, true)), RowList());
        QCOMPARE(touched(AdminService::seriesSend("FT", series.at(0))), RowList{series.at(0)});
        QCOMPARE(touched(AdminService::settingsUpdate(settings, {})), RowList{settings});
        // Without settings read there is no row to give, even for a change to the settings.
        QCOMPARE(AdminService::touched(AdminService::settingsUpdate(settings, {}), types, series, std::nullopt),
                 RowList());
    }

    void aRereadJudgesTheChange_data()
    {
        // Before and after are the touched rows as read on each side of the write. The answer is
        // shown, notShown or unclear.
        QTest::addColumn<AdminChange>("change");
        QTest::addColumn<RowList>("before");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<WriteOutcomes::Reread>("found");
        const Row a{{"Serie", "A"}, {"Activo", "1"}};
        // The row as the update below should leave it, with Activo gone from 1 to 0.
        const Row changed{{"Serie", "A"}, {"Activo", "0"}};
        const Row coded{{"Serie", "A"}, {"Activo", "1"}, {"Codigo_AT", "AAJFJMVNTN"}};
        const AdminChange update = AdminService::seriesSave("FT", a, Row{{"Serie", "A"}, {"Activo", "0"}}, false);
        const AdminChange send = AdminService::seriesSend("FT", a);
        // The series is absent before and present after, which is enough to show that it was
        // created.
        QTest::newRow("a new series shown") << AdminService::seriesSave("FT", {}, Row{{"Serie", "A"}}, true)
                                            << RowList() << RowList{a} << WriteOutcomes::Reread::shown;
        QTest::newRow("a change shown") << update << RowList{a} << RowList{changed} << WriteOutcomes::Reread::shown;
        // The row still has Activo 1 where 0 was sent, and nothing else moved, so the change did
        // not take effect.
        QTest::newRow("a change not shown")
            << update << RowList{a} << RowList{a} << WriteOutcomes::Reread::notShown;
        // The same unchanged rows as above give another answer: sending a series edits no field,
        // so an unchanged row proves nothing either way.
        QTest::newRow("a communication leaves the series as it was")
            << send << RowList{a} << RowList{a} << WriteOutcomes::Reread::unclear;
        // The only difference is Codigo_AT, which was not there before; its arrival is the sign
        // that the communication went through.
        QTest::newRow("a communication shown") << send << RowList{a} << RowList{coded} << WriteOutcomes::Reread::shown;
        // A flag may come back as "true"; any other field is as sent.
        const Row type{{"Tipo_Documento", "FT"}, {"Ordem", "2"}, {"Activo", "0"}};
        // Sends Ordem 1 and Activo 1, and the two cases below vary how those values come back.
        const AdminChange typeChange = AdminService::typeUpdate(type, Row{{"Ordem", "1"}, {"Activo", "1"}});
        QTest::newRow("a flag written back as true")
            << typeChange << RowList{type} << RowList{Row{{"Tipo_Documento", "FT"}, {"Ordem", "1"}, {"Activo", "True"}}}
            << WriteOutcomes::Reread::shown;
        // Activo matches, but "true" is not accepted for the 1 sent in Ordem. The row did change
        // from what it was, so the answer is unclear and not notShown.
        QTest::newRow("a number written back as true")
            << typeChange << RowList{type} << RowList{Row{{"Tipo_Documento", "FT"}, {"Ordem", "true"}, {"Activo", "1"}}}
            << WriteOutcomes::Reread::unclear;
        // Another user's change to a field this write left alone is not it.
        QTest::newRow("someone else's change")
            << AdminService::seriesSave("FT", a, Row{{"Serie", "A"}, {"Descricao", "Loja"}}, false) << RowList{a}
            << RowList{changed} << WriteOutcomes::Reread::unclear;
    }

    void aRereadJudgesTheChange()
    {
        QFETCH(AdminChange, change);
        QFETCH(RowList, before);
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        // Compares row lists only and sends nothing, so the fake back end plays no part here.
        QCOMPARE(AdminService::reread(change, before, after), found);
    }
};

QTEST_GUILESS_MAIN(TestAdminService)
#include "tst_admin_service.moc"
