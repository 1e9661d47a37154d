#pragma once

#include "pos/services/mail/pos_email_suggestion_service.h"

#include <QDialog>

class ElidedLabel;
class QLabel;
class QLineEdit;
class QListWidget;

// Asks for the address a document goes to. Lists the suggestions (a check
// mark on the one the field holds, an envelope on the others); a tap puts
// an address into the field. Sending checks the field first: blank or not
// an address, the dialog stays open and says why under the field.
class PosEmailAddressDialog : public QDialog {
    Q_OBJECT
public:
    explicit PosEmailAddressDialog(PosEmailSuggestionResult suggestions, QWidget *parent = nullptr);

    // The field, trimmed.
    QString email() const;
    const PosEmailSuggestionResult &suggestions() const { return _suggestions; }

    QLineEdit *field() const { return _field; }
    QListWidget *list() const { return _list; }
    QLabel *error() const { return _error; }
    // The row whose address the field holds; -1 when none.
    int markedRow() const;
    // A row's mark (check or envelope) and its address.
    QLabel *rowMark(int row) const;
    ElidedLabel *rowAddress(int row) const;

    void accept() override;

private:
    void _refreshMarks();

    PosEmailSuggestionResult _suggestions;
    QLineEdit *_field;
    QListWidget *_list;
    QLabel *_error;
};
