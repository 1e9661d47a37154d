#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/documents/document_service.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <exception>
#include <optional>

class DocumentEditorController;

// The document editor's actions on the whole document: finalise, cancel,
// payment, the commands and the A4 print, each with its confirmation rule
// and, when its outcome is unknown, the re-read that settles it. Part of
// the editor, which owns it.
class DocumentEditorActions {
public:
    explicit DocumentEditorActions(DocumentEditorController &editor) : _editor(editor) { }

    bool paymentPending() const { return _paymentPending; }
    // The reason of the last cancellation not carried out: the reason
    // dialog opens with it.
    const QString &typedReason() const { return _typedReason; }

    // What the action bar allows.
    bool canFinalise() const;
    bool canCancel() const;
    bool canPrint() const;
    bool canSavePayment() const;

    QCoro::Task<> finalise();
    QCoro::Task<> cancel();
    QCoro::Task<> savePayment();
    // One of the document commands.
    QCoro::Task<> runCommand(DocumentAction command);
    // A command not sent again from here, and why: a copy or duplicate
    // whose outcome was unknown, which nothing here can find.
    std::optional<QString> heldCommand(DocumentAction command) const;
    // Why an action cannot go out as typed: a number of the header, or one
    // the final discount sends, that does not read.
    std::optional<QString> inputError(DocumentAction action) const;
    QCoro::Task<> printDocument();

private:
    // What the re-read after a lost reply compares with, read as the write
    // goes out: the payments for a payment, the header and lines, as the
    // server gives them, for a command; none where the read failed.
    struct Before {
        std::optional<RowList> payments;
        std::optional<Row> header;
        std::optional<RowList> lines;
        QString destination;
    };

    // Checks and asks what the action needs, then runs it.
    QCoro::Task<> _start(DocumentAction action);
    QCoro::Task<> _run(DocumentAction action, QString key, std::optional<QString> reason);
    QCoro::Task<Before> _readBefore(DocumentAction action, QString key);
    // The write and its confirmation; a failure here is the write's.
    QCoro::Task<> _write(DocumentAction action, QString key, DocumentWrite write);
    // After a write the server confirmed: the document read again and what
    // the action shows.
    QCoro::Task<> _afterWrite(DocumentAction action);
    QCoro::Task<> _settle(DocumentAction action, std::exception_ptr failure, DocumentWrite write, Row shown,
                          Before before);
    QCoro::Task<> _settlePayment(std::exception_ptr failure, DocumentWrite write, std::optional<RowList> before);
    QCoro::Task<> _settleCommand(DocumentAction action, std::exception_ptr failure, Before before);
    QCoro::Task<WriteOutcomes::Reread> _rereadCommand(DocumentAction action, Before before);
    // The document read again after a close or cancellation: its header
    // holding what was sent, in `state`, against the record `shown`. Only a
    // write shown done is laid over the record.
    QCoro::Task<WriteOutcomes::Reread> _rereadState(QString state, DocumentWrite write, Row shown);
    // A failure's text as shown: while a payment is unconfirmed, every
    // failure warns against paying again.
    QString _failureText(const QString &text) const;

    DocumentEditorController &_editor;
    bool _paymentPending = false;
    QString _typedReason;
    // Commands that may have made a document this editor cannot find:
    // command → what the user is told instead of sending it again.
    QMap<DocumentAction, QString> _heldCommands;
};
