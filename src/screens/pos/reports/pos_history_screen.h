#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/reports/pos_history_document.h"
#include "screens/pos/reports/pos_pending_close_dialogue.h"

#include <QCoroTask>
#include <QWidget>

class PageStack;
class QAction;
class PosHistoryController;
class QLabel;
class QLineEdit;
class QAbstractListModel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The point of sale's document history: the latest documents as cards,
// narrowed by the search field on every keystroke; a tap rebuilds the
// document and opens its invoice preview for a second print. When this
// device has closes still pending, a line offers their review. Returns
// nothing.
class PosHistoryScreen : public QWidget {
    Q_OBJECT
public:
    // What the page opens above itself: the invoice preview of a rebuilt
    // document (not awaited), and the questions of the pending closes'
    // review (without inform and confirm the review is not offered).
    using Pages = PosPendingCloseAsks;

    PosHistoryScreen(GlobalData session, Pages pages, QWidget *parent = nullptr);

    // Pushes the page and completes when it is left.
    static QCoro::Task<> open(PageStack *stack, GlobalData session, Pages pages);

    PosHistoryController *controller() const { return _controller; }
    QLineEdit *searchField() const { return _search; }
    QListView *list() const { return _list; }
    QToolButton *refreshButton() const { return _refresh; }
    QPushButton *reviewButton() const { return _review; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _retranslate();
    void _refreshView();
    void _rebuildList();
    void _open(int row);
    void _reviewPending();

    PosHistoryController *_controller;
    Pages _pages;
    bool _firstShown = false;
    QPushButton *_back;
    QLabel *_title;
    QToolButton *_refresh;
    QWidget *_pendingLine;
    QLabel *_pendingText;
    QPushButton *_review;
    QStackedWidget *_body;
    QLabel *_errorText;
    QPushButton *_retry;
    QLabel *_noDocuments;
    QLineEdit *_search;
    QAction *_clearSearch;
    QListView *_list;
    QAbstractListModel *_model;
    QList<PosHistoryDocument> _cards; // what the list shows
    QLabel *_noneFound;
    QWidget *_veil;
};
