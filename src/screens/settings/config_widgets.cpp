/*
 * Provides the buttons, cards, labels and update helpers that settings screens are put together
 * from. SegmentedChoice uses its values as the ids of an exclusive button group, so the group
 * itself holds the selection and reports clicks. SettingsSection supplies a styled frame and a
 * body layout for callers to fill. The fill() and setText() helpers compare before they write,
 * which lets a page refresh itself repeatedly without disturbing a control in use.
 */
#include "screens/settings/config_widgets.h"

#include "widgets/bv_look.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString _segmentStyle()
{
    using namespace BvLook;
    // This arg() overload replaces all markers in one pass, so %2 serves as text, border and
    // checked background. The checked and disabled rule comes last to win over the two rules
    // before it.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; padding: 6px 14px; }"
                          "QPushButton:checked { background: %2; color: %3; }"
                          "QPushButton:disabled { color: %4; border-color: %4; }"
                          "QPushButton:checked:disabled { background: %4; color: %3; }")
        .arg(css(Colour::base), css(seed), css(Colour::onDark), css(Colour::seedDisabled));
}

} // namespace

// Each value becomes a button id, so the values must be distinct, and -1 cannot be used because
// QButtonGroup takes it as a request to pick an id itself. The group is exclusive by default,
// which keeps at most one button checked.
SegmentedChoice::SegmentedChoice(QList<int> values, QWidget *parent)
    : QWidget(parent), _values(std::move(values)), _group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < _values.size(); ++index) {
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(_segmentStyle());
        button->setObjectName(QStringLiteral("segment-%1").arg(_values.at(index)));
        _group->addButton(button, _values.at(index));
        layout->addWidget(button);
    }
    layout->addStretch();
    // idClicked follows clicks and not setChecked(), so setValue() stays silent. A click on the
    // segment already chosen is still reported.
    connect(_group, &QButtonGroup::idClicked, this, &SegmentedChoice::chosen);
}

// Stops at the shorter of the two lists: with three values and two labels, the third button keeps
// its old text.
void SegmentedChoice::setLabels(const QStringList &labels)
{
    for (int index = 0; index < _values.size() && index < labels.size(); ++index)
        _group->button(_values.at(index))->setText(labels.at(index));
}

// A value that has no button is ignored and the previous choice stays.
void SegmentedChoice::setValue(int value)
{
    if (QAbstractButton *button = _group->button(value))
        button->setChecked(true);
}

// Returns -1 until a button has been checked.
int SegmentedChoice::value() const
{
    return _group->checkedId();
}

SettingsSection::SettingsSection(const QString &objectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    // The #name selector limits the border and background to this frame; a bare rule would also
    // reach the labels and controls inside it. The object name therefore has to be set and usable
    // as a style sheet id.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                      .arg(objectName, BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder),
                           QString::number(BvLook::Radius::paper)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 18);
    layout->setSpacing(8);
    _title = new QLabel(this);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::sectionTitle, true));
    _title->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::seed)));
    layout->addWidget(_title);
    // Created without a parent; addLayout() takes ownership, and widgets added to it become
    // children of this frame.
    _body = new QVBoxLayout;
    _body->setSpacing(8);
    layout->addLayout(_body);
}

void SettingsSection::setTitle(const QString &title)
{
    _title->setText(title);
}

namespace ConfigWidgets {

QLabel *caption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text keeps characters such as < in a label from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: 600"));
    return label;
}

QLabel *help(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::helpText)));
    return label;
}

QLabel *error(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::formError)));
    // The line keeps its place while empty: a message that comes on saving
    // or goes on typing never moves the form under the pointer.
    label->setMinimumHeight(label->fontMetrics().lineSpacing());
    return label;
}

void showError(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
}

// Compares text and data row by row and stops at the first difference. With the same rows as
// before, only the selection is set again.
void fill(QComboBox *combo, const QList<std::pair<QString, QVariant>> &items, const QVariant &current)
{
    bool same = combo->count() == items.size();
    for (int index = 0; same && index < items.size(); ++index)
        same = combo->itemText(index) == items.at(index).first && combo->itemData(index) == items.at(index).second;
    if (!same) {
        // clear() and the first addItem() both move the current index, and listeners would take
        // that for a change of selection.
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const auto &[text, value] : items)
            combo->addItem(text, value);
    }
    const QSignalBlocker blocker(combo);
    // findData() gives -1 for an unknown value, which leaves the box with no selection.
    combo->setCurrentIndex(combo->findData(current));
}

void setText(QLineEdit *field, const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end and drops the selection and undo history,
    // even when the text is equal.
    if (field->text() != text)
        field->setText(text);
}

} // namespace ConfigWidgets
