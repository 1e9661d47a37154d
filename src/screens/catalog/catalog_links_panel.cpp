/*
 * Shows one links controller in the shared list frame. Choices made in the frame go to the
 * controller, either through bind() or through the handlers that start its add, change and delete
 * tasks. The controller answers with changed(), and _refresh() then rebuilds the whole view from
 * its state, so the panel holds no lines itself. The article's reference is pulled through a
 * function each time the panel is shown or told to follow.
 */
#include "screens/catalog/catalog_links_panel.h"

#include "screens/catalog/catalog_line_panel.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "screens/catalog/catalog_line_list.h"

#include <QLineEdit>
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
    // The panel becomes the controller's owner and deletes it as its child; the controller must
    // not be deleted elsewhere while the panel lives.
    _controller->setParent(this);
    _controller->setDialogParent(this);
    auto *layout = new QVBoxLayout(this);
    _list = new CatalogLineList(CatalogLinksController::columns(_listKind), {10, 25, 50, 0}, _texts(_listKind));
    _list->setObjectName(QStringLiteral("catalog-links"));
    // The components' and compatibles' search box is a little narrower.
    if (_listKind != CatalogLinkKind::industry)
        _list->search()->setFixedWidth(330);
    layout->addWidget(_list);
    CatalogLinePanel::bind(_list, _controller);
    connect(_list, &CatalogLineList::addRequested, this,
            [this] { TaskStarter::start(_controller, _controller->edit(std::nullopt)); });
    // Queued: the list is shown again while the row's action starts.
    connect(_list, &CatalogLineList::rowButtonPressed, _controller, [this](const Row &line, const QString &name) {
        // These names must equal the ones _refresh() gives the buttons. The kind is tested again
        // because the call is queued: it may have changed between the press and this handler.
        if (name == u"link-delete")
            TaskStarter::start(_controller, _controller->remove(line));
        else if (name == u"link-change" && CatalogLinksController::changeable(_controller->kind()))
            TaskStarter::start(_controller, _controller->edit(line));
    }, Qt::QueuedConnection);
    connect(_controller, &CatalogLinksController::changed, this, &CatalogLinksPanel::_refresh);
    // Redrawn as a whole, because the cells contain words translated when they were made, such as
    // "Sim" and "Não".
    FervText::observe(this, [this] { _refresh(); });
    // The first view is drawn here, without waiting for a changed() from the controller.
    _refresh();
}

void CatalogLinksPanel::follow()
{
    follow(_controller->kind());
}

void CatalogLinksPanel::follow(CatalogLinkKind kind)
{
    // Without a reference function the reference is empty, which makes the view blank.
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
    // The controller can change kind on its own, so the frame catches up here, before it gets rows
    // and cells of the new kind.
    if (kind != _listKind) {
        // The frame keeps its search text; only its columns and texts follow the kind.
        _listKind = kind;
        _list->setColumns(CatalogLinksController::columns(kind));
        _list->setTexts(_texts(kind));
    }
    // A changeable line offers "Alterar" first, then "Eliminar".
    CellButtons buttons;
    if (CatalogLinksController::changeable(kind))
        buttons.append(CatalogLineList::changeButton(QStringLiteral("link-change")));
    buttons.append(CatalogLineList::deleteButton(QStringLiteral("link-delete")));
    _list->setRowButtons(buttons);
    CatalogLineList::View view = CatalogLinePanel::view(*_controller);
    view.rows = _controller->pageRows();
    // The kind is captured by value: cells are asked for later, as lines are drawn, and must fit
    // the columns set for this view.
    view.cells = [kind](const Row &line) { return CatalogLinksController::cells(kind, line); };
    _list->show(view);
}
