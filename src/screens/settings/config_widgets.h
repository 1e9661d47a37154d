#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Small pieces the settings page is built from.

// A row of two or three buttons of which one is chosen.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    // The values, in order; labels come with setLabels.
    explicit SegmentedChoice(QList<int> values, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setValue(int value);
    int value() const;

Q_SIGNALS:
    void chosen(int value);

private:
    QList<int> _values;
    QButtonGroup *_group;
};

// A titled card: a white box with the section's title and its controls.
class SettingsSection : public QFrame {
    Q_OBJECT
public:
    explicit SettingsSection(const QString &objectName, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QVBoxLayout *body() const { return _body; }

private:
    QLabel *_title;
    QVBoxLayout *_body;
};

namespace ConfigWidgets {

// A field's caption above it.
QLabel *caption(QWidget *parent = nullptr);
// A grey explanation line.
QLabel *help(QWidget *parent = nullptr);
// A red message under a field; its line stays while empty.
QLabel *error(QWidget *parent = nullptr);
void showError(QLabel *label, const std::optional<QString> &text);

// Fills the list only when its entries changed, so an open list stays
// open; then selects the entry with the value (none when absent).
void fill(QComboBox *combo, const QList<std::pair<QString, QVariant>> &items, const QVariant &current);
// Sets the text only when it differs, so typing keeps its place.
void setText(QLineEdit *field, const QString &text);

} // namespace ConfigWidgets
