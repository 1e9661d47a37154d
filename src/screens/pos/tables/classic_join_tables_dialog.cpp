#include "screens/pos/tables/classic_join_tables_dialog.h"

#include "support/money_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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

} // namespace

ClassicJoinTablesDialog::ClassicJoinTablesDialog(RowList candidates, QWidget *parent)
    : QDialog(parent), _candidates(std::move(candidates))
{
    setWindowTitle(ui("joinTables"));
    auto *layout = new QVBoxLayout(this);
    auto *area = new QWidget(this);
    area->setMinimumSize(400, 300);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    _list = new QListWidget(area);
    if (_candidates.isEmpty()) {
        auto *empty = new QLabel(ui("noTablesToJoin"), area);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        areaLayout->addWidget(empty);
        _list->hide();
    } else {
        for (const Row &candidate : _candidates) {
            auto *item = new QListWidgetItem(
                ui("table") + u' ' + candidate.value(u"Mesa").trimmed() + u'\n' + totalText(candidate), _list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        areaLayout->addWidget(_list);
    }
    layout->addWidget(area, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(ui("cancel"), QDialogButtonBox::RejectRole);
    _join = buttons->addButton(ui("joinTables"), QDialogButtonBox::AcceptRole);
    _join->setStyleSheet(BvLook::buttonSheet());
    _join->setEnabled(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_join, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    connect(_list, &QListWidget::itemChanged, this, &ClassicJoinTablesDialog::_onItemChanged);
}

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
    _chosen.removeAll(ticket);
    if (item->checkState() == Qt::Checked)
        _chosen.append(ticket);
    _join->setEnabled(!_chosen.isEmpty());
}

QCoro::Task<std::optional<QStringList>> ClassicJoinTablesDialog::choose(QWidget *parent, RowList candidates)
{
    QPointer<ClassicJoinTablesDialog> dialog = new ClassicJoinTablesDialog(std::move(candidates), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = co_await openDialog(dialog);
    std::optional<QStringList> chosen;
    if (dialog && result == QDialog::Accepted && !dialog->chosen().isEmpty())
        chosen = dialog->chosen();
    delete dialog.data();
    co_return chosen;
}
