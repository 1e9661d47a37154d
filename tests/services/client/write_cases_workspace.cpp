// The write table's rows for the kanban card and permissions, the agenda and the administration pages.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"

#include "platform/file_chooser.h"
#include "screens/agenda/agenda_controller.h"
#include "screens/agenda/agenda_editor_controller.h"
#include "screens/kanban/kanban_card_dialog_controller.h"
#include "screens/kanban/kanban_permissions_controller.h"
#include "screens/workspace/tablet_admin_controller.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/kanban/kanban_literal.h"

#include <QSignalSpy>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>

using TestSupport::run;

using namespace WriteTable;

namespace {

// --- the kanban card -----------------------------------------------------

class KanbanScreen : public Screen {
public:
    KanbanScreen(std::shared_ptr<BrevantService> service, int tab,
                 std::function<QCoro::Task<>(KanbanCardDialogController &, QString)> send)
        : _controller(KanbanService(std::move(service), testSession),
                      KanbanCard{KanbanLiteral::parse("{id: 'c-7', label: 'Montra'}").toMap(), "1"}, {}),
          _send(std::move(send))
    {
        if (!run(_controller.load(tab)).ok())
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        return _send(_controller, carriable ? QString() : uncarriable);
    }
    QString shown() const override { return _controller.errorText().value_or(QString()); }

private:
    KanbanCardDialogController _controller;
    std::function<QCoro::Task<>(KanbanCardDialogController &, QString)> _send;
};

QCoro::Task<> _kanbanNote(KanbanCardDialogController &card, QString bad)
{
    card.noteText = QStringLiteral("Montra pronta") + bad;
    co_await card.addNote();
}

QCoro::Task<> _kanbanLink(KanbanCardDialogController &card, QString bad)
{
    card.linkUrl = QStringLiteral("https://loja.pt/montra");
    card.linkNote = QStringLiteral("fotos") + bad;
    co_await card.addLink();
}

QCoro::Task<> _kanbanFile(KanbanCardDialogController &card, QString bad)
{
    if (!card.pickedFile()) {
        static QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("montra.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("montra") != 6)
            qFatal("cannot write the test file");
        file.close();
        auto chooser = std::make_shared<MemoryFileChooser>();
        chooser->enqueue(path);
        FileChooser::setInstance(chooser);
        co_await card.chooseFile();
    }
    card.fileDescription = QStringLiteral("Montra") + bad;
    co_await card.addFile();
}

std::unique_ptr<Screen> _kanban(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                int tab, std::function<QCoro::Task<>(KanbanCardDialogController &, QString)> send)
{
    // Each list names its rows as the server does: a key of its own, a
    // file's description as its name.
    serveWrite(
        backend, "Kanban." + operation, server,
        [operation](Server &held, const FakeBackend::Request &request) {
            Row row = request.children("xml");
            const QString id = QString::number(held.rows.size() + 1);
            if (operation == u"Note.Add")
                row.insert("IDMessage", id);
            else if (operation == u"Link.Add")
                row.insert("Link", id);
            else if (operation == u"File.Add")
                row = Row{{"Ficheiro", id}, {"Nome_Ficheiro", row.value(u"Nome_Ficheiro")}, {"Nome", row.value(u"Descricao")}};
            held.rows.append(row);
        },
        confirmed());
    serveRead(backend, "Kanban." + query, server);
    return std::make_unique<KanbanScreen>(std::move(service), tab, std::move(send));
}


// --- the agenda's booking editor ---------------------------------------------

const QDate _agendaDay(2025, 3, 12);

class BookingScreen : public Screen {
public:
    BookingScreen(std::shared_ptr<BrevantService> service, std::optional<Row> booking)
        : _agenda(service, testSession, _agendaDay),
          _editor(_agenda.agenda(), {}, std::move(booking), QDateTime(_agendaDay, QTime(10, 0)))
    {
        run(_agenda.prepare());
        if (_agenda.loading() || _agenda.error())
            qFatal("the agenda was not read");
        _editor.setBookingsReread(
            [this](WriteOutcomes::Sent sent, QDate day) { return _agenda.reread(std::move(sent), day); });
    }
    QCoro::Task<> write(bool carriable) override
    {
        _editor.setValue(QStringLiteral("name"), QStringLiteral("Maria") + (carriable ? QString() : uncarriable));
        co_await _editor.save();
    }
    QString shown() const override { return _editor.error().value_or(QString()); }

private:
    AgendaController _agenda;
    AgendaEditorController _editor;
};

std::unique_ptr<Screen> _agendaCreate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    server->rows = {Row{{"Agenda", "1"}, {"Nome", "Rui"}, {"Inicio", "2025-03-12 09:00:00"}}};
    serveWrite(
        backend, "Agenda.Create", server,
        [](Server &held, const FakeBackend::Request &request) {
            const Row sent = request.children("xml");
            held.rows.append(Row{{"Agenda", QString::number(held.rows.size() + 1)},
                                 {"Nome", sent.value(u"Nome")},
                                 {"Inicio", sent.value(u"Data_Agenda") + u' ' + sent.value(u"Hora_Agenda") + ":00"}});
        },
        confirmed());
    serveRead(backend, QStringLiteral("Agenda.Query"), server);
    return std::make_unique<BookingScreen>(std::move(service), std::nullopt);
}

std::unique_ptr<Screen> _agendaUpdate(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                      std::shared_ptr<Server> server)
{
    const Row stored{{"Agenda", "41"}, {"Data_Agenda", "2025-03-12"}, {"Hora_Agenda", "09:00"}, {"Nome", "Marta"}};
    server->rows = {stored};
    serveWrite(
        backend, "Agenda.Update", server,
        [](Server &held, const FakeBackend::Request &request) {
            held.rows.first().insert("Nome", request.children("xml").value(u"Nome"));
        },
        confirmed());
    serveRead(backend, QStringLiteral("Agenda.Read"), server);
    return std::make_unique<BookingScreen>(std::move(service), stored);
}


class PermissionsScreen : public Screen {
public:
    explicit PermissionsScreen(std::shared_ptr<BrevantService> service)
        : _permissions(KanbanService(std::move(service), testSession), QStringLiteral("c-7"), QStringLiteral("rui"))
    {
        if (!run(_permissions.load()).ok() || !_permissions.row())
            qFatal("the permissions were not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString id = KanbanPermission::all().first().id;
        co_await _permissions.setPermission(carriable ? id : id + uncarriable, true);
    }
    QString shown() const override { return _permissions.errorText().value_or(QString()); }

private:
    KanbanPermissionsController _permissions;
};

std::unique_ptr<Screen> _kanbanPermissions(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                           std::shared_ptr<Server> server)
{
    Row all;
    for (const KanbanPermission &permission : KanbanPermission::all())
        all.insert(permission.column, QStringLiteral("0"));
    server->rows = {all};
    serveWriteAnswered(backend, "Kanban.Permissions.Update", server, [](Server &held, const FakeBackend::Request &request) {
        const Row sent = request.children(QStringLiteral("xml"));
        for (const KanbanPermission &permission : KanbanPermission::all()) {
            if (permission.id == sent.value(u"Permission"))
                held.rows.first().insert(permission.column, sent.value(u"Value"));
        }
        Row echo = held.rows.first();
        for (const char *key : {"Permission", "Value", "User"})
            echo.insert(QString::fromLatin1(key), sent.value(QString::fromLatin1(key)));
        echo.insert(QStringLiteral("Confirmado"), QStringLiteral("1"));
        echo.insert(QStringLiteral("IDRequest"), QStringLiteral("c-7"));
        return FakeBackend::okRows({echo});
    });
    serveRead(backend, QStringLiteral("Kanban.Permissions"), server);
    return std::make_unique<PermissionsScreen>(std::move(service));
}

// The administration pages: document types with their series, and the
// user's settings.
class AdminScreen : public Screen {
public:
    AdminScreen(std::shared_ptr<BrevantService> service, bool documents,
                std::function<QCoro::Task<bool>(TabletAdminController &, QString)> send)
        : _admin(std::move(service), testSession, documents), _send(std::move(send))
    {
        if (!run(documents ? _admin.selectType(QStringLiteral("FT")) : _admin.load()).ok() || _admin.error())
            qFatal("the page was not read");
    }
    QCoro::Task<> write(bool carriable) override { co_await _send(_admin, carriable ? QString() : uncarriable); }
    QString shown() const override { return _admin.error().value_or(QString()); }

private:
    TabletAdminController _admin;
    std::function<QCoro::Task<bool>(TabletAdminController &, QString)> _send;
};

// An Admin operation that writes the sent fields into the row holding `key`
// (a new row when none does), with a new stamp.
std::unique_ptr<Screen> _adminPage(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                   std::shared_ptr<Server> server, const QString &operation, const QString &query,
                                   const QString &key,
                                   std::function<QCoro::Task<bool>(TabletAdminController &, QString)> send)
{
    serveWrite(
        backend, "Admin/" + operation, server,
        [key](Server &held, const FakeBackend::Request &request) {
            Row sent = request.children(QStringLiteral("xml"));
            sent.insert(QStringLiteral("Stamp"), QString::number(held.applied));
            for (Row &row : held.rows) {
                if (key.isEmpty() || row.value(key) == sent.value(key)) {
                    for (const auto &[field, value] : sent) {
                        if (field != u"Action" && field != u"Operation")
                            row.insert(field, value);
                    }
                    return;
                }
            }
            held.rows.append(sent);
        },
        confirmed());
    backend.setReply("Admin/Types.Query", FakeBackend::okRows({Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}}));
    serveRead(backend, "Admin/" + query, server);
    return std::make_unique<AdminScreen>(std::move(service), operation != u"Config.Update", std::move(send));
}

QCoro::Task<bool> _adminSeriesCreate(TabletAdminController &admin, QString bad)
{
    return admin.saveEdit(
        {}, true, true,
        Row{{"Serie", "B" + bad}, {"Inicio_Serie", "1"}, {"Fim_Serie", "999999"}, {"Proximo_Numero", "1"}});
}

QCoro::Task<bool> _adminSeriesUpdate(TabletAdminController &admin, QString bad)
{
    const Row series{{"Serie", "A"}, {"Activo", "1"}, {"Data", "2026-01-01"}};
    return admin.saveEdit(series, false, true, Row{{"Serie", "A"}, {"Activo", "0" + bad}});
}

QCoro::Task<bool> _adminType(TabletAdminController &admin, QString bad)
{
    return admin.saveEdit(Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}, false, false,
                          Row{{"Ordem", "2"}, {"Observacoes", "Pagamento a 30 dias" + bad}, {"Texto_E_Mail", ""}});
}

QCoro::Task<bool> _adminSettings(TabletAdminController &admin, QString bad)
{
    return admin.saveUserSettings(Row{{"Lingua", "PT" + bad}});
}


} // namespace

const Cases &WriteTable::workspaceWrites()
{
    using Card = KanbanCardDialogController;
    static const Cases cases{
        {"agenda Create", {"Agenda.Create", "Agenda.Query", _agendaCreate}},
        {"agenda Update", {"Agenda.Update", "Agenda.Read", _agendaUpdate}},
        {"kanban Note.Add",
         {"Kanban.Note.Add", "Kanban.Notes",
          [](FakeBackend &b, auto service, auto server) {
              return _kanban(b, service, server, "Note.Add", "Notes", Card::notes, _kanbanNote);
          }}},
        {"kanban Link.Add",
         {"Kanban.Link.Add", "Kanban.Links",
          [](FakeBackend &b, auto service, auto server) {
              return _kanban(b, service, server, "Link.Add", "Links", Card::links, _kanbanLink);
          }}},
        {"kanban File.Add",
         {"Kanban.File.Add", "Kanban.Files",
          [](FakeBackend &b, auto service, auto server) {
              return _kanban(b, service, server, "File.Add", "Files", Card::files, _kanbanFile);
          }}},
        {"kanban Permissions.Update",
         {"Kanban.Permissions.Update", "Kanban.Permissions",
          [](FakeBackend &b, auto service, auto server) { return _kanbanPermissions(b, service, server); }}},
        {"admin Series.Create",
         {"Admin/Series.Create", "Admin/Series.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Serie", "A"}, {"Activo", "1"}}};
              return _adminPage(b, service, server, "Series.Create", "Series.Query", "Serie", _adminSeriesCreate);
          }}},
        {"admin Series.Update",
         {"Admin/Series.Update", "Admin/Series.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Serie", "A"}, {"Activo", "1"}, {"Data", "2026-01-01"}}};
              return _adminPage(b, service, server, "Series.Update", "Series.Query", "Serie", _adminSeriesUpdate);
          }}},
        {"admin Type.Update",
         {"Admin/Type.Update", "Admin/Types.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Tipo_Documento", "FT"}, {"Descricao", "Fatura"}}};
              auto screen = _adminPage(b, service, server, "Type.Update", "Types.Query", "Tipo_Documento", _adminType);
              return screen;
          }}},
        {"admin Config.Update",
         {"Admin/Config.Update", "Admin/Config.Query",
          [](FakeBackend &b, auto service, auto server) {
              server->rows = {Row{{"Lingua", "EN"}, {"Stamp", "s0"}}};
              return _adminPage(b, service, server, "Config.Update", "Config.Query", QString(), _adminSettings);
          }}},
    };
    return cases;
}
