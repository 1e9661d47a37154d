// The entity editor's data side against the fake back end, through the
// entity service the workspace hands it: reading the record, the save with what
// it sends, the value lists and their cascade, the tabs, every sub-record
// road through the dialog, contact methods and files.
#include "entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "platform/https_only.h"
#include "platform/url_opener.h"
#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/write_outcome.h"
#include "support/task_starter.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace EntityEditorFixture;
using TestSupport::run;
using List = EntityEditorController::List;
using Script = DialogScript;
using Fill = std::function<void(EntityTabDialogController &)>;

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Fill)

Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

// The stored record most tests start from. Alias is blank on purpose, to show that an untouched
// blank is not sent, and there is no Estado, so no municipalities are asked for.
const Row _existing{{"Entidade", "C1"},
                    {"Nome", "Padaria Central"},
                    {"Pais", "PT"},
                    {"Morada1", "Rua Augusta"},
                    {"Numero", "120"},
                    {"Localidade", "Lisboa"},
                    {"Codigo_Postal", "1100-048"},
                    {"Descricao_Postal", "Lisboa"},
                    {"Telefone", "213456789"},
                    {"Alias", ""},
                    {"Vendedor", "V2"},
                    {"X", "38.71"}};

// A new customer's record as the server keeps what the editor sends for
// it (see lostCreateFindsTheEntity).
Row _made(const QString &code, const QString &taxNumber)
{
    // Has to agree with every field the editor sends, defaults included: Cor is Green because a
    // new customer is saved in the colour shown. One field apart, and the record no longer counts
    // as the one created.
    Row record{{"Codigo", code},
               {"Nome", "Nova Loja"},
               {"Morada1", "Rua Nova"},
               {"Localidade", "Porto"},
               {"Codigo_Postal", "4000-001"},
               {"Descricao_Postal", "Porto"},
               {"Tipo_Entidade", "C"},
               {"Cor", "Green"},
               {"Activo", "1"},
               {"Privado", "0"}};
    // A blank tax number is left out of the record altogether, not stored as an empty field.
    if (!taxNumber.isEmpty())
        record.insert("Contribuinte", taxNumber);
    return record;
}

// Turns a missing text into a visible marker, so that no message and an empty message compare as
// different.
QString _text(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

// Keeps the order of the list, so a comparison also checks where an entry stands.
QStringList _codes(const QList<LookupEntry> &values)
{
    QStringList codes;
    for (const LookupEntry &value : values)
        codes << value.code;
    return codes;
}

Fill _set(std::initializer_list<std::pair<const char *, const char *>> values)
{
    // Copied because the array behind an initializer_list is gone after the call, while the fill
    // runs much later, often from a row of test data.
    QList<std::pair<QString, QString>> copy;
    for (const auto &[key, value] : values)
        copy.append({QString::fromUtf8(key), QString::fromUtf8(value)});
    // The values are set in the order given, which matters where setting one field affects
    // another.
    return [copy](EntityTabDialogController &dialog) {
        for (const auto &[key, value] : copy)
            dialog.setValue(key, value);
    };
}

} // namespace

class TestEntityEditorController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Shared with the editors through the entity service; init() makes a new one for each test.
    std::shared_ptr<BrevantService> _service;
    std::shared_ptr<ScriptedDialogs> _dialogs;
    // Holds the scripts still to be played and the record of the dialogs already run; the
    // presenter keeps a reference of its own.
    std::shared_ptr<DialogRuns> _runs;
    std::shared_ptr<MemoryFileChooser> _chooser;
    std::shared_ptr<RecordingUrlOpener> _opener;

    std::unique_ptr<EntityEditorController> _editor(const Row &record, bool isNew, bool waitForLists = true)
    {
        auto editor = std::make_unique<EntityEditorController>(record, isNew, entities(_service));
        // The replies arrive through the event loop, which does not run before the wait below, so
        // the signal cannot slip past the spy.
        QSignalSpy loaded(editor.get(), &EntityEditorController::lookupsLoaded);
        editor->setDialogPresenter(presenter(_runs));
        // Warns instead of failing, because Qt Test's checks return without a value and cannot
        // stand in a function that returns one.
        if (waitForLists && !loaded.wait(TestSupport::waitLimitMs))
            qWarning("the value lists did not load");
        return editor;
    }

    // The entity's own fields travel in a nested EntidadeFicha element. This reads those of the
    // latest request of the action, which must have been sent.
    Row _ficha(const QString &action) const
    {
        return _backend->requestsFor(action).last().children(QStringLiteral("EntidadeFicha"));
    }

    // A tab that has not been read gives a marker row, so it cannot be taken for one that was read
    // and is empty.
    static RowList _rowsOf(EntityEditorController &editor, int tab)
    {
        return editor.tabRows(tab).value_or(RowList{Row{{"missing", "1"}}});
    }

private Q_SLOTS:
    // Messages are compared word for word in Portuguese, so the language is fixed whatever the
    // machine's own.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // Actions without a reply of their own get an empty list, so a test scripts only the
        // replies it is about.
        _backend->setDefaultReply(rowsReply({}));
        _service = BrevantService::create({.api = _backend->url().toString()});
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
        _runs = std::make_shared<DialogRuns>();
        _chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(_chooser);
        _opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(_opener);
    }

    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        FileChooser::setInstance(nullptr);
        UrlOpener::setInstance(nullptr);
        // The test lets go of the client before the server it talks to is deleted.
        _service.reset();
        delete _backend;
    }

    void startValues_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The record is stored under Codigo, but the editor's field is Entidade.
        QTest::newRow("code from Codigo") << Row{{"Codigo", "C7"}} << "Entidade"
                                          << "C7";
        // An alias that is present but blank still decides: Entidade stops the search, so E9 under
        // Entity is not reached.
        QTest::newRow("first alias present ends the search")
            << Row{{"Entidade", ""}, {"Codigo", ""}, {"Entity", "E9"}} << "Entidade"
            << "";
        // Nome is found before Descricao, and its blanks are kept as they were read.
        QTest::newRow("own text untrimmed") << Row{{"Nome", " Ana "}, {"Descricao", "X"}} << "Nome"
                                            << " Ana ";
        QTest::newRow("address alias") << Row{{"Address", "Rua"}} << "Morada1"
                                       << "Rua";
        // A blank Cor becomes Green, while a blank Color in the next case stays blank: which of
        // the two keys is present decides.
        QTest::newRow("colour defaults to green") << Row{{"Cor", ""}} << "Cor"
                                                  << "Green";
        QTest::newRow("empty Color is kept") << Row{{"Color", ""}} << "Cor"
                                             << "";
        QTest::newRow("Color alias") << Row{{"Color", "Red"}} << "Cor"
                                     << "Red";
        // Fax2 only resembles a key of the fax field, so the value stays empty.
        QTest::newRow("no alias") << Row{{"Fax2", "1"}} << "Fax"
                                  << "";
    }
    void startValues()
    {
        QFETCH(Row, record);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(EntityEditorController::startValue(record, key), value);
    }

    void flags()
    {
        // The last argument is the answer for a field that is missing, and the next line shows it
        // serves for a blank one too.
        QVERIFY(EntityEditorController::flag(Row{}, "Activo", true));
        QVERIFY(EntityEditorController::flag(Row{{"Activo", ""}}, "Activo", true));
        QVERIFY(EntityEditorController::flag(Row{{"Activo", "Sim"}}, "Activo", true));
        // The text is not trimmed: a blank before the 1 makes the flag false, even with true as
        // the default.
        QVERIFY(!EntityEditorController::flag(Row{{"Activo", " 1"}}, "Activo", true));
        // Without the last argument a missing flag is false.
        QVERIFY(!EntityEditorController::flag(Row{}, "Privado"));
        auto editor = _editor(Row{{"Nome", "Ana"}}, true);
        // A record with only a name starts as type C, active and not private.
        QCOMPARE(editor->type(), QStringLiteral("C"));
        QVERIFY(editor->active() && !editor->isPrivate());
    }

    void savedValuesHaveEveryKeyAndTwin()
    {
        auto editor = _editor(_existing, false);
        // Type and privacy are set through their own methods, not as fields, and must still reach
        // the saved values under their names.
        editor->setType(QStringLiteral("S"));
        editor->setPrivate(true);
        const Row values = editor->values();
        // Counts every key with its twin, so adding or dropping a field changes this number.
        QCOMPARE(values.size(), 59);
        // The record has only Entidade; its twins Codigo and Entity are filled from it.
        QCOMPARE(values.value(u"Codigo"), QStringLiteral("C1"));
        QCOMPARE(values.value(u"Entity"), QStringLiteral("C1"));
        QCOMPARE(values.value(u"Type"), QStringLiteral("S"));
        QCOMPARE(values.value(u"Tipo_Entidade"), QStringLiteral("S"));
        QCOMPARE(values.value(u"Activo"), QStringLiteral("1"));
        QCOMPARE(values.value(u"Privado"), QStringLiteral("1"));
        QCOMPARE(values.value(u"Phone"), QStringLiteral("213456789"));
        // Fields without a control go back as they were read.
        QCOMPARE(values.value(u"Vendedor"), QStringLiteral("V2"));
        QCOMPARE(values.value(u"X"), QStringLiteral("38.71"));
    }

    void createSendsWhatIsFilled()
    {
        // The record a new customer starts from: a few defaults and no code.
        auto editor = _editor(
            Row{{"Tipo_Entidade", "C"}, {"Activo", "1"}, {"Privado", "0"}, {"Pais", "PT"}, {"Actividade", "00"}}, true);
        // The five fields a save requires; leaving one blank would stop it before the request.
        for (const auto &[key, value] : QList<std::pair<QString, QString>>{{"Nome", "Nova Loja"},
                                                                           {"Morada1", "Rua Nova"},
                                                                           {"Localidade", "Porto"},
                                                                           {"Codigo_Postal", "4000-001"},
                                                                           {"Descricao_Postal", "Porto"}})
            editor->setField(key, value);
        // Connected before the save, so the signal cannot be missed.
        QSignalSpy notified(editor.get(), &EntityEditorController::saved);
        const auto saved = run(editor->save());
        // Two answers in one: ok() says the task ended without an exception, and the value whether
        // the entity was saved. No reply is scripted for the create, so the empty default one
        // counts as success.
        QVERIFY(saved.ok() && *saved.value);
        // The workspace hears of it, to close the editor and reload.
        QCOMPARE(notified.size(), 1);
        QCOMPARE(notified.first().first().toBool(), true);
        const auto request = _backend->requestsFor("Entity.Create").last();
        // A new entity has no code yet, and 0 is sent in its place.
        QCOMPARE(request.elementText("Query"), QStringLiteral("0"));
        const Row ficha = _ficha("Entity.Create");
        QCOMPARE(ficha.value(u"Nome"), QStringLiteral("Nova Loja"));
        QCOMPARE(ficha.value(u"Name"), QStringLiteral("Nova Loja"));
        QCOMPARE(ficha.value(u"Pais"), QStringLiteral("PT"));
        QCOMPARE(ficha.value(u"Activo"), QStringLiteral("1"));
        // Blank fields are left out of a create, since there is nothing on the server to clear.
        QVERIFY(!ficha.contains(u"Alias"));
        QVERIFY(!ficha.contains(u"Telefone"));
        // No code is sent in the fields either; the record is not known under one yet.
        QVERIFY(!ficha.contains(u"Entidade"));
    }

    // A create whose reply was lost looks for the entity among those of the
    // tax number typed, else of the name, searched just before it went and
    // again after: one new there, whose record holds every field sent, is
    // the entity from then on, so saving again updates it. One that was
    // there before is another's, however alike; a new one that differs in a
    // field, or whose record cannot be read, or two new ones, cannot tell.
    // Whatever it found, the editor keeps what was typed and says so.
    void lostCreateFindsTheEntity_data()
    {
        QTest::addColumn<QString>("taxNumber");
        QTest::addColumn<RowList>("before");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<RowList>("records"); // what reading an entity gives
        QTest::addColumn<WriteOutcomes::Reread>("reread");
        using Reread = WriteOutcomes::Reread;
        // Another entity with the same tax number, present before and after, so it must not be
        // taken for the new one.
        const Row other{{"Codigo", "C8"}, {"Nome", "Outra Loja"}, {"Contribuinte", "509876543"}};
        const Row listed{{"Codigo", "C9"}, {"Nome", "Nova Loja"}, {"Contribuinte", "509876543"}};
        const Row made = _made("C9", "509876543");
        // C8 is in both searches and falls out; C9 is left as the one new entity, and its record
        // agrees with what was sent.
        QTest::newRow("by tax number") << "509876543" << RowList{other} << RowList{other, listed} << RowList{made}
                                       << Reread::shown;
        // Without a tax number the name is searched. This row gives its code under Entidade, which
        // has to be understood as well as Codigo.
        QTest::newRow("by name") << "" << RowList{} << RowList{Row{{"Entidade", "C9"}, {"Nome", "Nova Loja"}}}
                                 << RowList{_made("C9", "")} << Reread::shown;
        // The second search brings nothing new, so the create counts as not done, although a
        // record for C9 could be read.
        QTest::newRow("not there") << "509876543" << RowList{other} << RowList{other} << RowList{made}
                                   << Reread::notShown;
        // Same name and a matching record, but it was in the first search already, so it cannot
        // come from this create.
        const Row namesake{{"Codigo", "C3"}, {"Nome", "Nova Loja"}};
        QTest::newRow("a namesake there before")
            << "" << RowList{namesake} << RowList{namesake} << RowList{_made("C3", "")} << Reread::notShown;
        // Differs from what was sent in one field only, the town: Lisboa instead of Porto.
        Row elsewhere = made;
        elsewhere.insert("Localidade", "Lisboa");
        QTest::newRow("a new one elsewhere")
            << "509876543" << RowList{} << RowList{listed} << RowList{elsewhere} << Reread::unclear;
        // The empty list of records leaves the read of C9 without a row, so its fields cannot be
        // compared.
        QTest::newRow("a new one that cannot be read")
            << "509876543" << RowList{} << RowList{listed} << RowList{} << Reread::unclear;
        // C9 and C10 would both match, and nothing tells which of them this create made.
        Row twin = listed;
        twin.insert("Codigo", "C10");
        QTest::newRow("two new ones") << "509876543" << RowList{} << RowList{listed, twin}
                                      << RowList{made, _made("C10", "509876543")} << Reread::unclear;
    }
    void lostCreateFindsTheEntity()
    {
        QFETCH(QString, taxNumber);
        QFETCH(RowList, before);
        QFETCH(RowList, after);
        QFETCH(RowList, records);
        QFETCH(WriteOutcomes::Reread, reread);
        // The request reaches the server and is counted there, but its reply is lost.
        _backend->setSpoil("Entity.Create", FakeBackend::Spoil::dropReply);
        // A queued reply is used once and before the standing one, so the first search sees the
        // state before the create and later ones the state after.
        _backend->enqueue("Entity.Query", rowsReply(before));
        _backend->setReply("Entity.Query", rowsReply(after));
        // Answers with the record whose code was asked for, or with no rows if there is none.
        // Reading the wrong code would therefore not find a match by luck.
        _backend->setResponder("Entity.Read", [records](const FakeBackend::Request &request) {
            RowList asked;
            for (const Row &record : records) {
                if (record.value(u"Codigo") == request.elementText("Query"))
                    asked.append(record);
            }
            return rowsReply(asked);
        });
        auto editor = _editor(Row{{"Tipo_Entidade", "C"}, {"Activo", "1"}}, true);
        // Kept as a list, so the same values can be compared with the editor's fields after the
        // save.
        const QList<std::pair<QString, QString>> typed{{"Nome", "Nova Loja"},         {"Contribuinte", taxNumber},
                                                       {"Morada1", "Rua Nova"},       {"Localidade", "Porto"},
                                                       {"Codigo_Postal", "4000-001"}, {"Descricao_Postal", "Porto"}};
        for (const auto &[key, value] : typed)
            editor->setField(key, value);
        QSignalSpy notified(editor.get(), &EntityEditorController::saved);
        const auto saved = run(editor->save());
        QVERIFY(saved.ok());
        // A create found again counts as saved, although its reply never came; the other two
        // outcomes do not.
        QCOMPARE(*saved.value, reread == WriteOutcomes::Reread::shown);
        // Found or not, the editor stays open on what was typed and says
        // what the data showed.
        QVERIFY(notified.isEmpty());
        const QString search = taxNumber.isEmpty() ? QStringLiteral("Nova Loja") : taxNumber;
        const auto searches = _backend->requestsFor("Entity.Query");
        // Exactly two: one before the create, to know who was there, and one after the reply was
        // lost.
        QCOMPARE(searches.size(), 2);
        QCOMPARE(searches.first().elementText("Query"), search);
        QCOMPARE(searches.last().elementText("Query"), search);
        // The message shows in all three outcomes, also when the entity was found.
        QCOMPARE(_text(editor->saveError()), WriteOutcomes::rereadText(reread));
        for (const auto &[key, value] : typed)
            QCOMPARE(editor->field(key), value);
        const bool adopted = reread == WriteOutcomes::Reread::shown;
        // An entity that was found makes the editor one of an existing record, which decides where
        // the next save goes.
        QCOMPARE(editor->isNew(), !adopted);

        // From here on replies arrive again, so the second save shows what the editor took the
        // first one for.
        _backend->setSpoil("Entity.Create", FakeBackend::Spoil::none);
        QVERIFY(run(editor->save()).ok());
        // Adopted, the second save is an update of C9; otherwise it is a second create.
        QCOMPARE(_backend->requestsFor("Entity.Create").size(), adopted ? 1 : 2);
        QCOMPARE(_backend->requestsFor("Entity.Update").size(), adopted ? 1 : 0);
        if (adopted)
            QCOMPARE(_backend->requestsFor("Entity.Update").first().elementText("Query"), QStringLiteral("C9"));
    }

    // An update whose reply was lost is judged on the record read again,
    // on every field sent: the flags too, and a field the user emptied.
    // Each field it changes as sent is done; each still as the editor read
    // it is not; a field sent unchanged that someone changed since cannot
    // tell. The editor keeps what was typed.
    void lostUpdateIsJudgedOnEveryFieldSent_data()
    {
        // Chooses the one change the test makes, either the active flag or the telephone number.
        QTest::addColumn<bool>("unticked"); // else Telefone emptied
        QTest::addColumn<Row>("read"); // what the record then holds, beside the editor's values
        QTest::addColumn<WriteOutcomes::Reread>("reread");
        using Reread = WriteOutcomes::Reread;
        // The flag was sent as inactive and the record still says 1, as the editor first read it,
        // so the update did not happen.
        QTest::newRow("unticked, still active") << true << Row{{"Activo", "1"}} << Reread::notShown;
        // False must be read as inactive just as 0 is; comparing the texts would miss it.
        QTest::newRow("unticked, inactive") << true << Row{{"Activo", "False"}} << Reread::shown;
        // The flag is as sent, but Nome was sent unchanged and now reads differently, so someone
        // else wrote the record too.
        QTest::newRow("unticked, renamed meanwhile")
            << true << Row{{"Activo", "0"}, {"Nome", "Padaria Central, Lda."}} << Reread::unclear;
        QTest::newRow("emptied, still there") << false << Row{{"Telefone", "213456789"}} << Reread::notShown;
        QTest::newRow("emptied, gone") << false << Row{{"Telefone", ""}} << Reread::shown;
        // The record has no Telefone at all. That is not the same as an empty one, so nothing can
        // be said about the clearing.
        QTest::newRow("emptied, not read") << false << Row{} << Reread::unclear;
    }
    void lostUpdateIsJudgedOnEveryFieldSent()
    {
        QFETCH(bool, unticked);
        QFETCH(Row, read);
        QFETCH(WriteOutcomes::Reread, reread);
        // Starts from the stored record without its telephone number, so that the row's own data
        // decides whether the field is there and what it holds.
        Row record = _existing;
        record.remove(u"Telefone");
        for (const auto &[key, value] : read)
            record.insert(key, value);
        // The update reaches the server, but the editor gets no reply and has to read the record.
        _backend->setSpoil("Entity.Update", FakeBackend::Spoil::dropReply);
        _backend->setReply("Entity.Read", rowsReply({record}));
        auto editor = _editor(_existing, false);
        if (unticked)
            editor->setActive(false);
        else
            editor->setField(QStringLiteral("Telefone"), QString());
        // The task ends normally although the reply was lost: the doubt goes into the result and
        // the message, not into an exception.
        const auto saved = run(editor->save());
        QVERIFY(saved.ok());
        QCOMPARE(*saved.value, reread == WriteOutcomes::Reread::shown);
        // The record is read by the editor's own code, not searched for as after a create.
        QCOMPARE(_backend->requestsFor("Entity.Read").last().elementText("Query"), QStringLiteral("C1"));
        QCOMPARE(_text(editor->saveError()), WriteOutcomes::rereadText(reread));
        // The editor keeps the user's change even where the record read again still holds the old
        // value.
        QCOMPARE(editor->active(), !unticked);
        QCOMPARE(editor->field(QStringLiteral("Telefone")), unticked ? QStringLiteral("213456789") : QString());
    }

    // The colour the Ficha shows is the one saved: a customer without one
    // is shown green and saved green, so the list marks it after the save;
    // a choice writes the colour chosen.
    void shownColourIsSaved_data()
    {
        QTest::addColumn<Row>("colour");
        QTest::addColumn<QString>("sent"); // empty: not sent
        QTest::newRow("no Cor") << Row{} << "Green";
        QTest::newRow("empty Cor") << Row{{"Cor", ""}} << "Green";
        // A blank Color is shown as blank, not green, so there is no colour to save and the field
        // is left out.
        QTest::newRow("empty Color") << Row{{"Color", ""}} << "";
        QTest::newRow("own colour") << Row{{"Cor", "Blue"}} << "Blue";
    }
    void shownColourIsSaved()
    {
        QFETCH(Row, colour);
        QFETCH(QString, sent);
        // The stored record has neither Cor nor Color, so the row's data alone decides the colour.
        Row record = _existing;
        for (const auto &[key, value] : colour)
            record.insert(key, value);
        auto editor = _editor(record, false);
        // An edit that has nothing to do with the colour, so a colour in the request comes from
        // what is shown.
        editor->setField(QStringLiteral("Telemovel"), QStringLiteral("912345678"));
        const auto saved = run(editor->save());
        QVERIFY(saved.ok() && *saved.value);
        const Row ficha = _ficha("Entity.Update");
        QCOMPARE(ficha.value(u"Telemovel"), QStringLiteral("912345678"));
        // Checks that the field is there, since a missing field also reads as an empty value.
        QCOMPARE(ficha.contains(u"Cor"), !sent.isEmpty());
        QCOMPARE(ficha.value(u"Cor"), sent);

        // A choice writes it.
        editor->setField(QStringLiteral("Cor"), QStringLiteral("Red"));
        QVERIFY(run(editor->save()).ok());
        // Reads the latest update, the one sent after the choice.
        QCOMPARE(_ficha("Entity.Update").value(u"Cor"), QStringLiteral("Red"));
    }

    // A new customer is shown green too, and saved so.
    void newCustomerIsSavedInTheColourShown()
    {
        auto editor = _editor(
            Row{{"Tipo_Entidade", "C"}, {"Activo", "1"}, {"Privado", "0"}, {"Pais", "PT"}, {"Actividade", "00"}}, true);
        // The record brings no colour, so this is the default, seen before anything is typed.
        QCOMPARE(editor->field(QStringLiteral("Cor")), QStringLiteral("Green"));
        for (const auto &[key, value] : QList<std::pair<QString, QString>>{{"Nome", "Nova Loja"},
                                                                           {"Morada1", "Rua Nova"},
                                                                           {"Localidade", "Porto"},
                                                                           {"Codigo_Postal", "4000-001"},
                                                                           {"Descricao_Postal", "Porto"}})
            editor->setField(key, value);
        QVERIFY(run(editor->save()).ok());
        // Nobody chose a colour here, yet it is sent: what the user saw is what is stored.
        QCOMPARE(_ficha("Entity.Create").value(u"Cor"), QStringLiteral("Green"));
    }

    void updateSendsAnEmptiedFieldAsEmpty()
    {
        auto editor = _editor(_existing, false);
        editor->setField(QStringLiteral("Nome"), QStringLiteral("Padaria Central, Lda."));
        // Blanks alone count as emptied, and the field goes out as an empty text.
        editor->setField(QStringLiteral("Telefone"), QStringLiteral("  "));
        const auto saved = run(editor->save());
        QVERIFY(saved.ok() && *saved.value);
        QCOMPARE(_backend->requestsFor("Entity.Update").last().elementText("Query"), QStringLiteral("C1"));
        const Row ficha = _ficha("Entity.Update");
        QCOMPARE(ficha.value(u"Nome"), QStringLiteral("Padaria Central, Lda."));
        // Cleared by the user: sent empty, twin too, so the server clears it.
        QVERIFY(ficha.contains(u"Telefone") && ficha.value(u"Telefone").isEmpty());
        QVERIFY(ficha.contains(u"Phone") && ficha.value(u"Phone").isEmpty());
        // Blank when read and still blank: not sent, so nothing is cleared
        // that the user did not touch.
        QVERIFY(!ficha.contains(u"Alias"));
        QVERIFY(!ficha.contains(u"Fax"));
        QVERIFY(!ficha.contains(u"Y"));
        // X has no control and was not touched, but it has a value and so goes back with the rest.
        QCOMPARE(ficha.value(u"X"), QStringLiteral("38.71"));
    }

    void requiredFieldsStopTheSave()
    {
        // A new record with a name only, so four of the five required fields are blank.
        auto editor = _editor(Row{{"Nome", "Ana"}}, true);
        // Nothing is marked before the first attempt to save, though the field is blank already.
        QVERIFY(!editor->fieldError("Morada1"));
        const auto refused = run(editor->save());
        // A refusal by the form is an ordinary result, false, not an exception.
        QVERIFY(refused.ok() && !*refused.value);
        QVERIFY(_backend->requestsFor("Entity.Create").isEmpty());
        QCOMPARE(_text(editor->fieldError("Morada1")), QStringLiteral("Obrigatório"));
        QVERIFY(!editor->fieldError("Nome"));
        // The list follows the order of the form, and Nome is missing from it because it is
        // filled.
        QCOMPARE(editor->blankRequiredFields(),
                 (QStringList{"Morada1", "Localidade", "Codigo_Postal", "Descricao_Postal"}));
        // The reason, for the top of the editor, names every one of them,
        // and each goes as it is filled.
        QCOMPARE(_text(editor->saveError()),
                 QStringLiteral("Campos obrigatórios por preencher: Morada, Localidade, Código Postal, "
                                "Descrição postal."));
        editor->setField(QStringLiteral("Morada1"), QStringLiteral("Rua Nova"));
        editor->setField(QStringLiteral("Codigo_Postal"), QStringLiteral("4000-001"));
        // The mark goes while typing, without another save.
        QVERIFY(!editor->fieldError("Morada1"));
        QCOMPARE(_text(editor->saveError()),
                 QStringLiteral("Campos obrigatórios por preencher: Localidade, Descrição postal."));
        editor->setField(QStringLiteral("Localidade"), QStringLiteral("Porto"));
        editor->setField(QStringLiteral("Descricao_Postal"), QStringLiteral("Porto"));
        // With the last blank filled the message disappears altogether, rather than staying as an
        // empty text.
        QCOMPARE(_text(editor->saveError()), QStringLiteral("<none>"));

        // Away from the Ficha its checks are not on display: the service's
        // own check answers.
        Row nameless = _existing;
        // A single blank stands for a missing name, so the check has to trim.
        nameless.insert("Nome", " ");
        auto other = _editor(nameless, false);
        other->selectTab(EntitySubRecords::contacts);
        QSignalSpy notices(other.get(), &EntityEditorController::notice);
        // The task ends normally: the service's refusal reaches the user as a notice.
        QVERIFY(run(other->save()).ok());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Indique o nome da entidade."));
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
        // The editor must leave the saving state after a refusal too, or it could not save again.
        QVERIFY(!other->saving());
    }

    // A tax number typed for a new record, or changed on an existing one,
    // must pass its country's rule: the same check as the point of sale's
    // forms. A number stored before is left as it is, so the record stays
    // editable; a country without a rule is not judged.
    void taxNumberCheckedByItsCountry_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        // The check digit is the sum of the first eight digits weighted 9 to 2, modulo 11:
        // 45+0+56+6+10+12+12+10 is 151, which leaves 8, and 11-8 is 3. So 508123453 is valid and
        // an ending of 0 is not.
        QTest::newRow("new, wrong check digit") << true << "PT"
                                                << ""
                                                << "508123450" << true;
        QTest::newRow("new, valid") << true << "PT"
                                    << ""
                                    << "508123453" << false;
        // The country in lower case, the prefix PT and the blanks must not matter: what is left is
        // 508123453.
        QTest::newRow("new, prefixed and spaced") << true << "pt"
                                                  << ""
                                                  << "PT 508 123 453" << false;
        // This number passes by the same sum: 9 times 44 is 396, which leaves 0, so its last digit
        // is 0.
        QTest::newRow("new, final consumer") << true << "PT"
                                             << ""
                                             << "999999990" << false;
        // A tax number is not a required field, so blanks alone are accepted.
        QTest::newRow("new, blank") << true << "PT"
                                    << ""
                                    << "  " << false;
        // The letter follows from the number modulo 23: 12345678 leaves 14, which stands for Z,
        // not A.
        QTest::newRow("new, Spanish wrong letter") << true << "ES"
                                                   << ""
                                                   << "12345678A" << true;
        QTest::newRow("new, Swiss") << true << "CH"
                                    << ""
                                    << "CHE123" << false;
        // The stored number was valid, so the wrong one is the user's change and is refused.
        QTest::newRow("existing, changed to wrong") << false << "PT"
                                                    << "508123453"
                                                    << "508123450" << true;
        // The digits are the same as those stored, only spaced. That is no change, so the wrong
        // number is let through.
        QTest::newRow("existing, stored wrong kept") << false << "PT"
                                                     << "508123450"
                                                     << "508 123 450" << false;
    }

    void taxNumberCheckedByItsCountry()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, country);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        Row record = isNew ? Row{{"Tipo_Entidade", "C"}} : _existing;
        record.insert("Pais", country);
        record.insert("Contribuinte", stored);
        if (isNew) {
            // Fills the required fields, so that the tax number alone can stop the save. The code
            // is left out, since a new entity has none.
            for (const auto &[key, value] : _made("", "")) {
                if (key != u"Codigo")
                    record.insert(key, value);
            }
        }
        const char *action = isNew ? "Entity.Create" : "Entity.Update";
        // One reply serves both actions, so a save that passes the check succeeds.
        _backend->setReply(action, rowsReply({Row{{"Entidade", "C9"}}}));
        auto editor = _editor(record, isNew);
        editor->setField(QStringLiteral("Contribuinte"), typed);
        // Shown once the field is left, before any save.
        QVERIFY(!editor->fieldError("Contribuinte"));
        // Stands for the user leaving the field; typing alone does not bring up the message.
        editor->taxIdLeft();
        QCOMPARE(editor->taxIdRefused(), refused);
        QCOMPARE(editor->fieldError("Contribuinte").has_value(), refused);
        // Catches the request to bring the faulty field into view, which a refused save makes.
        QSignalSpy shown(editor.get(), &EntityEditorController::showField);
        const auto saved = run(editor->save());
        QVERIFY(saved.ok());
        QCOMPARE(*saved.value, !refused);
        // A refused number must be stopped before anything is sent.
        QCOMPARE(_backend->requestsFor(action).size(), refused ? 0 : 1);
        if (!refused)
            return;
        QCOMPARE(_text(editor->fieldError("Contribuinte")), QStringLiteral("NIF/DNI/VAT inválido."));
        QCOMPARE(_text(editor->saveError()), QStringLiteral("NIF/DNI/VAT inválido."));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first().toString(), QStringLiteral("Contribuinte"));
        // Put right, the message goes at once; the save goes through.
        editor->setField(QStringLiteral("Contribuinte"), country == u"ES" ? "12345678Z" : "508123453");
        QVERIFY(!editor->fieldError("Contribuinte"));
        QCOMPARE(_text(editor->saveError()), QStringLiteral("<none>"));
        QVERIFY(run(editor->save()).ok());
        // Still one in all: the refused attempt sent nothing, so this is the request of the
        // corrected save.
        QCOMPARE(_backend->requestsFor(action).size(), 1);
    }

    // Saving from another tab checks the number too, and brings the Ficha
    // back to show it; with a blank name as well, the top line names both.
    void refusedTaxNumberFromAnotherTab()
    {
        Row record = _existing;
        // A valid number is stored first, so the wrong one typed below counts as a change and is
        // judged.
        record.insert("Contribuinte", "508123453");
        auto editor = _editor(record, false);
        editor->setField(QStringLiteral("Contribuinte"), QStringLiteral("508123450"));
        editor->selectTab(EntitySubRecords::contacts);
        QSignalSpy shown(editor.get(), &EntityEditorController::showField);
        QVERIFY(run(editor->save()).ok());
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
        // The user was on the contacts, where the field cannot be seen, so the refusal has to
        // switch the tab.
        QCOMPARE(editor->tabIndex(), int(EntitySubRecords::ficha));
        QCOMPARE(shown.first().first().toString(), QStringLiteral("Contribuinte"));

        editor->setField(QStringLiteral("Nome"), QString());
        QVERIFY(run(editor->save()).ok());
        // With two faults the editor leads to the name; the tax number is only mentioned in the
        // message.
        QCOMPARE(shown.last().first().toString(), QStringLiteral("Nome"));
        QCOMPARE(_text(editor->saveError()),
                 QStringLiteral("Campos obrigatórios por preencher: Nome. NIF/DNI/VAT inválido."));
        QVERIFY(_backend->requestsFor("Entity.Update").isEmpty());
    }

    void failedSaveShowsItsText()
    {
        // The back end reports this error as a row with Erro 1 in an ordinary reply, so a
        // delivered reply is not yet a success.
        _backend->setReply("Entity.Update",
                           rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "NIF já existe noutra entidade."}}}));
        auto editor = _editor(_existing, false);
        // Its check digit is right: the weighted sum is 238, which leaves 7, and 11-7 is 4. So the
        // editor lets it pass and the refusal comes from the server.
        editor->setField(QStringLiteral("Contribuinte"), QStringLiteral("509876544"));
        QSignalSpy notices(editor.get(), &EntityEditorController::notice);
        const auto saved = run(editor->save());
        QVERIFY(saved.ok() && !*saved.value);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.last().first().toString(), QStringLiteral("NIF já existe noutra entidade."));
        QCOMPARE(_text(editor->saveError()), QStringLiteral("NIF já existe noutra entidade."));
        // What was typed survives the failure, so the user can correct it and try again.
        QCOMPARE(editor->field("Contribuinte"), QStringLiteral("509876544"));
        QVERIFY(!editor->saving());

        // A failure that is not the back end's, raised before anything
        // leaves, shows as well.
        QUrl plain = _backend->url();
        // The same address with http in place of https, which the client refuses to use.
        plain.setScheme(QStringLiteral("http"));
        // Made directly and not through _editor(), which would wait for value lists that cannot be
        // read over this address.
        EntityEditorController other(_existing, false,
                                     entities(BrevantService::create({.api = plain.toString()})));
        QSignalSpy otherNotices(&other, &EntityEditorController::notice);
        QSignalSpy otherSaved(&other, &EntityEditorController::saved);
        QVERIFY(run(other.save()).ok());
        QCOMPARE(otherNotices.size(), 1);
        QCOMPARE(otherNotices.first().first().toString(), HttpsOnly::refusal());
        QVERIFY(!other.saving());
        QVERIFY(otherSaved.isEmpty());
        // Still the one update from the first editor: the second was stopped before it sent
        // anything.
        QCOMPARE(_backend->requestsFor("Entity.Update").size(), 1);
    }

    void lookupsFillTheLists()
    {
        // One country comes as Pais with Descricao, the other as Codigo with Nome; both must give
        // a code and a text.
        _backend->setReply(
            "Lookup.Country",
            rowsReply({Row{{"Pais", "PT"}, {"Descricao", "Portugal"}}, Row{{"Codigo", "ES"}, {"Nome", "Espanha"}}}));
        // A VAT code without a description shows its rate as the text.
        _backend->setReply("Lookup.Vat", rowsReply({Row{{"Codigo", "NOR"}, {"Taxa", "23"}}}));
        // One lookup fails with a server error, to show that the other lists still load.
        _backend->setReply("Lookup.EntityType", FakeBackend::status(500, FakeBackend::fault("falhou")));
        Row record = _existing;
        // Neither ZZ nor the type F is in a list reply, so the editor has to add the record's own
        // codes itself.
        record.insert("Pais", "ZZ");
        record.insert("Tipo_Entidade", "F");
        auto editor = _editor(record, false);
        QStringList actions;
        for (const auto &request : _backend->requests())
            actions << request.action;
        // The order is compared too. Lookup.City is missing because the record has no state.
        QCOMPARE(actions,
                 (QStringList{"Lookup.Country", "Lookup.Activity", "Lookup.EntityType", "Lookup.PriceType",
                              "Lookup.PaymentTerm", "Lookup.Vat", "Lookup.EntityZone", "Lookup.State"}));
        QCOMPARE(_backend->requestsFor("Lookup.State").first().elementText("Query"), QStringLiteral("ZZ"));
        QCOMPARE(editor->list(List::countries),
                 (QList<LookupEntry>{{"ZZ", "Sem descrição"}, {"PT", "Portugal"}, {"ES", "Espanha"}}));
        QCOMPARE(editor->list(List::vatCodes), (QList<LookupEntry>{{"NOR", "23"}}));
        // A list that failed keeps only the record's code.
        QCOMPARE(editor->list(List::entityTypes), (QList<LookupEntry>{{"F", "Sem descrição"}}));
        // The failed list must not leave the editor waiting.
        QVERIFY(!editor->lookupsLoading());
    }

    // A new country clears the state and the municipality and reads the
    // country's states; each list keeps its entries until its new reply
    // replaces it, so the municipalities stay until a state is chosen.
    void countryAndStateChoicesCascade()
    {
        // PT and ES are answered at once. Every other country, here FR, takes 400 ms, so its reply
        // can come after the user has moved on.
        _backend->setResponder("Lookup.State", [](const FakeBackend::Request &request) {
            const QString country = request.elementText("Query");
            if (country == u"PT")
                return rowsReply({Row{{"Estado", "11"}, {"Descricao_Estado", "Lisboa"}},
                                  Row{{"Estado", "13"}, {"Descricao_Estado", "Porto"}}});
            if (country == u"ES")
                return rowsReply({Row{{"Estado", "M"}, {"Nome", "Madrid"}}});
            return rowsReply({Row{{"Estado", "F1"}, {"Nome", "Île-de-France"}}}, 400);
        });
        // The query joins country and state: PT|11 gives the municipality 1101, so the entry shows
        // which state was asked for.
        _backend->setResponder("Lookup.City", [](const FakeBackend::Request &request) {
            return rowsReply({Row{{"Municipio", request.elementText("Query").section(u'|', 1) + "01"}}});
        });
        Row record = _existing;
        record.insert("Estado", "11");
        record.insert("Municipio", "1101");
        auto editor = _editor(record, false);
        QCOMPARE(_codes(editor->list(List::states)), (QStringList{"11", "13"}));
        QCOMPARE(_codes(editor->list(List::cities)), (QStringList{"1101"}));
        // The municipalities are asked for with both codes, since a state's code has meaning only
        // within its country.
        QCOMPARE(_backend->requestsFor("Lookup.City").first().elementText("Query"), QStringLiteral("PT|11"));

        editor->chooseLookup(QStringLiteral("Pais"), QStringLiteral("ES"));
        // Checked with no event loop in between: the dependent fields are cleared by the choice
        // itself, not by the reply.
        QCOMPARE(editor->field("Estado"), QString());
        QCOMPARE(editor->field("Municipio"), QString());
        QCOMPARE(_codes(editor->list(List::states)), (QStringList{"11", "13"}));
        QCOMPARE(_codes(editor->list(List::cities)), (QStringList{"1101"}));
        // Waits for the reply of the new country, which replaces the old states in one go.
        QTRY_COMPARE(_codes(editor->list(List::states)), (QStringList{"M"}));
        QCOMPARE(_codes(editor->list(List::cities)), (QStringList{"1101"}));

        // The slow reply for a country the user left is ignored.
        editor->chooseLookup(QStringLiteral("Pais"), QStringLiteral("FR"));
        editor->chooseLookup(QStringLiteral("Pais"), QStringLiteral("ES"));
        // PT from the start, then ES, FR and ES again: each choice sends its own lookup, also for
        // a country asked before.
        QTRY_COMPARE(_backend->requestsFor("Lookup.State").size(), 4);
        // Longer than the 400 ms of the FR reply, so that reply has had time to arrive and be
        // ignored.
        QTest::qWait(600);
        QCOMPARE(_codes(editor->list(List::states)), (QStringList{"M"}));

        editor->chooseLookup(QStringLiteral("Estado"), QStringLiteral("M"));
        // M with 01 added: the list now belongs to the new state.
        QTRY_COMPARE(_codes(editor->list(List::cities)), (QStringList{"M01"}));
        QCOMPARE(_backend->requestsFor("Lookup.City").last().elementText("Query"), QStringLiteral("ES|M"));
        // Choosing no state sends no municipality lookup.
        const auto cityLookups = _backend->requestsFor("Lookup.City").size();
        editor->chooseLookup(QStringLiteral("Estado"), QString());
        // Leaves time for a lookup to reach the server, if one were sent.
        QTest::qWait(100);
        QCOMPARE(_backend->requestsFor("Lookup.City").size(), cityLookups);
        QCOMPARE(editor->field("Municipio"), QString());
        // The field is cleared, but the list keeps its last entries because no reply came to
        // replace them.
        QCOMPARE(_codes(editor->list(List::cities)), (QStringList{"M01"}));
    }

    void tabsReadOnceAndShowTheirErrors()
    {
        _backend->setReply("Entity.Contact.Query", rowsReply({Row{{"Contacto", "7"}, {"Nome", "Rui"}}}));
        // The addresses fail with an error row, while the contacts load.
        _backend->setReply("Entity.Address.Query",
                           rowsReply({Row{{"Erro", "1"}, {"Erro_Texto", "Sem permissão para moradas."}}}));
        auto editor = _editor(_existing, false);
        editor->selectTab(EntitySubRecords::contacts);
        // The tab is read in the background after it is selected, so its rows have to be waited
        // for.
        QTRY_VERIFY(editor->tabRows(1));
        QCOMPARE(editor->tabRows(1)->size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").first().elementText("Query"), QStringLiteral("C1"));
        QVERIFY(!editor->tabLoading());

        editor->selectTab(EntitySubRecords::addresses);
        QTRY_VERIFY(editor->tabError().has_value());
        QCOMPARE(*editor->tabError(), QStringLiteral("Sem permissão para moradas."));
        // A failed tab has no rows at all, which differs from a tab that was read and found empty.
        QVERIFY(!editor->tabRows(2));

        editor->selectTab(EntitySubRecords::contacts);
        // The error belongs to the addresses and must not show over the contacts.
        QVERIFY(!editor->tabError());
        // Gives a second read time to reach the server, so the count below means something.
        QTest::qWait(50);
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 1);

        // A new entity has only its Ficha, and reads no tab.
        auto fresh = _editor(Row{{"Nome", "Ana"}}, true);
        fresh->selectTab(EntitySubRecords::contacts);
        QCOMPARE(fresh->tabIndex(), 0);
        // Asking for the tab directly has no effect either: an unsaved entity has no code to read
        // its contacts by.
        QVERIFY(run(fresh->loadTab(1)).ok());
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 1);
    }

    void subRecordRoads_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<Row>("existing");
        QTest::addColumn<Fill>("create");
        QTest::addColumn<Row>("created");
        QTest::addColumn<Fill>("edit"); // none: the row opens without "Gravar"
        QTest::addColumn<Row>("edited");

        // The columns hold a row as the server lists it, what is typed for a new one and must be
        // sent, then the same for an edit. Fields not typed in the edit, here Contacto and Nome,
        // must go back as they were read.
        QTest::newRow("contacts") << 1 << Row{{"Contacto", "7"}, {"Nome", "Rui"}, {"Data", "2024-05-02"}}
                                  << _set({{"Nome", "Joana"}}) << Row{{"Entidade", "C1"}, {"Nome", "Joana"}}
                                  << _set({{"Observacoes", "Gerente"}})
                                  << Row{{"Contacto", "7"}, {"Nome", "Rui"}, {"Observacoes", "Gerente"}};
        // The list calls the street Morada1, but it is sent as Morada.
        QTest::newRow("addresses") << 2 << Row{{"Codigo_Morada", "2"}, {"Morada1", "Rua A"}, {"Data", "2024-05-02"}}
                                   << _set({{"Morada", "Rua B"}, {"Localidade", "Braga"}})
                                   << Row{{"Morada", "Rua B"}, {"Localidade", "Braga"}} << _set({{"Numero", "9"}})
                                   << Row{{"Codigo_Morada", "2"}, {"Morada", "Rua A"}, {"Numero", "9"}};
        // The listed brand carries more text after a colon: only BOSCH goes back. The code as read
        // is also sent as Original_Codigo_MM, beside the one being saved.
        QTest::newRow("brands and models")
            << 3 << Row{{"Marca", "BOSCH : Série 6"}, {"Codigo_MM", "S6"}, {"Data", "2024-05-02"}}
            << _set({{"Marca", "BOSCH"}, {"Codigo_MM", "S4"}}) << Row{{"Marca", "BOSCH"}, {"Codigo_MM", "S4"}}
            << _set({{"Observacoes", "Oficial"}})
            << Row{{"Marca", "BOSCH"}, {"Codigo_MM", "S6"}, {"Original_Codigo_MM", "S6"}, {"Observacoes", "Oficial"}};
        // The listed Entidade_Relacionado is sent as Relacionado and also as Original_Relacionado.
        QTest::newRow("related") << 4 << Row{{"Entidade_Relacionado", "C2"}, {"Nome", "Café"}, {"Data", "2024-05-02"}}
                                 << _set({{"Relacionado", "C3"}}) << Row{{"Relacionado", "C3"}}
                                 << _set({{"Observacoes", "Filial"}})
                                 << Row{{"Relacionado", "C2"},
                                        {"Original_Relacionado", "C2"},
                                        {"Observacoes", "Filial"}};
        QTest::newRow("variables")
            << 5 << Row{{"Variavel", "COR"}, {"Descricao", "Cor"}, {"Valor", "Azul"}, {"Data", "2024-05-02"}}
            << _set({{"Variavel", "TAM"}, {"Valor", "XL"}}) << Row{{"Variavel", "TAM"}, {"Valor", "XL"}}
            << _set({{"Valor", "Verde"}}) << Row{{"Variavel", "COR"}, {"Valor", "Verde"}};
        // The level 8 was not typed, so it is the dialog's default for a new access. The empty
        // fill marks a kind whose rows can be viewed and deleted but not edited.
        QTest::newRow("accesses") << 7 << Row{{"User", "ana"}, {"Nivel", "7"}, {"Activo", "1"}, {"Data", "2024-05-02"}}
                                  << _set({{"User", "rui"}, {"Password", "x1"}, {"ConfirmPassword", "x1"}})
                                  << Row{{"User", "rui"}, {"Nivel", "8"}, {"Password", "x1"}} << Fill() << Row();
        // Inicio 1 and Fim 99 are defaults of a new price. Decimal commas go out as points, and
        // blanks are trimmed: " 5,5 " becomes 5.5.
        QTest::newRow("prices") << 8
                                << Row{{"Referencia", "A1"}, {"Descricao", "Pão"}, {"Inicio", "1"},       {"Fim", "99"},
                                       {"Valor", "1.2"},     {"Desconto", "0"},    {"Data", "2024-05-02"}}
                                << _set({{"Referencia", "A2"}, {"Valor", "12,5"}})
                                << Row{{"Referencia", "A2"}, {"Inicio", "1"}, {"Fim", "99"}, {"Valor", "12.5"}}
                                << _set({{"Desconto", " 5,5 "}})
                                << Row{{"Referencia", "A1"}, {"Valor", "1.2"}, {"Desconto", "5.5"}};
    }
    void subRecordRoads()
    {
        QFETCH(int, tab);
        QFETCH(Row, existing);
        QFETCH(Fill, create);
        QFETCH(Row, created);
        QFETCH(Fill, edit);
        QFETCH(Row, edited);
        // Tab 6, the files, is missing because it works without the dialog and has a test of its
        // own.
        static const QHash<int, QString> kinds{{1, "Contact"}, {2, "Address"}, {3, "BrandModel"}, {4, "Related"},
                                               {5, "Variable"},  {7, "Access"},  {8, "Price"}};
        const QString kind = kinds.value(tab);
        const QString query = QStringLiteral("Entity.%1.Query").arg(kind);
        _backend->setReply(query, rowsReply({existing}));
        // These replies confirm the write, so the dialog closes without an error.
        for (const char *operation : {"Create", "Update", "Delete"})
            _backend->setReply(QStringLiteral("Entity.%1.%2").arg(kind, operation),
                               rowsReply({Row{{"Confirmado", "1"}}}));
        auto editor = _editor(_existing, false);
        editor->selectTab(tab);
        // Waits for the tab's first read, which is number one in the counts below.
        QTRY_COMPARE(_rowsOf(*editor, tab), RowList{existing});

        // Expects exactly one request of the operation, for C1 in the query as well as in the
        // fields. The expected values are only a part: other fields may be sent beside them.
        auto check = [&](const QString &operation, const Row &expected) {
            const auto requests = _backend->requestsFor(QStringLiteral("Entity.%1.%2").arg(kind, operation));
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().elementText("Query"), QStringLiteral("C1"));
            const Row sent = sentFields(requests.first());
            QCOMPARE(sent.value(u"Entidade"), QStringLiteral("C1"));
            for (const auto &[key, value] : expected)
                QVERIFY2(sent.value(key) == value, qPrintable(key + u'=' + sent.value(key)));
        };

        // Create.
        _runs->scripts.enqueue({create});
        // Without a row the dialog opens for a new record.
        QVERIFY(run(editor->openTabDialog(tab)).ok());
        QCOMPARE(_text(_runs->errors.last()), QStringLiteral("<none>"));
        check(QStringLiteral("Create"), created);
        QCOMPARE(_backend->requestsFor(query).size(), 3); // read as it went, and again after
        QCOMPARE(_runs->setups.last().title, EntitySubRecords::dialogTitle(tab));

        // Edit.
        if (edit) {
            _runs->scripts.enqueue({edit});
            QVERIFY(run(editor->openTabDialog(tab, existing)).ok());
            QCOMPARE(_text(_runs->errors.last()), QStringLiteral("<none>"));
            check(QStringLiteral("Update"), edited);
            // Two more than after the create: one read before the update and one after it.
            QCOMPARE(_backend->requestsFor(query).size(), 5);
        } else {
            // The row is opened and closed without writing, so the number of reads must not
            // change.
            _runs->scripts.enqueue({{}, Script::Action::close});
            QVERIFY(run(editor->openTabDialog(tab, existing)).ok());
            QVERIFY(_runs->setups.last().viewOnly);
            QCOMPARE(_backend->requestsFor(query).size(), 3);
        }
        // Depends on whether there was an edit, 5 or 3, so the deletion is counted from here.
        const auto reads = _backend->requestsFor(query).size();

        // Delete: what was read is sent, not what was typed meanwhile.
        _runs->scripts.enqueue({_set({{"Observacoes", "apagado"}, {"Valor", "0"}}), Script::Action::remove});
        QVERIFY(run(editor->openTabDialog(tab, existing)).ok());
        // The values the dialog opened with, which are what the deletion is expected to send.
        const Row initial = _runs->setups.last().initialValues;
        QVERIFY(_runs->setups.last().canDelete);
        const auto deletes = _backend->requestsFor(QStringLiteral("Entity.%1.Delete").arg(kind));
        QCOMPARE(deletes.size(), 1);
        // The script typed apagado and 0 before deleting; neither may be sent.
        QCOMPARE(sentFields(deletes.first()).value(u"Observacoes"), initial.value(u"Observacoes").trimmed());
        QCOMPARE(sentFields(deletes.first()).value(u"Valor"), initial.value(u"Valor").trimmed());
        // A confirmed deletion reads the list once, afterwards, while a write also reads it
        // beforehand.
        QCOMPARE(_backend->requestsFor(query).size(), reads + 1);
        QCOMPARE(_dialogs->asked().last().title, QStringLiteral("Eliminar registo?"));
    }

    void writesAreConfirmedByKind()
    {
        // The reply is no error, but it says that the price was not written.
        _backend->setReply("Entity.Price.Create", rowsReply({Row{{"Confirmado", "0"}}}));
        // An empty reply, which confirms nothing either, yet is enough for a contact.
        _backend->setReply("Entity.Contact.Create", rowsReply({}));
        auto editor = _editor(_existing, false);
        editor->selectTab(EntitySubRecords::prices);
        QTRY_VERIFY(editor->tabRows(8));
        _runs->scripts.enqueue({_set({{"Referencia", "A2"}, {"Valor", "3"}})});
        QVERIFY(run(editor->openTabDialog(8)).ok());
        // Unconfirmed: the list read again does not hold it.
        QCOMPARE(_text(_runs->errors.last()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        // Opening the tab, just before the write, and once more to see whether the price is there.
        QCOMPARE(_backend->requestsFor("Entity.Price.Query").size(), 3);

        // Contacts count as written on any reply that is not an error.
        editor->selectTab(EntitySubRecords::contacts);
        QTRY_VERIFY(editor->tabRows(1));
        _runs->scripts.enqueue({_set({{"Nome", "Joana"}})});
        QVERIFY(run(editor->openTabDialog(1)).ok());
        QCOMPARE(_text(_runs->errors.last()), QStringLiteral("<none>"));
        QCOMPARE(_backend->requestsFor("Entity.Contact.Query").size(), 3);
    }

    void dialogListsThatFailOpenNothing()
    {
        // The brands are needed by the dialog of this tab, so their failure has to stop it.
        _backend->setReply("Lookup.Brand", FakeBackend::status(500, FakeBackend::fault("falhou")));
        auto editor = _editor(_existing, false);
        editor->selectTab(EntitySubRecords::brandModels);
        // The task ends normally; the failure shows as the tab's error.
        QVERIFY(run(editor->openTabDialog(3)).ok());
        QCOMPARE(_text(editor->tabError()),
                 QStringLiteral("Não foi possível carregar as listas de valores. Tente novamente."));
        // The presenter was not called, so the user does not get a dialog with empty lists.
        QVERIFY(_runs->setups.isEmpty());
    }

    void dialogListsOfAnAddress()
    {
        _backend->setReply("Lookup.Country", rowsReply({Row{{"Pais", "PT"}, {"Descricao", "Portugal"}}}));
        _backend->setResponder("Lookup.State", [](const FakeBackend::Request &) {
            return rowsReply({Row{{"Estado", "13"}, {"Descricao_Estado", "Porto"}}});
        });
        _backend->setReply("Lookup.Seller", rowsReply({Row{{"Utilizador", "ana"}, {"Nome", "Ana"}}}));
        auto editor = _editor(_existing, false);
        _runs->scripts.enqueue({{}, Script::Action::close});
        // The state 11 and the seller rui are in neither reply, so their entries have to come from
        // the address itself.
        const Row address{{"Codigo_Morada", "2"},
                          {"Pais", "PT"},
                          {"Estado", "11"},
                          {"Estado_Descricao", "Lisboa"},
                          {"Vendedor", "rui"}};
        QVERIFY(run(editor->openTabDialog(2, address)).ok());
        const EntityTabDialogSetup &setup = _runs->setups.last();
        QCOMPARE(setup.lookups.value("Pais"), (QList<LookupEntry>{{"PT", "Portugal"}}));
        QCOMPARE(setup.lookups.value("Estado"), (QList<LookupEntry>{{"11", "Lisboa"}, {"13", "Porto"}}));
        QCOMPARE(setup.lookups.value("Vendedor"), (QList<LookupEntry>{{"rui", "Sem descrição"}, {"ana", "Ana"}}));
        // The loaders read dependent lists again from within the dialog. An address depends on
        // country and state but has no models.
        QVERIFY(setup.statesLoader && setup.citiesLoader && !setup.modelsLoader);
        // These fields are part of the record but are not shown for editing.
        QCOMPARE(setup.hiddenKeys, (QSet<QString>{"Entidade", "Codigo_Morada", "Sistema", "Data"}));
        // The municipalities are asked for with the address's own country and state, not the
        // entity's.
        QCOMPARE(_backend->requestsFor("Lookup.City").last().elementText("Query"), QStringLiteral("PT|11"));
    }

    // A new sub-record asks for its dependent lists with its blank values.
    void dialogListsOfANewRecord_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("query");
        QTest::newRow("states of a new address") << 2 << "Lookup.State" << "";
        // Blank country and blank state joined by the separator leave just the bar.
        QTest::newRow("municipalities of a new address") << 2 << "Lookup.City" << "|";
        QTest::newRow("models of a new brand and model") << 3 << "Lookup.Model" << "";
    }
    void dialogListsOfANewRecord()
    {
        QFETCH(int, tab);
        QFETCH(QString, action);
        QFETCH(QString, query);
        auto editor = _editor(_existing, false);
        _runs->scripts.enqueue({{}, Script::Action::close});
        QVERIFY(run(editor->openTabDialog(tab)).ok());
        QCOMPARE(_runs->setups.size(), 1);
        QStringList asked; // the Ficha's own lists aside
        // Compared by query text, because the editor sends a Lookup.State for its own country, PT,
        // under the same action.
        for (const auto &request : _backend->requestsFor(action))
            asked << request.elementText("Query");
        QCOMPARE(asked.count(query), 1);
    }

    void contactMethods()
    {
        // The two contacts spell their number and name differently, and both spellings must work
        // for the selection.
        const Row ana{{"Contacto", "7"}, {"Nome", "Ana"}};
        const Row rui{{"Numero_Contacto", "8"}, {"Nome_Contacto", "Rui"}};
        // The number returned is the contact's own followed by 00, so it tells whose methods are
        // shown. Contact 7 answers 300 ms late, after contact 8 has been selected.
        _backend->setResponder("Entity.ContactMethod.Query", [](const FakeBackend::Request &request) {
            const QString contact = request.elementText("Query").section(u'|', 1);
            return rowsReply({Row{{"Tipo_Contacto", "TEL"}, {"Numero", contact + "00"}, {"Data", "2024"}}},
                             contact == u"7" ? 300 : 0);
        });
        _backend->setReply("Lookup.EntityContactType",
                           rowsReply({Row{{"Tipo_Contacto", "TEL"}, {"Descricao", "Telefone"}},
                                      Row{{"Tipo_Contacto", "EML"}, {"Descricao", "E-mail"}}}));
        _backend->setReply("Entity.ContactMethod.Create", rowsReply({Row{{"Confirmado", "1"}}}));
        // An empty reply to an update: for this kind it does not count as confirmed.
        _backend->setReply("Entity.ContactMethod.Update", rowsReply({}));
        auto editor = _editor(_existing, false);
        QCOMPARE(editor->contactMethodsHeading(), QStringLiteral("Formas de contacto — selecione um contacto"));
        QVERIFY(run(editor->openContactMethod()).ok()); // no contact: nothing opens
        QVERIFY(_runs->setups.isEmpty());

        // The methods of a contact no longer selected are dropped.
        editor->selectTab(EntitySubRecords::contacts);
        // Started without waiting, so that the second selection overtakes it.
        TaskStarter::start(editor.get(), editor->selectContact(ana));
        QVERIFY(run(editor->selectContact(rui)).ok());
        // Both were sent; over TLS either may reach the server first.
        QStringList queried;
        // All queries are collected because their order is not certain; only the presence of the
        // first contact's is checked.
        for (const FakeBackend::Request &sent : _backend->requestsFor("Entity.ContactMethod.Query"))
            queried << sent.elementText("Query");
        QVERIFY(queried.contains(QStringLiteral("C1|7")));
        // Beyond the 300 ms of the late reply, so it has arrived and could have replaced the list.
        QTest::qWait(500);
        QCOMPARE(editor->contactMethods().size(), 1);
        // 8 with 00 added: these are Rui's methods, not Ana's 700.
        QCOMPARE(editor->contactMethods().first().value(u"Numero"), QStringLiteral("800"));
        QVERIFY(!editor->contactMethodsLoading());
        QCOMPARE(editor->contactMethodsHeading(), QStringLiteral("Formas de contacto — Rui"));

        // A new method of the selected contact; its methods are read again.
        _runs->scripts.enqueue({[](EntityTabDialogController &dialog) {
            // The type is picked from a list and so goes through choose(), while the number is
            // simply set.
            dialog.choose(QStringLiteral("Tipo_Contacto"), QStringLiteral("EML"));
            dialog.setValue(QStringLiteral("Numero"), QStringLiteral("rui@loja.pt"));
        }});
        QVERIFY(run(editor->openContactMethod()).ok());
        QCOMPARE(_runs->setups.last().title, QStringLiteral("Forma de contacto"));
        QCOMPARE(_text(_runs->errors.last()), QStringLiteral("<none>"));
        const auto created = _backend->requestsFor("Entity.ContactMethod.Create");
        QCOMPARE(created.size(), 1);
        // The whole row is compared, so no further field may be sent. Entity and contact are added
        // by the editor; the script typed neither.
        QCOMPARE(sentFields(created.first()),
                 (Row{{"Entidade", "C1"}, {"Contacto", "8"}, {"Tipo_Contacto", "EML"}, {"Numero", "rui@loja.pt"}}));
        // Two for the selections, one before the create and one after it.
        QCOMPARE(_backend->requestsFor("Entity.ContactMethod.Query").size(), 4);

        // An existing method keeps its type; an unconfirmed write stays in
        // the dialog.
        _runs->scripts.enqueue({_set({{"Tipo_Contacto", "EML"}, {"Numero", "911"}})});
        // The script tries to change the type to EML along with the number.
        QVERIFY(run(editor->openContactMethod(editor->contactMethods().first())).ok());
        QCOMPARE(_backend->requestsFor("Entity.ContactMethod.Update").size(), 1);
        // The type stays as it was read, whatever the dialog was given.
        QCOMPARE(sentFields(_backend->requestsFor("Entity.ContactMethod.Update").first()).value(u"Tipo_Contacto"),
                 QStringLiteral("TEL"));
        QCOMPARE(_text(_runs->errors.last()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        // Two more reads, as for the create: before the write, and after it to see whether the
        // change is there.
        QCOMPARE(_backend->requestsFor("Entity.ContactMethod.Query").size(), 6);

        // A written contact ends the selection.
        _runs->scripts.enqueue({_set({{"Nome", "Marta"}})});
        QVERIFY(run(editor->openTabDialog(1)).ok());
        // The list of contacts is read again after the write, so the selected row may be out of
        // date.
        QVERIFY(!editor->selectedContact());
        QVERIFY(editor->contactMethods().isEmpty());
    }

    void files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The extension is in capitals, and the file type sent below must still be recognised.
        QFile note(dir.filePath("Nota.PDF"));
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write("abc") == 3);
        note.close();
        QFile huge(dir.filePath("disco.iso"));
        // resize() sets the length without writing the contents. A file of 64 GB makes a reading
        // attempt before the size check show.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(64) * 1024 * 1024 * 1024));
        huge.close();

        const Row stored{{"Ficheiro", "F1"},
                         {"Nome_Ficheiro", "contrato.pdf"},
                         {"NOME", "Contrato"},
                         {"HL", "files.example.com/f1.pdf"},
                         {"Data", "2024-05-02"}};
        _backend->setReply("Entity.File.Query", rowsReply({stored}));
        // The first upload takes this empty, unconfirmed reply; later ones take the confirmed one
        // set next.
        _backend->enqueue("Entity.File.Upload", rowsReply({}));
        _backend->setReply("Entity.File.Upload", rowsReply({Row{{"Confirmado", "1"}}}));
        _backend->setReply("Entity.File.Delete", rowsReply({Row{{"Confirmado", "1"}}}));
        auto editor = _editor(_existing, false);
        editor->selectTab(EntitySubRecords::files);
        QTRY_VERIFY(editor->tabRows(6));

        // Over the limit: refused from its size, never read.
        _chooser->enqueue(huge.fileName());
        QVERIFY(run(editor->chooseFile()).ok());
        QCOMPARE(_text(editor->tabError()), QStringLiteral("Escolha um ficheiro não vazio até 25 MB."));
        // A refused file is not kept, so it cannot be uploaded afterwards.
        QVERIFY(!editor->chosenFile());

        _chooser->enqueue(note.fileName());
        QVERIFY(run(editor->chooseFile()).ok());
        // A good choice also clears the message of the refused one.
        QVERIFY(!editor->tabError());
        QCOMPARE(editor->chosenFile()->name, QStringLiteral("Nota.PDF"));

        // An unconfirmed upload keeps the file for another try.
        editor->setFileDescription(QStringLiteral("Nota"));
        QVERIFY(run(editor->uploadFile()).ok());
        QCOMPARE(_text(editor->tabError()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(editor->chosenFile());
        // The editor is free again after the unconfirmed upload, which the second try needs.
        QVERIFY(!editor->uploading());

        // A description of blanks counts as none and is missing from the fields compared below.
        editor->setFileDescription(QStringLiteral("  "));
        QVERIFY(run(editor->uploadFile()).ok());
        QVERIFY(!editor->tabError());
        const Row sent = sentFields(_backend->requestsFor("Entity.File.Upload").last());
        // The contents go as Base64, where the three bytes abc become YWJj. The size is that of
        // the file, not of the encoded text.
        QCOMPARE(sent,
                 (Row{{"Entidade", "C1"},
                      {"Nome_Ficheiro", "Nota.PDF"},
                      {"Tipo_Ficheiro", "application/pdf"},
                      {"Tamanho_Ficheiro", "3"},
                      {"Conteudo", "YWJj"}}));
        QVERIFY(!editor->chosenFile());
        // A confirmed upload empties the form for the next file.
        QCOMPARE(editor->fileDescription(), QString());
        // The first; before and after the unconfirmed upload; before and
        // after this one.
        QCOMPARE(_backend->requestsFor("Entity.File.Query").size(), 5);

        // Opening: https only.
        editor->openFile(stored);
        // The stored link has no scheme and is completed with https before it is opened.
        QCOMPARE(_opener->opened, (QList<QUrl>{QUrl("https://files.example.com/f1.pdf")}));
        Row plain = stored;
        // A link that names http is refused, not rewritten to https.
        plain.insert("HL", "http://files.example.com/f1.pdf");
        editor->openFile(plain);
        QCOMPARE(_text(editor->tabError()),
                 QStringLiteral("O servidor não devolveu uma ligação HTTPS válida para o ficheiro."));
        // Still the one link from before: the refused one did not reach the opener.
        QCOMPARE(_opener->opened.size(), 1);

        // Deleting asks first; a system file is never deleted.
        _dialogs->setNextAnswer(false);
        QVERIFY(run(editor->deleteFile(stored)).ok());
        QVERIFY(_backend->requestsFor("Entity.File.Delete").isEmpty());
        // The refusal set above held for one question only, so this time the deletion is
        // confirmed.
        QVERIFY(run(editor->deleteFile(stored)).ok());
        QCOMPARE(_dialogs->asked().last(), (ScriptedDialogs::Question{"Eliminar ficheiro", "Eliminar registo?"}));
        // The description is read from NOME and sent as Descricao, and the link is not sent at
        // all.
        QCOMPARE(sentFields(_backend->requestsFor("Entity.File.Delete").first()),
                 (Row{{"Entidade", "C1"},
                      {"Ficheiro", "F1"},
                      {"Nome_Ficheiro", "contrato.pdf"},
                      {"Descricao", "Contrato"},
                      {"Data", "2024-05-02"}}));
        // One more than the five before: the list is read once after the confirmed deletion.
        QCOMPARE(_backend->requestsFor("Entity.File.Query").size(), 6);
        Row system = stored;
        // This flag marks the file as the system's own.
        system.insert("Sistema", "1");
        const auto asked = _dialogs->asked().size();
        QVERIFY(run(editor->deleteFile(system)).ok());
        // No new question was asked, so the deletion stops before it reaches the user.
        QCOMPARE(_dialogs->asked().size(), asked);

        // An empty reply leaves the deletion unconfirmed, and the file is still in the list when
        // it is read again.
        _backend->setReply("Entity.File.Delete", rowsReply({}));
        QSignalSpy notices(editor.get(), &EntityEditorController::notice);
        QVERIFY(run(editor->deleteFile(stored)).ok());
        // A deletion has no dialog of its own to show the outcome in, so it comes as a notice.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
    }

    void mapAddress()
    {
        _backend->setReply("Lookup.Country", rowsReply({Row{{"Pais", "PT"}, {"Descricao", "Portugal"}}}));
        auto editor = _editor(_existing, false);
        // Street and number are joined by a blank, as are postal code and its description. The
        // country appears by its name from the list, not as PT.
        QCOMPARE(editor->mapAddress(), QStringLiteral("Rua Augusta 120, Lisboa, 1100-048 Lisboa, Portugal"));
        // BR is not in the country list, so no name is known for it and the address ends in the
        // code itself.
        editor->chooseLookup(QStringLiteral("Pais"), QStringLiteral("BR"));
        // The field for the state registration appears once the country is BR.
        QVERIFY(editor->showsStateRegistration());
        QVERIFY(editor->mapAddress().endsWith(QStringLiteral(", BR")));
        auto blank = _editor(Row{{"Pais", ""}}, true);
        // With no address parts filled the result is empty, without stray commas or blanks.
        QCOMPARE(blank->mapAddress(), QString());
    }
};

// Q_OBJECT is used in this source file, so the moc code is included at its end.
QTEST_MAIN(TestEntityEditorController)
#include "tst_entity_editor_controller.moc"
