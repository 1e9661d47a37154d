/*
 * Joins a list frame to its controller and makes the labels used for messages. bind() carries the
 * user's choices to the controller, and view() brings its state back for the next show(); the
 * caller still adds the rows and the cells.
 */
#include "screens/catalog/catalog_line_panel.h"

#include "screens/catalog/catalog_line_controller.h"
#include "widgets/bv_look.h"

#include <QLabel>

namespace CatalogLinePanel {

void bind(CatalogLineList *list, CatalogLineController *controller)
{
    QObject::connect(list, &CatalogLineList::searchChanged, controller, &CatalogLineController::setSearch);
    QObject::connect(list, &CatalogLineList::pageSizeChosen, controller, &CatalogLineController::setPageSize);
    QObject::connect(list, &CatalogLineList::previousPage, controller, &CatalogLineController::previousPage);
    QObject::connect(list, &CatalogLineList::nextPage, controller, &CatalogLineController::nextPage);
}

CatalogLineList::View view(const CatalogLineController &controller)
{
    // Taken once, so the page number and both button flags come from the same state.
    const CatalogLinePages pages = controller.pages();
    CatalogLineList::View view;
    view.blank = controller.reference().isEmpty();
    view.busy = controller.busy();
    view.error = controller.error();
    view.page = pages.shown;
    view.previous = pages.hasPrevious();
    view.next = pages.hasNext();
    return view;
}

QLabel *errorLabel()
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::Colour::formError.name()));
    // Hidden explicitly, so showing the parent later does not bring up an empty label.
    label->hide();
    return label;
}

QLabel *fieldMessage(const QString &name)
{
    QLabel *label = errorLabel();
    label->setObjectName(name);
    // One text line high even when empty, so the space kept below is that of a one-line message.
    label->setMinimumHeight(label->fontMetrics().lineSpacing());
    QSizePolicy kept = label->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    label->setSizePolicy(kept);
    return label;
}

} // namespace CatalogLinePanel
