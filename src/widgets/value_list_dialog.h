#pragma once

#include "widgets/bv_value_list.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The pick dialog of BvValueList: the entries, an optional filter box over
// them, and a close button. Tapping an entry of non-null value accepts the
// dialog with that value; anything else rejects it.
class ValueListDialog : public QDialog {
    Q_OBJECT
public:
    ValueListDialog(const QString &title, QList<BvValueListEntry> entries, bool searchable, QWidget *parent = nullptr);

    // The value of the tapped entry, once accepted.
    std::optional<QVariant> chosenValue() const;
    // The labels that pass the filter, as shown.
    QStringList shownLabels() const;

private:
    void _applyFilter(const QString &filter);
    void _choose(QListWidgetItem *item);

    QList<BvValueListEntry> _entries;
    QLineEdit *_filter = nullptr;
    QListWidget *_list;
    QLabel *_noResults;
    std::optional<QVariant> _chosen;
    bool _done = false;
};
