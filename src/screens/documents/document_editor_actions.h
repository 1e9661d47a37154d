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
    // What a command's re-read compares with.
    struct CommandBefore {
        std::optional<Row> header;
        RowList lines;
        QString destination;
    };

    // Checks and asks what the action needs, then runs it.
    QCoro::Task<> _start(DocumentAction action);
    QCoro::Task<> _run(DocumentAction action, QString key, std::optional<QString> reason);
    // The write and its confirmation; a failure here is the write's.
    QCoro::Task<> _write(DocumentAction action, QString key, std::optional<QString> reason);
    // After a write the server confirmed: the document read again and what
    // the action shows.
    QCoro::Task<> _afterWrite(DocumentAction action);
    QCoro::Task<> _settle(DocumentAction action, std::exception_ptr failure, std::optional<RowList> paymentsBefore,
                          CommandBefore commandBefore);
    QCoro::Task<> _settlePayment(std::exception_ptr failure, std::optional<RowList> before);
    QCoro::Task<> _settleCommand(DocumentAction action, std::exception_ptr failure, CommandBefore before);
    QCoro::Task<WriteOutcomes::Reread> _rereadCommand(DocumentAction action, CommandBefore before);
    QCoro::Task<WriteOutcomes::Reread> _rereadState(QString state);
    // A failure's text as shown: while a payment is unconfirmed, every
    // failure warns against paying again.
    QString _failureText(const QString &text) const;

    DocumentEditorController &_editor;
    bool _paymentPending = false;
    // Commands that may have made a document this editor cannot find:
    // command → what the user is told instead of sending it again.
    QMap<DocumentAction, QString> _heldCommands;
};
