#pragma once

#include "pos/services/tickets/copy_document_types.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class BusyIndicator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The document to copy into the current table's ticket: a document type of
// the list its loader reads, a series and a number. It does not talk to the
// server itself: the loader is handed in, and throws when the list cannot
// be read. Fields are checked only when "Copiar documento" is pressed, each
// message under its field, gone once that field is changed.
class CopyDocumentDialog : public QDialog {
    Q_OBJECT
public:
    using TypesLoader = std::function<QCoro::Task<CopyDocumentTypes>()>;
    // loading → ready (types to offer), empty (none) or failed; retry goes
    // back to loading from empty or failed.
    enum class State { loading, ready, empty, failed };

    explicit CopyDocumentDialog(TypesLoader loadTypes, QWidget *parent = nullptr);

    State state() const { return _state; }
    const CopyDocumentTypes &types() const { return _types; }
    std::optional<QString> selectedType() const;
    // The request the dialog was accepted with.
    const std::optional<CopyDocumentRequest> &request() const { return _request; }

    // Loads the list again; only when no load runs.
    void retry();
    // "Copiar documento": accepts with the request when every field is
    // valid, else shows the messages and stays.
    void confirm();

    QComboBox *typeBox() const { return _type; }
    QLineEdit *seriesField() const { return _series; }
    QLineEdit *numberField() const { return _number; }
    QPushButton *confirmButton() const { return _confirm; }
    QPushButton *retryButton() const { return _retry; }

Q_SIGNALS:
    void stateChanged(CopyDocumentDialog::State state);

private:
    QCoro::Task<> _load();
    void _setState(State state);
    void _fillTypes();
    void _retranslate();
    void _refresh();
    // A message of a field the user changed goes.
    void _forget(std::optional<QString> &error);
    QLabel *_message(const QString &name);

    TypesLoader _loadTypes;
    State _state = State::loading;
    CopyDocumentTypes _types;
    std::optional<CopyDocumentRequest> _request;
    CopyDocumentErrors _errors;
    LatestRequest _loads;

    QLabel *_title = nullptr;
    QLabel *_typeLabel = nullptr;
    QComboBox *_type = nullptr;
    QLabel *_typeError = nullptr;
    BusyIndicator *_busy = nullptr;
    QLabel *_status = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_seriesLabel = nullptr;
    QLineEdit *_series = nullptr;
    QLabel *_seriesError = nullptr;
    QLabel *_numberLabel = nullptr;
    QLineEdit *_number = nullptr;
    QLabel *_numberError = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_confirm = nullptr;
};

// Shows the dialog above the context (modal) and completes with its
// request, or none when it is cancelled or dismissed.
QCoro::Task<std::optional<CopyDocumentRequest>> showCopyDocumentDialog(QWidget *context,
                                                                       CopyDocumentDialog::TypesLoader loadTypes);
