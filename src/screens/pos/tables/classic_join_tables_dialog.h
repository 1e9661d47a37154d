#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QDialog>
#include <QStringList>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

// The choice of the open tables to join into the ticket being paid: one
// tick row per candidate (its table and total), the tickets answered in the
// order they were ticked.
class ClassicJoinTablesDialog : public QDialog {
    Q_OBJECT
public:
    // A row's second line, the candidate's total.
    static constexpr int subtitleRole = Qt::UserRole + 1;

    explicit ClassicJoinTablesDialog(RowList candidates, QWidget *parent = nullptr);

    // Opens the dialog over the parent and completes with the chosen
    // tickets, or none when it is cancelled.
    static QCoro::Task<std::optional<QStringList>> choose(QWidget *parent, RowList candidates);

    // The ticked tickets, in ticking order.
    const QStringList &chosen() const { return _chosen; }
    QListWidget *list() const { return _list; }
    QPushButton *joinButton() const { return _join; }
    // Ticks or unticks a candidate's row, as a tap does.
    void setTicked(int row, bool ticked);

private:
    void _onItemChanged(QListWidgetItem *item);

    RowList _candidates;
    QStringList _chosen;
    QListWidget *_list = nullptr;
    QPushButton *_join = nullptr;
};
