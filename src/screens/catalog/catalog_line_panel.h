#pragma once

#include "widgets/catalog_line_list.h"

class CatalogLineController;

// The wiring every line-editing panel of the article editor shares between
// its list frame and its controller.
namespace CatalogLinePanel {

// The search, the page sizes and the page buttons go to the controller.
void bind(CatalogLineList *list, CatalogLineController *controller);
// The state of the list without its cells.
CatalogLineList::View view(const CatalogLineController &controller);

} // namespace CatalogLinePanel
