#pragma once

#include "models/row.h"
#include "services/finance/fiscal_service.h"
#include "support/guarded_operation.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

// The e-invoice submissions of a period: the filters, the result rows, the
// ticked documents and the one operation that may run at a time. Reports
// open through the window's callback with the print row the server gave
// (a submission's, or the ticked ones'); it completes when the preview
// closes and fails with the reason when it cannot open.
class FiscalViewController : public QObject {
    Q_OBJECT
public:
    using OpenReport = std::function<QCoro::Task<>(Row printRow)>;

    // Starts the entity list at once; the dates are yesterday and today.
    FiscalViewController(FiscalService service, OpenReport openReport, QObject *parent = nullptr);

    const FiscalService &service() const { return _service; }

    const QString &startText() const { return _start; }
    const QString &endText() const { return _end; }
    // Any change clears the results.
    void setStartText(const QString &text);
    void setEndText(const QString &text);
    const std::optional<QString> &startError() const { return _startError; }
    const std::optional<QString> &endError() const { return _endError; }

    const QString &entityCode() const { return _entity; }
    // One row per code ("Entidade", "Nome"), "0" and blank codes left out.
    const RowList &entityOptions() const { return _entityOptions; }
    // Clears the results; an empty code is "0" (all).
    void setEntityCode(const QString &code);

    const RowList &rows() const { return _rows; }
    // Ticked documents, in tick order.
    const QStringList &selection() const { return _selection; }
    bool isTicked(const Row &row) const;
    void setTicked(const Row &row, bool ticked);
    bool busy() const { return _operation.isBusy(); }
    const std::optional<QString> &error() const { return _error; }
    quint64 generation() const { return _generation; }

    bool canSearch() const { return !busy(); }
    bool canActOnSelection() const { return !busy() && !_selection.isEmpty(); }
    bool canOpenRow(const Row &row) const;

    // A label, heading or button text in the interface language: the
    // view's own table for its texts, the catalogue for any other.
    QString text(const QString &portuguese) const;

    // The workspace's reload calls it too; nothing while busy or while a
    // date does not read.
    QCoro::Task<> search();
    QCoro::Task<> preview(Row row);
    QCoro::Task<> printSelection();
    QCoro::Task<> emailSelection();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _prepare();
    QCoro::Task<> _selectionAction(bool print);
    QCoro::Task<> _sendSelection(bool print, QString documents);
    QCoro::Task<WriteOutcomes::Reread> _rereadMarks(QStringList documents);
    FiscalFilters _filters() const;
    void _clear();
    bool _validateDates();
    void _recheckDates();

    FiscalService _service;
    OpenReport _openReport;
    QString _start;
    QString _end;
    std::optional<QString> _startError;
    std::optional<QString> _endError;
    QString _entity = QStringLiteral("0");
    RowList _entityOptions;
    RowList _rows;
    QStringList _selection;
    std::optional<QString> _error;
    quint64 _generation = 0;
    GuardedOperation _operation;
};
