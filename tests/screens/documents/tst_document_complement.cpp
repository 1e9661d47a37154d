// The complementary panels' requests against the fake back end: a failed
// section read and its recovery, seals, attached files with their type and
// size limit, the installment bills and the commands with their
// confirmations.
#include "document_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/documents/document_complement.h"
#include "screens/documents/document_editor_controller.h"
#include "services/client/write_outcome.h"
#include "services/entities/entity_files.h"
#include "texts/pos_locale_controller.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace DocumentEditorFixture;
using TestSupport::run;

// The duplicates table keeps its reply and after columns as RowList, and a test column's type has
// to be known to Qt's meta-type system. The macro belongs at global scope, outside the namespace
// below.
Q_DECLARE_METATYPE(RowList)

namespace {

// An answer that does arrive, with HTTP status 500 and a fault body. A request whose answer is
// lost is played with FakeBackend::drop() instead, as in lostCommandNotApplied(), and the editor
// treats the two differently.
FakeBackend::Reply _fault(const QString &text)
{
    return FakeBackend::status(500, FakeBackend::fault(text));
}

} // namespace

// Each test opens its own editor with _open() and, where a panel command is tested, puts a
// DocumentComplement over it. The complement is handed a plain pointer to the editor, so it is
// declared after it and goes first. Opening an editor already sends section reads, so requests are
// mostly counted as a difference from a number taken just before the step under test.
class TestDocumentComplement : public Fixture {
    Q_OBJECT

    std::shared_ptr<ScriptedDialogs> _dialogs;
    // The same object FileChooser hands out, kept here so that a test can queue the next path to
    // be chosen.
    std::shared_ptr<MemoryFileChooser> _chooser;
    // One folder for the whole run, not one per test: a file written again under the same name
    // replaces the earlier one.
    QTemporaryDir _folder;

    // Writes a real file and returns its path, or an empty string when it cannot be opened. With
    // size left at -1 the file is as long as its content; any size from 0 up sets the length after
    // writing, so a huge file needs only a byte of content.
    QString _file(const QString &name, const QByteArray &content, qint64 size = -1)
    {
        QFile file(_folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        if (size >= 0)
            file.resize(size);
        // The file closes as the function returns, which flushes the content before anyone reads
        // the path.
        return file.fileName();
    }

private Q_SLOTS:
    // The expected messages are in Portuguese, so the language is fixed once, before the first
    // test, whatever the machine uses.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    // Runs before each row of a data table too, so every row starts with an empty list of asked
    // questions, an empty file queue and a new back end.
    void init()
    {
        // The back end, the client and the windows' answers come from here, and _open() needs all
        // three.
        setUp();
        _dialogs = std::make_shared<ScriptedDialogs>();
        Dialogs::setInstance(_dialogs);
        _chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(_chooser);
    }

    // Dialogs and FileChooser hold their instance globally, so both are cleared or the next test
    // would start with this one's. The editors are locals of the tests and are gone by now, before
    // the service and the back end go.
    void cleanup()
    {
        Dialogs::setInstance(nullptr);
        FileChooser::setInstance(nullptr);
        tearDown();
    }

    void failedSectionReadStaysUntilTheNextSuccess()
    {
        auto editor = _open();
        const RowList seals{Row{{"Lacres", "L-1"}, {"Peso_Liquido", "12,5"}}};
        _backend->setReply("Document.Seal.Query", rowsReply(seals));
        QVERIFY(run(editor->sections().load(DocumentSection::seals)).ok());
        _backend->setReply("Document.Seal.Query", _fault("Sem ligação à base de dados."));
        // A refused read still ends ok: the failure is told only through errors(), as pairs of
        // section and text.
        QVERIFY(run(editor->sections().load(DocumentSection::seals)).ok());
        QCOMPARE(editor->sections().errors().size(), 1);
        QVERIFY(editor->sections().errors().first().first == DocumentSection::seals);
        QVERIFY(!editor->sections().errors().first().second.isEmpty());
        // The list keeps the rows of the last good read.
        QCOMPARE(editor->sections().rows(DocumentSection::seals).value_or(RowList()), seals);
        // Another list's read leaves the error standing.
        QVERIFY(run(editor->sections().load(DocumentSection::files)).ok());
        QCOMPARE(editor->sections().errors().size(), 1);
        // The lines stand in the order the failures came: one failing again
        // keeps its place.
        _backend->setReply("Document.File.Query", _fault("Sem ligação à base de dados."));
        QVERIFY(run(editor->sections().load(DocumentSection::files)).ok());
        // Seals fails a second time after files has failed. Were it taken out and added again,
        // files would come first; the list stays seals, files.
        QVERIFY(run(editor->sections().load(DocumentSection::seals)).ok());
        QCOMPARE(editor->sections().errors().size(), 2);
        QVERIFY(editor->sections().errors().first().first == DocumentSection::seals);
        _backend->setReply("Document.File.Query", rowsReply({}));
        // A good read takes away its own section's error only: files goes, seals stays until its
        // own read succeeds below.
        QVERIFY(run(editor->sections().load(DocumentSection::files)).ok());
        QCOMPARE(editor->sections().errors().size(), 1);
        _backend->setReply("Document.Seal.Query", rowsReply({}));
        QVERIFY(run(editor->sections().load(DocumentSection::seals)).ok());
        QVERIFY(editor->sections().errors().isEmpty());
        // The fallback is the old rows on purpose: a section left with no list at all would then
        // fail the comparison, so this shows a list that was read and is empty.
        QCOMPARE(editor->sections().rows(DocumentSection::seals).value_or(seals), RowList());
    }

    void nowWritesBothDatesAndTimesFromOneMoment()
    {
        auto editor = _open();
        DocumentComplement complement(editor.get());
        // The panel writes a time five minutes after the one given: 23:57 on 1 May becomes 00:02
        // on 2 May. The moment is chosen to cross midnight, so a date taken from the unshifted
        // time would show as 2024-05-01.
        complement.setDeliveryNow(QDateTime(QDate(2024, 5, 1), QTime(23, 57)));
        for (const char *key : {"Data_Carga", "Data_Entrega"})
            QCOMPARE(editor->field(key), "2024-05-02");
        for (const char *key : {"Hora_Carga", "Hora_Entrega"})
            QCOMPARE(editor->field(key), "00:02");
        // They travel with the next save.
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(_last("Document.Update").value(u"Hora_Entrega"), "00:02");
    }

    void panelDatesAndTimesAreCheckedOnlyWhileShown_data()
    {
        // An empty message means that the value is accepted and the save goes out.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("impossible loading date") << "Data_Carga" << "2024-02-30" << true
                                                 << "Use uma data válida (aaaa-mm-dd)";
        // The hour needs both digits, so 7:05 is refused although it reads as a time.
        QTest::newRow("one-digit hour") << "Hora_Entrega" << "7:05" << true << "Use uma hora válida (hh:mm)";
        QTest::newRow("seconds pass") << "Hora_Carga" << "23:59:59" << true << "";
        // The same impossible date as in the first row, now sent as it is, because nobody asked
        // for the check.
        QTest::newRow("panel not shown") << "Data_Carga" << "2024-02-30" << false << "";
    }

    void panelDatesAndTimesAreCheckedOnlyWhileShown()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, shown);
        QFETCH(QString, message);
        auto editor = _open();
        // The first list names the date fields, the second the time fields. Without this call
        // save() checks neither.
        if (shown)
            editor->setPanelChecks({"Data_Carga", "Data_Entrega"}, {"Hora_Carga", "Hora_Entrega"});
        editor->setField(key, value);
        // A refused save also ends ok; the refusal shows in the field's error and in the update
        // that was never sent.
        QVERIFY(run(editor->save()).ok());
        QCOMPARE(editor->fieldError(key).value_or(""), message);
        QCOMPARE(_sent("Document.Update"), message.isEmpty() ? 1 : 0);
        // What was typed stays.
        QCOMPARE(editor->field(key), value);
    }

    void sealSave_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("saves");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("error");
        // The left column is what the field holds afterwards. The blank seal keeps its two spaces,
        // since nothing was saved and so nothing is cleared.
        QTest::newRow("blank seal sends nothing") << "  " << false << 0 << "  " << false;
        QTest::newRow("saved then read again") << " L-77 " << false << 1 << "" << false;
        QTest::newRow("failed save keeps the number") << "L-77" << true << 1 << "L-77" << true;
    }

    void sealSave()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fails);
        QFETCH(int, saves);
        QFETCH(QString, left);
        QFETCH(bool, error);
        _backend->setReply("Document.Seal.Save", fails ? _fault("Lacre repetido.") : rowsReply({}));
        auto editor = _open();
        DocumentComplement complement(editor.get());
        editor->setField("Lacre_Numero", typed);
        const int reads = _sent("Document.Seal.Query");
        QVERIFY(run(complement.saveSeal()).ok());
        QCOMPARE(_sent("Document.Seal.Save"), saves);
        // The number goes out trimmed: " L-77 " and "L-77" both arrive as L-77, with the
        // document's own number beside it.
        if (saves)
            QCOMPARE(_last("Document.Seal.Save"), (Row{{"Documento", "17"}, {"Lacres", "L-77"}}));
        QCOMPARE(editor->field("Lacre_Numero"), left);
        QCOMPARE(editor->errorText().has_value(), error);
        // Read as the seal goes, and again once saved.
        QCOMPARE(_sent("Document.Seal.Query") - reads, saves && !fails ? 2 : saves);
        QVERIFY(!editor->busy());
    }

    void chosenFileIsTypedSentAndKeptUntilConfirmed()
    {
        auto editor = _open();
        DocumentComplement complement(editor.get());
        QSignalSpy notices(editor.get(), &DocumentEditorController::notice);
        // Nothing chosen yet.
        QVERIFY(run(complement.saveFile()).ok());
        // Having no file is told as a notice and not as an error. The spy keeps counting to the
        // end of the test, where the same refusal makes it 2.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), "Escolha primeiro o ficheiro a anexar.");

        _chooser->enqueue(_file("notas.xyz", "abc"));
        QVERIFY(run(complement.chooseFile()).ok());
        // An extension with no known type becomes application/ followed by the extension.
        QCOMPARE(editor->field("Ficheiro_Tipo"), "application/xyz");
        _chooser->enqueue(_file("Fatura.PDF", "%PDF-1"));
        QVERIFY(run(complement.chooseFile()).ok());
        QCOMPARE(editor->field("Ficheiro_Nome"), "Fatura.PDF");
        // The extension is matched without regard to case, while the name keeps its capitals. The
        // second choice replaces the first.
        QCOMPARE(editor->field("Ficheiro_Tipo"), "application/pdf");
        editor->setField("Ficheiro_Descricao", " Fatura do fornecedor ");

        // A file over the limit is refused; the earlier choice stays.
        _chooser->enqueue(_file("grande.bin", "x", EntityFiles::maximumSize + 1));
        // The file is one byte over the limit, the smallest size that has to be refused.
        QVERIFY(run(complement.chooseFile()).ok());
        QVERIFY(editor->errorText().value_or("").startsWith("Erro ao selecionar ficheiro: "));
        QVERIFY(editor->errorText().value_or("").contains("25 MB"));
        QCOMPARE(editor->field("Ficheiro_Nome"), "Fatura.PDF");
        QVERIFY(complement.hasChosenFile());

        // Not confirmed: the files read again do not show it, and everything
        // stays for another try.
        QTRY_VERIFY_WITH_TIMEOUT(editor->sections().rows(DocumentSection::files), TestSupport::waitLimitMs);
        // Counted only after the editor's own first read of the files has arrived; otherwise that
        // read could fall among the two expected below.
        const int fileReads = _sent("Document.File.Query");
        // A blank Ficheiro is an answer without an identity, so it does not confirm the save. The
        // files are then looked up, and the default empty reply shows none.
        _backend->setReply("Document.File.Save", rowsReply({Row{{"Ficheiro", " "}}}));
        QVERIFY(run(complement.saveFile()).ok());
        // Read as the file goes and again after the lost answer.
        QCOMPARE(_sent("Document.File.Query"), fileReads + 2);
        // The content travels as base64 and the size is that of the raw bytes: "%PDF-1" is 6 bytes
        // and becomes JVBERi0x. The description is trimmed for the request only; the field still
        // has its spaces below.
        QCOMPARE(_last("Document.File.Save"),
                 (Row{{"Documento", "17"},
                      {"Ficheiro_Nome", "Fatura.PDF"},
                      {"Ficheiro_Tipo", "application/pdf"},
                      {"Ficheiro_Descricao", "Fatura do fornecedor"},
                      {"Ficheiro_Tamanho", "6"},
                      {"Ficheiro_Conteudo", "JVBERi0x"}}));
        QCOMPARE(editor->errorText().value_or(""), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QVERIFY(complement.hasChosenFile());
        QCOMPARE(editor->field("Ficheiro_Descricao"), " Fatura do fornecedor ");

        // This time the answer carries an identity, and the list read afterwards has the file in
        // it.
        _backend->setReply("Document.File.Save", rowsReply({Row{{"Ficheiro", "55"}}}));
        _backend->setReply("Document.File.Query", rowsReply({Row{{"Nome_Ficheiro", "Fatura.PDF"}}}));
        QVERIFY(run(complement.saveFile()).ok());
        // Only a confirmed save drops the chosen file and empties its three fields.
        QVERIFY(!complement.hasChosenFile());
        for (const char *key : {"Ficheiro_Nome", "Ficheiro_Tipo", "Ficheiro_Descricao"})
            QCOMPARE(editor->field(key), "");
        QCOMPARE(editor->sections().rows(DocumentSection::files).value_or(RowList()).size(), 1);
        // With the choice gone, one more save sends nothing: it gives the second notice, and the
        // saves stay at 2, the unconfirmed one and the confirmed one.
        QVERIFY(run(complement.saveFile()).ok());
        QCOMPARE(notices.size(), 2);
        QCOMPARE(_sent("Document.File.Save"), 2);
    }

    void duplicates_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<Row>("typed");
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("error");
        // The bills the query gives after the request. Both sets split the document's total of
        // 1.234,50: 617,25 is a half of it and 411,50 a third.
        const RowList one{Row{{"Sequencia", "1"}, {"Valor", "617,25"}}};
        const RowList three{Row{{"Sequencia", "1"}, {"Valor", "411,50"}}, Row{{"Sequencia", "2"}, {"Valor", "411,50"}},
                            Row{{"Sequencia", "3"}, {"Valor", "411,50"}}};
        // An answer that names another quantity or document is no
        // confirmation, whatever the bills read after it show.
        const QString unconfirmed =
            QStringLiteral("O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir.");
        // Both the document and the quantity made match the request, and that is enough: the list
        // read afterwards is the same single bill as before.
        QTest::newRow("confirmed") << "2" << Row{} << RowList{Row{{"Documento", "17"}, {"Quantidade_Criada", "2"}}}
                                   << one << 1 << "";
        QTest::newRow("another quantity made")
            << "2" << Row{} << RowList{Row{{"Documento", "17"}, {"Quantidade_Criada", "3"}}} << one << 1 << unconfirmed;
        // Three bills now stand where there was one, yet the answer says 3 where 2 were asked for,
        // so the error stays.
        QTest::newRow("another quantity made, bills changed")
            << "2" << Row{} << RowList{Row{{"Documento", "17"}, {"Quantidade_Criada", "3"}}} << three << 1
            << unconfirmed;
        QTest::newRow("another document")
            << "2" << Row{} << RowList{Row{{"Documento", "18"}, {"Quantidade_Criada", "2"}}} << three << 1
            << unconfirmed;
        QTest::newRow("bad quantity sends nothing")
            << "dois" << Row{} << RowList{} << one << 0 << "Indique uma quantidade inteira entre 0 e 32767.";
        // Every comma a point: a grouped value reads as 0.
        QTest::newRow("grouped value sends nothing") << "2" << Row{{"Duplicata_Valor", "1.234,50"}} << RowList{} << one
                                                     << 0 << "Indique o valor total das duplicatas (mínimo 1,00).";
        // With its comma turned into a point this would be 1.234.5, which is no number. The
        // message names the field at fault.
        QTest::newRow("weight that is no number sends nothing")
            << "2" << Row{{"Peso_Bruto", "1.234,5"}} << RowList{} << one << 0
            << "Indique um número válido em Peso bruto.";
    }

    void duplicates()
    {
        QFETCH(QString, quantity);
        QFETCH(Row, typed);
        QFETCH(RowList, reply);
        QFETCH(RowList, after);
        QFETCH(int, sent);
        QFETCH(QString, error);
        _backend->setReply("Document.Duplicate.Create", rowsReply(reply));
        _backend->setReply("Document.Duplicate.Query", rowsReply({Row{{"Sequencia", "1"}, {"Valor", "617,25"}}}));
        auto editor = _open();
        DocumentComplement complement(editor.get());
        // The editor's own first read of the bills has to be in before the reply changes and the
        // count is taken, or it would be counted with the request's reads.
        QTRY_VERIFY_WITH_TIMEOUT(editor->sections().rows(DocumentSection::duplicates), TestSupport::waitLimitMs);
        _backend->setReply("Document.Duplicate.Query", rowsReply(after));
        editor->setField("Duplicata_Quantidade", quantity);
        // Typed after the quantity and over what the document gave, so a row can spoil a single
        // field and leave the others good.
        for (const auto &[key, text] : typed)
            editor->setField(key, text);
        const int reads = _sent("Document.Duplicate.Query");
        QVERIFY(run(complement.createDuplicates()).ok());
        QCOMPARE(_sent("Document.Duplicate.Create"), sent);
        // Read as the request goes and after it.
        QCOMPARE(_sent("Document.Duplicate.Query") - reads, 2 * sent);
        QCOMPARE(editor->errorText().value_or(""), error);
        // What was typed stays.
        QCOMPARE(editor->field("Duplicata_Quantidade"), quantity);
        if (sent) {
            const Row fields = _last("Document.Duplicate.Create");
            QCOMPARE(fields.value(u"Documento"), "17");
            QCOMPARE(fields.value(u"Duplicata_Quantidade"), "2");
            // The opened row has only Documento and Entidade, so the type can only come from the
            // document read from the server.
            QCOMPARE(fields.value(u"Tipo"), "FT");
            // The list shows the bills read after the request.
            QCOMPARE(editor->sections().rows(DocumentSection::duplicates).value_or(RowList()).size(), after.size());
        }
    }

    void commands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("sent");
        // The dialog would say yes here, so nothing sent means that the missing destination
        // stopped the move before the question.
        QTest::newRow("move without destination")
            << "Document.Move" << "Mover documento" << " " << true << QStringList{} << 0;
        QTest::newRow("copy confirmed") << "Document.Copy" << "Copiar documento" << "C2" << true
                                        << QStringList{"Copiar documento"} << 1;
        QTest::newRow("duplicate dismissed") << "Document.Duplicate" << "Duplicar documento" << "" << false
                                             << QStringList{"Duplicar documento"} << 0;
        // The dialog would say no here, so the request that still goes out shows that no question
        // was asked.
        QTest::newRow("copying lines asks nothing") << "Document.Line.Copy" << "" << "" << false << QStringList{} << 1;
    }

    void commands()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, destination);
        QFETCH(bool, answer);
        QFETCH(QStringList, asked);
        QFETCH(int, sent);
        auto editor = _open();
        DocumentComplement complement(editor.get());
        editor->setField("ComandoEntidadeDestino", destination);
        // The answer is set before the command runs, as the dialog is answered within the call.
        _dialogs->setNextAnswer(answer);
        QVERIFY(run(complement.confirmCommand(command(action), title, nullptr)).ok());
        QStringList titles;
        for (const auto &question : _dialogs->asked()) {
            titles << question.title;
            QCOMPARE(question.text, "Confirma a operação neste documento?");
        }
        QCOMPARE(titles, asked);
        QCOMPARE(_sent(action), sent);
        // A destination of blanks only counts as none.
        if (destination.trimmed().isEmpty() && action == u"Document.Move")
            QCOMPARE(editor->errorText().value_or(""), "Selecione a entidade de destino.");
        // An absent field reads as empty here, so a command sent without a destination passes
        // whether the field is left out or sent blank.
        if (sent)
            QCOMPARE(_last(action).value(u"ComandoEntidadeDestino", ""), destination);
    }

    // The final discount goes out with a point; one that does not read as
    // a number is refused before anything is asked or sent.
    void finalDiscount_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sent"); // the two as sent; empty: nothing asked or sent
        QTest::addColumn<QString>("error");
        // Both values are trimmed and their comma becomes a point: " 3,25 " goes out as 3.25.
        QTest::newRow("comma") << "12,5" << " 3,25 " << "12.5|3.25" << "";
        // One of the two is enough. The empty value leaves nothing after the bar in 7.5|.
        QTest::newRow("point") << "7.5" << "" << "7.5|" << "";
        QTest::newRow("letters") << "abc" << "" << "" << "Indique um número válido em Percentagem.";
        // A good percentage does not save a bad value: each is checked and named by its own label.
        QTest::newRow("grouped value") << "5" << "1.234,5" << "" << "Indique um número válido em Valor.";
    }

    void finalDiscount()
    {
        QFETCH(QString, percent);
        QFETCH(QString, value);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        auto editor = _open();
        DocumentComplement complement(editor.get());
        editor->setField("ComandoDesconto", percent);
        editor->setField("ComandoValorDesconto", value);
        // The answer is yes in every row, so a count of 0 below can only come from the check and
        // not from a dismissed question.
        _dialogs->setNextAnswer(true);
        QVERIFY(run(complement.confirmCommand(DocumentAction::discount, "Aplicar desconto", nullptr)).ok());
        QCOMPARE(_dialogs->asked().size(), sent.isEmpty() ? 0 : 1);
        QCOMPARE(_sent("Document.Discount.Save"), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            const Row fields = _last("Document.Discount.Save");
            QCOMPARE(fields.value(u"ComandoDesconto", "") + u'|' + fields.value(u"ComandoValorDesconto", ""), sent);
        }
        QCOMPARE(editor->errorText().value_or(""), error);
        // The point is for the request only; the field keeps the comma as it was typed.
        QCOMPARE(editor->field("ComandoDesconto"), percent);
    }

    // A command whose reply was lost before the server applied it: the
    // document read again shows it not done, so a repeat goes; a copy or a
    // duplicate, which no read here can find, is not sent again from this
    // editor, nor asked for.
    void lostCommandNotApplied_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("repeats");
        const QString notShown = WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        // These four change the open document or its lines, which the editor can read again. The
        // back end goes on giving the same header and lines, so the change is not shown and a
        // repeat is allowed.
        for (const char *action : {"Document.Line.Copy", "Document.Discount.Save", "Document.Lines.Delete",
                                   "Document.Move"})
            QTest::newRow(action) << action << notShown << 1;
        QTest::newRow("Document.Copy") << "Document.Copy"
                                       << "O servidor não deu uma resposta clara: o documento pode ter sido copiado. "
                                          "Veja os documentos da entidade de destino antes de repetir."
                                       << 0;
        QTest::newRow("Document.Duplicate") << "Document.Duplicate"
                                            << "O servidor não deu uma resposta clara: o documento pode ter sido "
                                               "duplicado. Veja a lista de documentos antes de repetir."
                                            << 0;
    }

    // Runs the same command twice, first with the answer lost and then with a back end that would
    // accept it, and looks at what the second run sends.
    void lostCommandNotApplied()
    {
        QFETCH(QString, action);
        QFETCH(QString, shown);
        QFETCH(int, repeats);
        auto editor = _open();
        DocumentComplement complement(editor.get());
        // The move is refused without a destination, and then no request would go out to be lost.
        editor->setField("ComandoEntidadeDestino", "C2");
        _backend->setReply(action, FakeBackend::drop());
        const int reads = _sent("Document.Read");
        _dialogs->setNextAnswer(true);
        QVERIFY(run(complement.confirmCommand(command(action), "Confirmar", nullptr)).ok());
        QCOMPARE(_sent(action), 1);
        QVERIFY2(_sent("Document.Read") > reads, "the document was not read again");
        QCOMPARE(editor->errorText().value_or(""), shown);
        QVERIFY(!editor->busy());

        const qsizetype asked = _dialogs->asked().size();
        // From here on the server would answer, so a repeat that does not go out was held back by
        // the editor itself.
        _backend->setReply(action, rowsReply({}));
        _dialogs->setNextAnswer(true);
        QVERIFY(run(complement.confirmCommand(command(action), "Confirmar", nullptr)).ok());
        // Four commands reach 2 requests; the copy and the duplicate stay at 1.
        QCOMPARE(_sent(action), 1 + repeats);
        // A held-back command stops before its question, and the warning stands again so that the
        // user still knows where to look.
        if (!repeats) {
            QCOMPARE(_dialogs->asked().size(), asked);
            QCOMPARE(editor->errorText().value_or(""), shown);
        }
    }
};

// The test class is declared in this source file, so the moc file has to be included after it for
// its slots to be found and run.
QTEST_MAIN(TestDocumentComplement)
#include "tst_document_complement.moc"
