#pragma once

// The entity service over a real client, as the workspace hands it to the
// entity editor, and a stand-in for the sub-record dialog that fills and
// saves or deletes it without a window.
#include "fake_backend.h"

#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_tab_dialog_controller.h"
#include "services/client/brevant_service.h"

#include <QQueue>
#include <functional>
#include <memory>

namespace EntityEditorFixture {

inline const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                                    QStringLiteral("Loja"), QStringLiteral("ana")};

inline EntityService entities(std::shared_ptr<BrevantService> service)
{
    return EntityService(std::move(service), session);
}

// What the stand-in dialog does: fill, then save or delete.
struct DialogScript {
    enum class Action { save, remove, close };
    std::function<void(EntityTabDialogController &)> fill;
    Action action = Action::save;
};

// The dialogs opened, in order, and how each ended.
struct DialogRuns {
    QQueue<DialogScript> scripts;
    QList<EntityTabDialogSetup> setups;
    QList<std::optional<QString>> errors;
    // Each dialog's values as it ended: a dialog left open keeps what was typed.
    QList<Row> values;
    // What the dialogs said as notices (a removal's failure), in order.
    QStringList notices;
};

inline QCoro::Task<bool> runDialog(EntityTabDialogSetup setup, std::shared_ptr<DialogRuns> runs)
{
    runs->setups.append(setup);
    const DialogScript script = runs->scripts.isEmpty() ? DialogScript{} : runs->scripts.dequeue();
    EntityTabDialogController dialog(setup);
    QObject::connect(&dialog, &EntityTabDialogController::notice,
                     [runs](const QString &text) { runs->notices.append(text); });
    if (script.fill)
        script.fill(dialog);
    bool done = false;
    if (script.action == DialogScript::Action::save)
        done = co_await dialog.save();
    else if (script.action == DialogScript::Action::remove)
        done = co_await dialog.remove();
    runs->errors.append(dialog.error());
    runs->values.append(dialog.values());
    co_return done;
}

inline EntityEditorController::DialogPresenter presenter(std::shared_ptr<DialogRuns> runs)
{
    return [runs](EntityTabDialogSetup setup) { return runDialog(std::move(setup), runs); };
}

// The fields a request sent after its Action, Version, Query and Page.
inline Row sentFields(const FakeBackend::Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

inline FakeBackend::Reply rowsReply(const RowList &rows, int delayMs = 0)
{
    FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::rows(rows));
    reply.delayMs = delayMs;
    return reply;
}

} // namespace EntityEditorFixture
