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
// refresh button, and under them why the last read failed.
class VendedorLookupField : public QWidget {
    Q_OBJECT
public:
    explicit VendedorLookupField(const QString &icon, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    // `failure`: why the last read failed (shown under the field); `idleHint`
    // replaces the retry hint of an empty list that was not read because
    // something must be chosen first.
    void show(const QList<VendedorLookup> &entries, const QString &current, bool loading, bool refreshEnabled,
              const QString &failure = {}, const QString &idleHint = {});

    QComboBox *comboBox() const { return _combo; }
    QLineEdit *readOnlyField() const { return _readOnly; }
    QToolButton *refreshButton() const { return _refresh; }
    QLabel *failureLabel() const { return _failure; }

Q_SIGNALS:
    void chosen(const QString &code);
    void refreshRequested();

private:
    QLabel *_label;
    QComboBox *_combo;
    QLineEdit *_readOnly;
    QToolButton *_refresh;
    QLabel *_failure;
    QList<VendedorLookup> _offered;
};
