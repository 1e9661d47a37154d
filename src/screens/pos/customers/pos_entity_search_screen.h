#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"
#include "screens/pos/customers/pos_entity_form_card.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "models/row.h"

#include <QMetaType>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class BusyIndicator;
class PosEntitySearchController;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The point of sale's customer page: a search over the customers, the
// matches with their colour, flag and tax number, and in place of the list
// the record card of a customer opened or created there.
//
// Opened as a page: `QVariant result = co_await pageStack->push(new
// PosEntitySearchScreen(session));` completes with a PosEntitySearchResult
// when a customer is picked, and an empty QVariant when the page is left
// with "Voltar". Outside a page stack it only emits the signals.
class PosEntitySearchScreen : public QWidget {
    Q_OBJECT
public:
    // `vatEndpoint` none: the EU VAT-number service.
    explicit PosEntitySearchScreen(GlobalData session, QWidget *parent = nullptr,
                                   std::optional<QUrl> vatEndpoint = std::nullopt);
    ~PosEntitySearchScreen() override;

    PosEntitySearchController *controller() const { return _controller; }
    // The card of the open record; none in list mode.
    PosEntityFormController *formController() const { return _form; }
    PosEntityFormCard *card() const { return _card; }
    QLineEdit *searchField() const { return _field; }

Q_SIGNALS:
    void entityChosen(const PosEntitySearchResult &result);
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _retranslate();
    void _refresh();
    void _rebuildRows(bool force = false);
    void _showRecord();
    void _finish(const std::optional<PosEntitySearchResult> &result);

    PosEntitySearchController *_controller;
    std::optional<QUrl> _vatEndpoint;
    QPointer<PosEntityFormController> _form;
    QPointer<PosEntityFormCard> _card;
    bool _firstShown = false;
    RowList _shownRows;

    QLabel *_title;
    QPushButton *_back;
    QProgressBar *_progress;
    QLabel *_error;
    QStackedWidget *_modes;
    QWidget *_listPage;
    QLabel *_searchHeading;
    QPushButton *_newButton;
    QLabel *_fieldLabel;
    QLineEdit *_field;
    QAction *_clearAction;
    QPushButton *_searchButton;
    QProgressBar *_listProgress;
    QLabel *_listError;
    QLabel *_noResults;
    QWidget *_rowsHost;
    QVBoxLayout *_rowsLayout;
    QWidget *_cardHost;
    QVBoxLayout *_cardLayout;
};
