/*
 * Shows the price controller in the shared list frame. Searching and paging reach the controller
 * through bind(); adding, changing and deleting start its coroutines as tasks. Each changed()
 * leads to _refresh(), which hands the frame a complete new view. The reference is asked for again
 * whenever the panel is shown, so an article saved in the meantime is picked up then.
 */
#include "screens/catalog/catalog_prices_panel.h"

#include "screens/catalog/catalog_line_panel.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "screens/catalog/catalog_line_list.h"

#include <QVBoxLayout>

CatalogPricesPanel::CatalogPricesPanel(CatalogPricesController *controller, std::function<QString()> reference,
                                       QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _reference(std::move(reference))
{
    // Makes the panel the controller's owner, which deletes it along with its other children.
    _controller->setParent(this);
    _controller->setDialogParent(this);
    auto *layout = new QVBoxLayout(this);
    _list = new CatalogLineList(CatalogPricesController::columns(), {10, 25, 50, 0},
                                {QStringLiteral("Grave primeiro a ficha do artigo para definir os preços."),
                                 QStringLiteral("Nenhum preço encontrado")});
    _list->setObjectName(QStringLiteral("catalog-prices"));
    layout->addWidget(_list);
    CatalogLinePanel::bind(_list, _controller);
    connect(_list, &CatalogLineList::addRequested, this,
            [this] { TaskStarter::start(_controller, _controller->edit(std::nullopt)); });
    // Queued: the list is shown again while the row's action starts.
    connect(_list, &CatalogLineList::rowButtonPressed, _controller, [this](const Row &line, const QString &name) {
        // The names must match those set in _refresh(); a press under any other name does nothing.
        if (name == u"price-delete")
            TaskStarter::start(_controller, _controller->remove(line));
        else if (name == u"price-change")
            TaskStarter::start(_controller, _controller->edit(line));
    }, Qt::QueuedConnection);
    connect(_controller, &CatalogPricesController::changed, this, &CatalogPricesPanel::_refresh);
    FervText::observe(this, [this] { _refresh(); });
    // Draws the starting state, as changed() may not have been emitted yet.
    _refresh();
}

void CatalogPricesPanel::follow()
{
    // With no function to ask, the controller keeps the reference it has.
    if (_reference)
        _controller->setReference(_reference());
}

void CatalogPricesPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void CatalogPricesPanel::_refresh()
{
    // Delete comes before change here, and the buttons are drawn in the order given.
    _list->setRowButtons({CatalogLineList::deleteButton(QStringLiteral("price-delete")),
                          CatalogLineList::changeButton(QStringLiteral("price-change"))});
    CatalogLineList::View view = CatalogLinePanel::view(*_controller);
    view.rows = _controller->pageRows();
    // A static function is enough, since a price line's cells depend on the line alone.
    view.cells = &CatalogPricesController::cells;
    _list->show(view);
}
