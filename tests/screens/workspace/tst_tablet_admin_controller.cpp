// The administration page's data side against the fake back end: the
// reloads after a change, the edit dialog's fields, the selection kept and
// the communication of a series. What each request sends, and which
// replies confirm a change, are the AdminService's (tst_admin_service).
#include "backend_test.h"
#include "task_runner.h"

#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "texts/bv_translations.h"

#include <QSignalSpy>
#include <QTest>

// Drives a TabletAdminController without a window: a test scripts the fake back end's replies by
// operation name, runs one of the controller's tasks to its end, then checks the controller's
// state and the requests received. init() gives each test a running back end with a list of two
// types. Series changes need selectType() first, because the type sent with a series is the
// selected one, not a value of the series row. The last tests check rules and texts that follow
// from a row or the session language.
Q_DECLARE_METATYPE(Row)

namespace {

using Reply = FakeBackend::Reply;

// The language is the one part that varies, since it chooses between the built-in texts when no
// catalogue is loaded.
BrevantSession _session(const QString &lingua = QStringLiteral("PT"))
{
    return {QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"), QStringLiteral("Loja"),
            QStringLiteral("ana"), lingua};
}

Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// The request's fields after Page, in the order sent.
QList<Row::Entry> _fields(const FakeBackend::Request &request)
{
    const QList<Row::Entry> all = request.children(QStringLiteral("xml")).entries();
    QList<Row::Entry> fields;
    // Raised at the end of the turn that meets Page, so Page itself is left out: entries Page,
    // Operation, Serie give Operation, Serie. Without a Page the result is empty.
    bool afterPage = false;
    for (const Row::Entry &entry : all) {
        if (afterPage)
            fields.append(entry);
        afterPage = afterPage || entry.first == u"Page";
    }
    return fields;
}

// FT comes first and is active, NC second and inactive. loadKeepsASelectionTheServerStillHas takes
// first() to make NC vanish, so the order matters.
const RowList _types{Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}, {"Activo", "1"}},
                     Row{{"Tipo_Documento", "NC"}, {"Descricao", "Nota de crédito"}, {"Activo", "0"}}};

} // namespace

class TestTabletAdminController : public BackendTest {
    Q_OBJECT

    std::unique_ptr<TabletAdminController> _make(bool documents = true, const QString &lingua = QStringLiteral("PT"))
    {
        // With documents true the controller works on types and series, with false on the user's
        // own settings.
        return std::make_unique<TabletAdminController>(_service, _session(lingua), documents);
    }

private Q_SLOTS:
    void init()
    {
        // A failed check in init() makes QTest skip the test function, so no test runs against a
        // back end that didn't start.
        QVERIFY(startBackend());
        // An operation the test doesn't script succeeds with no rows. Selecting a type thus gives
        // an empty series list rather than an error.
        _backend->setDefaultReply(_rows({}));
        _backend->setReply("Admin/Types.Query", _rows(_types));
    }

    void cleanup()
    {
        stopBackend();
    }

    void aTypeEditSendsTheTypeItChanges()
    {
        _backend->setReply("Admin/Type.Update", _rows({Row{{"Confirmado", "1"}}}));
        auto c = _make();
        // The key and the date are in the row but not among the edited fields below, so finding
        // them in the request shows that saveEdit() takes them from the row.
        const Row type{{"Tipo_Documento", "NC"}, {"Descricao", "Nota de crédito"}, {"Data", "2026-02-01"}};
        // The two flags say whether the record is new and whether it is a series: here an existing
        // document type. value_or(false) also fails the test when the outcome has no value.
        QVERIFY(TestSupport::run(c->saveEdit(type, false, false, Row{{"Ordem", "3"}})).value.value_or(false));
        const auto sent = _backend->requestsFor("Admin/Type.Update");
        QCOMPARE(sent.size(), 1);
        const Row xml = sent.first().children("xml");
        QCOMPARE(xml.value(u"Tipo_Documento"), QStringLiteral("NC"));
        QCOMPARE(xml.value(u"Data"), QStringLiteral("2026-02-01"));
    }

    void aChangeCountsOnlyWhenARowConfirmsIt_data()
    {
        // Both replies are successful and hold one row; they differ in the value of Confirmado
        // alone, so a row by itself is not a confirmation.
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << RowList{Row{{"Confirmado", "1"}}} << true;
        QTest::newRow("not confirmed") << RowList{Row{{"Confirmado", "sim"}}} << false;
    }

    void aChangeCountsOnlyWhenARowConfirmsIt()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, confirmed);
        _backend->setReply("Admin/Series.Update", _rows(reply));
        const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Data", "2026-01-01"}};
        // Set before selectType(), which reads the series. The row keeps Activo "1" throughout, so
        // the page read after the unconfirmed save doesn't show the "0" that was sent.
        _backend->setReply("Admin/Series.Query", _rows({series}));
        auto c = _make();
        QVERIFY(TestSupport::run(c->selectType(QStringLiteral("FT"))).ok());
        // Forgets the requests made so far, so the count of Types.Query below is that of the
        // reload after the save.
        _backend->clearRequests();
        QSignalSpy notices(c.get(), &TabletAdminController::notice);
        const auto outcome = TestSupport::run(c->saveEdit(series, false, true, Row{{"Serie", "A"}, {"Activo", "0"}}));
        // An outcome without a value is turned into the opposite of what is expected, so it fails
        // in both rows: with confirmed true it becomes false, and the other way round.
        QCOMPARE(outcome.value.value_or(!confirmed), confirmed);
        QVERIFY(!c->busy());
        // A confirmed change reloads; an unconfirmed one may have been
        // written: the page is read again and says what it shows.
        QCOMPARE(_backend->requestsFor("Admin/Types.Query").size(), 1);
        QCOMPARE(notices.size(), confirmed ? 1 : 0);
        if (confirmed) {
            QVERIFY(!c->error());
            QCOMPARE(notices.first().first().toString(), QStringLiteral("Alteração confirmada."));
        } else {
            QCOMPARE(c->error(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown)));
        }
    }

    // A new series whose answer is lost is looked for among the series read
    // as it was sent: one of its code that another user made after the page
    // was read is not taken for it, and what was typed stays.
    void aLostNewSeriesIsLookedForAgainstTheSeriesAsSent()
    {
        const Row a{{"Serie", "A"}, {"Activo", "1"}};
        const Row b{{"Serie", "B"},           {"Activo", "1"},       {"Inicio_Serie", "1"},
                    {"Fim_Serie", "999999"}, {"Proximo_Numero", "1"}};
        // The page opens with series A alone; B must not be known to the controller yet.
        _backend->setReply("Admin/Series.Query", _rows({a}));
        auto c = _make();
        QVERIFY(TestSupport::run(c->selectType(QStringLiteral("FT"))).ok());
        // From here on the back end lists B, before the create request goes out. The controller
        // reads the series as it sends, so B already stands in the list it compares with, and
        // finding B afterwards proves nothing about its own request.
        _backend->setReply("Admin/Series.Query", _rows({a, b}));
        _backend->setReply("Admin/Series.Create", FakeBackend::drop());
        const Row typed{{"Serie", "B"}, {"Inicio_Serie", "1"}, {"Fim_Serie", "999999"}, {"Proximo_Numero", "1"},
                        {"Activo", "1"}};
        // The outcome holds a false rather than no value: the change ended unconfirmed.
        QCOMPARE(TestSupport::run(c->saveEdit({}, true, true, typed)).value, std::optional<bool>(false));
        QCOMPARE(c->error(), std::optional<QString>(WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown)));
        // Read as the page opened, as the series was sent, and again after.
        QCOMPARE(_backend->requestsFor("Admin/Series.Query").size(), 3);
        // The create is not sent again by itself: a second one could make the series twice if the
        // first had been written.
        QCOMPARE(_backend->requestsFor("Admin/Series.Create").size(), 1);
        // Checked before it is dereferenced below; it holds the fields as typed.
        QVERIFY(c->unsettled());
        QCOMPARE(c->unsettled()->fields.value(u"Serie"), QStringLiteral("B"));
    }

    void editingASeriesSendsOnlyItsStateAndKeys()
    {
        _backend->setReply("Admin/Series.Update", _rows({Row{{"Confirmado", "1"}}}));
        auto c = _make();
        QVERIFY(TestSupport::run(c->selectType(QStringLiteral("FT"))).ok());
        // Fiscal is in the row to show that it is not sent along: it is missing from the expected
        // request below.
        const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Fiscal", "1"}, {"Data", "2026-01-01"}};
        const AdminEditForm form = c->editForm(series, false, true);
        QCOMPARE(form.fields.size(), 1);
        QCOMPARE(form.fields.first().key, QStringLiteral("Serie"));
        QCOMPARE(form.fields.first().initial, QStringLiteral("A"));
        QVERIFY(!form.fields.first().editable);
        QVERIFY(form.active);
        QVERIFY(TestSupport::run(c->saveEdit(series, false, true, Row{{"Serie", "A"}, {"Activo", "0"}})).ok());
        // The comparison covers order as well as content. Serie and the new Activo come from the
        // dialog, Tipo_Documento from the selection made above and Data from the row.
        const QList<Row::Entry> expected{{"Operation", "Series.Update"},
                                         {"Serie", "A"},
                                         {"Activo", "0"},
                                         {"Tipo_Documento", "FT"},
                                         {"Data", "2026-01-01"}};
        QCOMPARE(_fields(_backend->requestsFor("Admin/Series.Update").first()), expected);
    }

    void editFieldsStartFromTheRowAndFillGaps()
    {
        auto c = _make();
        // A new series: code empty, bounds 1 to 999999, next 1; active.
        const AdminEditForm created = c->editForm(Row(), true, true);
        // Gathered into lists so that one comparison covers number, order and content of the
        // fields.
        QStringList keys, initials;
        for (const AdminEditField &field : created.fields) {
            keys << field.key;
            initials << field.initial;
        }
        QCOMPARE(keys, (QStringList{"Serie", "Inicio_Serie", "Fim_Serie", "Proximo_Numero"}));
        QCOMPARE(initials, (QStringList{"", "1", "999999", "1"}));
        QVERIFY(created.active);
        QVERIFY(created.seriesNote);
        // The code is free text, while the two bounds and the next number take digits.
        QVERIFY(created.fields.at(0).editable && !created.fields.at(0).digits);
        QVERIFY(created.fields.at(1).digits && created.fields.at(2).digits && created.fields.at(3).digits);
        QCOMPARE(created.title, QStringLiteral("Criar série"));

        // A document type without notes or e-mail text: those start empty
        // (never "1"); the missing order, a number, starts as 1.
        const AdminEditForm type = c->editForm(Row{{"Tipo_Documento", "FT"}, {"Activo", "0"}}, false, false);
        // A row without a description is titled by its code.
        QCOMPARE(type.title, QStringLiteral("FT"));
        QCOMPARE(type.fields.size(), 3);
        QCOMPARE(type.fields.at(0).key, QStringLiteral("Ordem"));
        QCOMPARE(type.fields.at(0).initial, QStringLiteral("1"));
        QVERIFY(type.fields.at(0).digits);
        QCOMPARE(type.fields.at(1).initial, QString());
        QCOMPARE(type.fields.at(1).lines, 3);
        QCOMPARE(type.fields.at(1).maxLength, 2000);
        QCOMPARE(type.fields.at(2).initial, QString());
        QVERIFY(!type.fields.at(2).digits);
        // The switch starts from the row's "0"; a new record, as above, starts active.
        QVERIFY(!type.active);
        QVERIFY(!type.seriesNote);
    }

    void loadKeepsASelectionTheServerStillHas()
    {
        _backend->setReply("Admin/Series.Query", _rows({Row{{"Serie", "A"}, {"Activo", "1"}}}));
        auto c = _make();
        // NC is selected although it is inactive: a type's state doesn't keep its series from
        // being read.
        QVERIFY(TestSupport::run(c->selectType(QStringLiteral("NC"))).ok());
        QCOMPARE(c->selectedType().value_or(QString()), QStringLiteral("NC"));
        QCOMPARE(c->series().size(), 1);
        QCOMPARE(_backend->requestsFor("Admin/Series.Query").first().children("xml").value(u"Tipo_Documento"),
                 QStringLiteral("NC"));

        // The type went away: the selection and its series go too.
        _backend->setReply("Admin/Types.Query", _rows({_types.first()}));
        // The list now holds FT alone. load() compares the selection with the types just read, and
        // without NC it drops both the selection and the series that belonged to it.
        QVERIFY(TestSupport::run(c->load()).ok());
        QVERIFY(!c->selectedType());
        QVERIFY(c->series().isEmpty());
        QCOMPARE(c->types().size(), 1);
    }

    void aFailedLoadKeepsTheLastData()
    {
        auto c = _make();
        QVERIFY(TestSupport::run(c->load()).ok());
        QCOMPARE(c->types().size(), 2);
        _backend->setReply("Admin/Types.Query", FakeBackend::status(500, FakeBackend::fault("Erro interno")));
        // The task itself ends well even when the server answers 500: a failed load is told
        // through error(), so a caller that looks at ok() alone would miss it.
        QVERIFY(TestSupport::run(c->load()).ok());
        QVERIFY(c->error());
        // Still the two types of the first load: a failure doesn't empty the list.
        QCOMPARE(c->types().size(), 2);
        QVERIFY(!c->busy());
    }

    void userModeNeedsASettingsRow()
    {
        auto c = _make(false);
        // The default reply has no rows, so the request succeeds but brings no settings, which
        // counts as an error. The languages are not asked for in that case.
        QVERIFY(TestSupport::run(c->load()).ok());
        QVERIFY(c->error().value_or(QString()).contains(QStringLiteral("O servidor não devolveu a configuração.")));
        QVERIFY(!c->settings());
        QVERIFY(_backend->requestsFor("Admin/Language.Query").isEmpty());

        _backend->setReply("Admin/Config.Query", _rows({Row{{"Utilizador", "ana"}, {"Stamp", "s1"}}}));
        _backend->setReply("Admin/Language.Query", _rows({Row{{"Codigo_Lingua", "PT"}, {"Lingua", "Português"}}}));
        QVERIFY(TestSupport::run(c->load()).ok());
        // The same controller recovers: a load that succeeds clears the earlier error.
        QVERIFY(!c->error());
        QCOMPARE(c->settings()->value(u"Stamp"), QStringLiteral("s1"));
        QCOMPARE(c->languages().size(), 1);

        _backend->setReply("Admin/Config.Update", _rows({Row{{"Confirmado", "1"}}}));
        // No Stamp among the fields, so the one in the request can't have come from here.
        const Row fields{{"Nivel", "2"}, {"Codigo_Lingua", "PT"}, {"Color", "#112233"}, {"E_Mail", ""}};
        QVERIFY(TestSupport::run(c->saveUserSettings(fields)).value.value_or(false));
        // The settings read give the Stamp the change goes with.
        const Row sent = _backend->requestsFor("Admin/Config.Update").first().children("xml");
        QCOMPARE(sent.value(u"Stamp"), QStringLiteral("s1"));
        QCOMPARE(sent.value(u"Codigo_Lingua"), QStringLiteral("PT"));
    }

    void aSeriesWithoutCodeOrDateIsNotCommunicated_data()
    {
        QTest::addColumn<Row>("series");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << Row{{"Serie", "A"}, {"Activo", "1"}, {"Fiscal", "1"}}
                                 << "A série não tem data: não pode ser comunicada à AT.";
        QTest::newRow("no code") << Row{{"Data", "2026-01-01"}, {"Activo", "1"}, {"Fiscal", "1"}}
                                 << "A série não tem código: não pode ser comunicada à AT.";
        // A code of one blank counts as missing, so this row lacks both and gets the joint
        // message.
        QTest::newRow("neither") << Row{{"Serie", " "}, {"Activo", "1"}, {"Fiscal", "1"}}
                                 << "A série não tem código nem data: não pode ser comunicada à AT.";
        // An empty message stands for a series that may be sent.
        QTest::newRow("both") << Row{{"Serie", "A"}, {"Data", "2026-01-01"}, {"Activo", "1"}, {"Fiscal", "1"}} << "";
    }

    void aSeriesWithoutCodeOrDateIsNotCommunicated()
    {
        QFETCH(Row, series);
        QFETCH(QString, message);
        // Scripted for the blocked rows too, so a request missing there is the controller's own
        // decision and not a matter of the reply.
        _backend->setReply("Admin/Series.Send", _rows({Row{{"Confirmado", "1"}}}));
        auto c = _make();
        QVERIFY(TestSupport::run(c->selectType(QStringLiteral("FT"))).ok());
        // canSend() looks at the state and the fiscal mark, which all four rows have; code and
        // date are the matter of sendBlocked(). The two checks are separate, so a series can pass
        // the first and still be held back.
        QVERIFY(c->canSend(series));
        QCOMPARE(c->sendBlocked(series).value_or(QString()), message);
        // A blocked series is no failed task: send() ends well, sends nothing and leaves the
        // reason in error().
        QVERIFY(TestSupport::run(c->send(series)).ok());
        QCOMPARE(c->error().value_or(QString()), message);
        const auto sent = _backend->requestsFor("Admin/Series.Send");
        QCOMPARE(sent.size(), message.isEmpty() ? 1 : 0);
        // Blocked rows have no request to look into.
        if (!sent.isEmpty())
            QCOMPARE(sent.first().children("xml").value(u"Tipo_Documento"), QStringLiteral("FT"));
    }

    void communicationNeedsAnActiveFiscalSeries()
    {
        auto c = _make();
        QVERIFY(!c->canSend(Row{{"Fiscal", "1"}, {"Activo", "0"}}));
        QVERIFY(!c->canSend(Row{{"Fiscal", "0"}, {"Activo", "1"}}));
        // A missing Fiscal counts as not fiscal.
        QVERIFY(!c->canSend(Row{{"Activo", "1"}}));
        // "True" is accepted as well as "1".
        QVERIFY(c->canSend(Row{{"Fiscal", "True"}, {"Activo", "1"}}));
    }

    void theAtLineHasOneBlankBetweenWhatIsThere_data()
    {
        QTest::addColumn<Row>("series");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << Row{{"Codigo_AT", "JJ52PD"}, {"Estado_AT", "Comunicada"}} << "AT: JJ52PD Comunicada";
        // An empty code must not leave its blank behind, which would give two after the colon.
        QTest::newRow("no code") << Row{{"Codigo_AT", ""}, {"Estado_AT", "Por comunicar"}} << "AT: Por comunicar";
        // With nothing to show, no blank trails after the colon.
        QTest::newRow("neither") << Row{} << "AT:";
    }

    void theAtLineHasOneBlankBetweenWhatIsThere()
    {
        QFETCH(Row, series);
        QFETCH(QString, expected);
        QCOMPARE(TabletAdminController::atLine(series), expected);
    }

    void withoutCataloguesTheSessionLanguageChoosesTheText_data()
    {
        QTest::addColumn<QString>("lingua");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PT") << "PT"
                            << "Séries de FT";
        QTest::newRow("pt-br") << "pt-br"
                               << "Séries de FT";
        QTest::newRow("EN") << "EN"
                            << "Series for FT";
        // The match is on the tags themselves and not on the "pt" prefix: "pt-br" gets the
        // Portuguese text, "pt-PT" the English one.
        QTest::newRow("pt-PT is not one of them") << "pt-PT"
                                                  << "Series for FT";
    }

    void withoutCataloguesTheSessionLanguageChoosesTheText()
    {
        QFETCH(QString, lingua);
        QFETCH(QString, expected);
        // With a catalogue loaded t() could find its text there; cleared, it has to choose between
        // the two texts passed in, and {p0} is then filled with FT.
        BvTranslations::clear();
        auto c = _make(true, lingua);
        QCOMPARE(c->t(QStringLiteral("Séries de {p0}"), QStringLiteral("Series for {p0}"), {QStringLiteral("FT")}),
                 expected);
    }
};

// No widgets are used here, so a core application with its event loop is enough.
QTEST_GUILESS_MAIN(TestTabletAdminController)
#include "tst_tablet_admin_controller.moc"
