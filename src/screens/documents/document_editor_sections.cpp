/*
 * Keeps the last good rows of each section beside the errors of the sections whose latest read
 * failed. load() is the one place that changes either, so a section has at most one error and
 * loses it when a read succeeds. A failed write goes through settleWrite(), which can call
 * reread() to load the section again and compare it with the rows from before the write.
 */
#include "screens/documents/document_editor_sections.h"

#include "screens/documents/document_editor_controller.h"
#include "services/client/brevant_error_text.h"
#include "services/client/captured_rows.h"
#include "support/guarded_operation.h"

#include <algorithm>

std::optional<RowList> DocumentEditorSections::rows(DocumentSection section) const
{
    const auto found = _rows.constFind(section);
    // No value means never read; a section read and found empty gives an empty list instead.
    if (found == _rows.constEnd())
        return std::nullopt;
    return *found;
}

bool DocumentEditorSections::failed(DocumentSection section) const
{
    return std::any_of(_errors.cbegin(), _errors.cend(), [section](const auto &entry) { return entry.first == section; });
}

QCoro::Task<> DocumentEditorSections::load(DocumentSection section)
{
    const QString key = _editor.number();
    if (key.isEmpty())
        co_return;
    const CapturedRows read = co_await whileAlive(&_editor, captureRows(_editor._service.section(section, key)));
    // Looked up after the wait, since another section's read may have changed the list meanwhile
    // and an older iterator would be invalid.
    const auto held = std::find_if(_errors.begin(), _errors.end(),
                                   [section](const auto &entry) { return entry.first == section; });
    if (!read.error) {
        if (held != _errors.end())
            _errors.erase(held);
        // A failed read does not touch _rows, so the rows read earlier stay on show beside the
        // error.
        _rows.insert(section, read.rows);
    } else if (held != _errors.end()) {
        // A read failing again keeps its line where it stood.
        held->second = BrevantErrorText::forDisplay(read.error);
    } else {
        _errors.append({section, BrevantErrorText::forDisplay(read.error)});
    }
    Q_EMIT _editor.changed();
}

QCoro::Task<WriteOutcomes::Settlement> DocumentEditorSections::settleWrite(std::exception_ptr failure,
                                                                           QString failureText,
                                                                           DocumentSection section,
                                                                           WriteOutcomes::Expected expected,
                                                                           std::optional<RowList> before)
{
    DocumentEditorController &editor = _editor;
    const auto readBack = [this, section, expected, before] { return reread(section, expected, before); };
    WriteOutcomes::Settlement settled = co_await whileAlive(
        &editor, WriteOutcomes::settle(failure, std::move(failureText),
                                       [&editor](const QString &text) { editor.setErrorText(text); }, readBack));
    // The callback can put a text on the error line while the settling runs; the final text
    // replaces it.
    editor.setErrorText(settled.text);
    co_return settled;
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorSections::reread(DocumentSection section,
                                                                  WriteOutcomes::Expected expected,
                                                                  std::optional<RowList> before)
{
    co_await load(section);
    // Tested before any comparison: after a failed read _rows still holds the old rows, which
    // would look as if the write had changed nothing.
    if (failed(section))
        co_return WriteOutcomes::Reread::failed;
    // A section never read before cannot show what changed.
    if (!before)
        co_return WriteOutcomes::Reread::unclear;
    co_return expected.in(*before, _rows.value(section));
}
