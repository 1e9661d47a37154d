/*
 * Builds the customer search dialog and runs it as a coroutine. pick() opens the dialog and waits;
 * inside it the button starts search(), which checks the text, asks the service and hands the rows
 * to _show(). A click on a list line stores the matching row and accepts. The list and _rows are
 * kept line for line the same, since the click finds its row by list position. Both coroutines
 * watch the dialog through a QPointer, because it may be destroyed while they wait.
 */
#include "screens/repairs/repair_customer_picker.h"

#include "screens/repairs/ferv_repair_controller.h"
#include "services/client/brevant_error_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/shipped_icon.h"
#include "widgets/two_line_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

RepairCustomerPicker::RepairCustomerPicker(RepairService repairs, QWidget *parent)
    : QDialog(parent), _repairs(std::move(repairs))
{
    setObjectName(QStringLiteral("ferv-customer-picker"));
    setWindowTitle(FervText::tr(QStringLiteral("Entidade")));
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    // The title heads the dialog as well as its window.
    auto *title = new QLabel(windowTitle());
    title->setObjectName(QStringLiteral("picker-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(title);
    auto *caption = new QLabel(FervText::tr(QStringLiteral("Pesquisar clientes/fornecedores")));
    caption->setObjectName(QStringLiteral("picker-caption"));
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    _text = new QLineEdit;
    _text->setObjectName(QStringLiteral("picker-text"));
    caption->setBuddy(_text);
    row->addWidget(_text, 1);
    _searchButton = new QPushButton(ShippedIcon::icon(QStringLiteral("search")), QString());
    _searchButton->setObjectName(QStringLiteral("picker-search"));
    _searchButton->setToolTip(FervText::tr(QStringLiteral("Pesquisar")));
    _searchButton->setAccessibleName(_searchButton->toolTip());
    row->addWidget(_searchButton);
    layout->addLayout(row);
    _progress = new QProgressBar;
    // Equal minimum and maximum turn the bar into a busy indicator.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    _progress->hide();
    layout->addWidget(_progress);
    _message = new QLabel;
    _message->setObjectName(QStringLiteral("picker-message"));
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _message->hide();
    layout->addWidget(_message);
    _list = new QListWidget;
    _list->setObjectName(QStringLiteral("picker-results"));
    // A view does not own its delegate, so the list is given as its parent to free it.
    _list->setItemDelegate(new TwoLineTile(6, _list));
    layout->addWidget(_list, 1);
    auto *cancel = new QPushButton(FervText::tr(QStringLiteral("Cancelar")));
    cancel->setObjectName(QStringLiteral("picker-cancel"));
    BvLook::setButtonKind(cancel, BvLook::ButtonKind::text);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_searchButton, &QPushButton::clicked, this, [this] { TaskStarter::start(this, search()); });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int at = _list->row(item);
        if (at >= 0 && at < _rows.size()) {
            // Copied before accept(), so pick() finds it in chosen() once the dialog has closed.
            _chosen = _rows.at(at);
            accept();
        }
    });
    _text->setFocus();
}

QCoro::Task<> RepairCustomerPicker::search()
{
    // A refused text returns before anything is sent; the results of an earlier search stay
    // listed.
    if (const auto error = FervRepairController::customerSearchError(_text->text())) {
        _message->setText(*error);
        _message->show();
        co_return;
    }
    QPointer<RepairCustomerPicker> self(this);
    _searchButton->setEnabled(false);
    _progress->show();
    _message->hide();
    std::exception_ptr failure;
    RowList rows;
    try {
        RowList read = co_await _repairs.searchCustomers(_text->text());
        rows = std::move(read);
    } catch (...) {
        // Held until after the check below, which success and failure both need before a member is
        // touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _searchButton->setEnabled(true);
    _progress->hide();
    if (failure) {
        _message->setText(BrevantErrorText::forDisplay(failure));
        _message->show();
        co_return;
    }
    _show(rows);
}

void RepairCustomerPicker::_show(const RowList &rows)
{
    // Line n of the list must be row n here: leaving a row out of the loop below would make a
    // click choose another customer.
    _rows = rows;
    _list->clear();
    for (const Row &row : rows) {
        // One text with a line break in it: Descricao "Oficina" and Codigo "12" give "Oficina",
        // then "12" below.
        auto *item = new QListWidgetItem(row.firstNonBlank({u"Descricao", u"Nome"}) + u'\n'
                                         + row.firstNonBlank({u"Codigo", u"Entidade"}));
        _list->addItem(item);
    }
}

QCoro::Task<std::optional<Row>> RepairCustomerPicker::pick(QWidget *parent, RepairService repairs)
{
    QPointer<RepairCustomerPicker> dialog = new RepairCustomerPicker(std::move(repairs), parent);
    const int result = co_await openDialog(dialog);
    std::optional<Row> chosen;
    // A dialog destroyed during the wait gives no customer, just as a cancelled one does.
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->chosen();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}
