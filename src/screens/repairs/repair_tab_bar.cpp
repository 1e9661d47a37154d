/*
 * Sizes the tabs alike and breaks their labels into lines. setLabels() keeps the full labels and
 * adds the tabs; _wrap() then has a hidden ElidedLabel break each label at its tab's text width
 * and puts the result in the tab. It runs again when the size, font or style changes, and starts
 * from the full labels, as the tab texts may already hold breaks and an ellipsis.
 */
#include "screens/repairs/repair_tab_bar.h"

#include "widgets/bv_look.h"
#include "widgets/elided_label.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionTab>

namespace {

// Used by the style sheet and by tabSizeHint(), which have to agree for two lines to fit.
constexpr int _padding = 6;

QString _sheet()
{
    using namespace BvLook;
    return QStringLiteral("QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
                          " color: %3; border: 1px solid %4; border-bottom: none; border-top-left-radius: 6px;"
                          " border-top-right-radius: 6px; padding: %9px; }"
                          "QTabBar::tab:selected { background: %5; color: %6; border-color: %5; }"
                          "QTabBar::tab:disabled { color: %7; }"
                          "QTabBar::tab:selected:disabled { background: %8; color: %6; border-color: %8; }")
        .arg(css(Colour::base), css(Colour::alternateBase), css(Colour::text), css(Colour::cardBorder), css(seed),
             css(Colour::onDark), css(Colour::disabledText), css(Colour::seedDisabled), QString::number(_padding));
}

} // namespace

RepairTabBar::RepairTabBar(QWidget *parent) : QTabBar(parent), _lines(new ElidedLabel({}, 2, this))
{
    _lines->hide();
    setExpanding(true);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setDrawBase(false);
    setMinimumWidth(narrowest);
    setStyleSheet(_sheet());
}

void RepairTabBar::setLabels(const QStringList &labels)
{
    while (count() > 0)
        removeTab(0);
    _labels = labels;
    for (const QString &label : labels)
        addTab(label);
    _wrap();
}

// Five tabs in a bar 600 wide get 700 / 5 = 140 each, so the bar scrolls; at 1000 they get 200.
// The size ignores the text, so a label wrapped anew does not change the width it was wrapped to.
QSize RepairTabBar::tabSizeHint(int index) const
{
    Q_UNUSED(index)
    const int share = qMax(width(), narrowest) / qMax(1, count());
    return {share, fontMetrics().lineSpacing() * 2 + 2 * _padding + 2};
}

QSize RepairTabBar::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

void RepairTabBar::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that _wrap() measures the tabs as newly laid out.
    QTabBar::resizeEvent(event);
    _wrap();
}

void RepairTabBar::changeEvent(QEvent *event)
{
    QTabBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _wrap();
}

void RepairTabBar::_wrap()
{
    if (!_lines)
        return;
    _lines->setFont(font());
    for (int index = 0; index < count() && index < _labels.size(); ++index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        const int width = style()->subElementRect(QStyle::SE_TabBarTabText, &option, this).width();
        _lines->resize(qMax(1, width), _lines->height());
        _lines->setText(_labels.at(index));
        const QStringList lines = _lines->shownLines();
        const QString text = lines.join(u'\n');
        if (tabText(index) != text)
            setTabText(index, text);
        // A label cut short is read whole in its tooltip.
        const bool cut = !lines.isEmpty() && lines.constLast().endsWith(u'…');
        // The empty text removes an earlier tooltip once the label fits again.
        setTabToolTip(index, cut ? BvLook::plainToolTip(_labels.at(index)) : QString());
    }
}
