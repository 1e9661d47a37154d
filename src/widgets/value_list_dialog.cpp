/*
 * Offers a list of entries to pick one from, with a filter box if asked for. The rows are built
 * once in the order of the entries, and each carries its index into them; filtering hides rows and
 * never removes them, so the indexes stay valid. A click or an activation leads to _choose, which
 * looks up the value, stores it and closes the dialog. The caller reads chosenValue afterwards.
 */
#include "widgets/value_list_dialog.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int _contentWidth = 520;
constexpr int _contentHeight = 380;
// Kept free on each side of a dialog widened to the screen.
constexpr int _screenMargin = 48;

// 520, or more when an entry would be cut at that width, but never wider
// than the screen.
int _contentWidthFor(const QListWidget *list, const QWidget *dialog)
{
    const QFontMetrics metrics(list->font());
    int text = 0;
    for (int i = 0; i < list->count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(list->item(i)->text()));
    const QStyle *style = list->style();
    // The item's text margins, the list's frame and its scroll bar.
    const int needed = text + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1)
        + 2 * list->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) + 8;
    // Without a screen to measure, the width needed is its own limit.
    int most = needed;
    if (const QScreen *screen = dialog->screen()) {
        const QMargins margins = dialog->layout()->contentsMargins();
        // A screen with 1366 available and layout margins of 11 allows 1366 - 96 - 22 = 1248. An
        // entry needing 700 then gets 700, and one needing 300 gets the usual 520.
        most = screen->availableGeometry().width() - 2 * _screenMargin - margins.left() - margins.right();
    }
    return std::max(_contentWidth, std::min(needed, most));
}

} // namespace

ValueListDialog::ValueListDialog(const QString &title, QList<BvValueListEntry> entries, bool searchable,
                                 QWidget *parent)
    : QDialog(parent), _entries(std::move(entries))
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    // The title heads the dialog as well as its window.
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("valueListTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(BvLook::scaled(heading->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(heading);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (searchable) {
        // The box is named by a label above it, as the form fields are.
        auto *label = new QLabel(FervText::tr(QStringLiteral("Filtrar lista")), content);
        label->setObjectName(QStringLiteral("filterLabel"));
        label->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::captionText)));
        _filter = new QLineEdit(content);
        _filter->setObjectName(QStringLiteral("filter"));
        _filter->setAccessibleName(label->text());
        _filter->setClearButtonEnabled(true);
        _filter->addAction(ShippedIcon::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
        label->setBuddy(_filter);
        column->addWidget(label);
        column->addSpacing(4);
        column->addWidget(_filter);
        column->addSpacing(8);
        connect(_filter, &QLineEdit::textChanged, this, &ValueListDialog::_applyFilter);
    }

    _list = new QListWidget(content);
    _list->setObjectName(QStringLiteral("entries"));
    // Lets the view measure one row for all of them, which holds because each row gets the same
    // size hint below.
    _list->setUniformItemSizes(true);
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        auto *item = new QListWidgetItem(BvValueList::entryLabel(_entries[i].label), _list);
        item->setData(Qt::UserRole, int(i));
        item->setSizeHint(QSize(0, 40));
    }
    column->addWidget(_list, 1);
    // Comes after the rows, whose texts decide the width, and after the dialog's layout, whose
    // margins are read. The fixed size also keeps the dialog from jumping as the filter hides
    // rows.
    content->setFixedSize(_contentWidthFor(_list, this), _contentHeight);
    connect(_list, &QListWidget::itemClicked, this, &ValueListDialog::_choose);
    // Activation covers the keyboard, where no click is emitted.
    connect(_list, &QListWidget::itemActivated, this, &ValueListDialog::_choose);

    _noResults = new QLabel(FervText::tr(QStringLiteral("Sem resultados")), content);
    _noResults->setObjectName(QStringLiteral("noResults"));
    _noResults->setAlignment(Qt::AlignCenter);
    _noResults->hide();
    // Takes the same stretch as the list; _applyFilter shows one of the two at a time.
    column->addWidget(_noResults, 1);
    layout->addWidget(content);

    auto *buttons = new QDialogButtonBox(this);
    auto *close = buttons->addButton(FervText::tr(QStringLiteral("Fechar")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    // Enter in the filter box must not close the dialog.
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Run once at the start so that a dialog without entries opens with the "no results" label
    // instead of an empty list.
    _applyFilter(QString());
    if (_filter)
        _filter->setFocus();
    else
        _list->setFocus();
}

// Empty until an entry with a non-null value is chosen, and still empty after the dialog is closed
// without one.
std::optional<QVariant> ValueListDialog::chosenValue() const
{
    return _chosen;
}

// Gives the rows the filter lets through, in list order.
QStringList ValueListDialog::shownLabels() const
{
    QStringList labels;
    for (int i = 0; i < _list->count(); ++i) {
        if (!_list->item(i)->isHidden())
            labels << _list->item(i)->text();
    }
    return labels;
}

void ValueListDialog::_applyFilter(const QString &filter)
{
    // Filter and labels go through the same folding, so they are compared in one form; a match may
    // lie anywhere in the label.
    const QString folded = BvValueList::fold(filter);
    bool any = false;
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem *item = _list->item(i);
        const bool passes = BvValueList::fold(item->text()).contains(folded);
        item->setHidden(!passes);
        any = any || passes;
    }
    _list->setVisible(any);
    _noResults->setVisible(!any);
}

void ValueListDialog::_choose(QListWidgetItem *item)
{
    // A click may also activate the item.
    if (_done || !item)
        return;
    _done = true;
    // An index out of range yields a default entry instead of failing.
    const QVariant value = _entries.value(item->data(Qt::UserRole).toInt()).value;
    // An entry without a value ends the dialog as a rejection, just as the close button does, and
    // chosenValue stays empty.
    if (value.isNull()) {
        reject();
        return;
    }
    // Stored before accept, whose signals may lead a listener to read chosenValue straight away.
    _chosen = value;
    accept();
}
