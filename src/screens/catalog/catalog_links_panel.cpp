#include "screens/catalog/catalog_links_panel.h"

#include "screens/catalog/catalog_line_panel.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "screens/catalog/catalog_line_list.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

CatalogLineList::Texts _texts(CatalogLinkKind kind)
{
    return {CatalogLinksController::blankText(kind), CatalogLinksController::emptyText(kind)};
}

} // namespace

CatalogLinksPanel::CatalogLinksPanel(CatalogLinksController *controller, std::function<QString()> reference,
                                     QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _reference(std::move(reference))
    , _listKind(controller->kind())
{
    _controller->setParent(this);
    _controller->setDialogParent(this);
    auto *layout = new QVBoxLayout(this);
    _list = new CatalogLineList(CatalogLinksController::columns(_listKind), {10, 25, 50, 0}, _texts(_listKind));
    _list->setObjectName(QStringLiteral("catalog-links"));
    // The components' and compatibles' search box is a little narrower.
    if (_listKind != CatalogLinkKind::industry)
        _list->search()->setMaximumWidth(330);
    layout->addWidget(_list);
    CatalogLinePanel::bind(_list, _controller);
    connect(_list, &CatalogLineList::addRequested, this,
            [this] { TaskStarter::start(_controller, _controller->edit(std::nullopt)); });
    connect(_controller, &CatalogLinksController::changed, this, &CatalogLinksPanel::_refresh);
    FervText::observe(this, [this] { _refresh(); });
    _refresh();
}

void CatalogLinksPanel::follow()
{
    follow(_controller->kind());
}

void CatalogLinksPanel::follow(CatalogLinkKind kind)
{
    _controller->setShown(kind, _reference ? _reference() : QString());
}

void CatalogLinksPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void CatalogLinksPanel::_refresh()
{
    const CatalogLinkKind kind = _controller->kind();
    if (kind != _listKind) {
        // The frame keeps its search text; only its columns and texts follow the kind.
        _listKind = kind;
        _list->setColumns(CatalogLinksController::columns(kind));
        _list->setTexts(_texts(kind));
    }
    CatalogLineList::View view = CatalogLinePanel::view(*_controller);
    const RowList shown = _controller->pageRows();
    for (const Row &line : shown)
        view.cells << CatalogLinksController::cells(kind, line);
    _list->show(view, [this, shown, kind](int row) {
        const Row line = shown.at(row);
        QList<QPushButton *> buttons;
        auto *remove = new QPushButton(QStringLiteral("✕"));
        remove->setObjectName(QStringLiteral("link-delete"));
        remove->setToolTip(FervText::tr(QStringLiteral("Eliminar")));
        connect(remove, &QPushButton::clicked, _controller,
                [this, line] { TaskStarter::start(_controller, _controller->remove(line)); }, Qt::QueuedConnection);
        buttons << remove;
        if (CatalogLinksController::changeable(kind)) {
            auto *change = new QPushButton(QStringLiteral("✎"));
            change->setObjectName(QStringLiteral("link-change"));
            change->setToolTip(FervText::tr(QStringLiteral("Alterar")));
            connect(change, &QPushButton::clicked, _controller,
                    [this, line] { TaskStarter::start(_controller, _controller->edit(line)); },
                    Qt::QueuedConnection);
            buttons << change;
        }
        return buttons;
    });
}
