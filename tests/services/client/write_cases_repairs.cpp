// The write table's rows for the repair editor.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"

#include "screens/repairs/ferv_repair_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/repair/repair_editor_service.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

// --- the repair editor ---------------------------------------------------

class RepairScreen : public Screen {
public:
    RepairScreen(std::shared_ptr<BrevantService> service, int tab, std::function<QCoro::Task<>(FervRepairController &, QString)> send)
        : _controller(RepairEditorService{std::move(service), testSession, QStringLiteral("R1")},
                      Row{{"Reparacao", "R1"}, {"Entidade", "C1"}, {"Empresa", "1"}}),
          _send(std::move(send))
    {
        if (tab != FervRepairController::general && !run(_controller.selectTab(tab)).ok())
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        return _send(_controller, carriable ? QString() : uncarriable);
    }
    QString shown() const override { return _controller.message().value_or(QString()); }
    FervRepairController &controller() { return _controller; }

private:
    FervRepairController _controller;
    std::function<QCoro::Task<>(FervRepairController &, QString)> _send;
};

QCoro::Task<> _repairLine(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("LabReferencia"), QStringLiteral("P1"));
    repair.setValue(QStringLiteral("LabDescricao"), QStringLiteral("Ecrã") + bad);
    co_await repair.createLine();
}

QCoro::Task<> _repairVariable(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("Variavel"), QStringLiteral("COR"));
    repair.setValue(QStringLiteral("VarValor"), QStringLiteral("azul") + bad);
    co_await repair.saveVariable();
}

QCoro::Task<> _repairAction(FervRepairController &repair, QString bad)
{
    const Row action{{"Facilidade", "F1"}, {"Sim", "false"}, {"Nao", "false"}, {"Observacoes", ""}};
    repair.actionNote(action);
    repair.setValue(QStringLiteral("ActionNotes-F1"), QStringLiteral("testado") + bad);
    co_await repair.saveActionNote(action);
}

QCoro::Task<> _repairEmail(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("Endereco"), QStringLiteral("ana@loja.pt"));
    repair.setValue(QStringLiteral("TextoEmail"), QStringLiteral("Pronta") + bad);
    co_await repair.sendEmail();
}

QCoro::Task<> _repairMove(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("EntidadeDestino"), QStringLiteral("C2") + bad);
    co_await repair.moveToCustomer();
}

QCoro::Task<> _repairTransfer(FervRepairController &repair, QString bad)
{
    repair.setValue(QStringLiteral("EmpresaDestino"), QStringLiteral("2") + bad);
    co_await repair.transferToCompany();
}

// A repair tab's list that a write adds to; the other reads answer empty.
std::unique_ptr<Screen> _repairList(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                    std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                    int tab, std::function<QCoro::Task<>(FervRepairController &, QString)> send)
{
    serveWrite(backend, "FERV/" + operation, server, [operation](Server &held, const FakeBackend::Request &request) {
        Row row = request.children(QStringLiteral("xml"));
        row.insert(QStringLiteral("Linha"), QString::number(held.rows.size() + 1));
        // A message sent leaves a line in the history naming its address.
        if (operation == u"Email.Send")
            row = Row{{"Data", QString::number(held.rows.size() + 1)},
                      {"Estado", "1"},
                      {"Evento", "Mensagem enviada para " + row.value(u"Endereco")}};
        held.rows.append(row);
    });
    serveRead(backend, "FERV/" + query, server);
    return std::make_unique<RepairScreen>(std::move(service), tab, std::move(send));
}

// The repair's record, which Move and Transfer change.
std::unique_ptr<Screen> _repairRecord(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server, const QString &operation, const QString &key,
                                      std::function<QCoro::Task<>(FervRepairController &, QString)> send)
{
    server->rows = {Row{{"Reparacao", "R1"}, {"Entidade", "C1"}, {"Empresa", "1"}}};
    serveWrite(backend, "FERV/" + operation, server, [key](Server &held, const FakeBackend::Request &request) {
        held.rows.first().insert(key, request.children(QStringLiteral("xml")).value(key + u'_'));
    });
    serveRead(backend, QStringLiteral("FERV/Read"), server);
    return std::make_unique<RepairScreen>(std::move(service), FervRepairController::general, std::move(send));
}


} // namespace

const Cases &WriteTable::repairWrites()
{
    using Repair = FervRepairController;
    static const Cases cases{
        {"repair Line.Create",
         {"FERV/Line.Create", "FERV/Product.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Line.Create", "Product.Query", Repair::laboratory, _repairLine);
          }}},
        {"repair Variable.Create",
         {"FERV/Variable.Create", "FERV/Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Variable.Create", "Variable.Query", Repair::variables,
                                 _repairVariable);
          }}},
        {"repair Action.Save",
         {"FERV/Action.Save", "FERV/Action.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Facilidade", "F1"}, {"Sim", "false"}, {"Nao", "false"}, {"Observacoes", ""}}};
              serveWrite(b, "FERV/Action.Save", server, [](Server &held, const FakeBackend::Request &request) {
                  held.rows.first().insert("Observacoes", request.children("xml").value(u"Observacoes"));
              });
              serveRead(b, "FERV/Action.Query", server);
              return std::make_unique<RepairScreen>(service, Repair::actions, _repairAction);
          }}},
        {"repair Email.Send",
         {"FERV/Email.Send", "FERV/Repair.History.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _repairList(b, service, server, "Email.Send", "Repair.History.Query", Repair::history,
                                 _repairEmail);
          }}},
        {"repair Move",
         {"FERV/Move", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRecord(b, service, server, "Move", "Entidade", _repairMove);
          }}},
        {"repair Transfer",
         {"FERV/Transfer", "FERV/Read",
          [](FakeBackend &b, auto service, auto server) {
              return _repairRecord(b, service, server, "Transfer", "Empresa", _repairTransfer);
          }}},
    };
    return cases;
}
