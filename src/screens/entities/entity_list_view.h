#pragma once

#include "services/entities/entity_results.h"
#include "models/row.h"

#include <QHash>
#include <QList>
#include <QWidget>

class EntityListController;
class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The customers and suppliers list: a line with the filter chips and
// "NOVO", a band of sortable headers, one line per entity (status icons and
// code, identity, tax identity, address) and "Carregar mais" while the
// server holds more. It shows the controller's state and forwards taps.
class EntityListView : public QWidget {
    Q_OBJECT
public:
    explicit EntityListView(EntityListController *controller, QWidget *parent = nullptr);
    ~EntityListView() override;

    EntityListController *controller() const { return _controller; }
    // The entity lines shown, in order (tests and keyboard navigation).
    QList<QWidget *> entityLines() const { return _lines; }

private:
    void _build();
    void _retranslate();
    void _refresh();
    void _rebuildLines();
    void _scrollToTop();

    EntityListController *_controller;
    QLabel *_title = nullptr;
    QHash<EntityResultFilter, QPushButton *> _chips;
    QPushButton *_new = nullptr;
    QList<QAbstractButton *> _sortHeaders;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_linesLayout = nullptr;
    QPushButton *_loadMore = nullptr;
    QList<QWidget *> _lines;
    EntityRows _shownRows;
    bool _linesBuilt = false;
};
