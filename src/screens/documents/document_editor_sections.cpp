#include "screens/documents/document_editor_sections.h"

#include "screens/documents/document_editor_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/client/captured_rows.h"
#include "support/guarded_operation.h"

#include <algorithm>

const QStringList &DocumentEditorSections::all()
{
    static const QStringList actions{"Document.Duplicate.Query", "Document.File.Query",  "Document.Seal.Query",
                                     "Document.Payment.Query",   "Document.Tax.Query",   "Document.Import.Query"};
    return actions;
}

std::optional<RowList> DocumentEditorSections::rows(const QString &action) const
{
    const auto found = _rows.constFind(action);
    if (found == _rows.constEnd())
        return std::nullopt;
    return *found;
}

QCoro::Task<> DocumentEditorSections::load(QString action)
{
    const QString key = _editor.number();
    if (key.isEmpty())
        co_return;
    const Row fields{{QStringLiteral("Documento"), key}};
    const CapturedRows read = co_await whileAlive(&_editor, captureRows(_editor._callbacks.execute(action, key, fields)));
    _errors.removeIf([&action](const auto &entry) { return entry.first == action; });
    if (read.error)
        _errors.append({action, BrevantErrorText::forDisplay(read.error)});
    else
        _rows.insert(action, read.rows);
    Q_EMIT _editor.changed();
}

QCoro::Task<WriteOutcomes::Settlement> DocumentEditorSections::settleWrite(std::exception_ptr failure,
                                                                           QString failureText, QString section,
                                                                           WriteOutcomes::Change change,
                                                                           std::optional<RowList> before)
{
    DocumentEditorController &editor = _editor;
    const auto readBack = [this, section, change, before] { return reread(section, change, before); };
    WriteOutcomes::Settlement settled = co_await whileAlive(
        &editor, WriteOutcomes::settle(failure, std::move(failureText),
                                       [&editor](const QString &text) { editor.setErrorText(text); }, readBack));
    editor.setErrorText(settled.text);
    co_return settled;
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorSections::reread(QString action, WriteOutcomes::Change change,
                                                                  std::optional<RowList> before)
{
    co_await load(action);
    const bool failed = std::any_of(_errors.cbegin(), _errors.cend(),
                                    [&action](const auto &entry) { return entry.first == action; });
    if (failed)
        co_return WriteOutcomes::Reread::failed;
    // A section never read before cannot show what changed.
    if (!before)
        co_return WriteOutcomes::Reread::unclear;
    co_return WriteOutcomes::compare(change, *before, _rows.value(action));
}
