#include "screens/repairs/ferv_repair_controller.h"

#include "platform/file_chooser.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/print/document_print.h"
#include "services/repair/ferv_repair_pdf.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/document_print_open.h"
#include "widgets/document_preview/pdf_bytes_preview.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <vector>

namespace {

const QStringList _confirmedWrites{"Repair.Save", "Repair.Create", "Repair.File.Upload", "Repair.Variable.Update"};
const RowList _noRows;

} // namespace

FervRepairController::FervRepairController(RepairContext context, Row initial, QObject *parent)
    : QObject(parent), _context(std::move(context)), _record(std::move(initial))
{
    _fill();
}

FervRepairController::~FervRepairController()
{
    close();
}

void FervRepairController::_fill()
{
    const auto fields = RepairRecord::read(_record, isNew(), QDate::currentDate());
    for (auto it = fields.begin(); it != fields.end(); ++it)
        _values.insert(it.key(), it.value());
    _values.insert(QStringLiteral("LabQuantidade"), QStringLiteral("1.0"));
    _values.insert(QStringLiteral("LabValor"), QStringLiteral("0.0"));
    _values.insert(QStringLiteral("VarVisivel"), QStringLiteral("1"));
    _values.insert(QStringLiteral("VarOrdem"), QStringLiteral("0"));
}

void FervRepairController::setValue(const QString &key, const QString &text)
{
    if (_values.value(key) == text && _values.contains(key))
        return;
    _values.insert(key, text);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

QString FervRepairController::actionNote(const Row &action)
{
    const QString key = QStringLiteral("ActionNotes-") + action.value(u"Facilidade", QString());
    if (!_usedNotes.contains(key)) {
        _usedNotes.insert(key);
        _values.insert(key, action.value(u"Observacoes", QString()));
    }
    return _values.value(key);
}

std::optional<QString> FervRepairController::displayLabel(const QString &key) const
{
    if (key == u"Entidade")
        return RepairRecord::displayLabel(_record, key);
    if (key == u"Estado" || key == u"SLA" || key == u"Codigo_MM" || key == u"Condicao")
        return RepairRecord::displayLabel(_record, key);
    return std::nullopt;
}

QList<RepairOption> FervRepairController::options(const QString &list, const QString &key) const
{
    const QString current = value(key);
    if (list == u"Ordem") {
        QList<RepairOption> out = RepairRecord::orderOptions();
        if (!current.isEmpty()
            && std::none_of(out.begin(), out.end(), [&](const RepairOption &o) { return o.code == current; }))
            out.append({current, current});
        return out;
    }
    QList<RepairOption> out = RepairRecord::options(list, _lookupRows.value(list), current, displayLabel(key));
    if (list == u"GarantiaAcionada") {
        for (RepairOption &option : out)
            option.label = option.label.isEmpty() ? option.label : FervText::tr(option.label);
    }
    return out;
}

const RowList &FervRepairController::rows(Tab tab) const
{
    const auto found = _tabRows.constFind(tab);
    return found == _tabRows.constEnd() ? _noRows : *found;
}

void FervRepairController::_setMessage(const QString &text)
{
    _message = text;
    Q_EMIT changed();
}

void FervRepairController::_fail(std::exception_ptr error)
{
    _setMessage(BrevantErrorText::forDisplay(error));
}

QCoro::Task<> FervRepairController::_loadRecord()
{
    QPointer<FervRepairController> self(this);
    if (!isNew()) {
        const Row read = co_await RepairOperations::read(_context);
        if (!self || _closed)
            co_return;
        for (const auto &[name, text] : read)
            _record.insert(name, text);
        _fill();
        Q_EMIT changed();
    }
    // The five lists of the general tab at once; the load waits for all.
    std::vector<QCoro::Task<>> lists;
    for (const char *list : {"Estado", "SLA", "Condicao", "Codigo_MM", "GarantiaAcionada"})
        lists.push_back(lookup(QString::fromLatin1(list)));
    for (QCoro::Task<> &list : lists)
        co_await std::move(list);
}

QCoro::Task<> FervRepairController::start()
{
    QPointer<FervRepairController> self(this);
    _loading = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _loadRecord();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return;
    if (failure)
        _message = BrevantErrorText::forDisplay(failure);
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::lookup(QString list)
{
    QPointer<FervRepairController> self(this);
    const LatestRequest::Ticket ticket = _lookupCounters[list].next();
    _lookupsInFlight.insert(list);
    Q_EMIT changed();
    const QString documentType = value(QStringLiteral("Tipo_Documento"));
    std::exception_ptr failure;
    RowList rows;
    try {
        RowList read = co_await RepairOperations::lookup(_context, list, documentType);
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed || !_lookupCounters[list].isCurrent(ticket))
        co_return;
    _lookupsInFlight.remove(list);
    // The series belong to the document type they were asked for.
    if (list == u"Serie" && documentType != value(QStringLiteral("Tipo_Documento"))) {
        Q_EMIT changed();
        co_return;
    }
    if (failure) {
        _lookupRows.remove(list);
        _message = BrevantErrorText::forDisplay(failure);
    } else {
        _lookupRows.insert(list, std::move(rows));
    }
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::_loadTab(int tab, LatestRequest::Ticket ticket)
{
    QPointer<FervRepairController> self(this);
    auto current = [&] { return self && !_closed && _generation.isCurrent(ticket); };
    switch (tab) {
    case actions:
    case history:
    case files: {
        const QString operation = tab == actions ? QStringLiteral("Action.Query")
            : tab == history                     ? QStringLiteral("Repair.History.Query")
                                                 : QStringLiteral("File.Query");
        RowList rows = co_await RepairOperations::send(_context, operation);
        if (!current())
            co_return;
        _tabRows.insert(tab, std::move(rows));
        Q_EMIT changed();
        if (tab == history)
            co_await lookup(QStringLiteral("Email"));
        co_return;
    }
    case laboratory: {
        QCoro::Task<RowList> products = RepairOperations::send(_context, QStringLiteral("Product.Query"));
        QCoro::Task<RowList> services = RepairOperations::send(_context, QStringLiteral("Service.Query"));
        RowList productRows = co_await std::move(products);
        RowList serviceRows = co_await std::move(services);
        if (!current())
            co_return;
        _productRows = std::move(productRows);
        _serviceRows = std::move(serviceRows);
        co_return;
    }
    case variables: {
        RowList rows = co_await RepairOperations::send(_context, QStringLiteral("Variable.Query"));
        if (!current())
            co_return;
        _tabRows.insert(tab, std::move(rows));
        Q_EMIT changed();
        co_await lookup(QStringLiteral("Variavel"));
        co_return;
    }
    case billing: {
        RowList rows = co_await RepairOperations::send(_context, QStringLiteral("Repair.Document.Query"));
        if (!current())
            co_return;
        _tabRows.insert(tab, std::move(rows));
        Q_EMIT changed();
        QCoro::Task<> types = lookup(QStringLiteral("Tipo_Documento"));
        QCoro::Task<> network = lookup(QStringLiteral("Rede"));
        co_await std::move(types);
        co_await std::move(network);
        co_return;
    }
    default:
        co_return;
    }
}

QCoro::Task<> FervRepairController::selectTab(int tab)
{
    if (tab < general || tab >= tabCount || (isNew() && tab != general))
        co_return;
    QPointer<FervRepairController> self(this);
    const LatestRequest::Ticket ticket = _generation.next();
    _tab = tab;
    _loading = tab != general;
    _message.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _loadTab(tab, ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed || !_generation.isCurrent(ticket))
        co_return;
    if (failure)
        _message = BrevantErrorText::forDisplay(failure);
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::refresh()
{
    if (_tab == general)
        co_await start();
    else
        co_await selectTab(_tab);
}

QCoro::Task<> FervRepairController::mutate(QString operation, Row fields, bool close)
{
    if (_busy || _closed)
        co_return;
    QPointer<FervRepairController> self(this);
    _busy = true;
    _message.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    QString created;
    const Row sent = fields;
    try {
        if (operation == u"Repair.Create") {
            QString identifier = co_await RepairOperations::create(_context, std::move(fields));
            created = std::move(identifier);
        } else if (_confirmedWrites.contains(operation)) {
            co_await RepairOperations::sendConfirmed(_context, operation, std::move(fields));
        } else {
            co_await RepairOperations::send(_context, operation, std::move(fields));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return;
    std::optional<QString> settledText;
    if (failure) {
        // A new repair has no tab to read again: its create says where to look.
        const auto readBack = [this, operation, sent] { return _reread(operation, sent); };
        const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
            failure, BrevantErrorText::forDisplay(failure), [this](const QString &text) { _setMessage(text); }, readBack);
        if (!self || _closed)
            co_return;
        if (!settled.done()) {
            _busy = false;
            _setMessage(settled.text);
            co_return;
        }
        settledText = settled.text;
    }
    if (close) {
        _busy = false;
        _closed = true;
        _generation.invalidate();
        Q_EMIT finished(operation == u"Repair.Create" ? QVariant(created) : QVariant());
        co_return;
    }
    if (operation == u"Repair.File.Upload") {
        _chosenFile.reset();
        _values.insert(QStringLiteral("FicheiroDescricao"), QString());
    }
    if (operation == u"Variable.Create" || operation == u"Repair.Variable.Update") {
        _chosenVariable.reset();
        _values.insert(QStringLiteral("Variavel"), QString());
        _values.insert(QStringLiteral("VarValor"), QString());
    }
    if (!settledText)
        co_await selectTab(_tab);
    if (!self || _closed)
        co_return;
    _busy = false;
    if (settledText)
        _message = settledText;
    Q_EMIT changed();
}

QCoro::Task<WriteOutcomes::Reread> FervRepairController::_reread(QString operation, Row sent)
{
    using Change = WriteOutcomes::Change;
    using Reread = WriteOutcomes::Reread;
    QPointer<FervRepairController> self(this);
    if (isNew())
        co_return Reread::unclear;
    if (operation == u"Move" || operation == u"Transfer" || operation == u"Repair.Save") {
        // The record as stored; the fields on screen stay as typed.
        const Row stored = co_await RepairOperations::read(_context);
        if (!self || _closed)
            co_return Reread::unclear;
        if (operation == u"Repair.Save")
            co_return Reread::unclear;
        const QString key = operation == u"Move" ? QStringLiteral("Entidade") : QStringLiteral("Empresa");
        const QString target = sent.value(operation == u"Move" ? u"Entidade_" : u"Empresa_");
        if (!stored.contains(key))
            co_return Reread::unclear;
        const bool moved = stored.value(key).trimmed() == target.trimmed();
        if (moved)
            _record.insert(key, stored.value(key));
        co_return moved ? Reread::shown : Reread::notShown;
    }
    // Which tab each write changes, and how its rows show it.
    struct Effect {
        QStringView operation;
        int tab;
        Change change;
    };
    static const Effect effects[] = {
        {u"Line.Create", laboratory, Change::added},
        {u"Line.Delete", laboratory, Change::removed},
        {u"Variable.Create", variables, Change::added},
        {u"Variable.Delete", variables, Change::removed},
        {u"Repair.Variable.Update", variables, Change::changed},
        {u"Action.Save", actions, Change::changed},
        // A sent message may leave a line in the history; none proves nothing.
        {u"Email.Send", history, Change::logged},
        {u"Document.Create", billing, Change::added},
        {u"Repair.File.Upload", files, Change::added},
    };
    int tab = _tab;
    Change change = Change::none;
    for (const Effect &effect : effects) {
        if (operation == effect.operation) {
            tab = effect.tab;
            change = effect.change;
            break;
        }
    }
    auto snapshot = [this, tab] {
        return tab == laboratory ? _productRows + _serviceRows : rows(Tab(tab));
    };
    const RowList before = snapshot();
    const LatestRequest::Ticket ticket = _generation.next();
    _tab = tab;
    _loading = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await _loadTab(tab, ticket);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return Reread::unclear;
    if (!_generation.isCurrent(ticket))
        co_return Reread::unclear; // another tab was asked for meanwhile
    _loading = false;
    Q_EMIT changed();
    if (failure)
        co_return Reread::failed;
    co_return WriteOutcomes::compare(change, before, snapshot());
}

QCoro::Task<> FervRepairController::save()
{
    _fieldErrors.clear();
    if (isNew() && value(QStringLiteral("Descricao")).trimmed().isEmpty()) {
        _fieldErrors.insert(QStringLiteral("Descricao"), FervText::tr(QStringLiteral("Obrigatório")));
        Q_EMIT changed();
        co_return;
    }
    if (isNew() && value(QStringLiteral("Entidade")).isEmpty()) {
        _setMessage(FervText::tr(QStringLiteral("Selecione a entidade.")));
        co_return;
    }
    if (!_numbersRead(RepairRecord::amountFields()))
        co_return;
    co_await mutate(isNew() ? QStringLiteral("Repair.Create") : QStringLiteral("Repair.Save"),
                    RepairRecord::writeFields(_values, isNew()), true);
}

QCoro::Task<> FervRepairController::answerAction(Row action, bool yes, bool ticked)
{
    const QString note = actionNote(action);
    QString sim, nao;
    if (yes) {
        sim = ticked ? QStringLiteral("true") : QStringLiteral("false");
        nao = ticked ? QStringLiteral("false") : RepairRecord::trueFalse(action.value(u"Nao", QString()));
    } else {
        nao = ticked ? QStringLiteral("true") : QStringLiteral("false");
        sim = ticked ? QStringLiteral("false") : RepairRecord::trueFalse(action.value(u"Sim", QString()));
    }
    Row fields;
    fields.insert(QStringLiteral("Facilidade"), action.value(u"Facilidade", QString()));
    fields.insert(QStringLiteral("Sim"), sim);
    fields.insert(QStringLiteral("Nao"), nao);
    fields.insert(QStringLiteral("Observacoes"), note);
    co_await mutate(QStringLiteral("Action.Save"), std::move(fields));
}

QCoro::Task<> FervRepairController::saveActionNote(Row action)
{
    Row fields;
    fields.insert(QStringLiteral("Facilidade"), action.value(u"Facilidade", QString()));
    fields.insert(QStringLiteral("Sim"), RepairRecord::trueFalse(action.value(u"Sim", QString())));
    fields.insert(QStringLiteral("Nao"), RepairRecord::trueFalse(action.value(u"Nao", QString())));
    fields.insert(QStringLiteral("Observacoes"), actionNote(action));
    co_await mutate(QStringLiteral("Action.Save"), std::move(fields));
}

QCoro::Task<std::optional<RowList>> FervRepairController::_read(QString operation, Row fields)
{
    QPointer<FervRepairController> self(this);
    std::exception_ptr failure;
    RowList rows;
    try {
        RowList read = co_await RepairOperations::send(_context, operation, std::move(fields));
        rows = std::move(read);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || _closed)
        co_return std::nullopt;
    if (failure) {
        _fail(failure);
        co_return std::nullopt;
    }
    co_return rows;
}

QCoro::Task<std::optional<RowList>> FervRepairController::searchCatalog()
{
    const QString ean = value(QStringLiteral("LabEan"));
    Row fields;
    fields.insert(QStringLiteral("Filtro"), ean.isEmpty() ? value(QStringLiteral("LabReferencia")) : ean);
    return _read(QStringLiteral("Repair.Catalog.Query"), std::move(fields));
}

void FervRepairController::chooseArticle(const Row &article)
{
    _values.insert(QStringLiteral("LabReferencia"), article.value(u"Referencia", QString()));
    _values.insert(QStringLiteral("LabDescricao"), article.value(u"Descricao", QString()));
    QString price = QStringLiteral("0");
    if (article.contains(u"Preco_Venda"))
        price = article.value(u"Preco_Venda");
    else if (article.contains(u"Valor"))
        price = article.value(u"Valor");
    _values.insert(QStringLiteral("LabValor"), price);
    _values.insert(QStringLiteral("LabServico"), article.value(u"Servico", QStringLiteral("0")));
    Q_EMIT changed();
}

bool FervRepairController::_numbersRead(const QStringList &keys)
{
    // "1.234,5" with its comma turned would go out as "1.234.5".
    bool read = true;
    for (const QString &key : keys) {
        if (RepairRecord::decimalPoint(value(key)))
            continue;
        _fieldErrors.insert(key, FervText::tr(QStringLiteral("Indique um valor numérico válido.")));
        read = false;
    }
    if (!read)
        Q_EMIT changed();
    return read;
}

QCoro::Task<> FervRepairController::createLine()
{
    _fieldErrors.remove(QStringLiteral("LabQuantidade"));
    _fieldErrors.remove(QStringLiteral("LabValor"));
    if (!_numbersRead({QStringLiteral("LabQuantidade"), QStringLiteral("LabValor")}))
        co_return;
    auto time = [this](const char *key) {
        const QString text = value(QString::fromLatin1(key));
        return text.isEmpty() ? QStringLiteral("00:00") : text;
    };
    Row fields;
    fields.insert(QStringLiteral("Referencia"), value(QStringLiteral("LabReferencia")));
    fields.insert(QStringLiteral("Descricao"), value(QStringLiteral("LabDescricao")));
    fields.insert(QStringLiteral("Quantidade"), *RepairRecord::decimalPoint(value(QStringLiteral("LabQuantidade"))));
    fields.insert(QStringLiteral("Valor"), *RepairRecord::decimalPoint(value(QStringLiteral("LabValor"))));
    fields.insert(QStringLiteral("Inicio"), time("LabInicio"));
    fields.insert(QStringLiteral("Fim"), time("LabFim"));
    fields.insert(QStringLiteral("Desconto1"), QStringLiteral("0"));
    fields.insert(QStringLiteral("Desconto2"), QStringLiteral("0"));
    co_await mutate(QStringLiteral("Line.Create"), std::move(fields));
}

QCoro::Task<> FervRepairController::_deleteRow(QString operation, QString key, Row row)
{
    Row fields;
    fields.insert(key, row.value(key, QString()));
    fields.insert(QStringLiteral("Data"), row.value(u"Data", QString()));
    co_await mutate(std::move(operation), std::move(fields));
}

QCoro::Task<> FervRepairController::deleteLine(Row line)
{
    return _deleteRow(QStringLiteral("Line.Delete"), QStringLiteral("Linha"), std::move(line));
}

void FervRepairController::chooseVariable(const Row &variable)
{
    _chosenVariable = variable;
    _values.insert(QStringLiteral("Variavel"), variable.value(u"Variavel", QString()));
    _values.insert(QStringLiteral("VarValor"), variable.value(u"Valor", QString()));
    _values.insert(QStringLiteral("VarVisivel"), variable.value(u"Visivel", QString()));
    _values.insert(QStringLiteral("VarSubstitui"), variable.value(u"Substitui", QString()));
    _values.insert(QStringLiteral("VarOrdem"), variable.value(u"Ordem", QStringLiteral("0")));
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::saveVariable()
{
    Row fields;
    fields.insert(QStringLiteral("Variavel"), value(QStringLiteral("Variavel")));
    fields.insert(QStringLiteral("Valor"), value(QStringLiteral("VarValor")));
    fields.insert(QStringLiteral("Visivel"), RepairRecord::trueFalse(value(QStringLiteral("VarVisivel"))));
    fields.insert(QStringLiteral("Substitui"), RepairRecord::trueFalse(value(QStringLiteral("VarSubstitui"))));
    fields.insert(QStringLiteral("Ordem"), value(QStringLiteral("VarOrdem")));
    if (!_chosenVariable) {
        co_await mutate(QStringLiteral("Variable.Create"), std::move(fields));
        co_return;
    }
    fields.insert(QStringLiteral("Data"), RepairRecord::variableDate(_chosenVariable->value(u"Data", QString())));
    co_await mutate(QStringLiteral("Repair.Variable.Update"), std::move(fields));
}

QCoro::Task<> FervRepairController::deleteVariable(Row variable)
{
    return _deleteRow(QStringLiteral("Variable.Delete"), QStringLiteral("Variavel"), std::move(variable));
}

void FervRepairController::chooseDocumentType(const QString &code)
{
    _values.insert(QStringLiteral("Tipo_Documento"), code);
    _values.insert(QStringLiteral("SerieDocumento"), QString());
    _lookupRows.remove(QStringLiteral("Serie"));
    Q_EMIT changed();
    TaskStarter::start(this, lookup(QStringLiteral("Serie")));
}

QCoro::Task<bool> FervRepairController::_confirm(QString text)
{
    QPointer<FervRepairController> self(this);
    const bool yes = co_await Dialogs::instance()->confirm(_dialogParent, FervText::tr(QStringLiteral("Confirmar")),
                                                           text, FervText::tr(QStringLiteral("Confirmar")),
                                                           FervText::tr(QStringLiteral("Cancelar")));
    co_return yes && self && !_closed;
}

QCoro::Task<> FervRepairController::createDocument()
{
    if (_busy)
        co_return;
    if (value(QStringLiteral("Tipo_Documento")).isEmpty()) {
        _setMessage(FervText::tr(QStringLiteral("Escolha o tipo de documento.")));
        co_return;
    }
    Row fields;
    fields.insert(QStringLiteral("Tipo_Documento"), value(QStringLiteral("Tipo_Documento")));
    fields.insert(QStringLiteral("Serie"), value(QStringLiteral("SerieDocumento")));
    fields.insert(QStringLiteral("Fecha"), RepairRecord::oneZero(value(QStringLiteral("Fecha"))));
    fields.insert(QStringLiteral("Efectuar"), RepairRecord::oneZero(value(QStringLiteral("Efectuar"))));
    co_await mutate(QStringLiteral("Document.Create"), std::move(fields));
}

QCoro::Task<> FervRepairController::_moveRepair(Move move)
{
    if (_busy)
        co_return;
    QPointer<FervRepairController> self(this);
    const QString target = value(move.targetKey);
    if (target.isEmpty()) {
        _setMessage(FervText::tr(move.missingTarget));
        co_return;
    }
    const QString name = move.targetName.isEmpty() || move.targetName == target
        ? target
        : move.targetName + QStringLiteral(" (") + target + u')';
    const QString question = FervText::format(move.question, QStringList{_context.identifier, name});
    const bool yes = co_await _confirm(question);
    if (!yes || !self)
        co_return;
    Row fields;
    fields.insert(QStringLiteral("Reparacao_"), _context.identifier);
    fields.insert(move.wireKey, target);
    co_await mutate(move.operation, std::move(fields));
}

QCoro::Task<> FervRepairController::moveToCustomer()
{
    return _moveRepair({QStringLiteral("Move"), QStringLiteral("EntidadeDestino"), QStringLiteral("Entidade_"),
                        value(QStringLiteral("EntidadeDestinoDisplay")),
                        QStringLiteral("Escolha a entidade de destino."),
                        QStringLiteral("Mover a reparação {p0} para a entidade {p1}?")});
}

QCoro::Task<> FervRepairController::transferToCompany()
{
    const QString target = value(QStringLiteral("EmpresaDestino"));
    QString name;
    for (const RepairOption &option : options(QStringLiteral("Rede"), QStringLiteral("EmpresaDestino"))) {
        if (option.code == target)
            name = option.label;
    }
    return _moveRepair({QStringLiteral("Transfer"), QStringLiteral("EmpresaDestino"), QStringLiteral("Empresa_"), name,
                        QStringLiteral("Escolha a empresa de destino."),
                        QStringLiteral("Transferir a reparação {p0} para a empresa {p1}?")});
}

QCoro::Task<std::optional<Row>> FervRepairController::documentPrintRow(Row document)
{
    Row fields;
    fields.insert(QStringLiteral("Documento"), document.value(u"Documento", QString()));
    fields.insert(QStringLiteral("Doc"), document.value(u"Doc", QString()));
    const std::optional<RowList> rows = co_await _read(QStringLiteral("Repair.Document.Print.Query"), std::move(fields));
    if (!rows || rows->isEmpty())
        co_return std::nullopt;
    co_return rows->first();
}

QCoro::Task<> FervRepairController::viewDocument(Row document)
{
    QPointer<FervRepairController> self(this);
    const std::optional<Row> print = co_await documentPrintRow(std::move(document));
    if (!self || !print || !_dialogParent)
        co_return;
    std::exception_ptr failure;
    try {
        co_await openDocumentPrint(_dialogParent, *print);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        _fail(failure);
}

QCoro::Task<> FervRepairController::sendEmail()
{
    Row fields;
    fields.insert(QStringLiteral("Endereco"), value(QStringLiteral("Endereco")));
    fields.insert(QStringLiteral("Texto"), value(QStringLiteral("TextoEmail")));
    co_await mutate(QStringLiteral("Email.Send"), std::move(fields));
}

QCoro::Task<> FervRepairController::chooseFile()
{
    QPointer<FervRepairController> self(this);
    const std::optional<QString> path = co_await FileChooser::instance()->openFile({});
    if (!self || _closed || !path)
        co_return;
    QFile file(*path);
    ChosenFile chosen{QFileInfo(*path).fileName(), QFileInfo(*path).size(), {}};
    // A file over the limit is refused at "Anexar"; it is never read.
    if (chosen.size <= fileLimit) {
        if (!file.open(QIODevice::ReadOnly)) {
            _setMessage(FervText::tr(QStringLiteral("Não foi possível ler o ficheiro.")));
            co_return;
        }
        chosen.content = file.readAll();
        chosen.size = chosen.content.size();
    }
    setChosenFile(std::move(chosen));
}

void FervRepairController::setChosenFile(ChosenFile file)
{
    _chosenFile = std::move(file);
    Q_EMIT changed();
}

QCoro::Task<> FervRepairController::attachFile()
{
    if (!_chosenFile || _busy)
        co_return;
    if (_chosenFile->size > fileLimit) {
        _setMessage(FervText::tr(QStringLiteral("O ficheiro excede o limite de 25 MB.")));
        co_return;
    }
    Row fields;
    fields.insert(QStringLiteral("Nome_Ficheiro"), _chosenFile->name);
    fields.insert(QStringLiteral("Descricao"), value(QStringLiteral("FicheiroDescricao")));
    fields.insert(QStringLiteral("Conteudo"), QString::fromLatin1(_chosenFile->content.toBase64()));
    fields.insert(QStringLiteral("Tipo_Ficheiro"), RepairRecord::mediaType(_chosenFile->name));
    co_await mutate(QStringLiteral("Repair.File.Upload"), std::move(fields));
}

std::optional<QUrl> FervRepairController::fileAddress(const Row &file)
{
    QString text = file.firstNonBlank({u"HL", u"Url"});
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QStringLiteral("://")))
        text = QStringLiteral("https://") + text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

void FervRepairController::openFile(const Row &file)
{
    const std::optional<QUrl> address = fileAddress(file);
    if (!address) {
        _setMessage(BrevantErrorText::forDisplay(
            BrevantException(QStringLiteral("O servidor não devolveu o ficheiro."), BrevantException::serviceError)));
        return;
    }
    try {
        openPrintUri(*address);
    } catch (...) {
        _fail(std::current_exception());
    }
}

QCoro::Task<> FervRepairController::report(QString kind)
{
    if (kind == u"Entrega") {
        co_await _showReceipt();
    } else if (kind == u"Contrato") {
        co_await _openContract();
    } else {
        // The server has no internal sheet: say so, and send nothing.
        _setMessage(BrevantErrorText::forDisplay(BrevantException(
            QStringLiteral("A ficha interna do ZOZU está indisponível no servidor."), BrevantException::serviceError)));
    }
}

QCoro::Task<> FervRepairController::_showReceipt()
{
    QPointer<FervRepairController> self(this);
    Row fields;
    fields.insert(QStringLiteral("Entidade"), QStringLiteral("-1"));
    const std::optional<RowList> rows = co_await _read(QStringLiteral("Repair.Receipt.Read"), std::move(fields));
    if (!self || !rows)
        co_return;
    QByteArray pdf;
    try {
        if (rows->isEmpty())
            throw BrevantException(QStringLiteral("Reparação não encontrada."), BrevantException::serviceError);
        pdf = fervRepairReceiptPdf(rows->first());
    } catch (...) {
        _fail(std::current_exception());
        co_return;
    }
    if (!_dialogParent)
        co_return;
    const QString name = QStringLiteral("Talao-Entrega-") + _context.identifier + QStringLiteral(".pdf");
    co_await showPdfBytes(_dialogParent, pdf, name, FervText::tr(QStringLiteral("Talão Entrega")));
}

QCoro::Task<> FervRepairController::_openContract()
{
    QPointer<FervRepairController> self(this);
    const std::optional<RowList> rows = co_await _read(QStringLiteral("File.Query"), {});
    if (!self || !rows)
        co_return;
    const std::optional<Row> contract = contractFile(*rows);
    if (!contract) {
        _setMessage(BrevantErrorText::forDisplay(BrevantException(
            QStringLiteral("Não foi encontrado contrato para esta reparação."), BrevantException::serviceError)));
        co_return;
    }
    openFile(*contract);
}

std::optional<Row> FervRepairController::contractFile(const RowList &files)
{
    for (const Row &file : files) {
        for (const char16_t *name : {u"NOME", u"Nome", u"Descricao", u"Nome_Ficheiro"}) {
            if (file.value(QStringView(name)).toLower().contains(u"contrato"))
                return file;
        }
    }
    return std::nullopt;
}

void FervRepairController::close()
{
    _closed = true;
    _generation.invalidate();
    for (LatestRequest &counter : _lookupCounters)
        counter.invalidate();
}

std::optional<QString> FervRepairController::customerSearchError(const QString &text)
{
    QString stripped = text.trimmed();
    stripped.remove(u'%');
    stripped.remove(u'_');
    if (stripped.size() < 3)
        return FervText::tr(QStringLiteral("Introduza pelo menos 3 caracteres."));
    return std::nullopt;
}

QCoro::Task<RowList> FervRepairController::searchCustomers(RepairContext context, QString text)
{
    BrevantExecuteOptions options;
    options.query = text.trimmed();
    options.fields.insert(QStringLiteral("Limite"), QStringLiteral("50"));
    const std::shared_ptr<BrevantService> service = context.service;
    RowList rows = co_await service->execute(context.session, QStringLiteral("Entity.Query"), options);
    co_return rows;
}
