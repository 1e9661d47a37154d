// The card dialog's flows against the fake back end: per-tab reads, the
// Data tab's checks and the save of changed fields only, the on-hold box,
// and the inputs of the users, notes, files, map and links tabs.
#include "kanban_fixture.h"
#include "platform/file_chooser.h"
#include "platform/url_opener.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "services/client/write_outcome.h"
#include "services/client/brevant_service.h"
#include "services/kanban/kanban_literal.h"
#include "task_runner.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;
using namespace KanbanFixture;
using Tab = KanbanCardDialogController::Tab;

// Row is made known to Qt's meta-type system for the RowList columns that the data-driven tests
// below carry. It has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Row)

namespace {

// Builds one row of a "Kanban.Read" reply. The field's definition travels as JSON text in Payload,
// while the stamp and caption stand beside it; the stamp is what a save sends back with the
// changed value.
Row _field(const QString &json, const QString &stamp = {}, const QString &caption = {})
{
    return Row{{"Payload", json}, {"Stamp", stamp}, {"Descricao", caption}};
}

// The card most tests start from. Its order matters: numbersAndRequired() picks fields by place, 0
// being "titulo" and 2 "valor". Of the rest, "ref" is read-only and "cab" is an object entry with
// no value, so neither is ever part of a save.
const RowList _standardFields{
    _field(R"({"bind":"titulo","label":"Título","value":"Montra","required":"true"})", "s0"),
    _field(R"({"bind":"obs","label":"Observações","type":"textarea","value":"Montra"})", "s1"),
    _field(R"({"bind":"valor","label":"Valor","type":"money","value":"10.5","required":"true"})", "s2"),
    _field(R"({"bind":"ref","label":"Referência","value":"R-1","ReadOnly":"true"})", "s3"),
    _field(R"({"bind":"cab","label":"Cabeçalho","object":"true"})"),
};

// Makes a file of an exact size by resizing it, with no content written, so a file at the size
// limit costs no buffer here. A failure ends the run with qFatal, because QVERIFY returns without
// a value and cannot be used in a function that returns one.
QString _file(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make the test file");
    return path;
}

} // namespace

// Each test gets a fresh back end from init() and a loaded controller from _dialog(), sets the
// replies the next step needs, waits for a flow with run(), then checks both the controller's
// state and the requests the back end recorded. The request counts are absolute, so an extra read
// or write added to a flow shows up here.
class TestKanbanCardDialogController : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;
    // Shared with Dialogs, so a test can set the next answer and look at what was asked.
    std::shared_ptr<ScriptedDialogs> _dialogs;

    // Gives a controller whose Data tab has already been read, so the count of "Kanban.Read"
    // requests starts at 1 for every test that uses it once. The text in `extra` is pasted into
    // the card's literal as further members, for example "Wait: 'Yes'" for a card on hold.
    KanbanCardDialogController *_dialog(const QString &extra = {}, const RowList &fields = _standardFields)
    {
        // This reply stays in force after the first read. A later read therefore brings the
        // original values back unless the test replaces the reply first.
        _backend->setReply("Kanban.Read", FakeBackend::ok(FakeBackend::rows(fields)));
        auto service = BrevantService::create({.api = _backend->url().toString()});
        // A file of the largest size goes out in one post: on a loaded
        // machine it can take longer than the program's own limit.
        service->setTimeLimits({.standard = std::chrono::minutes(2)});
        const KanbanService api(service, session);
        // Holds a single user on purpose: notes() and users() expect "ana" to be preselected, and
        // the template entry must not be taken for a user.
        const RowList lookup{{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana"}},
                             {{"Kind", "Template"}, {"Code", "T1"}, {"Label", "Loja"}}};
        KanbanCard card{KanbanLiteral::parse("{id: 'c-7', label: 'Montra', " + extra + "}").toMap(), "1"};
        auto *dialog = new KanbanCardDialogController(api, card, lookup, this);
        // A failed first read would make each later check meaningless, so it ends the run at once
        // instead of handing out a half-loaded controller.
        if (!run(dialog->load(Tab::data)).ok())
            qFatal("the first read failed");
        return dialog;
    }

private Q_SLOTS:
    // A new back end for each test starts with no recorded requests and no replies left from the
    // test before.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }
    // The dialogs, file chooser and URL opener are set for the whole process, so they are reset
    // here even for tests that never set them; otherwise one test's answers would reach the next.
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        FileChooser::setInstance(nullptr);
        UrlOpener::setInstance(nullptr);
        delete _backend;
    }

    // Two ways to have nothing to edit: a card with no rows at all, and one whose only row is an
    // object entry. The second has a field to list, yet it must not make the card editable or
    // allow a save.
    void noFields()
    {
        auto *empty = _dialog({}, {});
        QVERIFY(empty->fields().isEmpty());
        QVERIFY(!empty->anyEditable());
        auto *objects = _dialog({}, {_field(R"({"bind":"cab","object":"true"})")});
        QVERIFY(!objects->anyEditable());
        QVERIFY(!objects->canSave());
    }

    void saveSendsOnlyChangedFields()
    {
        auto *dialog = _dialog();
        QVERIFY(dialog->canSaveFromHeader());
        // A save with no edits still ends well, but it sends nothing.
        QVERIFY(run(dialog->save()).ok());
        QVERIFY(_backend->requestsFor("Kanban.Save").isEmpty()); // nothing edited
        QVERIFY(!dialog->errorText());
        QVERIFY(!dialog->savedNotice()); // and nothing said

        dialog->setValue("obs", "Montra & vitrine");
        // "ref" is read-only in _standardFields, so this value must not reach the server: the
        // Values checked below hold "obs" alone.
        dialog->setValue("ref", "mudado");
        _backend->setReply("Kanban.Save", confirmed());
        QVERIFY(run(dialog->save()).ok());
        const auto saves = _backend->requestsFor("Kanban.Save");
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.first().elementText("Query"), QStringLiteral("c-7"));
        // Only the edited field is sent, under its own id and with the stamp "s1" it was read
        // with. The "&" typed by the user has to be escaped, as Values is itself a piece of XML.
        QCOMPARE(saves.first().children("xml").value(u"Values"),
                 QStringLiteral("<fields><field id=\"obs\" stamp=\"s1\">Montra &amp; vitrine</field></fields>"));
        QVERIFY(dialog->changed());
        // One read came from _dialog() and one from the confirmed save. The reply is still the
        // original one, which is why "obs" goes back to "Montra" below.
        QCOMPARE(_backend->requestsFor("Kanban.Read").size(), 2); // read again, forced
        QCOMPARE(dialog->value("obs"), QStringLiteral("Montra")); // the server's values again
        // The fields read again look as they did: the dialog says the save
        // went through, until the next edit.
        QCOMPARE(dialog->savedNotice(), QStringLiteral("Cartão gravado."));
        // This edit does two things: it takes the notice away, and it gives the next save
        // something to send. Without it that save would send no request, and the count of 2 would
        // not be reached.
        dialog->setValue("obs", "Montra de Natal");
        QVERIFY(!dialog->savedNotice());

        // A save the server does not confirm says so, and nothing else.
        _backend->setReply("Kanban.Save", confirmed(false));
        QVERIFY(run(dialog->save()).ok());
        QCOMPARE(_backend->requestsFor("Kanban.Save").size(), 2);
        QVERIFY(dialog->errorText());
        QVERIFY(!dialog->savedNotice());
    }

    // A save of unknown outcome: the fields read again tell by what the
    // save sent; whatever they say, the values typed stay on screen until
    // the save shows, so a repeat is the user's informed choice.
    void unclearSaveKeepsWhatWasTyped_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("storedObs");
        QTest::addColumn<QString>("storedValue");
        QTest::addColumn<QString>("storedTitle");
        // The expected outcome is carried as an int and turned back into a Reread in the test, so
        // the enum needs no meta-type of its own.
        QTest::addColumn<int>("found");
        // The card held "Montra" and "10.5", and the save sent "Montra & vitrine" and "12.5". Both
        // fields still at their old values mean the save does not show. The next row adds a
        // changed title, which was not sent and so must not alter that answer.
        QTest::newRow("not saved") << "Montra" << "10.5" << "Montra" << int(Reread::notShown);
        QTest::newRow("not saved, the title changed by someone")
            << "Montra" << "10.5" << "Vitrine" << int(Reread::notShown);
        // "Outra" is neither the old text nor the one sent, so the read cannot tell whether the
        // save went through before someone else wrote.
        QTest::newRow("changed by someone to another text") << "Outra" << "10.5" << "Montra" << int(Reread::unclear);
        // The stored "12.50" must count as the "12.5" that was sent: amounts match by value, not
        // by their text.
        QTest::newRow("saved") << "Montra & vitrine" << "12.50" << "Montra" << int(Reread::shown);
    }

    void unclearSaveKeepsWhatWasTyped()
    {
        QFETCH(QString, storedObs);
        QFETCH(QString, storedValue);
        QFETCH(QString, storedTitle);
        QFETCH(int, found);
        auto *dialog = _dialog();
        dialog->setValue("obs", "Montra & vitrine");
        dialog->setValue("valor", "12,5");
        _backend->setReply("Kanban.Save", confirmed());
        // The back end records the request but its answer never arrives, so the controller cannot
        // know from the reply whether the save was done.
        _backend->setSpoil("Kanban.Save", FakeBackend::Spoil::dropReply);
        // The stamps of the three editable fields are new in every case, also in "not saved", so a
        // changed stamp alone must not be taken as a sign that the save went through.
        const RowList after{
            _field(QStringLiteral(R"({"bind":"titulo","label":"Título","value":"%1","required":"true"})").arg(storedTitle),
                   "s0b"),
            _field(QStringLiteral(R"({"bind":"obs","label":"Observações","type":"textarea","value":"%1"})").arg(storedObs),
                   "s1b"),
            _field(QStringLiteral(R"({"bind":"valor","label":"Valor","type":"money","value":"%1","required":"true"})")
                       .arg(storedValue),
                   "s2b"),
            _field(R"({"bind":"ref","label":"Referência","value":"R-1","ReadOnly":"true"})", "s3"),
        };
        // Set only after _dialog() has done the first read, so the controller compares these rows
        // with the original ones.
        _backend->setReply("Kanban.Read", FakeBackend::ok(FakeBackend::rows(after)));
        QVERIFY(run(dialog->save()).ok());
        QCOMPARE(_backend->requestsFor("Kanban.Save").size(), 1);
        QCOMPARE(_backend->requestsFor("Kanban.Read").size(), 2);
        const auto reread = WriteOutcomes::Reread(found);
        QCOMPARE(dialog->errorText(), WriteOutcomes::rereadText(reread));
        QVERIFY(!dialog->savedNotice()); // what the read found is said instead
        if (reread == WriteOutcomes::Reread::shown) {
            QCOMPARE(dialog->value("obs"), storedObs); // the server's values once it shows
            QCOMPARE(dialog->value("valor"), storedValue);
        } else {
            QCOMPARE(dialog->value("obs"), QStringLiteral("Montra & vitrine"));
            // Typed as "12,5": the value kept on screen is the one with the decimal point, as it
            // was sent.
            QCOMPARE(dialog->value("valor"), QStringLiteral("12.5"));
            QVERIFY(!dialog->changed());
        }
    }

    // `field` is a place in _standardFields, `check` the message under the field and `header` the
    // message the save leaves for the whole dialog. An empty `sent` means that no save may go out.
    void numbersAndRequired_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("sent");
        QTest::newRow("comma becomes a point") << 2 << " 12,5 " << "" << "" << "12.5";
        QTest::newRow("not a number") << 2 << "1,2,3" << "Número inválido" << "" << "";
        // A grouped number is refused rather than read as 1234.5, so the user never saves an
        // amount other than the one meant.
        QTest::newRow("grouped") << 2 << "1.234,5" << "Número inválido" << "" << "";
        QTest::newRow("point in a number field") << 2 << "." << "Número inválido" << "" << "";
        QTest::newRow("blank required") << 2 << "  " << "Campo obrigatório" << "" << "";
        // "titulo" is a text field, so a point passes its own check. The save still treats it as
        // not filled in and says so in the header, naming the field by its label.
        QTest::newRow("only a point") << 0 << "." << "" << "Preencha o campo Título." << "";
    }
    void numbersAndRequired()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, check);
        QFETCH(QString, header);
        QFETCH(QString, sent);
        auto *dialog = _dialog();
        const KanbanField edited = dialog->fields().at(field);
        QCOMPARE(KanbanCardDialogController::fieldError(edited, typed).value_or(QString()), check);
        dialog->setValue(edited.id(), typed);
        _backend->setReply("Kanban.Save", confirmed());
        QVERIFY(run(dialog->save()).ok());
        QCOMPARE(dialog->errorText().value_or(QString()), header);
        const auto saves = _backend->requestsFor("Kanban.Save");
        QCOMPARE(saves.size(), sent.isEmpty() ? 0 : 1);
        // The match runs from the ">" before the value to the closing tag, so spaces left around
        // "12.5" would make it fail.
        if (!sent.isEmpty())
            QVERIFY(saves.first().children("xml").value(u"Values").contains(">" + sent + "</field>"));
    }

    // A card on hold locks its fields and its save. Taking it off hold writes Wait as "0", unlocks
    // both and reads the Data tab again, which makes two reads with the one from _dialog().
    void onHoldLocksAndUnlocks()
    {
        auto *dialog = _dialog("Wait: 'Yes'");
        QVERIFY(dialog->waiting());
        QVERIFY(dialog->locked(dialog->fields().first()));
        QVERIFY(!dialog->canSave());
        _backend->setReply("Kanban.Wait", confirmed());
        QVERIFY(run(dialog->setWaiting(false)).ok());
        QCOMPARE(_backend->requestsFor("Kanban.Wait").first().children("xml").value(u"Wait"), QStringLiteral("0"));
        QVERIFY(!dialog->waiting());
        QVERIFY(!dialog->locked(dialog->fields().first()));
        QVERIFY(dialog->canSave());
        QCOMPARE(_backend->requestsFor("Kanban.Read").size(), 2);

        // This second controller makes its own read on the same back end, so it comes after the
        // read count is checked. A cancelled card is locked like one on hold, here with "yes" in
        // lower case.
        auto *cancelled = _dialog("Canceled: 'yes'");
        QVERIFY(cancelled->locked(cancelled->fields().first()));
        QVERIFY(!cancelled->canSave());
    }

    // A stored value missing from its list must still be shown, or opening the card would lose it.
    // "Z" is added last with a generic text, while "H" is already listed and a blank value adds
    // nothing, so both leave one option.
    void pickListChoices()
    {
        const KanbanField priority{KanbanLiteral::parse("{options: [{value: 'H', Name: 'Alta'}]}").toMap(), {}};
        QCOMPARE(KanbanFieldChoices::lovOptions(priority, "Z").last(), (KanbanOption{"Z", "Sem descrição"}));
        QCOMPARE(KanbanFieldChoices::lovOptions(priority, "H").size(), 1);
        QCOMPARE(KanbanFieldChoices::lovOptions(priority, "").size(), 1);
        QCOMPARE(KanbanFieldChoices::colorOptions("navy").size(), 13);
        // A colour name is found whatever its case and given back in the list's spelling. A colour
        // code that is not in the list is kept as it is and offered last as the current colour.
        QCOMPARE(KanbanFieldChoices::colorValue("navy"), QStringLiteral("Navy"));
        QCOMPARE(KanbanFieldChoices::colorOptions("#12AB34").last(), (KanbanOption{"#12AB34", "Cor atual"}));
        QCOMPARE(KanbanFieldChoices::colorValue("#12AB34"), QStringLiteral("#12AB34"));
    }

    void tabsReadOnceAndRetry()
    {
        auto *dialog = _dialog();
        // A queued reply is used once, ahead of the standing one set with setReply, so only the
        // first read of the tab fails.
        _backend->enqueue("Kanban.History", FakeBackend::status(500, FakeBackend::fault("Falhou")));
        // The flow ends well although the server answered 500: the failure is kept as that tab's
        // error instead of being the result of the call.
        QVERIFY(run(dialog->selectTab(Tab::history)).ok());
        QVERIFY(dialog->tabError(Tab::history).has_value());
        _backend->setReply("Kanban.History", FakeBackend::ok(FakeBackend::rows({{{"Utilizador", "ana"}}})));
        // The second argument forces a read, and a good one clears the tab's error.
        QVERIFY(run(dialog->load(Tab::history, true)).ok()); // "Tentar novamente"
        QVERIFY(!dialog->tabError(Tab::history));
        QCOMPARE(dialog->tabRows(Tab::history)->size(), 1);
        QVERIFY(run(dialog->selectTab(Tab::data)).ok());
        QVERIFY(run(dialog->selectTab(Tab::history)).ok());
        // The failed read and the retry make two. Going to Data and back adds none, as both tabs
        // have been read by then.
        QCOMPARE(_backend->requestsFor("Kanban.History").size(), 2);
        QCOMPARE(_backend->requestsFor("Kanban.Read").size(), 1);
    }

    void notes()
    {
        auto *dialog = _dialog();
        QCOMPARE(dialog->recipient, QStringLiteral("ana"));
        // A note of spaces alone counts as empty and is dropped without a request.
        dialog->noteText = "   ";
        QVERIFY(run(dialog->addNote()).ok());
        QVERIFY(_backend->requestsFor("Kanban.Note.Add").isEmpty());

        dialog->noteText = "Ligar ao cliente";
        _backend->enqueue("Kanban.Note.Add", confirmed(false));
        QVERIFY(run(dialog->addNote()).ok());
        // Unconfirmed: the notes, read as it started and again after, do
        // not hold it, so it stays typed for a repeat.
        QCOMPARE(dialog->noteText, QStringLiteral("Ligar ao cliente"));
        QCOMPARE(dialog->errorText(), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QCOMPARE(_backend->requestsFor("Kanban.Notes").size(), 2);

        _backend->setReply("Kanban.Note.Add", confirmed());
        QVERIFY(run(dialog->addNote()).ok());
        QVERIFY(dialog->noteText.isEmpty());
        // Each add that goes out reads the notes before and after its write, so two adds make four
        // reads; the blank note above made none.
        QCOMPARE(_backend->requestsFor("Kanban.Notes").size(), 4);

        _backend->setReply("Kanban.Note.React", confirmed());
        // The row is passed as the table would give it. A like is sent as both flags, Like "1" and
        // Dislike "0", with the row's own key and date.
        QVERIFY(run(dialog->react({{"IDMessage", "m9"}, {"Data", "2026-05-01"}}, true)).ok());
        const Row sent = _backend->requestsFor("Kanban.Note.React").first().children("xml");
        QCOMPARE(sent.value(u"IDMessage"), QStringLiteral("m9"));
        QCOMPARE(sent.value(u"Like"), QStringLiteral("1"));
        QCOMPARE(sent.value(u"Dislike"), QStringLiteral("0"));
        QCOMPARE(sent.value(u"Data"), QStringLiteral("2026-05-01"));
    }

    void users()
    {
        auto *dialog = _dialog();
        QCOMPARE(dialog->selectedUser, QStringLiteral("ana"));
        // "All" cannot be deleted, and the refusal comes before the user is asked anything.
        QVERIFY(run(dialog->deleteUser({{"UserID", "All"}})).ok());
        QVERIFY(_dialogs->asked().isEmpty());
        // First the question is answered with no, and nothing may be sent; the same call answered
        // with yes then sends the one delete.
        _dialogs->setNextAnswer(false);
        QVERIFY(run(dialog->deleteUser({{"UserID", "rui"}})).ok());
        QVERIFY(_backend->requestsFor("Kanban.User.Delete").isEmpty());
        _backend->setReply("Kanban.User.Delete", confirmed());
        _dialogs->setNextAnswer(true);
        QVERIFY(run(dialog->deleteUser({{"UserID", "rui"}})).ok());
        QCOMPARE(_backend->requestsFor("Kanban.User.Delete").first().children("xml").value(u"User"), QStringLiteral("rui"));

        _backend->setReply("Kanban.User.Add", confirmed());
        dialog->coOwner = true;
        // Adds the preselected user, "ana", with the tick box sent as "1".
        QVERIFY(run(dialog->addUser()).ok());
        const Row added = _backend->requestsFor("Kanban.User.Add").first().children("xml");
        QCOMPARE(added.value(u"User"), QStringLiteral("ana"));
        QCOMPARE(added.value(u"CoOwner"), QStringLiteral("1"));
    }

    void files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(chooser);
        auto *dialog = _dialog();
        // The chooser hands these out in order, one to each chooseFile(): a file exactly at the
        // limit, which is taken, one a single byte over it and an empty one, which are both
        // refused.
        chooser->enqueue(_file(dir, "CONTRATO.PDF", KanbanFiles::maximumSize));
        chooser->enqueue(_file(dir, "grande.pdf", KanbanFiles::maximumSize + 1));
        chooser->enqueue(_file(dir, "vazio.txt", 0));
        QVERIFY(run(dialog->chooseFile()).ok());
        QCOMPARE(dialog->pickedFile()->name, QStringLiteral("CONTRATO.PDF"));
        for (int i = 0; i < 2; ++i) {
            QVERIFY(run(dialog->chooseFile()).ok());
            QCOMPARE(dialog->errorText(), std::optional<QString>("Escolha um ficheiro não vazio até 4 MB."));
            QCOMPARE(dialog->pickedFile()->name, QStringLiteral("CONTRATO.PDF")); // the earlier choice stays
        }
        _backend->setReply("Kanban.File.Add", confirmed());
        dialog->fileDescription = "Contrato assinado";
        QVERIFY(run(dialog->addFile()).ok());
        QCOMPARE(_backend->requestsFor("Kanban.File.Add").size(), 1);
        const Row sent = _backend->requestsFor("Kanban.File.Add").first().children("xml");
        // The file's own elements must come in this order. The keys before Nome_Ficheiro are left
        // out of the comparison.
        QCOMPARE(sent.keys().mid(sent.keys().indexOf("Nome_Ficheiro")),
                 QStringList({"Nome_Ficheiro", "Descricao", "Tipo", "Conteudo"}));
        // The type comes from the name's ending whatever its case, here ".PDF"; a name with no
        // ending, as in the last check of this test, falls back to the generic binary type.
        QCOMPARE(sent.value(u"Tipo"), QStringLiteral("application/pdf"));
        // Decoding the content gives the full size again, so a file at the limit is sent whole.
        QCOMPARE(QByteArray::fromBase64(sent.value(u"Conteudo").toLatin1()).size(), KanbanFiles::maximumSize);
        QVERIFY(!dialog->pickedFile());
        QVERIFY(dialog->fileDescription.isEmpty());
        QCOMPARE(KanbanFiles::uploadFields({"LEIAME", "x"}, {}).value(u"Tipo"), QStringLiteral("application/octet-stream"));
    }

    // An empty `opened` means the address must be refused. Only http and https get through; text
    // with no scheme is trimmed and taken as https.
    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::newRow("no scheme") << " loja.example.pt/catalogo " << "https://loja.example.pt/catalogo";
        QTest::newRow("http") << "http://loja.example.pt" << "http://loja.example.pt";
        QTest::newRow("ftp refused") << "ftp://loja.example.pt" << "";
        QTest::newRow("script refused") << "javascript:alert(1)" << "";
        QTest::newRow("file refused") << "file:///etc/passwd" << "";
        QTest::newRow("blank refused") << "" << "";
    }
    void links()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        auto opener = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(opener);
        auto *dialog = _dialog();
        dialog->openUrl(text);
        if (opened.isEmpty()) {
            QVERIFY(opener->opened.isEmpty());
            QCOMPARE(dialog->errorText(), std::optional<QString>("Endereço de ficheiro/link inválido."));
        } else {
            QCOMPARE(opener->opened, QList<QUrl>({QUrl(opened)}));
            QVERIFY(!dialog->errorText());
        }
    }

    // A good address whose browser cannot be started says so, not that the
    // address is wrong.
    void aBrowserThatCannotStartIsSaid()
    {
        // Refuses every address, so the failure can only come from the opening and not from the
        // check of the address, which is a good one.
        struct NoBrowser : UrlOpener {
            bool open(const QUrl &) override { return false; }
        };
        UrlOpener::setInstance(std::make_shared<NoBrowser>());
        auto *dialog = _dialog();
        dialog->openUrl(QStringLiteral("https://loja.example.pt"));
        QCOMPARE(dialog->errorText(),
                 std::optional<QString>("Não foi possível abrir o navegador para a impressão."));
    }

    void addLinkKeepsInputsUntilConfirmed()
    {
        auto *dialog = _dialog();
        dialog->linkUrl = "https://loja.example.pt";
        dialog->linkNote = "Catálogo";
        // The two replies are used in turn: after the unconfirmed add the inputs stay for a
        // repeat, and after the confirmed one they are cleared.
        _backend->enqueue("Kanban.Link.Add", confirmed(false));
        QVERIFY(run(dialog->addLink()).ok());
        QCOMPARE(dialog->linkUrl, QStringLiteral("https://loja.example.pt"));
        _backend->enqueue("Kanban.Link.Add", confirmed());
        QVERIFY(run(dialog->addLink()).ok());
        QVERIFY(dialog->linkUrl.isEmpty());
        QVERIFY(dialog->linkNote.isEmpty());
        const Row sent = _backend->requestsFor("Kanban.Link.Add").last().children("xml");
        QCOMPARE(sent.value(u"Observacao"), QStringLiteral("Catálogo"));
    }

    // A link write whose answer was lost is judged by what it sent: an add
    // by a new row holding its address, against the links as read when it
    // started; a delete by its row gone. Another row that changed or came
    // meanwhile does not make it done, nor one like it that came after the
    // tab was read but before the add.
    void lostLinkWriteJudgedByItsKind_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<RowList>("atStart"); // the links as the add starts
        QTest::addColumn<RowList>("after");
        QTest::addColumn<int>("found");
        const Row first{{"Link", "l1"}, {"URL", "https://a.example.pt"}};
        const Row second{{"Link", "l2"}, {"URL", "https://b.example.pt"}};
        const Row renamed{{"Link", "l1"}, {"URL", "https://c.example.pt"}};
        const Row like{{"Link", "l3"}, {"URL", "https://d.example.pt"}, {"Observacao", ""}};
        const RowList shown{first, second};
        using Reread = WriteOutcomes::Reread;
        QTest::newRow("added") << true << shown << RowList{first, second, like} << int(Reread::shown);
        QTest::newRow("not added, another row changed") << true << shown << RowList{renamed, second} << int(Reread::notShown);
        // There is a new row, but with another address than the one sent, so the read neither
        // shows the add nor rules it out.
        QTest::newRow("not added, another link added")
            << true << shown << RowList{first, second, {{"Link", "l3"}, {"URL", "https://e.example.pt"}, {"Observacao", ""}}}
            << int(Reread::unclear);
        // The like link is missing from the tab's rows but present as the add starts. Compared
        // with the tab it would look like the new link; compared with the read at the start,
        // nothing was added.
        QTest::newRow("not added, a like link there since the tab was read")
            << true << RowList{first, second, like} << RowList{first, second, like} << int(Reread::notShown);
        // `atStart` stays empty for the deletes, as they make no read before the write. Here "l2"
        // is gone afterwards, so the delete shows.
        QTest::newRow("deleted") << false << RowList{} << RowList{first} << int(Reread::shown);
        QTest::newRow("not deleted, another link deleted") << false << RowList{} << RowList{second} << int(Reread::notShown);
        QTest::newRow("not deleted, another row changed") << false << RowList{} << RowList{renamed, second}
                                                          << int(Reread::notShown);
    }
    void lostLinkWriteJudgedByItsKind()
    {
        QFETCH(bool, add);
        QFETCH(RowList, atStart);
        QFETCH(RowList, after);
        QFETCH(int, found);
        auto *dialog = _dialog();
        const RowList before{{{"Link", "l1"}, {"URL", "https://a.example.pt"}},
                             {{"Link", "l2"}, {"URL", "https://b.example.pt"}}};
        _backend->setReply("Kanban.Links", FakeBackend::ok(FakeBackend::rows(before)));
        QVERIFY(run(dialog->selectTab(Tab::links)).ok());
        QCOMPARE(dialog->tabRows(Tab::links)->size(), 2);

        const QString action = add ? "Kanban.Link.Add" : "Kanban.Link.Delete";
        _backend->setReply(action, confirmed());
        _backend->setSpoil(action, FakeBackend::Spoil::dropReply);
        // Queued after the tab was read, so it answers the read the add makes as it starts. The
        // read after the write then gets the standing reply set below.
        if (add)
            _backend->enqueue("Kanban.Links", FakeBackend::ok(FakeBackend::rows(atStart)));
        _backend->setReply("Kanban.Links", FakeBackend::ok(FakeBackend::rows(after)));
        if (add) {
            dialog->linkUrl = "https://d.example.pt";
            QVERIFY(run(dialog->addLink()).ok());
        } else {
            _dialogs->setNextAnswer(true);
            QVERIFY(run(dialog->deleteLink(before.at(1))).ok());
        }
        QCOMPARE(_backend->requestsFor(action).size(), 1);
        // A delete needs no read before: its row's key tells.
        QCOMPARE(_backend->requestsFor("Kanban.Links").size(), add ? 3 : 2);
        QCOMPARE(dialog->errorText(), WriteOutcomes::rereadText(WriteOutcomes::Reread(found)));
        // The tab shows the rows of the last read whatever the outcome, also when the write does
        // not show.
        QCOMPARE(dialog->tabRows(Tab::links)->size(), after.size());
    }

    // A list that cannot be read as an add starts leaves the add unsent,
    // as typed.
    void anAddWhoseListCannotBeReadIsNotSent()
    {
        auto *dialog = _dialog();
        _backend->setReply("Kanban.Links",
                           FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe.")));
        // The add would be confirmed if it were sent, so an empty list of requests proves that the
        // failed read stopped it.
        _backend->setReply("Kanban.Link.Add", confirmed());
        dialog->linkUrl = "https://d.example.pt";
        QVERIFY(run(dialog->addLink()).ok());
        QVERIFY(_backend->requestsFor("Kanban.Link.Add").isEmpty());
        // The name of the exception in front of the server's text is taken off before the user
        // sees it.
        QCOMPARE(dialog->errorText(), std::optional<QString>("A referência não existe."));
        QCOMPARE(dialog->linkUrl, QStringLiteral("https://d.example.pt"));
        // The stop has to release the saving state too, or the dialog would stay blocked for the
        // next try.
        QVERIFY(!dialog->saving());
    }

    // The inputs are listed as address, latitude, longitude and the address shown on the map. X
    // fills the latitude and Y the longitude, missing ones read "0", and an address of "-" stays
    // in its input but is not put on the map.
    void mapInputs_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("no rows") << RowList{} << QStringList{"", "0", "0", ""};
        QTest::newRow("dash") << RowList{{{"Morada", "-"}, {"X", "38.7"}, {"Y", "-9.1"}}} << QStringList{"-", "38.7", "-9.1", ""};
        QTest::newRow("address") << RowList{{{"Morada", "Rua Augusta 1, Lisboa"}}}
                                 << QStringList{"Rua Augusta 1, Lisboa", "0", "0", "Rua Augusta 1, Lisboa"};
    }
    void mapInputs()
    {
        QFETCH(RowList, rows);
        QFETCH(QStringList, inputs);
        auto *dialog = _dialog();
        _backend->setReply("Kanban.Maps", FakeBackend::ok(FakeBackend::rows(rows)));
        QVERIFY(run(dialog->selectTab(Tab::maps)).ok());
        QCOMPARE((QStringList{dialog->address, dialog->latitude, dialog->longitude, dialog->mapAddress}), inputs);
        dialog->address = "Praça do Comércio";
        // Showing the map only copies the typed address to the one shown; it writes nothing to the
        // card.
        dialog->showMap();
        QCOMPARE(dialog->mapAddress, QStringLiteral("Praça do Comércio"));
        QVERIFY(_backend->requestsFor("Kanban.Maps.Save").isEmpty());
    }
};

// Runs on a core application without a GUI, so these tests need no display, and nothing they reach
// may create a widget.
QTEST_GUILESS_MAIN(TestKanbanCardDialogController)
#include "tst_kanban_card_dialog_controller.moc"
