#pragma once

#include "pos/models/global_data.h"
#include "pos/services/vendedor/vendedor_records.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class ElidedLabel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class VendedorLookupField;
class VendedorResultList;

// The salesperson terminal: the menu, the customer form, the customer
// search, the order and the history note, one at a time, with the notice
// line under them and the session footer at the foot; or, for a user who
// may not use it, only the page that says so. It lays out and binds; its
// controller holds the state and runs every flow.
class PosVendedorScreen : public QWidget {
    Q_OBJECT
public:
    // `exit` closes the host ("Sair"); `vatEndpoint` for tests.
    PosVendedorScreen(GlobalData session, std::function<void()> exit, QWidget *parent = nullptr,
                      std::optional<QUrl> vatEndpoint = std::nullopt);
    ~PosVendedorScreen() override;

    PosVendedorController *controller() const { return _controller; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_refusalPage();
    QWidget *_menuPage();
    QWidget *_formPage();
    QWidget *_searchPage();
    QWidget *_orderPage();
    QWidget *_historyPage();
    QWidget *_header(const QString &icon, QLabel **title, QLabel **symbol = nullptr);
    QLineEdit *_field(PosVendedorController::Field field, QVBoxLayout *layout, const QString &icon);

    void _refresh();
    void _refreshForm();
    void _refreshSearch();
    void _refreshOrder();
    void _retranslate();

    PosVendedorController *_controller;
    std::function<void()> _exit;
    QList<QWidget *> _pages; // by section, one shown at a time
    QFrame *_notice = nullptr;
    QLabel *_noticeText = nullptr;

    // Menu and history.
    ElidedLabel *_menuTitle = nullptr;
    QList<std::pair<QLabel *, ElidedLabel *>> _menuEntries; // title and subtitle
    QPushButton *_exitButton = nullptr;
    QList<QLabel *> _headerTitles;
    QList<QPushButton *> _backButtons;
    ElidedLabel *_historyTitle = nullptr;
    QLabel *_historyNote = nullptr;

    // The customer form.
    QLabel *_formTitle = nullptr;
    QLabel *_formSymbol = nullptr; // a new customer's, or a chosen one's
    bool _formSymbolChosen = false;
    ElidedLabel *_formCard = nullptr;
    QProgressBar *_lookupsBusy = nullptr;
    VendedorLookupField *_country = nullptr;
    VendedorLookupField *_activity = nullptr;
    VendedorLookupField *_state = nullptr;
    VendedorLookupField *_city = nullptr;
    QComboBox *_color = nullptr;
    QLabel *_colorLabel = nullptr;
    std::array<QLineEdit *, PosVendedorController::fieldCount> _fields{};
    QList<std::pair<PosVendedorController::Field, QLabel *>> _fieldLabels;
    QPlainTextEdit *_notes = nullptr;
    QWidget *_registrations = nullptr;
    ElidedLabel *_vatNote = nullptr;
    QLabel *_vatError = nullptr;
    QAction *_vatRetry = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
    QWidget *_addressRow = nullptr;
    QLabel *_addressLabel = nullptr;
    QComboBox *_address = nullptr;
    QList<VendedorAddress> _shownAddresses;
    QPushButton *_createOrder = nullptr;

    // The search.
    ElidedLabel *_searchCard = nullptr;
    QLabel *_searchLabel = nullptr;
    QLineEdit *_search = nullptr;
    // The section last shown: the search takes the focus when its page opens.
    int _shownSection = -1;
    QProgressBar *_searchBusy = nullptr;
    VendedorResultList *_results = nullptr;
    QLabel *_nothingFound = nullptr;
    QPushButton *_searchCreate = nullptr;

    // The order.
    ElidedLabel *_orderCard = nullptr;
    QLabel *_noCustomer = nullptr;
    QWidget *_orderBody = nullptr;
    QLineEdit *_articleSearch = nullptr;
    QProgressBar *_articlesBusy = nullptr;
    QVBoxLayout *_articles = nullptr;
    QList<ProdutoPos> _shownArticles;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_price = nullptr;
    QLineEdit *_discount = nullptr;
    QLineEdit *_unit = nullptr;
    QList<std::pair<QLineEdit *, QString>> _orderFieldKeys;
    QPushButton *_close = nullptr;
    QLabel *_linesHeading = nullptr;
    QVBoxLayout *_lines = nullptr;
    QList<VendedorLine> _shownLines;
    QLabel *_summary = nullptr;
};
