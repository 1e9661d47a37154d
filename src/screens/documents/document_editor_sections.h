#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <exception>
#include <optional>
#include <utility>

class DocumentEditorController;

// The lists read with a document and shown on the complementary panels
// (bills, files, seals, payments, taxes, imports), and the settling of a
// write that changes one. Part of the editor, which owns it.
class DocumentEditorSections {
public:
    explicit DocumentEditorSections(DocumentEditorController &editor) : _editor(editor) { }

    // The sections read when an existing document opens.
    static const QStringList &all();

    // Section reads that failed, in the order they failed: action → text.
    const QList<std::pair<QString, QString>> &errors() const { return _errors; }
    std::optional<RowList> rows(const QString &action) const;

    // A section list read again; a failure stays in errors() until the same
    // read succeeds.
    QCoro::Task<> load(QString action);
    // A write that changes a section (`section` names its read), failed:
    // not sent or refused, the error line gets `failureText`; unknown, it
    // says so, reads the section again and judges it against `before` (the
    // rows shown before the write, none when never read).
    QCoro::Task<WriteOutcomes::Settlement> settleWrite(std::exception_ptr failure, QString failureText,
                                                       QString section, WriteOutcomes::Change change,
                                                       std::optional<RowList> before);
    // The section read again and judged against `before`.
    QCoro::Task<WriteOutcomes::Reread> reread(QString action, WriteOutcomes::Change change,
                                              std::optional<RowList> before);

private:
    DocumentEditorController &_editor;
    QHash<QString, RowList> _rows;
    QList<std::pair<QString, QString>> _errors;
};
