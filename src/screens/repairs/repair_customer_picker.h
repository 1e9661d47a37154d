#pragma once

#include "services/repair/repair_service.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

// "Entidade": searches customers by a typed text (at least 3 characters
// besides the wildcards) and closes with the row tapped.
class RepairCustomerPicker : public QDialog {
    Q_OBJECT
public:
    RepairCustomerPicker(RepairService repairs, QWidget *parent = nullptr);

    // The chosen customer, or none when cancelled.
    static QCoro::Task<std::optional<Row>> pick(QWidget *parent, RepairService repairs);

    const std::optional<Row> &chosen() const { return _chosen; }
    QCoro::Task<> search();

private:
    void _show(const RowList &rows);

    RepairService _repairs;
    RowList _rows;
    std::optional<Row> _chosen;
    QLineEdit *_text;
    QPushButton *_searchButton;
    QProgressBar *_progress;
    QLabel *_message;
    QListWidget *_list;
};
