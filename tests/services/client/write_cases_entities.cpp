// The write table's rows for the entity editor: its Ficha, its sub-records,
// the contact methods of a contact and its files.
#include "write_table.h"

#include "../../screens/entities/entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

using EntitySubRecords::contactMethodsTable;

// --- the server's sub-records ------------------------------------------------

// How the server keeps one kind of row: the field a stored row is found by,
// the field of a write that names it, and whether a new row gets its key
// from the server. Every write stamps the row anew ("Data"), as the server
// does; prices and contact methods are found by that stamp.
struct Kept {
    QString key;
    QString requestKey;
    bool serverKey = false;
};

Kept _kept(const QString &kind)
{
    static const QHash<QString, Kept> kept{
        {"Contact", {"Contacto", "Contacto", true}},
        {"Address", {"Codigo_Morada", "Codigo_Morada", true}},
        {"BrandModel", {"Codigo_MM", "Original_Codigo_MM"}},
        {"Related", {"Relacionado", "Original_Relacionado"}},
        {"Variable", {"Variavel", "Variavel"}},
        {"Access", {"User", "User"}},
        {"Price", {"Data", "Data"}},
        {"File", {"Ficheiro", "Ficheiro", true}},
        {"ContactMethod", {"Data", "Data"}},
    };
    return kept.value(kind);
}

// The row as the server stores what a write carried: every field, stamped;
// a brand and model's brand with its model after it, as the server gives it.
Row _stored(Row fields, const QString &kind, int stamp)
{
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    if (kind == u"BrandModel")
        fields.insert("Marca", fields.value(u"Marca") + " : " + fields.value(u"Codigo_MM"));
    fields.insert("Data", QStringLiteral("2025-06-01 12:00:%1").arg(stamp, 2, 10, QChar(u'0')));
    return fields;
}

// Installs the write of one kind that a row makes, and the read of its list.
void _serveSubRecords(FakeBackend &backend, std::shared_ptr<Server> server, const QString &kind, const QString &write)
{
    const Kept kept = _kept(kind);
    auto stamps = std::make_shared<int>(0);
    const auto apply = [kind, kept, write, stamps](Server &held, const FakeBackend::Request &request) {
        const Row fields = request.children("xml");
        const QString named = fields.value(kept.requestKey);
        if (write == u"Delete") {
            held.rows.removeIf([&](const Row &row) { return row.value(kept.key) == named; });
            return;
        }
        Row row = _stored(fields, kind, ++*stamps);
        if (write == u"Create" || write == u"Upload") {
            if (kept.serverKey)
                row.insert(kept.key, QString::number(held.rows.size() + 10));
            held.rows.append(row);
            return;
        }
        for (Row &stored : held.rows) {
            if (stored.value(kept.key) == named) {
                for (const auto &[name, value] : row)
                    stored.insert(name, value);
                return;
            }
        }
    };
    const FakeBackend::Reply answer = kind == u"Contact" || kind == u"Address" ? FakeBackend::okRows({}) : confirmed();
    serveWrite(backend, "Entity." + kind + "." + write, server, apply, answer);
    serveRead(backend, "Entity." + kind + ".Query", server);
}

// --- the entity editor's sub-records, contact methods and files --------------

// One write from the editor of entity C1, as the user makes it: the row
// it starts from (none: a new one) and what is typed; `marked` is the field
// that then carries a character no request can.
struct EditorWrite {
    int tab; // contactMethodsTable: a method of contact 1
    Row opened;
    QList<std::pair<QString, QString>> typed;
    QString marked;
    bool remove = false;
};

class EditorScreen : public Screen {
public:
    EditorScreen(std::shared_ptr<BrevantService> service, EditorWrite write)
        : _editor(Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}, false,
                  EntityEditorFixture::entities(std::move(service))),
          _runs(std::make_shared<EntityEditorFixture::DialogRuns>()),
          _notices(&_editor, &EntityEditorController::notice), _write(std::move(write))
    {
        _chooser = std::make_shared<MemoryFileChooser>();
        FileChooser::setInstance(_chooser);
        _editor.setDialogPresenter(EntityEditorFixture::presenter(_runs));
        QSignalSpy loaded(&_editor, &EntityEditorController::lookupsLoaded);
        if (!loaded.wait(TestSupport::waitLimitMs))
            qFatal("the value lists did not load");
        const bool methods = _write.tab == contactMethodsTable;
        const int tab = methods ? int(EntitySubRecords::contacts) : _write.tab;
        _editor.selectTab(tab); // reads the tab
        if (!QTest::qWaitFor([this, tab] { return _editor.tabRows(tab) && !_editor.tabLoading(); },
                             TestSupport::waitLimitMs))
            qFatal("the tab was not read");
        if (methods && !run(_editor.selectContact(Row{{"Contacto", "1"}, {"Nome", "Ana"}})).ok())
            qFatal("the contact methods were not read");
    }

    QCoro::Task<> write(bool carriable) override
    {
        _noticesBefore = _notices.size();
        _dialogNoticesBefore = _runs->notices.size();
        const QString mark = carriable ? QString() : uncarriable;
        Row opened = _write.opened;
        if (_write.remove && !carriable)
            opened.insert(_write.marked, opened.value(_write.marked) + mark);
        if (_write.tab == EntitySubRecords::files)
            return _file(opened, mark);
        const QList<std::pair<QString, QString>> typed = _write.typed;
        const QString marked = _write.marked;
        const auto fill = [typed, marked, mark](EntityTabDialogController &dialog) {
            for (const auto &[key, value] : typed)
                dialog.setValue(key, value);
            if (!mark.isEmpty())
                dialog.setValue(marked, dialog.value(marked) + mark);
        };
        using Action = EntityEditorFixture::DialogScript::Action;
        if (_write.remove)
            _runs->scripts.enqueue({{}, Action::remove});
        else
            _runs->scripts.enqueue({fill, Action::save});
        if (_write.tab == contactMethodsTable)
            return _editor.openContactMethod(opened);
        return _editor.openTabDialog(_write.tab, opened);
    }

    // After a write counted as done, the editor's notice; else the words of
    // the dialog, or of the file tab.
    QString shown() const override
    {
        if (_notices.size() > _noticesBefore)
            return _notices.last().first().toString();
        if (_write.tab == EntitySubRecords::files)
            return _editor.tabError().value_or(QString());
        if (_runs->notices.size() > _dialogNoticesBefore)
            return _runs->notices.last();
        return _runs->errors.isEmpty() ? QString() : _runs->errors.last().value_or(QString());
    }

    // The dialog left open, or the file tab, still holds what was typed.
    bool keepsTyped() const override
    {
        if (_write.remove)
            return true;
        if (_write.tab == EntitySubRecords::files)
            return _editor.chosenFile() && _editor.fileDescription() == _write.typed.first().second;
        if (_runs->values.isEmpty())
            return false;
        for (const auto &[key, value] : _write.typed) {
            if (!WriteOutcomes::sameValue(_runs->values.last().value(key), value))
                return false;
        }
        return true;
    }

private:
    // An upload of the file chosen, described as typed; or a file deleted.
    QCoro::Task<> _file(Row opened, QString mark)
    {
        if (_write.remove) {
            co_await _editor.deleteFile(opened);
            co_return;
        }
        if (!_editor.chosenFile()) {
            QFile file(_folder.filePath(QStringLiteral("nota.txt")));
            if (!file.open(QIODevice::WriteOnly) || file.write("abc") != 3)
                qFatal("the file to upload was not written");
            file.close();
            _chooser->enqueue(file.fileName());
            co_await _editor.chooseFile();
        }
        _editor.setFileDescription(_write.typed.first().second + mark);
        co_await _editor.uploadFile();
    }

    EntityEditorController _editor;
    std::shared_ptr<EntityEditorFixture::DialogRuns> _runs;
    QSignalSpy _notices;
    EditorWrite _write;
    std::shared_ptr<MemoryFileChooser> _chooser;
    QTemporaryDir _folder;
    qsizetype _noticesBefore = 0;
    qsizetype _dialogNoticesBefore = 0;
};

// A row: the server's rows of `kind` at start, and the write the user makes.
Case _editorCase(const QString &kind, const QString &write, RowList stored, EditorWrite user, Colleague colleague)
{
    const QString read = "Entity." + kind + ".Query";
    const auto open = [kind, write, stored, user](FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                                  std::shared_ptr<Server> server) -> std::unique_ptr<Screen> {
        server->rows = stored;
        _serveSubRecords(backend, server, kind, write);
        return std::make_unique<EditorScreen>(std::move(service), user);
    };
    Case one{"Entity." + kind + "." + write, read, open};
    one.colleague = std::move(colleague);
    // A create or an update reads the rows as it goes.
    one.readsFirst = write != u"Delete";
    return one;
}

// --- the Ficha ---------------------------------------------------------------

// The entity editor's Ficha: a new entity, or the one read for editing.
class EntityFichaScreen : public Screen {
public:
    EntityFichaScreen(std::shared_ptr<BrevantService> service, bool isNew)
        : _editor(isNew ? Row() : Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}, isNew,
                  EntityEditorFixture::entities(std::move(service)))
    {
        QSignalSpy loaded(&_editor, &EntityEditorController::lookupsLoaded);
        if (!loaded.wait(TestSupport::waitLimitMs))
            qFatal("the value lists did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        for (const auto &[key, value] : _typed())
            _editor.setField(key, value);
        _editor.setField(QStringLiteral("Nome"), _typed().first().second + (carriable ? QString() : uncarriable));
        co_await _editor.save();
    }
    QString shown() const override { return _editor.saveError().value_or(QString()); }
    bool keepsTyped() const override
    {
        for (const auto &[key, value] : _typed()) {
            if (_editor.field(key) != value)
                return false;
        }
        return true;
    }

private:
    static QList<std::pair<QString, QString>> _typed()
    {
        return {{"Nome", "Padaria Nova"},      {"Morada1", "Rua Direita 1"},  {"Localidade", "Braga"},
                {"Codigo_Postal", "4700-001"}, {"Descricao_Postal", "Braga"}, {"Contribuinte", "501234567"}};
    }

    EntityEditorController _editor;
};

// The server's entities: a create adds one with a new code, an update
// writes the Ficha's fields into the record. A search lists the entities
// whose name or tax number holds its text, with those two and the code
// only; a read gives the whole record.
std::unique_ptr<Screen> _entityFicha(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                     std::shared_ptr<Server> server, bool isNew)
{
    if (!isNew)
        server->rows = {Row{{"Codigo", "C1"}, {"Nome", "Padaria Central"}, {"Contribuinte", "501234567"}}};
    serveWrite(backend, isNew ? "Entity.Create" : "Entity.Update", server,
               [isNew](Server &held, const FakeBackend::Request &request) {
                   const Row sent = request.children(QStringLiteral("EntidadeFicha"));
                   if (!isNew) {
                       for (const auto &[key, value] : sent)
                           held.rows.first().insert(key, value);
                       return;
                   }
                   Row created = sent;
                   created.insert(QStringLiteral("Codigo"), QStringLiteral("C%1").arg(held.rows.size() + 1));
                   held.rows.append(created);
               });
    backend.setResponder("Entity.Query", [server](const FakeBackend::Request &request) {
        const QString text = request.elementText("Query");
        RowList listed;
        for (const Row &row : server->rows) {
            if (row.value(u"Nome").contains(text, Qt::CaseInsensitive) || row.value(u"Contribuinte").contains(text))
                listed.append(Row{{"Codigo", row.value(u"Codigo")},
                                  {"Nome", row.value(u"Nome")},
                                  {"Contribuinte", row.value(u"Contribuinte")}});
        }
        return FakeBackend::okRows(listed);
    });
    backend.setResponder("Entity.Read", [server](const FakeBackend::Request &request) {
        RowList records;
        for (const Row &row : server->rows) {
            if (row.value(u"Codigo") == request.elementText("Query"))
                records.append(row);
        }
        return FakeBackend::okRows(records);
    });
    return std::make_unique<EntityFichaScreen>(std::move(service), isNew);
}

// Stamps of rows the server holds at start.
const QString _first = QStringLiteral("2024-05-02 10:00:01");
const QString _second = QStringLiteral("2024-05-02 10:00:02");

} // namespace

const Cases &WriteTable::entityWrites()
{
    using namespace EntitySubRecords;
    const Row ruiContact{
        {"Entidade", "C1"}, {"Contacto", "1"}, {"Nome", "Rui"}, {"Observacoes", "Gerente"}, {"Data", _first}};
    const Row evaContact{{"Entidade", "C1"}, {"Contacto", "2"}, {"Nome", "Eva"}, {"Data", _second}};
    const Row address{
        {"Entidade", "C1"}, {"Codigo_Morada", "1"}, {"Morada", "Rua A"}, {"Localidade", "Braga"}, {"Data", _first}};
    const Row otherAddress{{"Entidade", "C1"}, {"Codigo_Morada", "2"}, {"Morada", "Rua C"}, {"Data", _second}};
    const Row series6{
        {"Entidade", "C1"}, {"Marca", "BOSCH : S6"}, {"Codigo_MM", "S6"}, {"Observacoes", "Oficial"}, {"Data", _first}};
    const Row series4{{"Entidade", "C1"}, {"Marca", "BOSCH : S4"}, {"Codigo_MM", "S4"}, {"Data", _second}};
    const Row cafe{{"Entidade", "C1"}, {"Relacionado", "C2"}, {"Descricao", "Café Central"}, {"Data", _first}};
    const Row butcher{{"Entidade", "C1"}, {"Relacionado", "C3"}, {"Descricao", "Talho"}, {"Data", _second}};
    const Row colour{{"Entidade", "C1"}, {"Variavel", "COR"}, {"Valor", "Azul"}, {"Data", _first}};
    const Row size{{"Entidade", "C1"}, {"Variavel", "TAM"}, {"Valor", "XL"}, {"Data", _second}};
    const Row ana{{"Entidade", "C1"}, {"User", "ana"}, {"Nivel", "7"}, {"Activo", "1"}, {"Data", _first}};
    const Row rui{{"Entidade", "C1"}, {"User", "rui"}, {"Nivel", "8"}, {"Activo", "1"}, {"Data", _second}};
    // The other price comes first: a judge that took the first row of the
    // same article and range would take it for this one.
    const Row cake{{"Entidade", "C1"}, {"Referencia", "P2"}, {"Descricao", "Bolo"}, {"Inicio", "1"},
                   {"Fim", "99"},      {"Valor", "3"},       {"Desconto", "0"},     {"Data", _second}};
    const Row bread{{"Entidade", "C1"}, {"Referencia", "P1"}, {"Descricao", "Pão"}, {"Inicio", "1"},
                    {"Fim", "99"},      {"Valor", "1.2"},     {"Desconto", "0"},    {"Data", _first}};
    // The same article and range, stamped apart: only the stamp tells them.
    Row breadAgain = bread;
    breadAgain.insert("Valor", "1.1");
    breadAgain.insert("Data", _second);
    const Row contract{{"Entidade", "C1"},
                       {"Ficheiro", "1"},
                       {"Nome_Ficheiro", "contrato.pdf"},
                       {"NOME", "Contrato"},
                       {"Data", _first}};
    const Row invoice{
        {"Entidade", "C1"}, {"Ficheiro", "2"}, {"Nome_Ficheiro", "fatura.pdf"}, {"NOME", "Fatura"}, {"Data", _second}};
    const Row phone{{"Entidade", "C1"},      {"Contacto", "1"}, {"Tipo_Contacto", "TEL"},
                    {"Numero", "212345678"}, {"Extensao", "2"}, {"Data", _first}};
    const Row mail{
        {"Entidade", "C1"}, {"Contacto", "1"}, {"Tipo_Contacto", "EML"}, {"Numero", "ana@loja.pt"}, {"Data", _second}};
    Row phoneAgain = phone;
    phoneAgain.insert("Data", _second);

    // Each colleague's write differs from this one in a value the judge
    // must compare: the entity, the brand, the related entity's name, a
    // password, the file's content; or it names another row (its key, the
    // key an update moves from, a stamp), so this row is left as it was. A
    // price or contact method removed is known by its stamp alone: another
    // of the same values may stand beside it.
    static const Cases cases{
        {"entity Contact.Create",
         _editorCase("Contact", "Create", {ruiContact},
                     {contacts, {}, {{"Nome", "Ana"}, {"Observacoes", "Compras"}}, "Nome"}, {"Entidade", "C2"})},
        {"entity Contact.Update",
         _editorCase("Contact", "Update", {ruiContact, evaContact}, {contacts, ruiContact, {{"Nome", "Ana"}}, "Nome"},
                     {"Entidade", "C2"})},
        {"entity Contact.Delete",
         _editorCase("Contact", "Delete", {ruiContact, evaContact}, {contacts, ruiContact, {}, "Observacoes", true},
                     {"Contacto", "2"})},
        {"entity Address.Create",
         _editorCase("Address", "Create", {address},
                     {addresses, {}, {{"Morada", "Rua B"}, {"Localidade", "Porto"}}, "Morada"}, {"Entidade", "C2"})},
        {"entity Address.Update",
         _editorCase("Address", "Update", {address, otherAddress}, {addresses, address, {{"Numero", "9"}}, "Numero"},
                     {"Entidade", "C2"})},
        {"entity Address.Delete",
         _editorCase("Address", "Delete", {address, otherAddress}, {addresses, address, {}, "Morada", true},
                     {"Codigo_Morada", "2"})},
        {"entity BrandModel.Create",
         _editorCase("BrandModel", "Create", {series6},
                     {brandModels, {}, {{"Marca", "SIEMENS"}, {"Codigo_MM", "IQ5"}}, "Codigo_MM"}, {"Marca", "BOSCH"})},
        // A new model: the row moves from S6 to S8. The colleague's moves S4.
        {"entity BrandModel.Update",
         _editorCase("BrandModel", "Update", {series6, series4},
                     {brandModels, series6, {{"Codigo_MM", "S8"}, {"Observacoes", "Revendedor"}}, "Observacoes"},
                     {"Original_Codigo_MM", "S4"})},
        {"entity BrandModel.Delete",
         _editorCase("BrandModel", "Delete", {series6, series4}, {brandModels, series6, {}, "Observacoes", true},
                     {"Original_Codigo_MM", "S4"})},
        {"entity Related.Create",
         _editorCase("Related", "Create", {cafe},
                     {related, {}, {{"Relacionado", "C4"}, {"Descricao", "Mercearia"}}, "Relacionado"},
                     {"Descricao", "Outra"})},
        {"entity Related.Update",
         _editorCase("Related", "Update", {cafe, butcher}, {related, cafe, {{"Observacoes", "Filial"}}, "Observacoes"},
                     {"Descricao", "Outra"})},
        {"entity Related.Delete",
         _editorCase("Related", "Delete", {cafe, butcher}, {related, cafe, {}, "Descricao", true},
                     {"Original_Relacionado", "C3"})},
        {"entity Variable.Create",
         _editorCase("Variable", "Create", {colour}, {variables, {}, {{"Variavel", "PESO"}, {"Valor", "3"}}, "Valor"},
                     {"Entidade", "C2"})},
        {"entity Variable.Update",
         _editorCase("Variable", "Update", {colour, size}, {variables, colour, {{"Valor", "Verde"}}, "Valor"},
                     {"Entidade", "C2"})},
        {"entity Variable.Delete",
         _editorCase("Variable", "Delete", {colour, size}, {variables, colour, {}, "Valor", true},
                     {"Variavel", "TAM"})},
        {"entity Access.Create",
         _editorCase("Access", "Create", {ana},
                     {accesses, {}, {{"User", "eva"}, {"Password", "x1"}, {"ConfirmPassword", "x1"}}, "User"},
                     {"Password", "x2"})},
        {"entity Access.Delete",
         _editorCase("Access", "Delete", {ana, rui}, {accesses, ana, {}, "Nivel", true}, {"User", "rui"})},
        {"entity Price.Create",
         _editorCase("Price", "Create", {cake},
                     {prices, {}, {{"Referencia", "P3"}, {"Descricao", "Broa"}, {"Valor", "2,5"}}, "Referencia"},
                     {"Descricao", "Outra"})},
        // Found by its stamp, which the update writes anew.
        {"entity Price.Update",
         _editorCase("Price", "Update", {cake, bread}, {prices, bread, {{"Valor", "1,5"}}, "Descricao"},
                     {"Data", _second})},
        {"entity Price.Delete",
         _editorCase("Price", "Delete", {breadAgain, bread}, {prices, bread, {}, "Descricao", true},
                     {"Data", _second})},
        {"entity File.Upload",
         _editorCase("File", "Upload", {contract}, {files, {}, {{"Descricao", "Nota"}}, "Descricao"},
                     {"Conteudo", "eHl6"})},
        {"entity File.Delete",
         _editorCase("File", "Delete", {contract, invoice}, {files, contract, {}, "NOME", true}, {"Ficheiro", "2"})},
        {"entity ContactMethod.Create",
         _editorCase("ContactMethod", "Create", {phone},
                     {contactMethodsTable,
                      {},
                      {{"Tipo_Contacto", "TLM"}, {"Numero", "912345678"}, {"Extensao", "1"}},
                      "Numero"},
                     {"Contacto", "2"})},
        {"entity ContactMethod.Update",
         _editorCase("ContactMethod", "Update", {phone, mail},
                     {contactMethodsTable, phone, {{"Numero", "219876543"}, {"Extensao", "3"}}, "Numero"},
                     {"Data", _second})},
        {"entity ContactMethod.Delete",
         _editorCase("ContactMethod", "Delete", {phone, phoneAgain}, {contactMethodsTable, phone, {}, "Numero", true},
                     {"Data", _second})},
        // The colleague's entity has the same name and tax number, in
        // another town: only the record read whole tells it apart.
        {"entity Entity.Create",
         {"Entity.Create",
          "Entity.Query",
          [](FakeBackend &b, auto service, auto server) { return _entityFicha(b, service, server, true); },
          {},
          false,
          Colleague{"Localidade", "Porto"},
          true}},
        // Sent unchanged, the active flag is compared too.
        {"entity Entity.Update",
         {"Entity.Update",
          "Entity.Read",
          [](FakeBackend &b, auto service, auto server) { return _entityFicha(b, service, server, false); },
          {},
          false,
          Colleague{"Activo", "0"}}},
    };
    return cases;
}
