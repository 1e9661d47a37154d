#pragma once

#include "pos/models/global_data.h"
#include "pos/models/pos_report_definition.h"
#include "pos/models/pos_report_row.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The sales report page: the chosen report, loaded from the server
// (Pos.Report) and printed as text lines on the thermal printer. A print
// takes only a report that loaded: after a failed load there is nothing to
// print, so the paper never carries an empty report that looks real.
class PosReportController : public QObject {
    Q_OBJECT
public:
    explicit PosReportController(GlobalData session, QObject *parent = nullptr);

    const GlobalData &session() const { return _session; }
    // The four reports, titled in the current language.
    QList<PosReportDefinition> reports() const;
    // The chosen report; any id but "2", "3" and "4" is laid out as "1".
    PosReportDefinition selected() const;
    const QString &selectedId() const { return _selectedId; }
    bool loading() const { return _loading; }
    bool printing() const { return _printing; }
    // The failure of the last load, as the user reads it.
    const std::optional<QString> &error() const { return _error; }
    const QList<PosReportRow> &rows() const { return _rows; }
    // The company's tax number as the report prints it: the one the
    // terminal's configuration gives, read with the first report; empty
    // while unknown.
    QString companyTaxId() const;
    // True only once a load succeeded and while nothing else runs.
    bool canPrint() const { return _loaded && !_loading && !_printing; }

    // Loads a report (the one shown, too). A reply that arrives after a
    // newer load is dropped. Never throws.
    QCoro::Task<> load(QString reportId);
    QCoro::Task<> reload() { return load(_selectedId); }
    // Prints the loaded report at the printer's width; says how it went
    // through notice(). Does nothing unless canPrint(). Never throws.
    QCoro::Task<> print();

    // The report's paper at this width, stamped with the clock.
    QStringList printLines(int width) const;
    // For tests: the time printed on the paper.
    void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }

Q_SIGNALS:
    void changed();
    void notice(const QString &text);

private:
    GlobalData _session;
    QString _selectedId = QStringLiteral("1");
    bool _loading = false;
    bool _printing = false;
    bool _loaded = false; // the rows shown came from a successful load
    std::optional<QString> _error;
    QList<PosReportRow> _rows;
    std::optional<QString> _companyVat; // read once from the configuration
    LatestRequest _loads;
    std::function<QDateTime()> _clock;
};
