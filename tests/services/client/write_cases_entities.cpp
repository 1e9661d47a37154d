// The write table's rows for the entity editor: its Ficha and its sub-records.
#include "write_table.h"

#include "../../screens/entities/entity_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/entities/entity_sub_records.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

// --- the entity editor's sub-records ---------------------------------------

class EntityScreen : public Screen {
public:
    EntityScreen(std::shared_ptr<BrevantService> service, int tab)
        : _editor(Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}, false,
                  EntityEditorFixture::entities(std::move(service))),
          _runs(std::make_shared<EntityEditorFixture::DialogRuns>()), _notices(&_editor, &EntityEditorController::notice),
          _tab(tab)
    {
        _editor.setDialogPresenter(EntityEditorFixture::presenter(_runs));
        QSignalSpy loaded(&_editor, &EntityEditorController::lookupsLoaded);
        if (!loaded.wait(TestSupport::waitLimitMs))
            qFatal("the value lists did not load");
        _editor.selectTab(tab); // reads the tab
        if (!QTest::qWaitFor([this, tab] { return _editor.tabRows(tab) && !_editor.tabLoading(); },
                             TestSupport::waitLimitMs))
            qFatal("the tab was not read");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString name = QStringLiteral("Ana") + (carriable ? QString() : uncarriable);
        _runs->scripts.enqueue({[name](EntityTabDialogController &dialog) {
                                    dialog.setValue(QStringLiteral("Nome"), name);
                                    dialog.setValue(QStringLiteral("Variavel"), QStringLiteral("COR"));
                                    dialog.setValue(QStringLiteral("Valor"), name);
                                },
                                EntityEditorFixture::DialogScript::Action::save});
        _noticesBefore = _notices.size();
        return _editor.openTabDialog(_tab, Row());
    }
    // The dialog's error; after a write that went through, the editor's notice.
    QString shown() const override
    {
        if (_notices.size() > _noticesBefore)
            return _notices.last().first().toString();
        return _runs->errors.isEmpty() ? QString() : _runs->errors.last().value_or(QString());
    }

private:
    EntityEditorController _editor;
    std::shared_ptr<EntityEditorFixture::DialogRuns> _runs;
    QSignalSpy _notices;
    qsizetype _noticesBefore = 0;
    int _tab;
};

std::unique_ptr<Screen> _entity(FakeBackend &backend, std::shared_ptr<BrevantService> service,
                                std::shared_ptr<Server> server, int tab, const QString &kind)
{
    // A contact gets its code from the server.
    serveWrite(
        backend, "Entity." + kind + ".Create", server,
        [kind](Server &held, const FakeBackend::Request &request) {
            Row row = request.children("xml");
            if (kind == u"Contact")
                row.insert("Contacto", QString::number(held.rows.size() + 1));
            held.rows.append(row);
        },
        confirmed());
    serveRead(backend, "Entity." + kind + ".Query", server);
    return std::make_unique<EntityScreen>(std::move(service), tab);
}


// --- record editors, settings and assistant ----------------------------------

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
        const QList<std::pair<const char *, const char *>> required{{"Morada1", "Rua Direita 1"},
                                                                    {"Localidade", "Braga"},
                                                                    {"Codigo_Postal", "4700-001"},
                                                                    {"Descricao_Postal", "Braga"},
                                                                    {"Contribuinte", "501234567"}};
        for (const auto &[key, value] : required)
            _editor.setField(QString::fromLatin1(key), QString::fromUtf8(value));
        _editor.setField(QStringLiteral("Nome"),
                         QStringLiteral("Padaria Nova") + (carriable ? QString() : uncarriable));
        co_await _editor.save();
    }
    QString shown() const override { return _editor.saveError().value_or(QString()); }

private:
    EntityEditorController _editor;
};

// The server's entities: a create adds one with a new code, an update
// writes the Ficha's fields into the record.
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
    serveRead(backend, isNew ? "Entity.Query" : "Entity.Read", server);
    return std::make_unique<EntityFichaScreen>(std::move(service), isNew);
}

// Installs a write whose answer is made from the request it applied.

} // namespace

const Cases &WriteTable::entityWrites()
{
    static const Cases cases{
        {"entity Contact.Create",
         {"Entity.Contact.Create", "Entity.Contact.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _entity(b, service, server, EntitySubRecords::contacts, "Contact");
          }}},
        {"entity Variable.Create",
         {"Entity.Variable.Create", "Entity.Variable.Query",
          [](FakeBackend &b, auto service, auto server) {
              return _entity(b, service, server, EntitySubRecords::variables, "Variable");
          }}},
        {"entity Entity.Create",
         {"Entity.Create", "Entity.Query",
          [](FakeBackend &b, auto service, auto server) { return _entityFicha(b, service, server, true); }}},
        {"entity Entity.Update",
         {"Entity.Update", "Entity.Read",
          [](FakeBackend &b, auto service, auto server) { return _entityFicha(b, service, server, false); }}},
    };
    return cases;
}
