#pragma once

#include "pos/services/vendedor/vendedor_records.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// A list field of the salesperson's customer form (country, activity, state,
// city): a drop-down of the entries that have a label, or, when none has, a
// read-only field that says it is loading or offers a retry; both with a
// refresh button.
class VendedorLookupField : public QWidget {
    Q_OBJECT
public:
    explicit VendedorLookupField(const QString &icon, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void show(const QList<VendedorLookup> &entries, const QString &current, bool loading, bool refreshEnabled);

    QComboBox *comboBox() const { return _combo; }
    QLineEdit *readOnlyField() const { return _readOnly; }
    QToolButton *refreshButton() const { return _refresh; }

Q_SIGNALS:
    void chosen(const QString &code);
    void refreshRequested();

private:
    QLabel *_label;
    QComboBox *_combo;
    QLineEdit *_readOnly;
    QToolButton *_refresh;
    QList<VendedorLookup> _offered;
};
