#pragma once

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

    DocumentDeleteDialog(QString document, QString languageCode, Remove remove, QWidget *parent = nullptr);

    // Opens the dialog without blocking; true after a confirmed deletion.
    static QCoro::Task<bool> ask(QWidget *parent, QString document, QString languageCode, Remove remove);

    bool busy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }

    // The delete button: runs the deletion unless one is running.
    QCoro::Task<> runDelete();

private:
    QString _text(const QString &key) const;
    void _refresh();

    QString _document;
    QString _languageCode;
    Remove _remove;
    bool _busy = false;
    std::optional<QString> _errorText;
    QProgressBar *_progress;
    QLabel *_error;
    QPushButton *_back;
    QPushButton *_delete;
};
