#pragma once

#include "screens/catalog/catalog_links_controller.h"

#include <QWidget>
#include <functional>

class CatalogLineList;

// The "Componentes" and "Compatíveis" tabs (one panel, handed the kind of
// the tab shown) and the "Industrialização" tab, in the shared list frame.
class CatalogLinksPanel : public QWidget {
    Q_OBJECT
public:
    CatalogLinksPanel(CatalogLinksController *controller, std::function<QString()> reference,
                      QWidget *parent = nullptr);

    CatalogLinksController *controller() const { return _controller; }
    CatalogLineList *list() const { return _list; }
    // Takes the editor's reference, and the kind of the tab shown.
    void follow();
    void follow(CatalogLinkKind kind);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _refresh();

    CatalogLinksController *_controller;
    std::function<QString()> _reference;
    CatalogLineList *_list;
    CatalogLinkKind _listKind;
};
