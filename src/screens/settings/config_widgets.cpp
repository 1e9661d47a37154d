#include "screens/settings/config_widgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString _segmentStyle = QStringLiteral(
    "QPushButton { background: white; color: #217185; border: 1px solid #217185; padding: 6px 14px; }"
    "QPushButton:checked { background: #217185; color: white; }"
    "QPushButton:disabled { color: #9dc0c9; border-color: #9dc0c9; }"
    "QPushButton:checked:disabled { background: #9dc0c9; color: white; }");

} // namespace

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
        button->setStyleSheet(_segmentStyle);
        button->setObjectName(QStringLiteral("segment-%1").arg(_values.at(index)));
        _group->addButton(button, _values.at(index));
        layout->addWidget(button);
    }
    layout->addStretch();
    connect(_group, &QButtonGroup::idClicked, this, &SegmentedChoice::chosen);
}

void SegmentedChoice::setLabels(const QStringList &labels)
{
    for (int index = 0; index < _values.size() && index < labels.size(); ++index)
        _group->button(_values.at(index))->setText(labels.at(index));
}

void SegmentedChoice::setValue(int value)
{
    if (QAbstractButton *button = _group->button(value))
        button->setChecked(true);
}

int SegmentedChoice::value() const
{
    return _group->checkedId();
}

SettingsSection::SettingsSection(const QString &objectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(objectName);
    setStyleSheet(
        QStringLiteral("#%1 { background: white; border: 1px solid #d5e6ee; border-radius: 14px; }").arg(objectName));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 18);
    layout->setSpacing(8);
    _title = new QLabel(this);
    QFont font = _title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setBold(true);
    _title->setFont(font);
    _title->setStyleSheet(QStringLiteral("color: #217185"));
    layout->addWidget(_title);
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
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-weight: 600"));
    return label;
}

QLabel *help(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #5f6f78"));
    return label;
}

QLabel *error(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #C62828"));
    label->hide();
    return label;
}

void showError(QLabel *label, const std::optional<QString> &text)
{
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

void fill(QComboBox *combo, const QList<std::pair<QString, QVariant>> &items, const QVariant &current)
{
    bool same = combo->count() == items.size();
    for (int index = 0; same && index < items.size(); ++index)
        same = combo->itemText(index) == items.at(index).first && combo->itemData(index) == items.at(index).second;
    if (!same) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const auto &[text, value] : items)
            combo->addItem(text, value);
    }
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findData(current));
}

void setText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace ConfigWidgets
