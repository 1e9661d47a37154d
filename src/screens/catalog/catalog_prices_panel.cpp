#include "screens/catalog/catalog_prices_panel.h"

#include "screens/catalog/catalog_line_panel.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "screens/catalog/catalog_line_list.h"

#include <QPushButton>
#include <QVBoxLayout>

CatalogPricesPanel::CatalogPricesPanel(CatalogPricesController *controller, std::function<QString()> reference,
                                       QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _reference(std::move(reference))
{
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
    connect(_controller, &CatalogPricesController::changed, this, &CatalogPricesPanel::_refresh);
    FervText::observe(this, [this] { _refresh(); });
    _refresh();
}

void CatalogPricesPanel::follow()
{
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
    CatalogLineList::View view = CatalogLinePanel::view(*_controller);
    const RowList shown = _controller->pageRows();
    for (const Row &line : shown)
        view.cells << CatalogPricesController::cells(line);
    _list->show(view, [this, shown](int row) {
        const Row line = shown.at(row);
        auto *remove = new QPushButton(QStringLiteral("✕"));
        remove->setObjectName(QStringLiteral("price-delete"));
        remove->setToolTip(FervText::tr(QStringLiteral("Eliminar")));
        connect(remove, &QPushButton::clicked, _controller,
                [this, line] { TaskStarter::start(_controller, _controller->remove(line)); }, Qt::QueuedConnection);
        auto *change = new QPushButton(QStringLiteral("✎"));
        change->setObjectName(QStringLiteral("price-change"));
        change->setToolTip(FervText::tr(QStringLiteral("Alterar")));
        connect(change, &QPushButton::clicked, _controller,
                [this, line] { TaskStarter::start(_controller, _controller->edit(line)); }, Qt::QueuedConnection);
        return QList<QPushButton *>{remove, change};
    });
}
