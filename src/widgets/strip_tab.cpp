/*
 * A checkable flat button whose style sheet switches the background with the checked state, while
 * a child label draws the caption. The style sheet has no rule for the label, so the caption's
 * colour goes through the label's palette, once on construction and again at each toggle.
 */
#include "widgets/strip_tab.h"

#include "widgets/bv_look.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>

StripTab::StripTab(const Look &look, QWidget *parent)
    : QPushButton(parent), _look(look), _label(new ElidedLabel({}, 1, this))
{
    setCheckable(true);
    setFixedHeight(40);
    setMinimumWidth(24);
    // The ignored width lets a layout share out the row without regard to caption lengths.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; background: %1; padding: 0; }"
                                 "QPushButton:checked { background: %2; }")
                      .arg(BvLook::css(look.fill), BvLook::css(look.chosenFill)));
    // The button takes the taps; the caption only draws.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _label->setAlignment(Qt::AlignHCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(_label, 1, Qt::AlignVCenter);
    connect(this, &QPushButton::toggled, this, [this] { _colourCaption(); });
    _colourCaption();
}

void StripTab::setCaption(const QString &caption)
{
    _caption = caption;
    _label->setText(caption);
    setToolTip(BvLook::plainToolTip(caption));
    setAccessibleName(caption);
}

void StripTab::_colourCaption()
{
    QPalette palette = _label->palette();
    const QColor text = isChecked() ? _look.chosenText : _look.text;
    // Active and Inactive get the same colour, so the caption does not change when the window
    // loses focus.
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, BvLook::Colour::disabledText);
    _label->setPalette(palette);
}
