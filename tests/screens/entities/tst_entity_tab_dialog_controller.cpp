// The sub-record dialog's rules without a window: required keys and the
// checks of prices and accesses, locked keys, the lists that follow a choice
// (with late replies dropped), the article picker, file choice, delete.
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/entities/entity_tab_dialog_controller.h"
#include "services/client/brevant_exception.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"
#include "widgets/row_search_dialog.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotimer.h>

using TestSupport::run;

namespace {

// What the dialog handed its callbacks.
struct Calls {
    // One entry for each save that got past the dialog's checks, so an empty list proves that a
    // refusal came before the callback.
    QList<Row> saved;
    int deleted = 0;
    QStringList asked; // loader arguments
    QList<RowPickRequest> picks;
    // The answer _pick() gives; while unset, the picker returns no row.
    std::optional<Row> picked;
};

// The record is passed by value as a shared pointer, so the coroutine's frame keeps it alive while
// the task is suspended.
QCoro::Task<> _save(std::shared_ptr<Calls> calls, Row values)
{
    calls->saved.append(values);
    co_return;
}

QCoro::Task<> _refuse(Row)
{
    // The co_return below is never reached, but it makes this function a coroutine: the exception
    // is then held in the task and comes out where the task is awaited, not where it is called.
    throw BrevantException(QStringLiteral("Registo bloqueado pelo servidor."), QStringLiteral("LOCKED"), true);
    co_return;
}

QCoro::Task<> _delete(std::shared_ptr<Calls> calls)
{
    ++calls->deleted;
    co_return;
}

QCoro::Task<QList<LookupEntry>> _states(std::shared_ptr<Calls> calls, QString country)
{
    calls->asked << country;
    // FR answers after 300 ms and other countries after 10, so a request for FR followed by one
    // for ES is answered in the reverse order.
    co_await QCoro::sleepFor(std::chrono::milliseconds(country == u"FR" ? 300 : 10));
    co_return QList<LookupEntry>{{country + "1", country}};
}

QCoro::Task<QStringList> _values(std::shared_ptr<Calls> calls, QString variable)
{
    // Recorded before the reply, so asked shows which variables were requested and in what order.
    calls->asked << variable;
    co_return QStringList{variable + "-a", variable + "-b"};
}

QCoro::Task<std::optional<Row>> _pick(std::shared_ptr<Calls> calls, RowPickRequest request)
{
    calls->picks.append(request);
    co_return calls->picked;
}

// Satisfies the search callback only; in these tests _pick() supplies the chosen article.
QCoro::Task<RowList> _noRows(QString)
{
    co_return RowList();
}

// The title is more than a caption: the controller takes its width, required keys and numeric
// fields from it, so a test picks the rules by the title it passes.
EntityTabDialogSetup _setup(const QString &title, Row initial, std::shared_ptr<Calls> calls)
{
    EntityTabDialogSetup setup;
    setup.title = title;
    setup.initialValues = std::move(initial);
    // Hidden keys are left out of shownKeys() but stay among the values and are saved with them.
    setup.hiddenKeys = {"Entidade", "Data"};
    setup.canDelete = true;
    // The lambdas hold their own share of the record, so the setup can be copied and can outlive
    // the test's local variable.
    setup.onSave = [calls](Row values) { return _save(calls, std::move(values)); };
    setup.onDelete = [calls] { return _delete(calls); };
    return setup;
}

// An empty data makes a new price; a date makes an existing one, whose article is locked.
// Referencia and Valor start blank, so a new price cannot be saved as it stands.
Row _price(const QString &data = {})
{
    return Row{{"Entidade", "C1"}, {"Referencia", ""}, {"Descricao", ""}, {"Inicio", "1"},
               {"Fim", "99"},      {"Valor", ""},      {"Desconto", "0"}, {"Data", data}};
}

} // namespace

// The tests drive the controller directly and run its coroutines to their end with run(). There,
// ok() says only that no exception escaped, while the returned value says whether the action was
// done, so a refusal is an ok() run with a false value and a text in error(). Dialogs and file
// choice go through process-wide instances, replaced by scripted ones.
class TestEntityTabDialogController : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedDialogs> _dialogs;

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void init()
    {
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
    }
    void cleanup()
    {
        // Both instances are global, so they are cleared after each test; otherwise one test's
        // scripted answers would reach the next.
        Dialogs::setInstance(nullptr);
        FileChooser::setInstance(nullptr);
    }

    void layoutRules()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogController price(_setup("Preço", _price(), calls));
        QCOMPARE(price.preferredWidth(), 900);
        // The eight initial keys less the two hidden ones, Entidade and Data, in the order given.
        QCOMPARE(price.shownKeys(), (QStringList{"Referencia", "Descricao", "Inicio", "Fim", "Valor", "Desconto"}));
        QVERIFY(price.numeric("Valor") && !price.numeric("Referencia"));
        EntityTabDialogController contact(_setup("Contacto", Row{{"Nome", ""}}, calls));
        QCOMPARE(contact.preferredWidth(), 520);
        // Whether a key is numeric depends on the dialog too: Valor is a number for a price but
        // not for a contact.
        QVERIFY(!contact.numeric("Valor"));
        QCOMPARE(EntityTabDialogController::label("Codigo_MM"), QStringLiteral("Modelo"));
        QCOMPARE(EntityTabDialogController::label("Tipo_Contacto"), QStringLiteral("Tipo Contacto"));
        QCOMPARE(EntityTabDialogController::requiredKeys("Forma de contacto"),
                 (QStringList{"Tipo_Contacto", "Numero"}));
        QVERIFY(EntityTabDialogController::requiredKeys("Morada").isEmpty());
    }

    void priceChecks()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogController dialog(_setup("Preço", _price(), calls));
        // Finishing without an exception is all this checks; the refusal shows in the error below.
        QVERIFY(run(dialog.save()).ok());
        QCOMPARE(dialog.error().value_or(QString()),
                 QStringLiteral("Preencha os campos e escolha um valor válido das listas."));
        // The refusal follows the values: the blanks filled, it names the
        // number that does not read.
        dialog.setValue("Referencia", "A1");
        dialog.setValue("Valor", "1,2,3");
        // No save lies between the change and this check: setValue() alone works the message out
        // again.
        QCOMPARE(dialog.error().value_or(QString()), QStringLiteral("Indique um número válido em Valor."));
        const auto refused = run(dialog.save());
        QVERIFY(refused.ok() && !*refused.value);
        QCOMPARE(dialog.error().value_or(QString()), QStringLiteral("Indique um número válido em Valor."));
        QVERIFY(calls->saved.isEmpty());
        // A grouped figure would go out as "1.234.5".
        dialog.setValue("Valor", "1.234,5");
        QVERIFY(run(dialog.save()).ok());
        QCOMPARE(dialog.error().value_or(QString()), QStringLiteral("Indique um número válido em Valor."));
        QVERIFY(calls->saved.isEmpty());

        // Spaces are trimmed and the decimal comma becomes a point, so " 12,5 " is saved as
        // "12.5". With a single separator there is no grouping to misread.
        dialog.setValue("Valor", " 12,5 ");
        QVERIFY(!dialog.error()); // put right, the message goes
        const auto saved = run(dialog.save());
        QVERIFY(saved.ok() && *saved.value);
        QVERIFY(!dialog.error());
        // The dialog's own value is rewritten too, not just the copy handed to the callback.
        QCOMPARE(dialog.value("Valor"), QStringLiteral("12.5"));
        QCOMPARE(calls->saved.size(), 1);
        QCOMPARE(calls->saved.first().value(u"Valor"), QStringLiteral("12.5"));
        QCOMPARE(calls->saved.first().value(u"Entidade"), QStringLiteral("C1")); // hidden keys go too
    }

    void accessPasswordsMustMatch()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogController dialog(
            _setup("Acesso", Row{{"User", "rui"}, {"Nivel", "8"}, {"Password", "a"}, {"ConfirmPassword", "b"}}, calls));
        QVERIFY(dialog.obscured("Password"));
        QVERIFY(run(dialog.save()).ok());
        QCOMPARE(dialog.error().value_or(QString()), QStringLiteral("As palavras-passe não coincidem."));
        QVERIFY(calls->saved.isEmpty());
        // The passwords now agree, and the message goes without another attempt to save.
        dialog.setValue("ConfirmPassword", "a");
        QVERIFY(!dialog.error());
        // An existing access is only shown.
        EntityTabDialogSetup setup = _setup("Acesso", Row{{"User", "ana"}, {"Nivel", "7"}, {"Data", "2024"}}, calls);
        setup.viewOnly = true;
        EntityTabDialogController shown(setup);
        QVERIFY(shown.readOnly("User") && shown.showsLevelNote());
    }

    void refusedSaveStaysOpen()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogSetup setup = _setup("Contacto", Row{{"Nome", "Ana"}}, calls);
        setup.onSave = _refuse;
        EntityTabDialogController dialog(setup);
        const auto saved = run(dialog.save());
        // The server's exception is caught inside save(): the task ends normally with false, and
        // its text becomes the error.
        QVERIFY(saved.ok() && !*saved.value);
        QCOMPARE(dialog.error().value_or(QString()), QStringLiteral("Registo bloqueado pelo servidor."));
        // The failing path must release busy as well, or the user could not try again.
        QVERIFY(!dialog.busy());
        QCOMPARE(dialog.value("Nome"), QStringLiteral("Ana"));
    }

    void variableValues()
    {
        auto calls = std::make_shared<Calls>();
        auto loader = [calls](QString variable) { return _values(calls, std::move(variable)); };
        EntityTabDialogSetup existing = _setup(
            "Variável", Row{{"Entidade", "C1"}, {"Variavel", "COR"}, {"Valor", "Azul"}, {"Data", "2024"}}, calls);
        existing.lookups.insert("Variavel", {{"COR", "Cor"}});
        existing.variableValuesLoader = loader;
        EntityTabDialogController dialog(existing);
        // COR is already chosen, so creating the controller starts the loader; the values come
        // later, hence the wait.
        QTRY_COMPARE(dialog.variableValues(), (QStringList{"COR-a", "COR-b"}));
        // For an existing variable the name is locked and just its value can change.
        QVERIFY(dialog.readOnly("Variavel"));
        QVERIFY(!dialog.readOnly("Valor"));
        dialog.useVariableValue("COR-b");
        QCOMPARE(dialog.value("Valor"), QStringLiteral("COR-b"));

        // The copy keeps the loader and lookups; empty values, Data among them, make it a new
        // variable.
        EntityTabDialogSetup fresh = existing;
        fresh.initialValues = Row{{"Entidade", "C1"}, {"Variavel", ""}, {"Valor", ""}, {"Data", ""}};
        EntityTabDialogController other(fresh);
        other.setValue("Valor", "x");
        other.choose("Variavel", "TAM");
        // Choosing another variable clears the old value at once, before the new list arrives, so
        // "x" cannot be saved under TAM.
        QCOMPARE(other.value("Valor"), QString());
        QTRY_COMPARE(other.variableValues(), (QStringList{"TAM-a", "TAM-b"}));
        QCOMPARE(calls->asked.last(), QStringLiteral("TAM"));
    }

    void countryChangeDropsLateStates()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogSetup setup = _setup("Morada", Row{{"Pais", "PT"}, {"Estado", "11"}, {"Municipio", "1106"}},
                                            calls);
        setup.lookups.insert("Pais", {{"PT", "Portugal"}, {"FR", "França"}, {"ES", "Espanha"}});
        setup.lookups.insert("Estado", {{"11", "Lisboa"}});
        setup.lookups.insert("Municipio", {{"1106", "Lisboa"}});
        setup.statesLoader = [calls](QString country) { return _states(calls, std::move(country)); };
        EntityTabDialogController dialog(setup);
        dialog.choose("Pais", "FR");
        // State and municipality belong to the old country, so their values and lists are emptied
        // at once, without waiting for the loader.
        QCOMPARE(dialog.value("Estado"), QString());
        QCOMPARE(dialog.value("Municipio"), QString());
        QVERIFY(dialog.offered("Estado").isEmpty());
        QVERIFY(dialog.offered("Municipio").isEmpty());
        dialog.choose("Pais", "ES");
        QTRY_COMPARE(dialog.offered("Estado"), (QList<LookupEntry>{{"ES1", "ES"}}));
        // Longer than FR's 300 ms, so its late reply has arrived by the next check and would have
        // replaced the ES list if it were accepted.
        QTest::qWait(400);
        QCOMPARE(dialog.offered("Estado"), (QList<LookupEntry>{{"ES1", "ES"}}));
        // Both requests were sent: the FR reply is dropped on arrival, not prevented.
        QCOMPARE(calls->asked, (QStringList{"FR", "ES"}));
    }

    void articlePicker()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogSetup setup = _setup("Preço", _price(), calls);
        setup.referenceSearch = _noRows;
        EntityTabDialogController dialog(setup);
        dialog.setPicker([calls](RowPickRequest request) { return _pick(calls, std::move(request)); });
        QSignalSpy notices(&dialog, &EntityTabDialogController::notice);

        dialog.setValue("Referencia", "OLD");
        dialog.setReferenceText("pã");
        // Typing in the article field drops the code chosen before, so a price cannot keep an
        // article that its text no longer names.
        QCOMPARE(dialog.value("Referencia"), QString());
        QVERIFY(run(dialog.pickReference()).ok());
        // One notice, from the explicit request; typing two characters gives none by itself.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Digite pelo menos 3 caracteres."));
        // Typed text can open the picker by itself, as "pão" does below, so the test waits before
        // it concludes that the short text did not.
        QTest::qWait(400);
        QVERIFY(calls->picks.isEmpty());

        // Set before the text, because the picker opens without a further call and answers with
        // whatever picked holds then.
        calls->picked = Row{{"Codigo", "A9"}, {"Nome", "Pão de forma"}};
        dialog.setReferenceText("pão");
        QTRY_COMPARE(calls->picks.size(), 1);
        QCOMPARE(calls->picks.first().query, QStringLiteral("pão"));
        QCOMPARE(calls->picks.first().title, QStringLiteral("Pesquisar artigo"));
        QCOMPARE(calls->picks.first().columns.size(), 4);
        // The picker records its request before its answer is applied, so the filled field needs a
        // wait of its own. Codigo goes to Referencia, and Nome to both Descricao and the search
        // text.
        QTRY_COMPARE(dialog.value("Referencia"), QStringLiteral("A9"));
        QCOMPARE(dialog.value("Descricao"), QStringLiteral("Pão de forma"));
        QCOMPARE(dialog.referenceText(), QStringLiteral("Pão de forma"));
        QVERIFY(!dialog.pickingReference());

        calls->picked = Row{{"Nome", "Sem código"}};
        QVERIFY(run(dialog.pickReference()).ok());
        // A picked row without Codigo is ignored and the earlier article stays.
        QCOMPARE(dialog.value("Referencia"), QStringLiteral("A9"));

        // An existing price keeps its article.
        EntityTabDialogSetup existing = setup;
        existing.initialValues = _price("2024-05-02");
        QVERIFY(EntityTabDialogController(existing).readOnly("Referencia"));

        // Matching ignores case and accents, so "PAO" finds "Pão". On the next line a text that
        // matches nothing gives back both rows instead of an empty list.
        QCOMPARE(RowSearchDialog::matching({Row{{"Nome", "Pão"}}, Row{{"Nome", "Leite"}}}, "PAO").size(), 1);
        QCOMPARE(RowSearchDialog::matching({Row{{"Nome", "Pão"}}, Row{{"Nome", "Leite"}}}, "xyz").size(), 2);
    }

    void fileChoice()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("foto.JPG"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("xyz") == 3);
        file.close();
        auto chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(chooser);
        auto calls = std::make_shared<Calls>();
        EntityTabDialogController dialog(_setup(
            "Ficheiro", Row{{"Nome_Ficheiro", ""}, {"Tipo_Ficheiro", ""}, {"Tamanho_Ficheiro", ""}, {"Conteudo", ""}},
            calls));
        QVERIFY(dialog.readOnly("Nome_Ficheiro"));
        // This path was never created, so reading it fails and the dialog reports that without an
        // exception.
        chooser->enqueue(dir.filePath("vazio.txt"));
        QVERIFY(run(dialog.chooseFile()).ok());
        QCOMPARE(dialog.error().value_or(QString()), QStringLiteral("Não foi possível ler o ficheiro."));
        chooser->enqueue(file.fileName());
        QVERIFY(run(dialog.chooseFile()).ok());
        // A later successful choice clears the earlier error.
        QVERIFY(!dialog.error());
        // All four values come from the chosen file: its name without the folder, a type that fits
        // the .JPG ending in spite of the capitals, the size of the three bytes written, and "xyz"
        // in Base64, which is "eHl6".
        QCOMPARE(dialog.values(),
                 (Row{{"Nome_Ficheiro", "foto.JPG"},
                      {"Tipo_Ficheiro", "image/jpeg"},
                      {"Tamanho_Ficheiro", "3"},
                      {"Conteudo", "eHl6"}}));
    }

    void deleteAsksFirst()
    {
        auto calls = std::make_shared<Calls>();
        EntityTabDialogController dialog(_setup("Marca e Modelo", Row{{"Marca", "BOSCH"}}, calls));
        _dialogs->setNextAnswer(false);
        const auto cancelled = run(dialog.remove());
        // Declining is no error: the task ends normally with false and the delete callback is not
        // called.
        QVERIFY(cancelled.ok() && !*cancelled.value);
        QCOMPARE(calls->deleted, 0);
        QVERIFY(!dialog.busy());
        // The question carries the dialog's title in lower case.
        QCOMPARE(_dialogs->asked().first(),
                 (ScriptedDialogs::Question{"Eliminar registo?", "Confirma a eliminação de marca e modelo?"}));
        // No answer is set for this second question, and the deletion goes ahead: the refusal
        // above held for one question only.
        const auto deleted = run(dialog.remove());
        QVERIFY(deleted.ok() && *deleted.value);
        QCOMPARE(calls->deleted, 1);
    }
};

QTEST_MAIN(TestEntityTabDialogController)
#include "tst_entity_tab_dialog_controller.moc"
