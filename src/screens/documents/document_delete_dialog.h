#pragma once

#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

// Asks whether to delete a document and runs the deletion: a bar while it
// runs, the refusal's text when it fails (the dialog stays open to try again
// or go back). Completes with true only after a confirmed deletion.
class DocumentDeleteDialog : public QDialog {
    Q_OBJECT
public:
    // Performs the deletion; fails when it is not confirmed.
    using Remove = std::function<QCoro::Task<>()>;
    // After a deletion of unknown outcome, reads whether the document is gone.
    using Reread = std::function<QCoro::Task<WriteOutcomes::Reread>()>;

    DocumentDeleteDialog(QString document, QString languageCode, Remove remove, Reread reread = {},
                         QWidget *parent = nullptr);

    // Opens the dialog without blocking; true after a deletion confirmed, or
    // found done when its outcome was unknown.
    static QCoro::Task<bool> ask(QWidget *parent, QString document, QString languageCode, Remove remove,
                                 Reread reread = {});

    bool busy() const { return _busy; }
    // The failure's words; a deletion of unknown outcome keeps what the
    // re-read found, also when it found it done and the dialog closed.
    const std::optional<QString> &errorText() const { return _errorText; }

    // The delete button: runs the deletion unless one is running.
    QCoro::Task<> runDelete();

private:
    QString _text(const QString &key) const;
    void _refresh();

    QString _document;
    QString _languageCode;
    Remove _remove;
    Reread _reread;
    bool _busy = false;
    std::optional<QString> _errorText;
    QProgressBar *_progress;
    QLabel *_error;
    QPushButton *_back;
    QPushButton *_delete;
};
