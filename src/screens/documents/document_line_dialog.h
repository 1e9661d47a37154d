#pragma once

#include "screens/documents/document_editor_controller.h"

#include <QDialog>
#include <QHash>
#include <optional>

class BvValueList;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The dialog in which one existing line is edited; it sends nothing and
// closes with the edited values, or with nothing. Opened again after an
// edit that was not written, it shows what that write found.
class DocumentLineDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentLineDialog(DocumentLineSetup setup, QWidget *parent = nullptr);

    QLineEdit *input(const QString &key) const { return _inputs.value(key); }
    // What the last write of these values found; hidden when none.
    QLabel *message() const { return _message; }
    std::optional<QString> fieldError(const QString &key) const;
    const std::optional<Row> &result() const { return _result; }
    // "SALVAR": validates, then closes with the values.
    void save();

    static QCoro::Task<std::optional<Row>> present(QWidget *parent, DocumentLineSetup setup);

private:
    QLineEdit *_input(const QString &key, const QString &label, int width, bool readOnly = false);
    // The messages a field may show under it, in the current language.
    static QStringList _possibleMessages(const QString &key);
    void _keepMessageRoom();
    void _retranslate();

    DocumentLineSetup _setup;
    BvValueList *_vat = nullptr;
    QWidget *_vatBox = nullptr;
    QPushButton *_article = nullptr;
    QLabel *_title = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
    Row _values; // the 13 line keys, as typed
    QHash<QString, QLineEdit *> _inputs;
    QHash<QString, ElidedLabel *> _errors;
    QHash<QString, int> _messageWidths;
    QPlainTextEdit *_notes = nullptr;
    std::optional<Row> _result;
};

// "Anular documento": a reason of 5 to 50 characters, starting as `typed`
// (the reason of a cancellation not carried out).
class DocumentCancelDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentCancelDialog(QWidget *parent = nullptr, const QString &typed = QString());

    QLineEdit *reasonInput() const { return _reason; }
    // The trimmed reason once confirmed.
    const std::optional<QString> &reason() const { return _accepted; }
    void confirm();

    static QCoro::Task<std::optional<QString>> present(QWidget *parent, QString typed = QString());

private:
    QLineEdit *_reason;
    std::optional<QString> _accepted;
};
