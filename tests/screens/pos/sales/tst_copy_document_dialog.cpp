// The copy-document dialog as the classic controller opens it for "Copiar",
// in a window shown on screen, against the fake back end: loading, ready,
// empty and failed with their retry, the messages under each field, and the
// copy sent for the current table.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/classic_keypad.h"
#include "screens/pos/host/classic_window_pages.h"
#include "screens/pos/sales/classic_workspace.h"
#include "screens/pos/sales/copy_document_dialog.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/page_stack.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using State = CopyDocumentDialog::State;

// Data columns carry their values as metatypes, so State is declared as one for addColumn<State>
// and QFETCH in loadStates.
Q_DECLARE_METATYPE(State)

namespace {

// One family holding one product, served as the result of POS.XML when the workspace starts.
const QString _families = QStringLiteral("<Familias><Codigo_Familia Codigo=\"10\" Descricao=\"Cafetaria\">"
                                         "<Produto Codigo_Produto=\"CAF1\" Descricao_Produto=\"Café\"/>"
                                         "</Codigo_Familia></Familias>");

// A document type row as the lookup returns it. Passing "0" for active makes a type that the
// dialog must leave out: a list with only such rows ends in State::empty.
Row _type(const char *code, const char *description, const char *active = "1")
{
    return Row{{"Tipo_Documento", code}, {"Descricao", description}, {"Activo", active}, {"Documento", "0"}};
}

FakeBackend::Reply _types(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// Expected texts are looked up by key, so the tests pin which message appears and not its wording.
QString _ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

// A restaurant on table 5 (ticket 41) whose copies are confirmed, in a
// window shown on screen.
struct Till {
    // Members are destroyed in reverse order: the workspace goes before the stack that its pages
    // point to and before the back end that its session was made from. Keep this order when adding
    // members.
    FakeBackend backend;
    PageStack stack;
    std::unique_ptr<ClassicWorkspace> workspace;
    bool copyEnded = false;

    // The replies are set before start() runs, because starting the workspace already reads from
    // the back end.
    Till()
    {
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.Config"),
                            FakeBackend::ok(FakeBackend::mobRows({{{"Tipo_Documento", "FS"}, {"Mesas", "8"}}})));
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(FakeBackend::mobResult(_families)));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(FakeBackend::mobRows({})));
        backend.setMobReply(QStringLiteral("POS.Lines"), FakeBackend::ok(FakeBackend::mobRows({})));
        // A query that begins with a minus sign asks for a table, and the rest of it is echoed as
        // Mesa: "-5" gives one row with Mesa "5" and Talao "41". Any other query finds no rows.
        backend.setMobResponder(QStringLiteral("POS.Get"), [](const FakeBackend::Request &request) {
            const QString query = request.elementText(QStringLiteral("Query"));
            if (query.startsWith(u'-'))
                return FakeBackend::ok(FakeBackend::mobRows(
                    {{{"Mesa", query.mid(1)}, {"Talao", "41"}, {"Tipo_Documento", "FS"}, {"Estado", "A"}}}));
            return FakeBackend::ok(FakeBackend::mobRows({}));
        });
        // The answer repeats the ComId of the request it belongs to, so it has to be built per
        // request and cannot be a fixed reply.
        backend.setMobResponder(QStringLiteral("POS.Copy"), [](const FakeBackend::Request &request) {
            return FakeBackend::ok(FakeBackend::mobPlain(
                QStringLiteral("<Status>OK</Status><ComId>%1</ComId><Talao>41</Talao>").arg(request.comId)));
        });
        // The standing answer, used whenever no reply is queued for this lookup. The retry in
        // loadStates relies on it to reach ready.
        backend.setReply(QStringLiteral("Lookup.DocumentType"),
                         _types({_type("FT", "Fatura"), _type("FR", "Fatura-recibo")}));

        stack.setRoot(new QWidget);
        stack.resize(1000, 700);
        // The tests check isVisible(), which is true for a child only when its window is shown
        // too, so the stack must really be on screen.
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack, TestSupport::waitLimitMs));
        workspace = std::make_unique<ClassicWorkspace>(PosOperationTest::session(backend), PosTerminal::mesaZero);
        workspace->setPages(std::make_shared<ClassicWindowPages>(&stack));
        QVERIFY(TestSupport::run(workspace->start()).ok());
    }

    // Presses "Copiar" and answers the dialog it opens.
    CopyDocumentDialog *openDialog()
    {
        // The action is started without waiting, since it stays pending for as long as the dialog
        // is open. Its callback sets copyEnded after a cancel as well as after a copy.
        TaskStarter::start(workspace.get(), workspace->action(QStringLiteral("Copiar"), QPointer<ClassicKeypad>(), {}),
                           [this] { copyEnded = true; });
        CopyDocumentDialog *dialog = nullptr;
        // The dialog may appear some event loop turns later, so it is searched for again on each
        // poll. A timeout returns null, which callers must check before using the result.
        if (!QTest::qWaitFor([&] { return (dialog = stack.findChild<CopyDocumentDialog *>()) && dialog->isVisible(); }, TestSupport::waitLimitMs))
            return nullptr;
        return dialog;
    }

    // True once loading is over, whatever the outcome; callers still have to compare the state
    // they expect.
    static bool settle(CopyDocumentDialog *dialog)
    {
        return QTest::qWaitFor([dialog] { return dialog->state() != State::loading; }, TestSupport::waitLimitMs);
    }
};

// Finds a child by object name and type. A wrong name or type gives null, and callers use the
// result unchecked.
template<typename W> W *_child(QWidget *dialog, const char *name)
{
    return dialog->findChild<W *>(QString::fromLatin1(name));
}

} // namespace

class TestCopyDocumentDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Preferences are kept in memory, so a run neither depends on nor changes those stored on
        // the machine.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        // An exception that escapes a started task has no caller to catch it, so it is reported
        // here as a test failure.
        TaskStarter::setEscapeHandler([](const char *what) { QFAIL(what); });
    }

    // In each row, reply is the first answer to the lookup, state is where the dialog must settle,
    // and line is the status text. An empty line means that both the status and the retry button
    // stay hidden.
    void loadStates_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("line");
        QTest::newRow("active types") << _types({_type("FT", "Fatura"), _type("NC", "Nota", "0")}) << State::ready
                                      << QString();
        // The read succeeds here but leaves nothing to choose, which is empty and not failed, with
        // a message of its own.
        QTest::newRow("no active type") << _types({_type("NC", "Nota", "0")}) << State::empty << _ui("noDocuments");
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro"))) << State::failed
                               << PosText::of().serverError();
        QTest::newRow("no reply") << FakeBackend::drop() << State::failed << PosText::of().serverError();
        // A successful reply whose body cannot be parsed counts as a failure, just like a fault.
        QTest::newRow("not XML") << FakeBackend::ok("<html>") << State::failed << PosText::of().serverError();
    }

    void loadStates()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(State, state);
        QFETCH(QString, line);
        Till till;
        const QString lookup = QStringLiteral("Lookup.DocumentType");
        // A list whose connection closed unanswered is read once more on a
        // fresh one: that read is dropped too.
        const bool dropped = reply.mode == FakeBackend::Reply::Mode::Drop;
        if (dropped)
            till.backend.setSpoil(lookup, FakeBackend::Spoil::dropReply);
        // The delay holds the dialog in loading long enough for the checks of that state to run
        // before the answer arrives.
        reply.delayMs = 800;
        till.backend.enqueue(lookup, reply);
        // Requests are counted from here, so lookups made while the workspace started do not count
        // against the dialog.
        const qsizetype sent = till.backend.requestsFor(lookup).size();
        CopyDocumentDialog *dialog = till.openDialog();
        QVERIFY(dialog);
        auto *type = _child<QComboBox>(dialog, "copy-type");
        auto *status = _child<QLabel>(dialog, "copy-status");
        auto *retry = _child<QPushButton>(dialog, "copy-retry");
        auto *confirm = _child<QPushButton>(dialog, "copy-confirm");
        // Headed by its title, as the window is.
        QCOMPARE(_child<QLabel>(dialog, "copy-title")->text(), _ui("copyDocument"));
        // Loading: nothing to choose or confirm, no retry.
        QCOMPARE(dialog->state(), State::loading);
        QVERIFY(_child<QWidget>(dialog, "copy-loading")->isVisible());
        QVERIFY(!type->isEnabled() && !confirm->isEnabled() && !retry->isVisible());

        QVERIFY(Till::settle(dialog));
        QCOMPARE(dialog->state(), state);
        // One read is allowed, or two for the dropped reply: the first and its single repeat.
        QVERIFY(till.backend.requestsFor(lookup).size() - sent <= (dropped ? 2 : 1));
        // Lifted before the retry below, whose read would otherwise be dropped as well.
        till.backend.setSpoil(lookup, FakeBackend::Spoil::none);
        QVERIFY(!_child<QWidget>(dialog, "copy-loading")->isVisible());
        QCOMPARE(confirm->isEnabled(), state == State::ready);
        // An empty list leaves the type box enabled; only a failed read disables it. Confirming
        // needs ready.
        QCOMPARE(type->isEnabled(), state != State::failed);
        QCOMPARE(status->isVisible(), !line.isEmpty());
        QCOMPARE(retry->isVisible(), !line.isEmpty());
        if (!line.isEmpty()) {
            QCOMPARE(status->text(), line);
            // Retry reads the list again (now the standing two types).
            QTest::mouseClick(retry, Qt::LeftButton);
            // settle() returns at once if the state is still empty or failed, so the ready check
            // after it also proves that the click itself put the dialog back into loading.
            QVERIFY(Till::settle(dialog));
            QCOMPARE(dialog->state(), State::ready);
            QVERIFY(!status->isVisible() && !retry->isVisible());
            QVERIFY(confirm->isEnabled() && type->isEnabled());
        }
        // The box holds exactly the loaded types, with no extra row for "nothing chosen".
        QCOMPARE(type->count(), dialog->types().size());

        QTest::mouseClick(_child<QPushButton>(dialog, "copy-cancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(till.copyEnded, TestSupport::waitLimitMs);
        QVERIFY(till.backend.mobRequests(QStringLiteral("POS.Copy")).isEmpty());
    }

    // Each invalid field says why under itself, and the dialog stays; a valid
    // form copies the document into the table's ticket, from the button or
    // Enter.
    void validationThenCopy()
    {
        Till till;
        CopyDocumentDialog *dialog = till.openDialog();
        QVERIFY(dialog && Till::settle(dialog));
        QCOMPARE(dialog->types(), (CopyDocumentTypes{{"FT", "Fatura"}, {"FR", "Fatura-recibo"}}));
        // No type is preselected even though two are loaded, so the user has to choose one.
        QCOMPARE(dialog->selectedType(), std::nullopt);
        auto *confirm = _child<QPushButton>(dialog, "copy-confirm");
        const struct {
            const char *name;
            const char *key;
        } messages[] = {{"copy-type-error", "selectDocumentType"},
                        {"copy-series-error", "enterSeries"},
                        {"copy-number-error", "enterNumber"}};
        for (const auto &[name, key] : messages)
            QVERIFY(!_child<QLabel>(dialog, name)->isVisible());

        // All three fields are now invalid at once: no type chosen, a series of blanks only, and a
        // number containing a letter.
        dialog->seriesField()->setText(QStringLiteral("   "));
        dialog->numberField()->setText(QStringLiteral("12a"));
        // Pending layout work is flushed first, so that the recorded geometry is final and a later
        // difference can only come from the messages.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect numberBefore = dialog->numberField()->geometry();
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        for (const auto &[name, key] : messages) {
            QVERIFY2(_child<QLabel>(dialog, name)->isVisible(), name);
            QCOMPARE(_child<QLabel>(dialog, name)->text(), _ui(key));
        }
        // The messages take places kept for them: nothing moves.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(dialog->numberField()->geometry(), numberBefore);

        // A field corrected loses its message; the others keep theirs until
        // the next confirming.
        dialog->typeBox()->setCurrentIndex(1);
        // The keys are typed after the three blanks already there, giving "    B "; the request
        // below must carry just "B".
        QTest::keyClicks(dialog->seriesField(), QStringLiteral(" B "));
        QVERIFY(!_child<QLabel>(dialog, "copy-type-error")->isVisible());
        QVERIFY(!_child<QLabel>(dialog, "copy-series-error")->isVisible());
        QVERIFY(_child<QLabel>(dialog, "copy-number-error")->isVisible());
        // The number is trimmed but stays text, so " 0042 " is sent as "0042" with its leading
        // zeros.
        dialog->numberField()->setText(QStringLiteral(" 0042 "));
        QTest::keyClick(dialog->numberField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(till.copyEnded, TestSupport::waitLimitMs);
        const QList<FakeBackend::Request> copies = till.backend.mobRequests(QStringLiteral("POS.Copy"));
        // Exactly one copy: the rejected click sent nothing, and Enter did not submit twice.
        QCOMPARE(copies.size(), 1);
        const Row sent = copies.front().children(QStringLiteral("xml"));
        QCOMPARE(sent.value(u"Doc_Type"), QStringLiteral("FR"));
        QCOMPARE(sent.value(u"Serie"), QStringLiteral("B"));
        QCOMPARE(sent.value(u"Number"), QStringLiteral("0042"));
        QCOMPARE(sent.value(u"Table"), QStringLiteral("0"));
        // Query carries the ticket, the Talao 41 that POS.Get answered for the table.
        QCOMPARE(sent.value(u"Query"), QStringLiteral("41"));
        QCOMPARE(till.workspace->status(), std::nullopt);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestCopyDocumentDialog)
#include "tst_copy_document_dialog.moc"
