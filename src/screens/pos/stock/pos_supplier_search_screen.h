#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"

#include <QWidget>

class PosSupplierSearchController;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The page on which the stock terminal finds a supplier by name, part of
// the name, tax number or number. Opened with `co_await
// pageStack->push(new PosSupplierSearchScreen(session))`, it completes with
// the picked PosEntitySearchResult, or an empty QVariant when left.
class PosSupplierSearchScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosSupplierSearchScreen(GlobalData session, QWidget *parent = nullptr);

    PosSupplierSearchController *controller() const { return _controller; }
    QLineEdit *searchField() const { return _field; }

Q_SIGNALS:
    void supplierChosen(const PosEntitySearchResult &supplier);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _search();
    void _refresh();
    void _retranslate();
    void _finish(const std::optional<PosEntitySearchResult> &supplier);

    PosSupplierSearchController *_controller;
    QLabel *_title;
    QPushButton *_back;
    QLabel *_fieldLabel;
    QLineEdit *_field;
    QPushButton *_searchButton;
    QProgressBar *_progress;
    QLabel *_failed;
    QLabel *_noResults;
    QVBoxLayout *_rows;
};
