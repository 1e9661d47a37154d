/*
 * Repaints a non-editable combo box with its text elided to the width the style leaves for the
 * edit field.
 */
#include "widgets/elided_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

int ElidedComboBox::_textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
}

QString ElidedComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, _textRoom());
}

void ElidedComboBox::paintEvent(QPaintEvent *event)
{
    // An editable box shows its text in its own line edit, so the base class paints it.
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The label step below paints currentText, so the shortened text has to be in the option
    // before it.
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
