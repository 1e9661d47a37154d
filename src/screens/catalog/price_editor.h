#pragma once

#include "services/catalog/catalog_price_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog of one price line: the type, the range, price, discount,
// period and week days, checked by PriceEditorState on "Gravar".
class PriceEditor : public QDialog {
    Q_OBJECT
public:
    // `typed`: the values of an earlier "Gravar" to open with.
    PriceEditor(std::optional<Row> line, RowList loaded, std::optional<Row> typed = std::nullopt,
                QWidget *parent = nullptr);

    PriceEditorState &state() { return _state; }
    // Set once "Gravar" passed every check.
    const std::optional<Row> &result() const { return _result; }

    QComboBox *typeList() const { return _type; }
    QLineEdit *field(const QString &key) const { return _fields.value(key); }
    QPushButton *day(int index) const { return _days.value(index); }
    QLabel *errorLabel() const { return _error; }
    QPushButton *saveButton() const { return _save; }

    void save();

private:
    void _refresh();

    PriceEditorState _state;
    std::optional<Row> _result;
    QComboBox *_type = nullptr;
    QHash<QString, QLineEdit *> _fields;
    QList<QPushButton *> _days;
    QLabel *_error = nullptr;
    QPushButton *_save = nullptr;
};

// Opens the editor; completes with its result, or nothing when cancelled.
QCoro::Task<std::optional<Row>> showPriceEditor(QWidget *parent, std::optional<Row> line, RowList loaded,
                                                std::optional<Row> typed);
