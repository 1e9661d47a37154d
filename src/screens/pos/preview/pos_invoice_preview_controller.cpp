/*
 * Carries out the actions of an invoice preview: choosing paper layout and second language,
 * printing, saving the PDF and mailing it. Outside work runs through the functions in the services
 * struct, which defaults() fills without server lookups and program() extends with those that use
 * the session. Printing, saving and mailing are coroutines that keep any exception until the wait
 * is over, check that the controller still exists, and only then touch its state or emit signals.
 * Saved and mailed PDFs both come from buildPdf(), so they follow the same layout and language.
 */
#include "screens/pos/preview/pos_invoice_preview_controller.h"

#include "platform/file_chooser.h"
#include "pos/models/pos_document_reference.h"
#include "pos/services/invoice/pos_invoice_pdf.h"
#include "pos/services/mail/pos_mail_service.h"
#include "pos/services/printing/thermal_printer_service.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/settings/config_service.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "support/whole_file.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Without the back end's operations: no addresses from the server.
class NoEmailLookups : public PosEmailLookups {
public:
    // Each lookup completes at once with an empty list, so the suggestion service can run its
    // usual course without a session.
    QCoro::Task<QStringList> readEntityDetail(QString) override { co_return QStringList(); }
    QCoro::Task<RowList> searchEntities(QString) override { co_return RowList(); }
    QCoro::Task<QStringList> searchDocumentEmailsByVat(QString) override { co_return QStringList(); }
};

QCoro::Task<> _printWithPrinterService(PosInvoice invoice, PosDocumentLanguage language)
{
    // The printer service lives in the coroutine's frame and so lasts until the awaited print
    // ends.
    ThermalPrinterService printer;
    co_await printer.printInvoice(std::move(invoice), language);
}

QCoro::Task<std::optional<AppConfig>> _loadDeviceSettings()
{
    ConfigService config;
    std::optional<AppConfig> settings = co_await config.load();
    co_return settings;
}

// Whole or not at all: a file that was there stays as it was on failure.
void _writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && commitWhole(file, bytes))
        return;
    // The path and the system's error go to the log, while the exception carries only a short
    // text; openPdf() catches it and turns it into a notice.
    qWarning("preview: PDF not written to %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
    throw PosInvoicePdfException(QStringLiteral("Não foi possível escrever o PDF."));
}

QString _ui(const QString &key, const TextValues &values = {})
{
    return PosText::of().ui(key, values);
}

} // namespace

PosInvoicePreviewServices PosInvoicePreviewServices::defaults()
{
    // No readEmailPayload is set here, and sendPdfByEmail() answers that with a notice that mail
    // is not available.
    PosInvoicePreviewServices services;
    services.print = _printWithPrinterService;
    services.loadSettings = _loadDeviceSettings;
    services.emailLookups = [](GlobalData) -> std::shared_ptr<PosEmailLookups> {
        return std::make_shared<NoEmailLookups>();
    };
    return services;
}

PosInvoicePreviewServices PosInvoicePreviewServices::program()
{
    // Printing and settings stay as in defaults(); only the mail functions are replaced or added,
    // and they take the session as an argument instead of storing one.
    PosInvoicePreviewServices services = defaults();
    services.emailLookups = [](GlobalData session) -> std::shared_ptr<PosEmailLookups> {
        return std::make_shared<PosSessionEmailLookups>(std::move(session));
    };
    services.readEmailPayload = [](GlobalData session, QString documentId, QString languageCode) {
        return PosMailService::getDocumentEmailPayload(std::move(session), std::move(documentId),
                                                   std::move(languageCode));
    };
    return services;
}

PosInvoicePreviewController::PosInvoicePreviewController(PosInvoice invoice, GlobalData session,
                                                         PosInvoicePreviewServices services, QObject *parent)
    : QObject(parent), _invoice(std::move(invoice)), _session(std::move(session)), _services(std::move(services))
{ }

void PosInvoicePreviewController::setLayout(Layout layout)
{
    // Setting the same value emits nothing, so a view that writes its choice back on changed()
    // does not start a loop.
    if (_layout == layout)
        return;
    _layout = layout;
    Q_EMIT changed();
}

void PosInvoicePreviewController::setSecondaryLanguage(PosDocumentLanguage language)
{
    if (_secondaryLanguage == language)
        return;
    _secondaryLanguage = language;
    Q_EMIT changed();
}

QCoro::Task<> PosInvoicePreviewController::loadDefaultLayout()
{
    if (!_services.loadSettings)
        co_return;
    QPointer<PosInvoicePreviewController> self(this);
    std::optional<AppConfig> settings;
    try {
        settings = co_await _services.loadSettings();
    } catch (const std::exception &error) {
        // Unreadable settings are not shown to the user: the optional stays empty and the current
        // layout is kept.
        qWarning("preview: device settings not read: %s", error.what());
    }
    if (!self || !settings)
        co_return;
    // Only the 80 mm setting selects mm80; any other value gives the 58 mm layout.
    _layout = settings->printerPaperSize == PrinterPaperSize::mm80 ? Layout::mm80 : Layout::mm58;
    Q_EMIT changed();
}

QCoro::Task<> PosInvoicePreviewController::printInvoice()
{
    // A second call during a print ends here without a signal. The flag is raised before the first
    // wait, so two quick clicks cannot both get through.
    if (_printing)
        co_return;
    QPointer<PosInvoicePreviewController> self(this);
    _printing = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _services.print(_invoice, _secondaryLanguage);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been destroyed while the print was waiting, so no member is touched
    // before this test; that is also why the failure is kept and not reported in the catch.
    if (!self)
        co_return;
    // Cleared before any signal, so listeners to the result already find the controller idle.
    _printing = false;
    Q_EMIT changed();
    if (failure)
        Q_EMIT notice(
            _ui(QStringLiteral("printFailed"), {{QStringLiteral("error"), BrevantErrorText::forDisplay(failure)}}));
    else
        Q_EMIT printed();
}

QCoro::Task<> PosInvoicePreviewController::openPdf()
{
    QPointer<PosInvoicePreviewController> self(this);
    std::exception_ptr failure;
    std::optional<QString> saved;
    try {
        // The bytes and the name are made before the chooser opens. The file then shows the layout
        // and language of the moment of the call, even if they change meanwhile, and a failed
        // build is reported without asking for a path.
        const QByteArray bytes = buildPdf();
        const QString name = pdfFileName();
        const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
        const QStringList filters{QStringLiteral("PDF (*.pdf)")};
        saved = co_await chooser->saveFile(name, filters);
        if (saved)
            _writeWhole(*saved, bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed write leaves a path in saved too, so the failure must be tested first. With no path
    // chosen both are empty and nothing is said.
    if (failure)
        Q_EMIT notice(
            _ui(QStringLiteral("generatePdfFailed"), {{QStringLiteral("error"), BrevantErrorText::forDisplay(failure)}}));
    else if (saved)
        Q_EMIT notice(FervText::formatNamed(QStringLiteral("PDF guardado em {path}."), {{QStringLiteral("path"), *saved}}));
}

QCoro::Task<PosEmailSuggestionResult> PosInvoicePreviewController::resolveSuggestions()
{
    PosEmailSuggestionResult result;
    try {
        std::shared_ptr<PosEmailLookups> lookups = _services.emailLookups ? _services.emailLookups(_session)
                                                                          : std::make_shared<NoEmailLookups>();
        result = co_await PosEmailSuggestionService::resolve(lookups, _session.utilizador(), _invoice.customer.nif);
    } catch (const std::exception &error) {
        // Suggestions are a convenience: when they fail, the caller gets an empty result and the
        // user can still be asked for an address.
        qWarning("preview: no e-mail suggestions: %s", error.what());
        result = PosEmailSuggestionResult();
    }
    co_return result;
}

QCoro::Task<> PosInvoicePreviewController::sendPdfByEmail()
{
    // Tested first, so that nobody is asked for an address when the document could not be sent
    // anyway.
    if (!PosDocumentReference::normalizeInternalId(_invoice.internalId)) {
        Q_EMIT notice(FervText::tr(QStringLiteral("Não foi possível enviar: falta o ID interno do talão.")));
        co_return;
    }
    const PosEmailSuggestionResult suggestions = co_await whileAlive(this, resolveSuggestions());
    if (!_askEmailAddress)
        co_return;
    // The copy keeps the callable alive in this frame while it waits for the user, even if the
    // member is replaced.
    const AskEmailAddress ask = _askEmailAddress;
    const std::optional<QString> chosen = co_await whileAlive(this, ask(suggestions));
    if (!chosen || chosen->trimmed().isEmpty())
        co_return;
    QPointer<PosInvoicePreviewController> self(this);
    const QString email = chosen->trimmed();

    // Raised only once an address is chosen, so the sending state covers building and delivery but
    // not the time the question is open.
    _sending = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    PosEmailRememberOutcome remembered = PosEmailRememberOutcome::notNeeded;
    try {
        const QByteArray pdf = buildPdf();
        // Throwing inside the try gives a missing reader the same end as a failed delivery: the
        // flag is cleared, changed() is emitted and a notice shown.
        if (!_services.readEmailPayload)
            throw BrevantException(QStringLiteral("O envio por email não está disponível neste posto."));
        co_await PosEmailDeliveryService::sendInvoice(_session, _invoice, emailLanguageCode(), pdf, pdfFileName(),
                                                      email, _services.readEmailPayload);
        // Comes after the delivery, so an address whose sending threw is not remembered.
        remembered = co_await PosEmailSuggestionService::rememberManualEmail(email, suggestions);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _sending = false;
    Q_EMIT changed();
    if (failure) {
        Q_EMIT notice(
            _ui(QStringLiteral("emailFailed"), {{QStringLiteral("error"), BrevantErrorText::forDisplay(failure)}}));
        co_return;
    }
    QString text = _ui(QStringLiteral("documentSent"), {{QStringLiteral("email"), email}});
    // The mail went: a device that could not keep the address only loses
    // the suggestion next time.
    if (remembered == PosEmailRememberOutcome::failed)
        text += u' ' + FervText::tr(QStringLiteral("O endereço não ficou guardado neste dispositivo."));
    Q_EMIT notice(text);
}

QByteArray PosInvoicePreviewController::buildPdf() const
{
    // Reads the layout and language as they stand at the call; a layout other than mm80 is built
    // as 58 mm.
    return PosInvoicePdf::build(_invoice,
                                _layout == Layout::mm80 ? PosInvoicePdfPaperSize::mm80 : PosInvoicePdfPaperSize::mm58,
                                _secondaryLanguage);
}

QString PosInvoicePreviewController::emailLanguageCode() const
{
    return _secondaryLanguage.resolveEmailLanguageCode(_session.codigoLingua());
}

QString PosInvoicePreviewController::documentLabel(const PosInvoice &invoice)
{
    // The first text that is not blank after trimming wins. With uniqueId "  " and documentNumber
    // " 12 " the label is "12"; when both are blank the title is used, which may itself be empty.
    if (!invoice.uniqueId.trimmed().isEmpty())
        return invoice.uniqueId.trimmed();
    if (invoice.documentNumber && !invoice.documentNumber->trimmed().isEmpty())
        return invoice.documentNumber->trimmed();
    return invoice.title.trimmed();
}

QString PosInvoicePreviewController::pdfFileName(const PosInvoice &invoice)
{
    QString label = PosDocumentEmailPayload::_safeName(documentLabel(invoice));
    // The label can be empty from the start or after _safeName(), and the file is then called
    // "pos_documento.pdf".
    if (label.isEmpty())
        label = QStringLiteral("documento");
    return QStringLiteral("pos_") + label + QStringLiteral(".pdf");
}
