#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>

class DocumentEditorController;
class QTimer;

// The lines of the document editor: the inline creator and its product
// search, the line dialog, and the line writes with their checks,
// confirmations and, when the outcome is unknown, the lines read again. A
// document not yet on the server keeps its lines here. Part of the editor,
// which owns it.
class DocumentEditorLines {
public:
    explicit DocumentEditorLines(DocumentEditorController &editor);

    QCoro::Task<> saveLine(Row line, bool create);
    QCoro::Task<> deleteLine(Row line);
    // The line dialog; an edit not written (refused, not sent, or one the
    // lines read again do not show done) opens it again with what was typed
    // and what the write found, until it is written or given up.
    QCoro::Task<> openLine(Row line);
    // "CRIAR LINHA" from the inline creator's inputs.
    QCoro::Task<> createLine();
    void clearLineInputs();
    // The product field changed: a search runs 300 ms after the last change
    // of at least 3 characters.
    void scheduleInlineProductSearch(const QString &text);
    QCoro::Task<> pickInlineProduct();
    bool productPickerOpen() const { return _productPickerOpen; }

private:
    // A document not yet created: the line is kept here.
    void _keepLocally(Row line, bool create);
    std::optional<QString> _lineCheck(const Row &line, bool create);
    // True once the line is written: confirmed, or shown by the lines read
    // again after a lost reply.
    QCoro::Task<bool> _saveLine(Row line, bool create);
    // The lines as the line query gives them now; none when it fails.
    QCoro::Task<std::optional<RowList>> _readLines(QString key);
    // A line write that failed: its outcome, and for an unknown one the
    // lines read again, against `before` (none: it cannot tell), what they
    // show on the message line.
    QCoro::Task<WriteOutcomes::Settlement> _settleLineWrite(std::exception_ptr failure,
                                                            WriteOutcomes::Expected expected,
                                                            std::optional<RowList> before);
    QCoro::Task<WriteOutcomes::Reread> _rereadLines(WriteOutcomes::Expected expected, std::optional<RowList> before);
    void _recalculate();

    DocumentEditorController &_editor;
    bool _productPickerOpen = false;
    QTimer *_inlineSearch;
};
