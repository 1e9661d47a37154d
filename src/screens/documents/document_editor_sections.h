#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_service.h"

#include <QCoroTask>
#include <QMap>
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

    // Section reads that failed, in the order they failed: section → text.
    const QList<std::pair<DocumentSection, QString>> &errors() const { return _errors; }
    bool failed(DocumentSection section) const;
    std::optional<RowList> rows(DocumentSection section) const;

    // A section list read again; a failure stays in errors() until the same
    // read succeeds.
    QCoro::Task<> load(DocumentSection section);
    // A write that changes a section, failed:
    // not sent or refused, the error line gets `failureText`; unknown, it
    // says so, reads the section again and judges it against `before` (the
    // rows shown before the write, none when never read).
    QCoro::Task<WriteOutcomes::Settlement> settleWrite(std::exception_ptr failure, QString failureText,
                                                       DocumentSection section, WriteOutcomes::Expected expected,
                                                       std::optional<RowList> before);
    // The section read again and judged against `before`.
    QCoro::Task<WriteOutcomes::Reread> reread(DocumentSection section, WriteOutcomes::Expected expected,
                                              std::optional<RowList> before);

private:
    DocumentEditorController &_editor;
    QMap<DocumentSection, RowList> _rows;
    QList<std::pair<DocumentSection, QString>> _errors;
};
