/*
 * Shows one coded list as either a drop-down or a read-only line, with a refresh button and a
 * failure text under them. The owner passes the whole state to `show` each time; the widget keeps
 * only the entries last put in the drop-down, whose order matches its rows, so that a picked row
 * can be turned back into a code. Picks and refresh clicks leave as signals, and the widget
 * neither reads data nor stores the choice.
 */
#include "screens/pos/vendedor/vendedor_lookup_field.h"

#include "pos/services/vendedor/vendedor_replies.h"
#include "screens/pos/vendedor/vendedor_widgets.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_combo_box.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

VendedorLookupField::VendedorLookupField(const QString &icon, QWidget *parent)
    : QWidget(parent),
      _label(new QLabel(this)),
      _combo(new ElidedComboBox(this)), // a long name ends in an ellipsis
      _readOnly(new QLineEdit(this)),
      _refresh(new QToolButton(this)),
      _failure(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Captioned as the form's text fields are.
    _label->setTextFormat(Qt::PlainText);
    _label->setFont(BvLook::scaled(_label->font(), BvLook::FontSize::hint));
    QPalette captionPalette = _label->palette();
    captionPalette.setColor(QPalette::WindowText, BvLook::Colour::captionText);
    _label->setPalette(captionPalette);
    layout->addWidget(_label);
    auto *row = new QHBoxLayout;
    auto *symbol = new QLabel(this);
    symbol->setPixmap(ShippedIcon::icon(icon).pixmap(18, 18));
    row->addWidget(symbol);
    // The width follows the minimum of eight characters, not the longest entry, so a long name
    // cannot stretch the form.
    _combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _combo->setMinimumContentsLength(8);
    VendedorWidgets::readableList(_combo);
    row->addWidget(_combo, 1);
    _readOnly->setReadOnly(true);
    row->addWidget(_readOnly, 1);
    _refresh->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    row->addWidget(_refresh);
    layout->addLayout(row);
    _failure->setObjectName(QStringLiteral("vendedorLookupFailure"));
    _failure->setTextFormat(Qt::PlainText);
    _failure->setWordWrap(true);
    _failure->setFont(BvLook::scaled(_failure->font(), BvLook::FontSize::hint));
    QPalette palette = _failure->palette();
    palette.setColor(QPalette::WindowText, BvLook::Colour::fieldError);
    _failure->setPalette(palette);
    _failure->hide();
    layout->addWidget(_failure);
    // `activated` fires only for a pick by the user, so selecting a row from code in `show` does
    // not come back as a choice. The index is checked because -1 stands for no row.
    connect(_combo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < _offered.size())
            Q_EMIT chosen(_offered.at(index).code);
    });
    connect(_refresh, &QToolButton::clicked, this, &VendedorLookupField::refreshRequested);
}

// Both fields get the accessible name, since either may be the one on view.
void VendedorLookupField::setLabel(const QString &label)
{
    _label->setText(label);
    _combo->setAccessibleName(label);
    _readOnly->setAccessibleName(label);
}

// Can be called on every refresh of the form. It hides `QWidget::show()` for callers that use this
// type.
void VendedorLookupField::show(const QList<VendedorLookup> &entries, const QString &current, bool loading,
                             bool refreshEnabled, const QString &failure, const QString &idleHint)
{
    const PosText text = PosText::current();
    // While a new read runs, the previous failure is not shown.
    const bool failed = !loading && !failure.isEmpty();
    _failure->setText(failed ? failure : QString());
    _failure->setVisible(failed);
    _refresh->setEnabled(refreshEnabled);
    _refresh->setToolTip(text.ui(QStringLiteral("refresh")));
    const QList<VendedorLookup> offered = VendedorReplies::offered(entries);
    _combo->setVisible(!offered.isEmpty());
    _readOnly->setVisible(offered.isEmpty());
    if (offered.isEmpty()) {
        // No entry has a label to show: the field stays empty with its hint.
        _readOnly->clear();
        // Loading comes first, then the idle hint, then retry. After a failed read the idle hint
        // is passed over, so the field offers the retry that goes with the failure text.
        _readOnly->setPlaceholderText(loading                           ? text.ui(QStringLiteral("loading"))
                                      : !failed && !idleHint.isEmpty() ? idleHint
                                                                       : text.ui(QStringLiteral("retry")));
        return;
    }
    // Clearing, filling and selecting change the current index; blocked, these steps do not reach
    // listeners as if the user had chosen.
    const QSignalBlocker blocker(_combo);
    // Rows are rebuilt only when the entries differ, and `_offered` changes together with them,
    // because the `activated` handler uses the row number as its index.
    if (offered != _offered) {
        _offered = offered;
        _combo->clear();
        for (const VendedorLookup &entry : offered)
            _combo->addItem(entry.description, entry.code);
    }
    // A record may write its code in another case ("pt"): the lists compare
    // codes ignoring case everywhere else too.
    int selected = -1;
    for (qsizetype i = 0; i < _offered.size(); ++i) {
        if (_offered.at(i).code.compare(current.trimmed(), Qt::CaseInsensitive) == 0) {
            selected = int(i);
            break;
        }
    }
    // Needed even without a match: Qt selects the first row when items go into an empty combo box,
    // and -1 undoes that, so a code missing from the list shows as blank and not as the wrong
    // entry.
    _combo->setCurrentIndex(selected);
}
