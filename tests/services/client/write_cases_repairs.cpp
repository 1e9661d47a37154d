// The write table's rows for the repair editor and the service order.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"

#include "screens/repairs/ferv_repair_controller.h"
#include "screens/repairs/service_order_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/repair/repair_editor_service.h"
#include "services/repair/repair_record.h"
#include "services/repair/repair_service.h"
#include "texts/ferv_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

using Repair = FervRepairController;
using Send = std::function<QCoro::Task<>(Repair &, QString)>;

// --- the repair editor ---------------------------------------------------

const Row _repairR1{{"Reparacao", "R1"}, {"Entidade", "C1"}, {"Empresa", "1"}};

// Drives one repair editor for a row of the table. The constructor brings the controller to the
// tab under test, `write` hands it to the row's `Send`, and `shown` and `keepsTyped` report what
// the user would then see. The `Send` works on the controller by reference, so the screen must
// outlive the task it returns.
class RepairScreen : public Screen {
public:
    // `typed`: the editor's values the user typed, kept after an outcome
    // not counted as done.
    RepairScreen(std::shared_ptr<BrevantService> service, QString identifier, Row initial, int tab, Send send,
                 Row typed)
        : _controller(RepairEditorService{std::move(service), testSession, std::move(identifier)}, std::move(initial)),
          _send(std::move(send)), _typed(std::move(typed))
    {
        // The general tab needs no call here; another one is selected and waited for at once. The
        // backend must therefore answer that tab's read before the screen is built, or the run
        // ends in qFatal.
        if (tab != Repair::general && !run(_controller.selectTab(tab)).ok())
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        // The second argument is a suffix the `Send` adds to one of its values: empty for a write
        // that can go, `uncarriable` for one that cannot.
        return _send(_controller, carriable ? QString() : uncarriable);
    }
    // With no message from the controller this is an empty string, so a caller needs no case for
    // the missing value.
    QString shown() const override { return _controller.message().value_or(QString()); }
    bool keepsTyped() const override
    {
        // A closed editor holds nothing for the user, whatever its values still say, so this is
        // asked before they are compared.
        if (_controller.isClosed())
            return false;
        // The values are compared with the text without the suffix. An empty `typed`, as the
        // deletes pass, makes the loop do nothing, and the answer then rests on `isClosed` alone.
        for (const auto &[key, value] : _typed) {
            if (_controller.value(key) != value)
                return false;
        }
        return true;
    }
    // Lets a row of the table prepare the editor after it is built, as Variable.Update does to
    // choose its variable.
    Repair &controller() { return _controller; }

protected:
    Repair _controller;

private:
    Send _send;
    Row _typed;
};

// This and the functions after it fill the editor as a user would and await one write. `bad` is
// added to a single value; when it is empty, the values are those the table lists as `typed`, so a
// change here needs the same change there. `bad` is taken by value because a coroutine keeps its
// own copy across the await, while `repair` stays a reference.
QCoro::Task<> _repairLine(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("LabReferencia"), QStringLiteral("P1"));
    repair.setValue(QStringLiteral("LabDescricao"), QStringLiteral("Ecrã") + bad);
    co_await repair.createLine();
}

QCoro::Task<> _repairVariable(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("Variavel"), QStringLiteral("COR"));
    repair.setValue(QStringLiteral("VarValor"), QStringLiteral("azul") + bad);
    co_await repair.saveVariable();
}

// The row is the one the Action.Save case puts on the server, so both must keep the same
// `Facilidade`. The note's key is built from it: F1 gives `ActionNotes-F1`, which is also the key
// in `typed`.
QCoro::Task<> _repairAction(Repair &repair, QString bad)
{
    const Row action{{"Facilidade", "F1"}, {"Sim", "false"}, {"Nao", "false"}, {"Observacoes", ""}};
    repair.actionNote(action);
    repair.setValue(QStringLiteral("ActionNotes-F1"), QStringLiteral("testado") + bad);
    co_await repair.saveActionNote(action);
}

QCoro::Task<> _repairEmail(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("Endereco"), QStringLiteral("ana@loja.pt"));
    repair.setValue(QStringLiteral("TextoEmail"), QStringLiteral("Pronta") + bad);
    co_await repair.sendEmail();
}

// The suffix goes on the series and the type stays FT, since the type is what `_repairList` copies
// into the history of documents as `Doc`.
QCoro::Task<> _repairDocument(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("Tipo_Documento"), QStringLiteral("FT"));
    repair.setValue(QStringLiteral("SerieDocumento"), QStringLiteral("A") + bad);
    co_await repair.createDocument();
}

QCoro::Task<> _repairFile(Repair &repair, QString bad)
{
    // The 3 agrees with the three bytes of "png"; change them together. The suffix below goes on
    // the description, so the file itself is the same in both kinds of write.
    repair.setChosenFile({QStringLiteral("antes.png"), 3, QByteArrayLiteral("png"), true});
    repair.setValue(QStringLiteral("FicheiroDescricao"), QStringLiteral("Antes") + bad);
    co_await repair.attachFile();
}

// Types C2 as the target while the record starts at C1, so a move that was done can be told from
// one that was not.
QCoro::Task<> _repairMove(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("EntidadeDestino"), QStringLiteral("C2") + bad);
    co_await repair.moveToCustomer();
}

QCoro::Task<> _repairTransfer(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("EmpresaDestino"), QStringLiteral("2") + bad);
    co_await repair.transferToCompany();
}

// Sets two fields, with the suffix on the description only. Neither is in `_repairR1`, so both
// appear in the record only once a save has reached the server.
QCoro::Task<> _repairSave(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("Descricao"), QStringLiteral("Ecrã partido") + bad);
    repair.setValue(QStringLiteral("Contacto"), QStringLiteral("Rui"));
    co_await repair.save();
}

// A new repair of customer C1, with no serial number: the old read-back
// took any new repair of the customer with a blank one for it.
QCoro::Task<> _repairCreate(Repair &repair, QString bad)
{
    repair.setValue(QStringLiteral("Entidade"), QStringLiteral("C1"));
    repair.setValue(QStringLiteral("Descricao"), QStringLiteral("Não liga") + bad);
    repair.setValue(QStringLiteral("Deixou"), QStringLiteral("carregador"));
    co_await repair.save();
}

// The fields a request carries, without the call's own.
Row _carried(const FakeBackend::Request &request)
{
    Row fields;
    for (const auto &[name, value] : request.children(QStringLiteral("xml"))) {
        // These four names describe the call and not the record; left in, they would be stored as
        // fields of the row and come back in the reads.
        if (name != u"Action" && name != u"Version" && name != u"Operation" && name != u"ComId")
            fields.insert(name, value);
    }
    return fields;
}

// Whether a tab's row is the one a delete names by its key and `Data`.
bool _named(const Row &row, const QString &key, const Row &asked)
{
    return row.value(key) == asked.value(key) && row.value(u"Data") == asked.value(u"Data");
}

// A repair tab's list that a write adds to, each row what the write
// carried and the number the server gave it; the other reads answer empty.
std::unique_ptr<Screen> _repairList(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                    int tab, Send send, Row typed, FakeBackend::Reply answer = FakeBackend::okRows({}))
{
    // `operation` is captured by value because the handler runs when a write arrives, after this
    // function has returned and its reference parameters are gone.
    serveWrite(
        backend, "FERV/" + operation, server,
        [operation](Server &held, const FakeBackend::Request &request) {
            Row row = _carried(request);
            // The number is taken before the row is added: on an empty list the first row gets
            // `Linha` 1 and the time 10:01, the next 2 and 10:02. Rows with the same content thus
            // still differ.
            const QString number = QString::number(held.rows.size() + 1);
            row.insert(QStringLiteral("Linha"), number);
            row.insert(QStringLiteral("Data"), "2026-03-10 10:0" + number);
            // A document gets its number under its type; a message sent
            // leaves a line in the history naming its address, not its text.
            if (operation == u"Document.Create") {
                // A document typed as FT, added first, is stored with `Doc` FT and
                // `Numero_Documento` 1, beside the fields the request carried.
                row.insert(QStringLiteral("Doc"), row.value(u"Tipo_Documento"));
                row.insert(QStringLiteral("Numero_Documento"), number);
            }
            if (operation == u"Email.Send")
                row = Row{{"Data", row.value(u"Data")},
                          {"Estado", "1"},
                          {"Evento", "Mensagem enviada para " + row.value(u"Endereco") + "."}};
            held.rows.append(row);
        },
        answer);
    // The read has to be served before the screen is made, since the screen's constructor selects
    // the tab and waits for it.
    serveRead(backend, "FERV/" + query, server);
    return std::make_unique<RepairScreen>(std::move(service), "R1", _repairR1, tab, std::move(send),
                                          std::move(typed));
}

// A tab whose rows a write changes or removes: `apply` to the row it names.
std::unique_ptr<Screen> _repairRows(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                    int tab, RowList rows, std::function<void(Server &, const Row &)> apply,
                                    Send send, Row typed, FakeBackend::Reply answer = FakeBackend::okRows({}))
{
    // The rows must be in place before the screen is built, because its constructor already reads
    // them through the tab.
    server->rows = std::move(rows);
    // `apply` gets the carried fields and not the request, so each case changes the rows by what
    // was sent. It is copied into the handler, which outlives this call.
    serveWrite(
        backend, "FERV/" + operation, server,
        [apply](Server &held, const FakeBackend::Request &request) { apply(held, _carried(request)); }, answer);
    serveRead(backend, "FERV/" + query, server);
    return std::make_unique<RepairScreen>(std::move(service), "R1", _repairR1, tab, std::move(send),
                                          std::move(typed));
}

// The repair's record, which Move, Transfer and the save change.
std::unique_ptr<Screen> _repairRecord(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server, const QString &operation, Send send,
                                      Row typed, FakeBackend::Reply answer = FakeBackend::okRows({}))
{
    // The handler below writes into the first row, so the list must hold this one before a write
    // arrives. It starts as R1, customer C1, company 1.
    server->rows = {_repairR1};
    serveWrite(
        backend, "FERV/" + operation, server,
        [](Server &held, const FakeBackend::Request &request) {
            // Move and Transfer name their target with an underscore.
            for (const auto &[name, value] : _carried(request)) {
                // The repair's number and `FERV` are skipped so that the record keeps its
                // identity. One trailing underscore is dropped from the other names: `Entidade_`
                // with C2 overwrites `Entidade`, C1 before, while `Descricao` from a save goes in
                // under its own name. Without this the target would sit beside the old value and
                // the read would still show C1.
                if (name != u"Reparacao_" && name != u"Reparacao" && name != u"FERV")
                    held.rows.first().insert(name.endsWith(u'_') ? name.chopped(1) : name, value);
            }
        },
        answer);
    serveRead(backend, QStringLiteral("FERV/Read"), server);
    // On the general tab the constructor reads nothing, so the record is first asked for by the
    // controller's own calls.
    return std::make_unique<RepairScreen>(std::move(service), "R1", _repairR1, Repair::general, std::move(send),
                                          std::move(typed));
}

// The repairs of the shop, each the record its create carried and the
// number the server gave it: the list (`Query`) shows a few of its fields,
// the record (`Read`) all of them.
void _serveRepairs(FakeBackend &backend, std::shared_ptr<Server> server, FakeBackend::Reply (*answer)(const Row &))
{
    // The reply depends on the number just given, so the handler returns it itself through
    // `answer`; a fixed reply like those of the helpers above could not name the new repair.
    serveWriteAnswered(backend, QStringLiteral("FERV/Repair.Create"), server,
                       [answer](Server &held, const FakeBackend::Request &request) {
                           Row record = _carried(request);
                           // The number is the count before the record is added plus 100: the
                           // first repair is 100, the second 101. It is set after the carried
                           // fields, so it replaces a `Reparacao` the request may have brought.
                           record.insert(QStringLiteral("Reparacao"), QString::number(100 + held.rows.size()));
                           held.rows.append(record);
                           return answer(record);
                       });
    backend.setResponder(QStringLiteral("FERV/Query"), [server](const FakeBackend::Request &request) {
        const QString customer = _carried(request).value(u"Entidade");
        RowList listed;
        for (const Row &record : server->rows) {
            // A customer of -1 asks for the repairs of all customers; with another value, such as
            // C1, only records with exactly that `Entidade` are listed.
            if (customer != u"-1" && record.value(u"Entidade") != customer)
                continue;
            Row row;
            // Only these nine fields reach the list. `Deixou` and `Tipo_Reparacao` are among those
            // left out, and the two create cases rely on that: a difference there shows only in
            // the record read. Adding them here would weaken those cases.
            for (const char *key : {"Reparacao", "Entidade", "Descricao", "Contacto", "Estado", "Serie", "Data_Inicio",
                                    "Data_Fim", "Telefone"})
                row.insert(QString::fromLatin1(key), record.value(QString::fromLatin1(key)));
            listed.append(row);
        }
        return FakeBackend::okRows(listed);
    });
    backend.setResponder(QStringLiteral("FERV/Read"), [server](const FakeBackend::Request &request) {
        const QString asked = _carried(request).value(u"Reparacao");
        // A number no record has falls through to the empty answer below, which is a good reply
        // without rows and not an error.
        for (const Row &record : server->rows) {
            if (record.value(u"Reparacao") == asked)
                return FakeBackend::okRows({record});
        }
        return FakeBackend::okRows({});
    });
}

// Confirms the create and names the number `_serveRepairs` has just put in the record, by which
// the repair can then be read.
FakeBackend::Reply _createdRepair(const Row &record)
{
    return FakeBackend::okRows({Row{{"Confirmado", "1"}, {"Reparacao", record.value(u"Reparacao")}}});
}

// --- the service order ---------------------------------------------------

// A new order for customer C1 (tax number 123456789), its lists chosen:
// "Guardar" creates its repair, then saves its order.
class ServiceOrderScreen : public Screen {
public:
    ServiceOrderScreen(std::shared_ptr<BrevantService> service)
        : _form(std::move(service), testSession)
    {
        // Typed with spaces, while the customer in the backend's answer has the number without
        // them.
        _form.setField(QStringLiteral("NIF"), QStringLiteral("123 456 789"));
        // The three steps depend on their order: the search uses the number set above, and the new
        // order is for the customer it found. The first that fails stops the rest and ends the
        // run.
        if (!run(_form.start()).ok() || !run(_form.search()).ok() || !run(_form.create()).ok())
            qFatal("the new order was not started");
        // X is the one code the backend's lookup answers, so these choices exist in the lists.
        for (const QString &name : {QStringLiteral("Estado"), QStringLiteral("Codigo_MM"), QStringLiteral("Condicao")})
            _form.setOrderValue(name, QStringLiteral("X"));
        _form.setField(QStringLiteral("NumeroSerie"), QStringLiteral("SN-1"));
        _form.setField(QStringLiteral("Tipo"), QStringLiteral("Telemóvel"));
        _form.setField(QStringLiteral("PinSIM"), QStringLiteral("1234"));
    }
    QCoro::Task<> write(bool carriable) override
    {
        // The description is set anew at each write, so a write that can go, made after one that
        // cannot, no longer has the suffix.
        _form.setField(QStringLiteral("DescricaoCliente"), _description + (carriable ? QString() : uncarriable));
        return _form.save();
    }
    // An error wins over the information text, so a save that leaves both is judged by its error.
    QString shown() const override { return _form.error().isEmpty() ? _form.info() : _form.error(); }
    // The repair found is told, then the order saved on it.
    QString unknownWords() const override
    {
        return RepairService::createdText(WriteOutcomes::Reread::shown) + u' '
            + FervText::tr(ServiceOrderController::savedText);
    }
    // Still a new order, no repair taken for it, as typed.
    bool keepsTyped() const override
    {
        // The description is compared without the suffix. `Tipo` and the three lists are set by
        // the constructor too but are not looked at here.
        return _form.isNew() && _form.repair().isEmpty() && _form.field(QStringLiteral("DescricaoCliente")) == _description
            && _form.field(QStringLiteral("NumeroSerie")) == u"SN-1" && _form.field(QStringLiteral("PinSIM")) == u"1234";
    }

private:
    ServiceOrderController _form;
    // Shared by `write` and `keepsTyped`, so what is typed and what is expected to remain cannot
    // drift apart.
    const QString _description = QStringLiteral("Não liga");
};

// As `_createdRepair`, with the company added. It is 1, the same as `Empresa_Reparacao` in the
// order read, so both answers speak of one repair.
FakeBackend::Reply _createdOrderRepair(const Row &record)
{
    return FakeBackend::okRows(
        {Row{{"Confirmado", "1"}, {"Reparacao", record.value(u"Reparacao")}, {"Empresa", "1"}}});
}

std::unique_ptr<Screen> _serviceOrder(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    // A fixed answer, given whatever number is searched for; it makes C1 the customer of the new
    // order.
    backend.setReply(QStringLiteral("Entity.Query"),
                     FakeBackend::okRows({Row{{"Entidade", "C1"}, {"NIF", "123456789"}, {"Nome", "Ana"}}}));
    backend.setReply(QStringLiteral("FERV/Repair.Lookup"), FakeBackend::okRows({Row{{"Codigo", "X"}}}));
    _serveRepairs(backend, server, _createdOrderRepair);
    // The order echoes the number it was asked for, since that number exists only once the create
    // has run: asked for 100, it answers as the order of repair 100.
    backend.setResponder(QStringLiteral("FERV/Order.Read"), [](const FakeBackend::Request &request) {
        return FakeBackend::okRows(
            {Row{{"Reparacao", _carried(request).value(u"Reparacao")}, {"Empresa_Reparacao", "1"}, {"Fechado", "0"}}});
    });
    // Built last, because its constructor already starts the form, searches and creates, and needs
    // the answers above.
    return std::make_unique<ServiceOrderScreen>(std::move(service));
}

} // namespace

// The table is built at the first call and kept, so the reference stays good for the whole run. A
// case names the write, the read that shows its effect and the function that sets up backend and
// screen. The `Colleague` pair is a field the screen's own steps leave alone or a value they do
// not send, such as `Linha` 2 where the screen deletes 1.
const Cases &WriteTable::repairWrites()
{
    // The history says a message may have gone and cannot show its text:
    // the same message is not sent again from the page.
    static const QString emailUnfound = FervText::tr(RepairEditorService::emailUnclearText);
    static const Cases cases{
        {"repair Line.Create",
         {"FERV/Line.Create", "FERV/Product.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Line.Create", "Product.Query", Repair::laboratory, _repairLine,
                                 Row{{"LabReferencia", "P1"}, {"LabDescricao", "Ecrã"}});
          },
          {}, false, Colleague{"Inicio", "09:00"}}},
        {"repair Line.Delete",
         {"FERV/Line.Delete", "FERV/Product.Query",
          [](FakeBackend &b, auto service, auto server) {
              const RowList lines{Row{{"Linha", "1"}, {"Referencia", "P1"}, {"Data", "2026-03-10"}},
                                  Row{{"Linha", "2"}, {"Referencia", "P2"}, {"Data", "2026-03-10"}}};
              return _repairRows(
                  b, service, server, "Line.Delete", "Product.Query", Repair::laboratory, lines,
                  [](Server &held, const Row &asked) {
                      held.rows.removeIf([&](const Row &row) { return _named(row, "Linha", asked); });
                  },
                  [](Repair &repair, QString bad) {
                      // A delete has no typed text, so the suffix goes on the key itself.
                      return repair.deleteLine(Row{{"Linha", "1" + bad}, {"Data", "2026-03-10"}});
                  },
                  {});
          },
          {}, false, Colleague{"Linha", "2"}}},
        {"repair Variable.Create",
         {"FERV/Variable.Create", "FERV/Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Variable.Create", "Variable.Query", Repair::variables,
                                 _repairVariable, Row{{"Variavel", "COR"}, {"VarValor", "azul"}});
          },
          {}, false, Colleague{"Substitui", "true"}}},
        {"repair Variable.Update",
         {"FERV/Repair.Variable.Update", "FERV/Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              // The stored date has a T and milliseconds, unlike the plain dates of the delete
              // cases, so that the update goes through the date conversion used in the handler
              // below.
              const Row cor{{"Variavel", "COR"}, {"Valor", "azul"},          {"Visivel", "true"},
                            {"Substitui", "false"}, {"Ordem", "0"}, {"Data", "2026-03-10T10:20:30.123"}};
              auto screen = _repairRows(
                  b, service, server, "Repair.Variable.Update", "Variable.Query", Repair::variables, {cor},
                  [](Server &held, const Row &asked) {
                      for (Row &row : held.rows) {
                          // The stored date is converted by `variableDate` before the comparison,
                          // as the request need not carry it in its stored form. A row that fails
                          // either test is left as it was.
                          if (row.value(u"Variavel") != asked.value(u"Variavel")
                              || RepairRecord::variableDate(row.value(u"Data")) != asked.value(u"Data"))
                              continue;
                          // Only these four are taken from the request. `Variavel` and `Data` name
                          // the row and stay, so the same variable can be found again.
                          for (const char *key : {"Valor", "Visivel", "Substitui", "Ordem"})
                              row.insert(QString::fromLatin1(key), asked.value(QString::fromLatin1(key)));
                      }
                  },
                  [](Repair &repair, QString bad) {
                      repair.setValue(QStringLiteral("VarValor"), QStringLiteral("verde") + bad);
                      return repair.saveVariable();
                  },
                  Row{{"Variavel", "COR"}, {"VarValor", "verde"}}, confirmed());
              // Chosen after the screen is built, when the tab has been read. It is what makes
              // `saveVariable` an update, where the case above creates with the same call. The
              // cast holds because `_repairRows` makes a `RepairScreen`.
              static_cast<RepairScreen &>(*screen).controller().chooseVariable(cor);
              return screen;
          },
          {}, false, Colleague{"Valor", "vermelho"}}},
        {"repair Variable.Delete",
         {"FERV/Variable.Delete", "FERV/Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              // COR is deleted and TAM stays; their dates are equal, so the name decides.
              const RowList variables{Row{{"Variavel", "COR"}, {"Valor", "azul"}, {"Data", "2026-03-10"}},
                                      Row{{"Variavel", "TAM"}, {"Valor", "XL"}, {"Data", "2026-03-10"}}};
              return _repairRows(
                  b, service, server, "Variable.Delete", "Variable.Query", Repair::variables, variables,
                  [](Server &held, const Row &asked) {
                      held.rows.removeIf([&](const Row &row) { return _named(row, "Variavel", asked); });
                  },
                  [](Repair &repair, QString bad) {
                      return repair.deleteVariable(Row{{"Variavel", "COR" + bad}, {"Data", "2026-03-10"}});
                  },
                  {});
          },
          {}, false, Colleague{"Variavel", "TAM"}}},
        {"repair Action.Save",
         {"FERV/Action.Save", "FERV/Action.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRows(
                  b, service, server, "Action.Save", "Action.Query", Repair::actions,
                  {Row{{"Facilidade", "F1"}, {"Sim", "false"}, {"Nao", "false"}, {"Observacoes", ""}}},
                  [](Server &held, const Row &asked) {
                      // The row is changed in place and none is added: a request for a
                      // `Facilidade` other than F1 would leave the list as it was.
                      for (Row &row : held.rows) {
                          if (row.value(u"Facilidade") != asked.value(u"Facilidade"))
                              continue;
                          for (const char *key : {"Sim", "Nao", "Observacoes"})
                              row.insert(QString::fromLatin1(key), asked.value(QString::fromLatin1(key)));
                      }
                  },
                  _repairAction, Row{{"ActionNotes-F1", "testado"}});
          },
          {}, false, Colleague{"Nao", "true"}}},
        {"repair Email.Send",
         {"FERV/Email.Send", "FERV/Repair.History.Query",
          [](FakeBackend &b, auto service, auto server) {
              // The history row holds the address but not "Pronta", so the read cannot prove that
              // this very message went; hence the text given as `emailUnfound` below.
              return _repairList(b, service, server, "Email.Send", "Repair.History.Query", Repair::history,
                                 _repairEmail, Row{{"Endereco", "ana@loja.pt"}, {"TextoEmail", "Pronta"}});
          },
          emailUnfound, false, Colleague{"Texto", "Pronta para levantar"}}},
        {"repair Document.Create",
         {"FERV/Document.Create", "FERV/Repair.Document.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Document.Create", "Repair.Document.Query", Repair::billing,
                                 _repairDocument, Row{{"Tipo_Documento", "FT"}, {"SerieDocumento", "A"}});
          },
          {}, false, Colleague{"Fecha", "1"}}},
        {"repair File.Upload",
         {"FERV/Repair.File.Upload", "FERV/File.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Repair.File.Upload", "File.Query", Repair::files, _repairFile,
                                 Row{{"FicheiroDescricao", "Antes"}}, confirmed());
          },
          {}, false, Colleague{"Conteudo", QString::fromLatin1(QByteArrayLiteral("jpg").toBase64())}}},
        {"repair Move",
         {"FERV/Move", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              // The record goes from `Entidade` C1 to C2. The colleague's pair uses the name with
              // the underscore, as the request does, and the handler drops it in the same way.
              return _repairRecord(b, service, server, "Move", _repairMove, Row{{"EntidadeDestino", "C2"}});
          },
          {}, false, Colleague{"Entidade_", "C3"}}},
        {"repair Transfer",
         {"FERV/Transfer", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRecord(b, service, server, "Transfer", _repairTransfer, Row{{"EmpresaDestino", "2"}});
          },
          {}, false, Colleague{"Empresa_", "3"}}},
        {"repair Repair.Save",
         {"FERV/Repair.Save", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRecord(b, service, server, "Repair.Save", _repairSave,
                                   Row{{"Descricao", "Ecrã partido"}, {"Contacto", "Rui"}}, confirmed());
          },
          {}, false, Colleague{"Desbloqueio", "1234"}}},
        // The record read shows a new repair's fields the list leaves out.
        {"repair Repair.Create",
         {"FERV/Repair.Create", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) -> std::unique_ptr<Screen> {
              _serveRepairs(b, server, _createdRepair);
              // An empty number and an empty row open the editor on a new repair, so `save` goes
              // out as Repair.Create and not as Repair.Save.
              return std::make_unique<RepairScreen>(service, QString(), Row(), Repair::general, _repairCreate,
                                                    Row{{"Entidade", "C1"}, {"Descricao", "Não liga"},
                                                        {"Deixou", "carregador"}});
          },
          {}, false, Colleague{"Deixou", "mochila"}}},
        {"service order Repair.Create",
         {"FERV/Repair.Create", "FERV/Read", _serviceOrder, {}, false, Colleague{"Tipo_Reparacao", "Portátil"}}},
    };
    return cases;
}
