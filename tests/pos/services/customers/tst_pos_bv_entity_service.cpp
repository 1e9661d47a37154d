// Customer requests of the point of sale: the back-office BV envelope, sent
// through the point-of-sale transport to the fake back end.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "pos/services/customers/pos_bv_entity_service.h"
#include "pos/services/transport/pos_error.h"
#include "services/settings/config_service.h"
#include "support/brevant_config.h"

#include <QTest>

using TestSupport::run;

// QTest keeps the values of a data table as QVariant, so a type used in addColumn and QFETCH has
// to be known to the meta-type system.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(RowList)

class TestPosBvEntityService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // The same object that init installs as the global store. A test that writes to `values`
    // through this handle changes what the services read.
    std::shared_ptr<MemoryPreferenceStore> _preferences;

    GlobalData _session(const QString &apiUrl) const
    {
        return GlobalData({.empresa = "1", .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f", .apiUrl = apiUrl});
    }
    // Needs the listening back end from init, because its address is part of the session.
    GlobalData _session() const { return _session(_backend->url().toString()); }

    // The one request the task sent.
    FakeBackend::Request _sent(QCoro::Task<RowList> &&task)
    {
        // Forgets the requests of earlier calls, so a test can call this helper several times and
        // each call counts its own request only.
        _backend->clearRequests();
        // Asks only that the task has finished, not that it succeeded: the callers look at what
        // was sent, and that is on record even when the reply makes the operation fail.
        const auto outcome = run(std::move(task));
        // QVERIFY cannot be used here, since on failure it returns without a value and this
        // function has to return a request. The same holds for the count below, which also keeps
        // first() from running on an empty list.
        if (!outcome.finished)
            qFatal("not finished");
        if (_backend->requests().size() != 1)
            qFatal("%lld requests", qint64(_backend->requests().size()));
        return _backend->requests().first();
    }

private Q_SLOTS:
    // Runs before each test function and each row of a data table, so replies, recorded requests
    // and preferences do not carry over from one to the next.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _preferences = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_preferences);
    }

    void cleanup()
    {
        // Takes the store out of the global slot before the next init installs a new one. The back
        // end is deleted here rather than left to its parent, which lives until the whole run
        // ends.
        PreferenceStore::setInstance(nullptr);
        delete _backend;
    }

    void actionNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        // Blanks around the name are cut before the prefix is looked for; otherwise neither the
        // prefix nor the mapping would match.
        QTest::newRow("legacy name with blanks") << "  Soap_Bv.Ver_Paises "
                                                 << "Lookup.Country";
        QTest::newRow("search") << "Soap_Bv.Ver_Entidades"
                                << "Entity.Query";
        QTest::newRow("record") << "Soap_Bv.Ver_Entidade_Completa_a_0"
                                << "Entity.Read";
        QTest::newRow("maps read as addresses") << "Soap_Bv.Ver_Maps"
                                                << "Entity.Address.Query";
        QTest::newRow("sellers") << "Soap_Bv.Ver_Vendedores"
                                 << "Lookup.Seller";
        // Without an entry in the mapping, what follows `Soap_Bv.` is sent as it stands.
        QTest::newRow("unmapped legacy name loses its prefix") << "Soap_Bv.Ver_Precos"
                                                               << "Ver_Precos";
        QTest::newRow("sub-record write") << "Soap_Bv.Criar_Contacto"
                                          << "Criar_Contacto";
        QTest::newRow("back-office name unchanged") << "Lookup.DocumentType"
                                                    << "Lookup.DocumentType";
        // The prefix is not needed for the mapping to apply, so Ver_Armazens is translated just
        // like a prefixed name.
        QTest::newRow("unprefixed legacy name mapped") << "Ver_Armazens"
                                                       << "Lookup.Warehouse";
    }
    void actionNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QCOMPARE(PosBvEntityService::_bvAction(name), action);
    }

    void envelope()
    {
        // Each argument has something to handle: the session holds markup characters, the query
        // and Nome have blanks around them, "bad-key" has a name that is not sent, and Morada1 is
        // blank.
        const QString text = PosBvEntityService::_envelope(
            "s<1>", "C1", "Entity.Update", " 42 ", Row{{"Nome", " A & B "}, {"bad-key", "x"}, {"Morada1", " "}});
        // Compares the whole text, so the order of the elements and the absence of white space
        // between them count too. The empty `xmlns` on `xml` takes Action, Query and the rest out
        // of the service namespace that BV sets. Nome is trimmed first and escaped after, giving
        // `A &amp; B`; the bad key and the blank Morada1 leave no trace.
        QCOMPARE(text,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                 "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
                 " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                 " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body><BV xmlns=\""
                     + BrevantConfig::serviceNamespace()
                     + "\"><Session>s&lt;1&gt;</Session><job><xml xmlns=\"\" ComId=\"C1\">"
                       "<Action>Entity.Update</Action><Version>1.0</Version><Query>42</Query><Page>0</Page>"
                       "<EntidadeFicha><Nome>A &amp; B</Nome></EntidadeFicha></xml></job></BV></soap:Body>"
                       "</soap:Envelope>");
    }

    void searchAndRecordGoToTheSessionServer()
    {
        // Replies are registered by action name, so this one answers only if the search really
        // asks for Entity.Query.
        _backend->setReply("Entity.Query", FakeBackend::ok(FakeBackend::rows({{{"Entidade", "7"}}})));
        const auto outcome = run(PosBvEntityService::searchEntities(_session(), " Ana "));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, (RowList{{{"Entidade", "7"}}}));
        // A copy, because _sent below clears the list it comes from and `search` is still needed
        // for the last comparison.
        const FakeBackend::Request search = _backend->requests().first();
        QCOMPARE(search.bodyElement, "BV");
        QCOMPARE(search.action, "Entity.Query");
        QCOMPARE(search.elementText("Query"), "Ana");
        QCOMPARE(search.elementText("Version"), "1.0");
        QCOMPARE(search.elementText("Page"), "0");
        QCOMPARE(search.session, "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f");
        QCOMPARE(search.comId.size(), 35);
        QCOMPARE(search.header("SOAPAction"), (BrevantConfig::serviceNamespace() + "BV").toUtf8());
        QCOMPARE(search.header("Connection"), "close");
        // An operation without fields leaves the element out altogether, rather than sending it
        // empty as a save does.
        QVERIFY(!search.body.contains("EntidadeFicha"));

        const FakeBackend::Request record = _sent(PosBvEntityService::readEntityDetail(_session(), " 7 "));
        QCOMPARE(record.action, "Entity.Read");
        QCOMPARE(record.elementText("Query"), "7");
        // The identifier is made anew for each request, even within the same session.
        QVERIFY(record.comId != search.comId);
    }

    // `query` and `state` are what the caller passes, `sent` is the one Query text they become.
    // State() is a missing state, which is not the same as an empty one.
    void lookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("state");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sent");
        using State = std::optional<QString>;
        // Both parts are trimmed before they are joined with a bar: " PT " and " 11 " become
        // "PT|11".
        QTest::newRow("city of a state") << "ReadCity"
                                         << " PT " << State(" 11 ") << "Lookup.City"
                                         << "PT|11";
        // The legacy name gets the same joining as ReadCity, so the state must not be tied to one
        // spelling of the lookup.
        QTest::newRow("city by its legacy name") << "Soap_Bv.Ver_Municipios"
                                                 << "PT" << State("13") << "Lookup.City"
                                                 << "PT|13";
        // With no state there is no bar either: the Query is "PT", not "PT|".
        QTest::newRow("city without a state") << "ReadCity"
                                              << " PT " << State() << "Lookup.City"
                                              << "PT";
        // Joining is for cities only. Any state given for this list is dropped, and the country
        // goes alone.
        QTest::newRow("state list ignores a state") << "ReadState"
                                                    << "PT" << State("11") << "Lookup.State"
                                                    << "PT";
        QTest::newRow("countries") << "ReadCountry"
                                   << "" << State() << "Lookup.Country"
                                   << "";
        QTest::newRow("back-office name") << "Lookup.DocumentType"
                                          << "" << State() << "Lookup.DocumentType"
                                          << "";
    }
    void lookups()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, state);
        QFETCH(QString, action);
        QFETCH(QString, sent);
        const FakeBackend::Request request = _sent(PosBvEntityService::readLookup(name, _session(), query, state));
        QCOMPARE(request.action, action);
        QCOMPARE(request.elementText("Query"), sent);
    }

    void saves()
    {
        // Covers the ways a field is changed or left out: Entidade and E_Mail are trimmed,
        // Telefone is blank, "Morada-2" has a hyphen in its name and "1Fax" begins with a digit.
        // The last three do not travel.
        const Row fields{{"Entidade", " 42 "}, {"Nome", "A & B"},  {"Morada-2", "x"},
                         {"1Fax", "2"},        {"Telefone", "  "}, {"E_Mail", " a@b.pt "}};
        const FakeBackend::Request created = _sent(PosBvEntityService::saveEntityValues(true, _session(), fields));
        QCOMPARE(created.action, "Entity.Create");
        // A create sends an empty Query although the fields hold the code 42, which goes in the
        // EntidadeFicha only. An update puts the code in Query.
        QCOMPARE(created.elementText("Query"), "");
        const Row expected{{"Entidade", "42"}, {"Nome", "A & B"}, {"E_Mail", "a@b.pt"}};
        QCOMPARE(created.children("EntidadeFicha"), expected);
        // children() gives the values back unescaped, so only the raw body can show that the
        // ampersand was escaped on the way.
        QVERIFY(created.body.contains("<Nome>A &amp; B</Nome>"));

        // Codigo serves as the code when there is no Entidade, and it is trimmed for the Query as
        // well.
        const FakeBackend::Request updated = _sent(
            PosBvEntityService::saveEntityValues(false, _session(), Row{{"Codigo", " 9 "}, {"Nome", "C"}}));
        QCOMPARE(updated.action, "Entity.Update");
        QCOMPARE(updated.elementText("Query"), "9");

        // Nothing is left to send once the blank Nome is dropped, yet a save still writes the
        // EntidadeFicha element, here empty, and goes out with an empty Query.
        const FakeBackend::Request empty = _sent(
            PosBvEntityService::saveEntityValues(false, _session(), Row{{"Nome", " "}}));
        QVERIFY(empty.body.contains("<EntidadeFicha></EntidadeFicha>"));
        QCOMPARE(empty.elementText("Query"), "");
    }

    void clearedFieldsTravelEmptyOnUpdatesOnly()
    {
        // Telefone, Fax and Phone are all blank; only Telefone and Phone are also named in
        // `cleared`. "bad-key" is named there but is no field.
        const Row fields{{"Entidade", "42"}, {"Telefone", " "}, {"Fax", ""}, {"Phone", ""}, {"Nome", "Ana"}};
        const QStringList cleared{"Telefone", "Phone", "bad-key"};
        // On an update a blank field means "empty this" only if it is listed as cleared. So
        // Telefone and Phone travel as empty elements in their places among the others, while Fax
        // is left out and keeps whatever the server has.
        const FakeBackend::Request updated = _sent(
            PosBvEntityService::saveEntityValues(false, _session(), fields, cleared));
        QCOMPARE(updated.children("EntidadeFicha"),
                 (Row{{"Entidade", "42"}, {"Telefone", ""}, {"Phone", ""}, {"Nome", "Ana"}}));

        // The same arguments on a create drop every blank field, listed or not: a new record has
        // nothing to empty.
        const FakeBackend::Request created = _sent(
            PosBvEntityService::saveEntityValues(true, _session(), fields, cleared));
        QCOMPARE(created.children("EntidadeFicha"), (Row{{"Entidade", "42"}, {"Nome", "Ana"}}));
    }

    // What a save is judged on is what it sends: the EntidadeFicha read back
    // holds it, and so does a record that gives each field once under its
    // own key; one that keeps the e-mail emptied, or lacks it, does not.
    void savedValuesAreWhatTheSaveSends()
    {
        // Several values are given under two names, such as Nome and Name, Numero and Number, or
        // Type and Tipo_Entidade. The values to be checked count each pair once, so a server that
        // returns one name of a pair still passes.
        const Row fields{{"Entidade", "42"}, {"Nome", "Ana"},    {"Numero", "12"},     {"E_Mail", ""},
                         {"Telefone", " "},  {"Name", "Ana"},    {"Number", "12"},     {"Email", ""},
                         {"Type", "C"},      {"Tipo_Entidade", "C"}, {"Activo", "1"}};
        const QStringList cleared{"E_Mail", "Email"};
        for (const bool isNew : {true, false}) {
            // What really went over the wire. Comparing it with savedValues below, which is
            // computed from the same arguments without a request, keeps the two from drifting
            // apart.
            const Row ficha = _sent(PosBvEntityService::saveEntityValues(isNew, _session(), fields, cleared))
                                  .children("EntidadeFicha");
            const WriteOutcomes::Sent sent = PosBvEntityService::savedValues(isNew, fields, cleared);
            QVERIFY(sent.heldBy(ficha));
            Row record{{"Entidade", "42"}, {"Nome", "Ana"}, {"Numero", "12"}, {"Tipo_Entidade", "C"}, {"Activo", "1"}};
            // Of the blank fields only the e-mail was listed as cleared, and only an update sends
            // it. That makes five values for a create and six for an update; the blank Telefone
            // counts in neither.
            if (!isNew)
                record.insert("E_Mail", "");
            QCOMPARE(sent.values().size(), record.size());
            QVERIFY(sent.heldBy(record));
            // A create did not send the e-mail, so there is nothing in the record for the next two
            // checks to contradict.
            if (isNew)
                continue;
            // An address that is still there contradicts the save, whereas a record without the
            // field merely fails to confirm it. The two results are kept apart as `differs` and
            // `missing`.
            record.insert("E_Mail", "ana@loja.pt");
            QCOMPARE(sent.match(record), WriteOutcomes::Sent::Match::differs);
            record.remove(u"E_Mail");
            QCOMPARE(sent.match(record), WriteOutcomes::Sent::Match::missing);
        }
    }

    void executes()
    {
        // The only field has a name that cannot be sent, so no EntidadeFicha is written at all.
        // Here execute departs from saveEntityValues, which writes the element even when it is
        // empty.
        const FakeBackend::Request none = _sent(
            PosBvEntityService::execute("Soap_Bv.Eliminar_Contacto", _session(), " 5 ", Row{{"x-y", "1"}}));
        QCOMPARE(none.action, "Eliminar_Contacto");
        QCOMPARE(none.elementText("Query"), "5");
        QVERIFY(!none.body.contains("EntidadeFicha"));

        // The value comes back with its angle brackets, so it was escaped as text and not read as
        // an element.
        const FakeBackend::Request some = _sent(
            PosBvEntityService::execute("Soap_Bv.Criar_Morada", _session(), "5", Row{{"Morada1", "Rua <1>"}}));
        QCOMPARE(some.children("EntidadeFicha"), (Row{{"Morada1", "Rua <1>"}}));
    }

    void addresses()
    {
        // An override without a path: /service.asmx.
        const QString override = QStringLiteral("https://127.0.0.1:%1").arg(_backend->port());
        const FakeBackend::Request overridden = _sent(PosBvEntityService::searchEntities(_session(override), "Ana"));
        QCOMPARE(overridden.path, "/service.asmx");

        // No override: the configured server.
        AppConfig config;
        // The configured server has no scheme and carries a path, to which the service's file name
        // is added: /loja becomes /loja/service.asmx.
        config.server = QStringLiteral("127.0.0.1:%1/loja").arg(_backend->port());
        // ConfigService finds its settings in the store that init installed, so the entry has to
        // be there before the request is made.
        _preferences->values.insert(ConfigService::preferenceKey, QString::fromUtf8(config.toJsonText()));
        // A blank address in the session counts as no override, just as a missing one would.
        const FakeBackend::Request configured = _sent(PosBvEntityService::searchEntities(_session(" "), "Ana"));
        QCOMPARE(configured.path, "/loja/service.asmx");

        // A plain http override is asked over https at its own host and
        // port, not sent to the configured server.
        _backend->clearRequests();
        const QString plain = QStringLiteral("http://127.0.0.1:%1/pos").arg(_backend->port());
        // The configuration from the step above is still stored and names the same port, so only
        // the path tells the two apart: /pos means the override was used, /loja would mean a fall
        // back to the configured server.
        const FakeBackend::Request upgraded = _sent(PosBvEntityService::searchEntities(_session(plain), "Ana"));
        QCOMPARE(upgraded.path, "/pos/service.asmx");
        QCOMPARE(_backend->requests().size(), 1);
    }

    // What every operation makes of a reply: the rows it reads, or the
    // failure of a kind that tells a write's outcome apart.
    void replies_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<RowList>("rows"); // when it answers
        QTest::addColumn<int>("kind"); // PosRequestError::Kind, -1 for none
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("outcome"); // of the failure, as a write
        using Kind = PosRequestError::Kind;
        const RowList ana{{{"Entidade", "7"}, {"Nome", "Ana"}}};
        // Carries both a text and an error code. The detail expected further down is the text of
        // Erro_Texto, not the code.
        const FakeBackend::Reply rowError = FakeBackend::ok(FakeBackend::rows(
            {{{"Erro", "1"}, {"Erro_Texto", "Contribuinte duplicado"}, {"Codigo_Erro", "Erro_NIF"}}}));
        // Adds each of these replies twice, since reads and writes must see the same kind of
        // failure for them. Only the rows about Erro, after the loop, concern writes alone.
        for (const bool write : {false, true}) {
            const QByteArray as = write ? "write: " : "read: ";
            QTest::newRow(as + "rows") << write << FakeBackend::ok(FakeBackend::rows(ana)) << ana << -1 << ""
                                       << int(WriteOutcome::confirmed);
            // Without an answer nobody can say whether the server carried the write out, hence
            // `unknown` and not `refused`. A successful reply with an empty body is treated in the
            // same way.
            QTest::newRow(as + "no reply") << write << FakeBackend::drop() << RowList() << int(Kind::noReply) << ""
                                           << int(WriteOutcome::unknown);
            QTest::newRow(as + "blank reply") << write << FakeBackend::ok("") << RowList() << int(Kind::noReply)
                                              << "" << int(WriteOutcome::unknown);
            // Text arrived but it is not a reply of the service, so the kind differs from a
            // dropped connection while the outcome of a write stays just as open.
            QTest::newRow(as + "HTML page") << write << FakeBackend::htmlPage() << RowList()
                                            << int(Kind::unreadable) << "" << int(WriteOutcome::unknown);
            // Here the server did answer and said no, so the write is known to be refused, and its
            // own words become the detail.
            QTest::newRow(as + "fault") << write << FakeBackend::status(500, FakeBackend::fault("Too many arguments"))
                                        << RowList() << int(Kind::fault) << "Too many arguments"
                                        << int(WriteOutcome::refused);
        }
        // A row that says Erro refuses a write with the server's words; a
        // read hands the row on (a search may list a field of that name).
        QTest::newRow("write: row error") << true << rowError << RowList() << int(Kind::refused)
                                          << "Contribuinte duplicado" << int(WriteOutcome::refused);
        // The value of Erro decides, not its presence. The field stays in the row that is handed
        // back.
        QTest::newRow("write: Erro 0 is no error")
            << true << FakeBackend::ok(FakeBackend::rows({{{"Entidade", "9"}, {"Erro", "0"}}}))
            << RowList{{{"Entidade", "9"}, {"Erro", "0"}}} << -1 << "" << int(WriteOutcome::confirmed);
    }
    void replies()
    {
        QFETCH(bool, write);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(RowList, rows);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(int, outcome);
        // Must be the action the chosen operation sends, because the reply is registered under it
        // and the requests are counted by it.
        const QString action = write ? "Entity.Create" : "Entity.Query";
        _backend->setReply(action, reply);
        const auto done = write ? run(PosBvEntityService::saveEntityValues(true, _session(), Row{{"Nome", "Ana"}}))
                                : run(PosBvEntityService::searchEntities(_session(), "Ana"));
        QVERIFY(done.finished);
        // Exactly one request also after a dropped or blank reply: nothing is sent again, which
        // matters for a create, where a repeat could make a second customer.
        QCOMPARE(_backend->requestsFor(action).size(), 1);
        // A negative kind marks the rows that must succeed; the comparisons of kind, detail and
        // outcome below are for failures.
        if (kind < 0) {
            QVERIFY(done.ok());
            QCOMPARE(*done.value, rows);
            return;
        }
        const auto error = done.errorAs<PosRequestError>();
        QVERIFY(error);
        QCOMPARE(int(error->kind()), kind);
        QCOMPARE(error->detail(), detail);
        QCOMPARE(int(error->outcome()), outcome);
    }

    void rowsOfReplies()
    {
        // Rows escaped as text inside the reply; rows without a code left
        // out of the entity rows.
        const QString inner = "<NewDataSet><Table><Entidade>3</Entidade><Nome> Rui </Nome></Table>"
                              "<Table><Nome>x</Nome></Table></NewDataSet>";
        QString escaped = inner;
        // The ampersand has to be replaced first. Done last, it would turn each `&lt;` just
        // written into `&amp;lt;` and escape the rows twice.
        escaped.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
        const QString reply = "<Envelope><Body><R>" + escaped + "</R></Body></Envelope>";
        // One of the two rows is left, with " Rui " trimmed to "Rui".
        QCOMPARE(PosBvEntityService::entityRows(reply), (RowList{{{"Entidade", "3"}, {"Nome", "Rui"}}}));
        // Here the row without a code is kept, so lists that have no entity code can be read this
        // way.
        QCOMPARE(PosBvEntityService::valueRows(reply).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPosBvEntityService)
#include "tst_pos_bv_entity_service.moc"
