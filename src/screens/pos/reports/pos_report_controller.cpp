/*
 * Loads the chosen sales report and prints it as text lines. load() records the id, asks the
 * configuration for the tax number while it is unknown, then fetches the rows; print() sends them
 * through printLines() to the thermal printer. The loading, loaded and printing flags together
 * decide canPrint(), and changed() announces their changes. Both coroutines can outlive the
 * controller, so after a wait they make sure it still exists before using its members.
 */
#include "screens/pos/reports/pos_report_controller.h"

#include "platform/printer_link.h"
#include "pos/models/pos_fiscal_data.h"
#include "pos/services/printing/thermal_printer_service.h"
#include "pos/services/reports/pos_report_format.h"
#include "pos/services/transport/pos_error.h"
#include "pos/services/reports/pos_report_service.h"
#include "pos/services/tickets/pos_ticket_service.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QPointer>

PosReportController::PosReportController(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session))
{ }

QList<PosReportDefinition> PosReportController::reports() const
{
    return PosReportDefinition::standard(PosText::current());
}

PosReportDefinition PosReportController::selected() const
{
    const QList<PosReportDefinition> all = reports();
    for (const PosReportDefinition &report : all) {
        if (report.id == _selectedId)
            return report;
    }
    // An id such as "7" matches nothing and gets the first definition; first() needs a list that
    // is not empty.
    return all.first();
}

QCoro::Task<> PosReportController::load(QString reportId)
{
    QPointer<PosReportController> self(this);
    // Loads may overlap: if "2" is asked for while "1" is on its way, the ticket of "1" is no
    // longer current. Its reply is dropped below, and _loading is left to the newer load.
    const LatestRequest::Ticket ticket = _loads.next();
    _selectedId = reportId;
    _loading = true;
    _loaded = false;
    _error.reset();
    Q_EMIT changed();

    if (!_companyVat) {
        // The company's tax number is the configuration's; a code such as
        // "1" is none. Without an answer the paper leaves it out.
        try {
            const RowList config = co_await whileAlive(this, PosTicketService::getPosConfig(_session));
            // A configuration without a number stores an empty string and is not asked again; a
            // failed or empty reply leaves the optional unset, so the next load tries again.
            if (!config.isEmpty())
                _companyVat = PosFiscalParser::fromFields(config.first()).companyVat.value_or(QString());
        } catch (...) {
            // Only a vanished controller stops the load here; after other errors the report is
            // fetched without the number.
            if (isOwnerGone(std::current_exception()))
                co_return;
        }
    }

    QList<PosReportRow> rows;
    std::optional<QString> failure;
    try {
        rows = co_await PosReportService::getPosReport(_session, reportId);
    } catch (const PosRequestError &error) {
        failure = PosText::current().message(
            error.kind() == PosRequestError::Kind::noReply
                ? QStringLiteral("Sem resposta em Pos.Report %1.").arg(reportId)
                : error.message());
    } catch (...) {
        failure = PosText::current().message(std::current_exception());
    }
    // self is tested first because _loads is itself a member of the controller.
    if (!self || !_loads.isCurrent(ticket))
        co_return;
    _rows = failure ? QList<PosReportRow>() : rows;
    _error = failure;
    _loaded = !failure;
    _loading = false;
    Q_EMIT changed();
}

QString PosReportController::companyTaxId() const
{
    return PosReportFormat::companyTaxId(_companyVat.value_or(QString()), _session.empresa());
}

QStringList PosReportController::printLines(int width) const
{
    const PosReportFormat::PrintHeader header{_session.descricao(), _session.empresa(),
                                              _clock ? _clock() : QDateTime::currentDateTime(),
                                              _companyVat.value_or(QString())};
    return PosReportFormat::printLines(selected(), _rows, header, width, PosText::current());
}

QCoro::Task<> PosReportController::print()
{
    if (!canPrint())
        co_return;
    QPointer<PosReportController> self(this);
    // Makes canPrint() false, so a second call during the print returns at once.
    _printing = true;
    Q_EMIT changed();
    QString said;
    try {
        ThermalPrinterService printer;
        const int width = co_await whileAlive(this, printer.configuredTextLineWidth());
        co_await printer.printTextLines(printLines(width));
        said = PosText::current().ui(QStringLiteral("reportPrintSuccess"));
    } catch (const PrinterException &refused) {
        // The printer's own words say what to check (paper, address, link).
        said = FervText::tr(refused.message());
    } catch (...) {
        said = PosText::current().message(std::current_exception());
    }
    // The handlers above also catch the exception of a controller that went away, so this check
    // must come before its members are used.
    if (!self)
        co_return;
    _printing = false;
    Q_EMIT changed();
    Q_EMIT notice(said);
}
