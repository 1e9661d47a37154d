#pragma once

#include "pos/models/global_data.h"
#include "screens/pos/stock/pos_stock_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class ElidedLabel;
class PosStockScanDialog;
class StockBarcodeScannerPage;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SessionCompanyFooter;

// The stock terminal: counting stock and receiving goods, an article search
// whose tapped article is sent at once, dictated or quickly typed lines and
// a scan page; or, for a user who may not use it, only the page that says
// so. It lays out and binds; its controller holds the state and the flows.
class PosStockScreen : public QWidget {
    Q_OBJECT
public:
    // `exit` closes the host ("Sair").
    PosStockScreen(GlobalData session, std::function<void()> exit, QWidget *parent = nullptr);
    ~PosStockScreen() override;

    PosStockController *controller() const { return _controller; }
    // The camera page while it is open; the scan button opens it.
    StockBarcodeScannerPage *cameraPage() const;
    void openCameraPage();
    // The page for a keyboard-like reader, while it is open: the camera page
    // offers it when there is no camera.
    PosStockScanDialog *scanPage() const;
    void openScanPage();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *_refusalPage();
    QWidget *_fieldsCard();
    QWidget *_voiceCard();
    QCoro::Task<> _searchSupplier();
    void _refresh();
    void _refreshProducts();
    void _refreshVoiceItems();
    void _retranslate();

    PosStockController *_controller;
    std::function<void()> _exit;
    QPointer<PosStockScanDialog> _scanPage;
    QPointer<StockBarcodeScannerPage> _cameraPage;

    QLabel *_title = nullptr;
    QPushButton *_exitButton = nullptr;
    QLabel *_lockTitle = nullptr;
    QLabel *_lockRules = nullptr;
    QButtonGroup *_modes = nullptr;
    QPushButton *_inventory = nullptr;
    QPushButton *_entrance = nullptr;
    QFrame *_webCloseBox = nullptr;
    QLabel *_webClose = nullptr;
    QWidget *_companyRow = nullptr;
    QLabel *_companyLabel = nullptr;
    QComboBox *_company = nullptr;
    QWidget *_supplierRow = nullptr;
    QLabel *_supplierLabel = nullptr;
    QLineEdit *_supplier = nullptr;
    QToolButton *_supplierSearch = nullptr;
    ElidedLabel *_supplierName = nullptr;
    QLabel *_searchLabel = nullptr;
    QLineEdit *_search = nullptr;
    QToolButton *_scan = nullptr;
    QLabel *_quantityLabel = nullptr;
    QLineEdit *_quantity = nullptr;
    QLabel *_grossLabel = nullptr;
    QLineEdit *_gross = nullptr;
    QLabel *_unitLabel = nullptr;
    QComboBox *_unit = nullptr;
    QLabel *_voiceTitle = nullptr;
    QToolButton *_speak = nullptr;
    QLabel *_voiceLabel = nullptr;
    QPlainTextEdit *_voiceText = nullptr;
    QPushButton *_add = nullptr;
    QPushButton *_clear = nullptr;
    QWidget *_voiceItemsBox = nullptr;
    QLabel *_voiceItemsTitle = nullptr;
    QVBoxLayout *_voiceItems = nullptr;
    QFrame *_noticeBox = nullptr;
    QLabel *_notice = nullptr;
    QProgressBar *_busy = nullptr;
    QVBoxLayout *_products = nullptr;
    QWidget *_footerHost = nullptr;
    SessionCompanyFooter *_footer = nullptr;
    QList<ProdutoPos> _shownProducts;
    bool _shownSending = false;
    QList<StockVoiceItem> _shownVoiceItems;
};
