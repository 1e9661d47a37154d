#pragma once

#include "widgets/bv_field_decoration.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QPushButton;
class ValueListDialog;

struct BvValueListEntry {
    QVariant value;
    QString label;
};

// The pick-list field of the forms: shows the label of the chosen entry and,
// when tapped, opens a dialog with every entry and a filter box. The chosen
// entry is the first whose value equals the field's value, so a field whose
// value is null shows an entry of null value (the "all" entry of filters).
class BvValueList : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QVariant &)>;
    using Validator = std::function<std::optional<QString>(const QVariant &)>;

    explicit BvValueList(BvFieldDecoration decoration = {}, QList<BvValueListEntry> entries = {},
                         QWidget *parent = nullptr);

    void setDecoration(BvFieldDecoration decoration);
    BvFieldDecoration decoration() const;
    void setEntries(QList<BvValueListEntry> entries);
    QList<BvValueListEntry> entries() const;
    // Called with each chosen value, after the field took it and emitted
    // changed(). Without one the field is disabled; setting one never
    // enables a field its form disabled.
    void setOnChanged(OnChanged onChanged);
    // Whether the dialog offers the filter box; true by default.
    void setSearchable(bool searchable);
    bool isSearchable() const;
    // Run by validate() only, never while the user works.
    void setValidator(Validator validator);

    // The value the field starts from and returns to on reset(); it becomes
    // the value at once, without calling onChanged.
    void setInitialValue(const QVariant &value);
    QVariant value() const;
    // Back to the initial value, with no error.
    void reset();

    // Runs the validator; its message becomes the error text. True when valid.
    bool validate();
    QString errorText() const;

    // The label of the chosen entry as shown (uncut); empty when none is chosen.
    QString displayedText() const;
    // The field's width at which any of its entries, once chosen, shows
    // whole: for short lists whose every entry should read in full.
    int widthForEntries() const;

    // Opens the pick dialog, as a tap does; nothing when disabled or open.
    void openPicker();

    // How an entry's label is shown: the "all" entries translated, any other
    // as given.
    static QString entryLabel(const QString &label);
    // The form of a text the filter compares: lower case, accents dropped.
    static QString fold(const QString &text);

Q_SIGNALS:
    // A value was chosen in the dialog; for the enclosing form.
    void changed(const QVariant &value);

protected:
    // The whole field answers a tap: its label above the box and its
    // message below it too.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _pickerFinished(int code);
    void _refresh();

    BvFieldDecoration _decoration;
    QList<BvValueListEntry> _entries;
    OnChanged _onChanged;
    Validator _validator;
    bool _searchable = true;
    // Disabled by the field itself for want of a handler.
    bool _disabledWithoutHandler = false;
    QVariant _initialValue;
    QVariant _value;
    std::optional<QString> _error;
    QPointer<ValueListDialog> _dialog;

    QLabel *_caption;
    QPushButton *_box;
    ElidedLabel *_content;
    QLabel *_icon;
    QLabel *_message;
};
