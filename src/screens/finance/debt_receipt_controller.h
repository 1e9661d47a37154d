#pragma once

#include "models/row.h"
#include "services/finance/debt_receipt_service.h"
#include "services/finance/debt_selection.h"
#include "support/guarded_operation.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The state and flows of the "Dívida / Recibo" module: the filters, the
// customer's open items of the last search with their typed amounts and
// ticks, the opening balance's documents, the class change, the statement
// and the preparation that hands the chosen documents to the receipt.
// Screens bind to it and refresh on changed().
class DebtReceiptController : public QObject {
    Q_OBJECT
public:
    // A finance row handed to a print (the workspace's document print, or
    // the statement preview); completes when the preview closes.
    using PrintRow = std::function<QCoro::Task<>(Row row)>;
    // What the receipt dialog gets after a confirmed preparation.
    struct ReceiptRequest {
        QString entity;
        QString currency;
        QString listKind;
        qint64 amount = 0; // cents, above 0
    };
    // Opens the receipt dialog; true once a receipt was created.
    using OpenReceipt = std::function<QCoro::Task<bool>(ReceiptRequest request)>;

    // Starts `prepare` at once.
    DebtReceiptController(DebtReceiptService service, PrintRow printRow, QObject *parent = nullptr);

    const DebtReceiptService &service() const { return _service; }
    const PrintRow &printRow() const { return _printRow; }
    void setStatementPrint(PrintRow print) { _statementPrint = std::move(print); }
    void setReceiptOpener(OpenReceipt opener) { _openReceipt = std::move(opener); }

    // Filters. Every change but the amount to spread clears the results.
    const QString &startDate() const { return _startDate; }
    const QString &endDate() const { return _endDate; }
    void setStartDate(const QString &text);
    void setEndDate(const QString &text);
    const QString &amountToSpread() const { return _amountToSpread; }
    void setAmountToSpread(const QString &text);
    const QString &entity() const { return _entity; }
    const QString &address() const { return _address; }
    void setAddress(const QString &code);
    const QString &currency() const { return _currency; }
    void setCurrency(const QString &code);
    const QString &listKind() const { return _listKind; }
    const RowList &entityRows() const { return _entityRows; }
    const RowList &addressRows() const { return _addressRows; }
    const RowList &currencyRows() const { return _currencyRows; }
    const std::optional<QString> &companyHeader() const { return _companyHeader; }

    // Results.
    const DebtSelection &selection() const { return _selection; }
    // Moves on whenever the rows are replaced (a clear, a search).
    quint64 resultSerial() const { return _resultSerial; }
    const QStringList &amountTexts() const { return _amountTexts; }
    const QSet<int> &invalidRows() const { return _invalidRows; }
    // Already a user text.
    const std::optional<QString> &message() const { return _message; }
    bool loading() const { return _loading; }
    bool loadingAddresses() const { return _loadingAddresses; }
    QList<qint64> subtotals() const;

    // The summary tiles, in cents. The documents' value counts a document
    // in instalments once, however many of its instalments are listed.
    qint64 documentsValue() const;
    qint64 totalDebt() const;
    qint64 overdue(const QDateTime &now = QDateTime::currentDateTime()) const;

    // What the screen enables.
    bool canSearch() const { return !_loading && !_loadingAddresses; }
    bool canPrint() const;
    bool canAllocate() const;
    bool canProcess() const;
    bool canTick(int index) const;
    bool editsAmount(int index) const;
    bool isTicked(int index) const { return _selection.selected().count(index) > 0; }
    // Whether a due date lies before `now` (a date alone is its day's start).
    static bool overdueDate(const QString &text, const QDateTime &now = QDateTime::currentDateTime());
    // The same for many due dates against one `now`. A conversion to the
    // local time reads the zone's rules again, so a date alone is told by
    // its day (only today's start is converted, once) and a date with a
    // time is converted once per text.
    class OverdueCheck {
    public:
        explicit OverdueCheck(QDateTime now = QDateTime::currentDateTime());
        bool operator()(const QString &text);

    private:
        QDateTime _now;
        QDate _today;
        std::optional<bool> _todayStarted;
        QHash<QString, bool> _withTime;
    };

    QCoro::Task<> prepare();
    QCoro::Task<> chooseEntity(QString code);
    QCoro::Task<> changeView(QString kind);
    QCoro::Task<> search();
    // Ends a search with the rows of its reply: nothing ticked, each amount
    // its row's debt. Throws FormatException, changing nothing, for an
    // amount that does not read.
    void showResults(RowList rows);
    QCoro::Task<> refresh();
    QCoro::Task<> printStatement();
    QCoro::Task<> process();
    void clear();

    // The grid.
    QCoro::Task<> selectRow(int index, bool ticked);
    void setAmountText(int index, const QString &text);
    // The input's done action: a valid amount is rewritten in its form.
    void finishAmount(int index);
    void allocate();
    // The class dialog's "Gravar": nothing once the change is saved (the
    // reply confirms it, or the rows read again show it), else the text
    // that says why not.
    QCoro::Task<std::optional<QString>> saveClass(int index, QString code);
    // After a saved class change: the search again, and the word of a
    // change that only the rows read again showed.
    QCoro::Task<> afterClassChange();

Q_SIGNALS:
    void changed();
    // The ticks, amounts or marks of the lines from `first` to `last`
    // changed, the rows staying the same; changed() follows.
    void linesChanged(int first, int last);

private:
    void _setFilter(QString &filter, const QString &value);
    void _setMessage(std::exception_ptr failure);
    QCoro::Task<> _loadOpening(int index);
    QCoro::Task<> _process();
    DebtFilters _filters() const;

    DebtReceiptService _service;
    PrintRow _printRow;
    PrintRow _statementPrint;
    OpenReceipt _openReceipt;

    QString _startDate;
    QString _endDate;
    QString _amountToSpread = QStringLiteral("0,00");
    QString _entity;
    QString _address = QStringLiteral("%");
    QString _currency = QStringLiteral("EUR");
    QString _listKind = QStringLiteral("documentos");
    RowList _entityRows;
    RowList _addressRows;
    RowList _currencyRows;
    DebtSelection _selection;
    quint64 _resultSerial = 0;
    QStringList _amountTexts;
    QSet<int> _invalidRows;
    std::optional<QString> _message;
    bool _loading = false;
    bool _loadingAddresses = false;
    LatestRequest _searchGeneration;
    LatestRequest _addressGeneration;
    LatestRequest _viewGeneration;
    std::optional<QString> _companyHeader;
    std::optional<QString> _classNote;
    GuardedOperation _operation;
};
