#pragma once

#include "pos/models/accessible_company.h"
#include "models/app_config.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_entity_search_result.h"
#include "pos/models/produto_pos.h"
#include "pos/services/stock/stock_scan_filter.h"
#include "pos/services/stock/stock_voice.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

class QTimer;
class SpeechRecognizer;

enum class PosStockMode { inventory, entrance };

// The stock terminal without its window: counting stock and receiving goods,
// one SaveStock per tapped article, with typed, dictated and scanned input.
// Each change emits changed(); replies that arrive after the controller is
// gone are dropped.
class PosStockController : public QObject {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 350;

    // What one line sends besides the article: the fields, the mode, the
    // supplier and the session (its company) of the moment it was asked for.
    struct LineValues {
        QString quantity;
        QString gross;
        QString unit;
        PosStockMode mode = PosStockMode::inventory;
        QString supplier;
        GlobalData session;
    };

    struct State {
        PosStockMode mode = PosStockMode::inventory;
        QString search;
        QString voiceText;
        QString quantity = QStringLiteral("1");
        QString gross = QStringLiteral("0");
        QString supplier;
        std::optional<QString> supplierName;
        QString unit = QStringLiteral("Un");
        bool searching = false;
        bool sending = false;
        QString notice;
        QList<ProdutoPos> products;
        QList<StockVoiceItem> voiceItems;
        int queuedScans = 0; // scans read but not yet searched and sent
    };

    explicit PosStockController(GlobalData session, QObject *parent = nullptr);
    ~PosStockController() override;

    const GlobalData &session() const { return _session; }
    const State &state() const { return _state; }

    // Level 0, 1 or 2 with neither the point-of-sale nor the salesperson flag.
    static bool canUseStock(const GlobalData &session);
    bool canUse() const { return canUseStock(_session); }
    // Loads the device settings that dictation uses.
    void start();
    // The window the close question of a goods receipt opens over.
    void setDialogParent(QWidget *parent) { _dialogParent = parent; }

    static QString productDescription(const ProdutoPos &product);
    // The company's name; its code alone when the name is blank or the code;
    // else "code · name".
    static QString companyLabel(const AccessibleCompany &company);

    // ---- Fields and modes ------------------------------------------------
    void setMode(PosStockMode mode);
    void setQuantity(const QString &text);
    void setGross(const QString &text);
    void setUnit(const QString &unit);
    // Digits only; any edit forgets the picked supplier's name.
    void setSupplier(const QString &text);
    // A supplier picked on the search page opened while `companyAtOpen` was
    // the session's company; dropped when the company changed since.
    void chooseSupplier(const PosEntitySearchResult &supplier, const QString &companyAtOpen);
    void chooseCompany(const QString &code);

    // ---- Article search and sending ----------------------------------------
    // Searches 350 ms after the last edit.
    void setSearchText(const QString &text);
    void submitSearch();
    // The new article list (empty when nothing was searched or on failure).
    QCoro::Task<QList<ProdutoPos>> fetchProducts(QString text);
    // One line for the article with the current fields, or with `values`.
    // True when the server took it. Refused while another line is sending.
    // A line of the same article and mode whose send was not confirmed goes
    // again only when the user chooses it.
    QCoro::Task<bool> sendProduct(ProdutoPos product, bool askClose = true,
                                  std::optional<LineValues> values = std::nullopt);
    void tapProduct(const ProdutoPos &product);

    // ---- Scans -------------------------------------------------------------
    // A scanned code with the quantity typed on the scan page. Scans wait in
    // one queue: each is searched and, when one counted article matches,
    // sent with its own quantity, one after the other in reading order, in
    // the mode, for the supplier and under the company of its reading. A
    // scan waits for a tapped line still sending; when its turn comes, the
    // search and quantity fields show its code and quantity.
    void enqueueScan(const QString &code, const QString &quantity);

    // ---- Voice and quick text ----------------------------------------------
    void setVoiceText(const QString &text);
    void addVoiceText(bool clearInput = true);
    void clearVoiceItems();
    void removeVoiceItem(const QString &id);
    QCoro::Task<> useVoiceItem(StockVoiceItem item);
    void toggleVoice();
    bool listening() const;

Q_SIGNALS:
    void changed();
    // The scan queue has emptied.
    void scansFinished();
    // A line's send has ended, whatever its outcome.
    void sendEnded();

private:
    QCoro::Task<> _loadVoice();
    // After a goods receipt line: asks whether to close the documents,
    // which cannot be closed from here yet.
    QCoro::Task<> _askCloseDocuments();
    QCoro::Task<> _drainScans();
    QCoro::Task<> _applyScan(QString code, LineValues values);
    QCoro::Task<QList<ProdutoPos>> _search(QString text, GlobalData session, bool stockOnly);
    // Completes once no line is sending.
    QCoro::Task<> _sendingEnded();
    void _setNotice(const QString &portuguese, const QString &value = {}, const QString &second = {});
    // The notice after a counted line: the article, what was sent and the
    // open count document as the server named it.
    static QString _countSent(const QString &description, const QString &quantity, const QString &gross,
                              const QString &unit, const QString &document);
    // After a send the server did not confirm: the article read again and
    // what that read can tell of the line, which says so in `notice`.
    QCoro::Task<> _settleUnknown(QString description, QString reference, GlobalData session);
    // Whether the user chooses to send again a line whose earlier send may
    // have been written (`held`: what the screen said of it).
    QCoro::Task<bool> _repeatChosen(QString held);
    // The line's place among those held: the company, the mode and the article.
    static QString _heldKey(const GlobalData &session, PosStockMode mode, const QString &reference);
    void _setUi(const QString &key, const QString &product = {});
    LineValues _currentValues() const;

    GlobalData _session;
    State _state;
    QPointer<QWidget> _dialogParent;
    QTimer *_searchTimer;
    std::shared_ptr<SpeechRecognizer> _recognizer;
    bool _speechAvailable = false;
    bool _searchFailed = false; // the last article search
    std::optional<AppConfig> _config;

    struct QueuedScan {
        QString code;
        LineValues values;
    };
    std::deque<QueuedScan> _scans;
    bool _draining = false;
    // Lines whose send may have been written, by _heldKey, with what the
    // screen said of them: sent again only when the user chooses to.
    QHash<QString, QString> _held;
};
