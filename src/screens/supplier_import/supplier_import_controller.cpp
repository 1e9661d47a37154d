/*
 * Runs the import dialog's actions as guarded steps over one shared import model. Picking a file,
 * committing, adjusting and the choices go through run(), whose busy callback clears the old
 * message and emits changed(), and whose failure callback keeps the text to show. setAttachFile()
 * and searchArticles() stay outside that guard: the first emits changed() itself, the second hands
 * its failure to its caller. The model's createAttempted and documentNumber decide whether choices
 * may still change, whether a creation is in doubt and what the result is.
 */
#include "screens/supplier_import/supplier_import_controller.h"

#include "platform/file_chooser.h"
#include "platform/preference_store.h"
#include "services/client/brevant_service.h"
#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_text.h"
#include "support/guarded_operation.h"

namespace {

// These names are both the suffix of the "Lookup." query and the key its rows are stored under, so
// a renamed entry must also be renamed where lookup() is called.
const QStringList _lookupNames{QStringLiteral("Warehouse"), QStringLiteral("FinancialCategory"),
                               QStringLiteral("CostCenter"), QStringLiteral("Key")};

// The supplier's website, whose sales-conditions notice the import leaves
// out of the document's notes: a device setting, empty unless set.
const QString _noticeWebsiteKey = QStringLiteral("supplierImport/noticeWebsite");

QCoro::Task<> _commit(std::shared_ptr<SupplierImport> model)
{
    // The try covers the preference alone: a failed read still lets the import go ahead, while a
    // failed commit() has to leave this coroutine so that the step can report it.
    try {
        const std::optional<QString> website = co_await PreferenceStore::instance()->getString(_noticeWebsiteKey);
        model->noticeWebsite = website.value_or(QString()).trimmed();
    } catch (const PreferenceStoreException &) {
        // Unreadable settings leave the notes whole.
    }
    co_await model->commit();
}

// A choice that sends nothing, as a step.
QCoro::Task<> _chosen(std::function<void()> set)
{
    set();
    co_return;
}

} // namespace

// The callbacks of _operation use _error, which the class declares earlier and which is therefore
// built first. The failure callback emits nothing, so its message is shown at the next changed().
SupplierImportController::SupplierImportController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                                   QObject *parent)
    : QObject(parent), _service(service), _session(session), _model(SupplierImport::create(service, session)),
      _operation(this, {.setBusy =
                            [this](bool busy) {
                                if (busy)
                                    _error.reset();
                                Q_EMIT changed();
                            },
                        .failed =
                            [this](std::exception_ptr failure) {
                                _error = SupplierImportText::forDisplay(failure);
                            }})
{ }

bool SupplierImportController::editable() const
{
    return !busy() && !_model->createAttempted && _model->documentNumber.isEmpty();
}

bool SupplierImportController::creationUnconfirmed() const
{
    // A creation was tried and no number is known. editable() is false as well and result() is
    // empty, so neither a new choice nor a result can come out of this state.
    return _model->createAttempted && _model->documentNumber.isEmpty();
}

std::optional<Row> SupplierImportController::result() const
{
    if (_model->documentNumber.isEmpty())
        return std::nullopt;
    return Row{{QStringLiteral("Documento"), _model->documentNumber}};
}

QCoro::Task<> SupplierImportController::run(Step step)
{
    co_await _operation.run(std::move(step));
}

QCoro::Task<> SupplierImportController::pick()
{
    return run([this] { return _pick(); });
}

// A guarded step: the controller gone meanwhile ends it quietly.
QCoro::Task<> SupplierImportController::_pick()
{
    auto model = _model;
    const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
    const QStringList filters{QStringLiteral("PDF/XML (*.pdf *.xml)")};
    const std::optional<QString> path = co_await whileAlive(this, chooser->openFile(filters));
    // A cancelled chooser ends the step before the model or the lists are touched.
    if (!path)
        co_return;
    // The size is checked before the file is read.
    SupplierImport::ChosenFile file = SupplierImport::readFile(*path);
    co_await whileAlive(this, model->analyze(file.name, std::move(file.bytes)));
    co_await _loadLookups();
}

QCoro::Task<> SupplierImportController::_loadLookups()
{
    auto service = _service;
    const BrevantSession session = _session;
    for (const QString &name : _lookupNames) {
        // The lists load one after another. If "CostCenter" fails, "Warehouse" and
        // "FinancialCategory" are already stored and "Key" is not asked for.
        const RowList rows = co_await whileAlive(this, service->query(session, QStringLiteral("Lookup.") + name));
        _lookups.insert(name, rows);
    }
}

QCoro::Task<> SupplierImportController::commit()
{
    auto model = _model;
    // The lambda is no coroutine itself: it passes the shared pointer by value into _commit(),
    // whose frame keeps the model alive across its waits.
    return run([model] { return _commit(model); });
}

QCoro::Task<> SupplierImportController::adjust()
{
    auto model = _model;
    return run([model] { return model->adjust(); });
}

QCoro::Task<> SupplierImportController::chooseSupplier(QString code)
{
    auto model = _model;
    // The code is set inside the step, so a step dropped because another runs leaves the earlier
    // supplier in place.
    return run([model, code] {
        model->supplierCode = code;
        return model->resolve();
    });
}

QCoro::Task<> SupplierImportController::chooseDocumentType(QString code)
{
    auto model = _model;
    return run([model, code] {
        model->documentType = code;
        return model->loadSeries();
    });
}

QCoro::Task<> SupplierImportController::chooseReference(int line, QString reference)
{
    auto model = _model;
    return run([model, line, reference] { return model->chooseReference(line, reference); });
}

QCoro::Task<> SupplierImportController::chooseSeries(QString code)
{
    auto model = _model;
    return run([model, code] { return _chosen([model, code] { model->seriesCode = code; }); });
}

QCoro::Task<> SupplierImportController::chooseCurrency(QString code)
{
    auto model = _model;
    return run([model, code] { return _chosen([model, code] { model->currency = code; }); });
}

QCoro::Task<> SupplierImportController::chooseWarehouse(QString code)
{
    auto model = _model;
    return run([model, code] { return _chosen([model, code] { model->entryWarehouse = code; }); });
}

QCoro::Task<> SupplierImportController::chooseLineMember(int line, QString member, QString code)
{
    auto model = _model;
    // With three lines, indexes 0 to 2 are written and -1 or 3 is ignored without an error. An
    // existing value of the member is replaced.
    return run([model, line, member, code] {
        return _chosen([model, line, member, code] {
            if (line >= 0 && line < model->lines.size())
                model->lines[line].insert(member, code);
        });
    });
}

void SupplierImportController::setAttachFile(bool attach)
{
    _model->attachFile = attach;
    Q_EMIT changed();
}

QCoro::Task<RowList> SupplierImportController::searchArticles(QString text)
{
    auto model = _model;
    // The same text goes out as general search, reference and description, limited by the supplier
    // code the model holds now.
    const Row fields{{QStringLiteral("Entidade"), model->supplierCode},
                     {QStringLiteral("Pesquisa"), text},
                     {QStringLiteral("Referencia"), text},
                     {QStringLiteral("Descricao"), text}};
    RowList rows = co_await model->callReadOnly(QStringLiteral("SearchCatalog"), fields);
    co_return rows;
}

QList<std::pair<QString, QString>> SupplierImportController::entries(const RowList &rows, const QStringList &codeKeys,
                                                                     const QStringList &descriptionKeys)
{
    QList<std::pair<QString, QString>> entries;
    // Maps a code to its index in entries. Rows A/x, B/y, A/z give A index 0 and B index 1; the
    // third row then overwrites the first entry's description, leaving A/z, B/y. A later empty
    // description overwrites too.
    QHash<QString, qsizetype> places;
    for (const Row &row : rows) {
        const QString code = SupplierImport::text(row, codeKeys);
        if (code.isEmpty())
            continue;
        const QString description = SupplierImport::text(row, descriptionKeys);
        if (places.contains(code)) {
            entries[places.value(code)].second = description;
        } else {
            places.insert(code, entries.size());
            entries.append({code, description});
        }
    }
    return entries;
}
