#pragma once

#include <QWidget>
#include <functional>

class CatalogLineList;
class CatalogPricesController;

// The "Preços" tab: the article's price lines in the shared list frame, with
// the price editor for NOVO and each row's change button.
class CatalogPricesPanel : public QWidget {
    Q_OBJECT
public:
    // `reference` gives the article's reference each time the panel shows.
    CatalogPricesPanel(CatalogPricesController *controller, std::function<QString()> reference,
                       QWidget *parent = nullptr);

    CatalogPricesController *controller() const { return _controller; }
    CatalogLineList *list() const { return _list; }
    // Takes the article's reference again (a save may have changed it).
    void follow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _refresh();

    CatalogPricesController *_controller;
    std::function<QString()> _reference;
    CatalogLineList *_list;
};
