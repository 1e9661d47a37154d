/*
 * Shows the candidate tables as a list of tick rows and keeps the chosen tickets in step with the
 * ticks. choose() creates the dialog, waits for it to close, copies the answer out and deletes it.
 * Each tick reaches _onItemChanged through the list's itemChanged signal, which updates the chosen
 * tickets and enables the join button. List rows and candidates share the same index, so neither
 * may be reordered without the other.
 */
#include "screens/pos/tables/classic_join_tables_dialog.h"

#include "support/money_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

// The candidate's total as the screen shows money: "12,50".
QString totalText(const Row &row)
{
    return MoneyText::formatAmount(row.firstPresent({u"Total", u"Valor_Total", u"Valor"}));
}

// A tick row of two lines: the table as title, its total under it in the
// muted text colour.
class TwoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Two text lines and 12 pixels of air: with a font 16 pixels high the row is at least 44
        // high. A taller height asked for by the style is kept.
        size.setHeight(std::max(size.height(), 2 * option.fontMetrics.height() + 12));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString title = item.text;
        // The text is taken out of the copied option so that the style draws just the background
        // and the tick box. Both text lines are painted by hand below.
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(4, 0, -4, 0);
        const int line = item.fontMetrics.height();
        // The pair of lines is centred on the row: with the centre at 22 and a line of 16, the
        // title runs from 6 to 22 and the total from 22 to 38.
        const int top = area.center().y() - line;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(BvLook::Colour::text);
        painter->drawText(QRect(area.left(), top, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          item.fontMetrics.elidedText(title, Qt::ElideRight, area.width()));
        painter->setPen(BvLook::Colour::mutedText);
        const QString subtitle = index.data(ClassicJoinTablesDialog::subtitleRole).toString();
        painter->drawText(QRect(area.left(), top + line, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          item.fontMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
        painter->restore();
    }
};

} // namespace

ClassicJoinTablesDialog::ClassicJoinTablesDialog(RowList candidates, QWidget *parent)
    : QDialog(parent), _candidates(std::move(candidates))
{
    setWindowTitle(ui("joinTables"));
    auto *layout = new QVBoxLayout(this);
    // The title heads the dialog as well as its window.
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("join-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(title);
    auto *area = new QWidget(this);
    area->setMinimumSize(400, 300);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _list = new QListWidget(area);
    // The list exists even with no candidates, so list(), setTicked() and the connection below
    // have an object to work on. It is then hidden behind the message.
    if (_candidates.isEmpty()) {
        auto *empty = new QLabel(ui("noTablesToJoin"), area);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        areaLayout->addWidget(empty);
        _list->hide();
    } else {
        for (const Row &candidate : _candidates) {
            const QString title = ui("table") + u' ' + candidate.value(u"Mesa").trimmed();
            const QString total = totalText(candidate);
            auto *item = new QListWidgetItem(title, _list);
            item->setData(subtitleRole, total);
            // The total is painted by the delegate from its own role, so the accessible text has
            // to carry both lines for assistive tools.
            item->setData(Qt::AccessibleTextRole, title + QStringLiteral(", ") + total);
            // These flags replace the default ones, so a row can be ticked but not selected.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // Without a check state set, the item would show no tick box at all.
            item->setCheckState(Qt::Unchecked);
        }
        _list->setItemDelegate(new TwoLineDelegate(_list));
        areaLayout->addWidget(_list);
    }
    layout->addWidget(area, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(ui("cancel"), QDialogButtonBox::RejectRole);
    BvLook::setButtonKind(cancel, BvLook::ButtonKind::text);
    _join = buttons->addButton(ui("joinTables"), QDialogButtonBox::AcceptRole);
    _join->setStyleSheet(BvLook::buttonSheet());
    // Nothing is ticked yet. _onItemChanged enables the button with the first tick and disables it
    // again when the last one goes.
    _join->setEnabled(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_join, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Connected after the rows are filled, since setting data and check states on items in the
    // list emits itemChanged too.
    connect(_list, &QListWidget::itemChanged, this, &ClassicJoinTablesDialog::_onItemChanged);
}

// Goes through the item's check state, so _onItemChanged does the bookkeeping just as for a tap. A
// row out of range gives no item and changes nothing.
void ClassicJoinTablesDialog::setTicked(int row, bool ticked)
{
    if (QListWidgetItem *item = _list->item(row))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void ClassicJoinTablesDialog::_onItemChanged(QListWidgetItem *item)
{
    const int row = _list->row(item);
    if (row < 0 || row >= _candidates.size())
        return;
    const QString ticket = _candidates.at(row).value(u"Talao").trimmed();
    // Removing before appending keeps a ticket from being listed twice and puts a new tick last:
    // ticking A, then B, unticking A and ticking it again gives B, A.
    _chosen.removeAll(ticket);
    if (item->checkState() == Qt::Checked)
        _chosen.append(ticket);
    _join->setEnabled(!_chosen.isEmpty());
}

QCoro::Task<std::optional<QStringList>> ClassicJoinTablesDialog::choose(QWidget *parent, RowList candidates)
{
    // The dialog belongs to the parent, which may be destroyed during the wait. The guarded
    // pointer then turns null, the answer stays empty and the delete below does nothing.
    QPointer<ClassicJoinTablesDialog> dialog = new ClassicJoinTablesDialog(std::move(candidates), parent);
    // Closing must not delete the dialog, because its chosen tickets are read after it has closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = co_await openDialog(dialog);
    std::optional<QStringList> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->chosen().isEmpty())
        chosen = dialog->chosen();
    delete dialog.data();
    co_return chosen;
}
