#pragma once

#include "services/client/write_outcome.h"
#include "services/kanban/kanban_service.h"
#include "support/guarded_operation.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// The board screen's state and flows: the template lookup, loading the
// columns for the chosen template and dates, the filters and per-column
// view options, creating and moving cards and recolouring columns. The
// widget shows it and hands in how the card dialog and the colour palette
// open, so tests drive it without windows.
class KanbanScreenController : public QObject {
    Q_OBJECT
public:
    // Completes when the card dialog closed.
    using CardOpener = std::function<QCoro::Task<>(KanbanCard)>;
    // The chosen colour for a column, or none; the second value is the
    // column's current colour as "#RRGGBB".
    using ColourPicker = std::function<QCoro::Task<std::optional<QString>>(KanbanBoard, QString)>;

    static constexpr double smallestFontScale = 0.65;
    static constexpr double largestFontScale = 1.15;
    // Between two columns of the board.
    static constexpr int columnGap = 12;

    KanbanScreenController(std::shared_ptr<BrevantService> client, BrevantSession session, QObject *parent = nullptr);
    ~KanbanScreenController() override;

    void setCardOpener(CardOpener opener) { _cardOpener = std::move(opener); }
    void setColourPicker(ColourPicker picker) { _colourPicker = std::move(picker); }

    const KanbanService &api() const { return _api; }
    const RowList &lookupRows() const { return _lookupRows; }
    // The lookup's template rows, in reply order.
    RowList options() const;
    const QString &templateCode() const { return _templateCode; }
    const QList<KanbanBoard> &boards() const { return _boards; }
    const QString &beginDate() const { return _beginDate; }
    const QString &endDate() const { return _endDate; }
    bool openOnly() const { return _openOnly; }
    const QString &filterText() const { return _filterText; }
    const QString &priorityFilter() const { return _priorityFilter; }
    double minProgress() const { return _minProgress; }
    bool hideNonMatching() const { return _hideNonMatching; }
    double fontScale() const { return _fontScale; }
    int refreshMinutes() const { return _refreshMinutes; }
    const QTimer *refreshTimer() const { return _refreshTimer; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    bool dialogOpen() const { return _dialogOpen; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const std::optional<QString> &pendingCardId() const { return _pendingCardId; }
    bool noBoards() const { return !_loading && _templateCode.isEmpty(); }

    // Flows; none of them throws: failures end in errorText.
    QCoro::Task<> prepare();
    QCoro::Task<> load();
    QCoro::Task<> create();
    QCoro::Task<> open(KanbanCard card);
    QCoro::Task<> move(KanbanCard card, KanbanBoard target);
    QCoro::Task<> changeBoardColor(KanbanBoard board);
    // The banner's retry: the lookup again when it never arrived.
    QCoro::Task<> retry();
    // One tick of the automatic reload: skipped while a dialog, a load or a
    // write runs.
    QCoro::Task<> tick();

    // Bar settings; those that need the server reload through the widget.
    void setTemplateCode(const QString &code);
    void setOpenOnly(bool openOnly);
    void setBeginDate(const QString &text) { _beginDate = text; }
    void setEndDate(const QString &text) { _endDate = text; }
    void setFilterText(const QString &text);
    void setPriorityFilter(const QString &code);
    void setMinProgress(double value);
    void setHideNonMatching(bool hide);
    void setFontScale(double scale);
    void setRefreshMinutes(int minutes);
    // Filters and column options back to their start; dates, "open only"
    // and the refresh period stay.
    void resetFilters();

    // Columns.
    bool matches(const KanbanCard &card) const;
    QList<KanbanBoard> shownBoards() const;
    // A column's cards in display order: filtered, reversed, rotated.
    QList<KanbanCard> shownCards(const KanbanBoard &board) const;
    // The boards a card of this column may move to, in load order, hidden
    // ones too.
    QList<KanbanBoard> moveTargets(const KanbanBoard &board) const;
    // Whether a card being dragged may be dropped on this column.
    bool canDrop(const KanbanCard &card, const KanbanBoard &target) const;
    bool collapsed(const QString &id) const { return _collapsed.contains(id); }
    bool reversed(const QString &id) const { return _reversed.contains(id); }
    bool wide(const QString &id) const { return _wide.contains(id); }
    bool hidden(const QString &id) const { return _hidden.contains(id); }
    int rotation(const QString &id) const { return _rotation.value(id); }
    int columnWidth(const QString &id, int available) const;
    // The widths of the shown columns, in order, for a row `available`
    // wide: each its columnWidth; columns that do not fit side by side make
    // the row scroll sideways.
    QList<int> columnWidths(int available) const;
    void toggleReversed(const QString &id);
    void toggleWide(const QString &id);
    void hideColumn(const QString &id);
    void toggleCollapsed(const QString &id);
    void rotate(const KanbanBoard &board, int step);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _load();
    // A write that changes the boards, then the boards read again.
    QCoro::Task<> _writeThenLoad(KanbanBoardWrite change);
    // A new card under its pending identifier; `written` when it was.
    QCoro::Task<> _create(QString id, std::shared_ptr<bool> written);
    // Sends a board write; confirmed, or settled: after a lost reply the
    // board is read again and judged, and the error line says what that
    // found.
    QCoro::Task<WriteOutcomes::Settlement> _boardWrite(KanbanBoardWrite change);
    QCoro::Task<WriteOutcomes::Reread> _reread(KanbanBoardWrite change, QString templateCode);
    void _fail(std::exception_ptr error);
    // An open column's width at font factor 1.
    int _baseWidth(const QString &id) const;

    KanbanService _api;
    CardOpener _cardOpener;
    ColourPicker _colourPicker;
    RowList _lookupRows;
    QString _templateCode;
    QList<KanbanBoard> _boards;
    QString _beginDate;
    QString _endDate;
    bool _openOnly = false;
    QString _filterText;
    QString _priorityFilter;
    double _minProgress = 0;
    bool _hideNonMatching = true;
    double _fontScale = 1;
    int _refreshMinutes = 0;
    QTimer *_refreshTimer;
    QSet<QString> _collapsed;
    QSet<QString> _reversed;
    QSet<QString> _wide;
    QSet<QString> _hidden;
    QHash<QString, int> _rotation;
    bool _loading = true;
    bool _busy = false;
    bool _dialogOpen = false;
    std::optional<QString> _errorText;
    std::optional<QString> _pendingCardId;
    LatestRequest _loads;
    // New cards, moves and colour changes: busy while they run.
    GuardedOperation _writes;
};
