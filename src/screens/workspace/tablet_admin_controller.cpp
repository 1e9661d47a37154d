#include "screens/workspace/tablet_admin_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QPointer>

namespace {

const QString _admin = QStringLiteral("Admin");

TextValues _named(const QStringList &values)
{
    TextValues named;
    for (qsizetype i = 0; i < values.size(); ++i)
        named.append({QStringLiteral("p%1").arg(i), values[i]});
    return named;
}

bool _confirmed(const RowList &rows)
{
    for (const Row &row : rows) {
        if (TabletAdminController::flag(row.value(u"Confirmado")))
            return true;
    }
    return false;
}

// Digits for numbers, series bounds and the order.
bool _digitField(const QString &key)
{
    return key.contains(u"Numero") || (key.contains(u"Serie") && key != u"Serie") || key == u"Ordem";
}

// Runs `task` and turns a failure into the page's error text.
template<typename T> QCoro::Task<std::optional<T>> _guard(QCoro::Task<T> task, std::optional<QString> *error)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (const std::exception &failure) {
        *error = BrevantErrorText::forDisplay(failure);
    }
    co_return std::nullopt;
}

// The user's settings; a reply without rows is a failure.
QCoro::Task<RowList> _settingsRows(TabletAdminController *controller)
{
    const QString operation = QStringLiteral("Config.Query");
    RowList rows = co_await controller->call(operation);
    if (rows.isEmpty())
        throw BrevantException(QStringLiteral("O servidor não devolveu a configuração."),
                               BrevantException::serviceError);
    co_return rows;
}

} // namespace

TabletAdminController::TabletAdminController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                             bool documents, QObject *parent)
    : QObject(parent), _service(std::move(service)), _session(std::move(session)), _documents(documents)
{ }

TabletAdminController::~TabletAdminController() = default;

bool TabletAdminController::flag(const QString &value)
{
    const QString lower = value.toLower();
    return lower == u"1" || lower == u"true";
}

QString TabletAdminController::t(const QString &portuguese, const QString &english, const QStringList &values) const
{
    if (BvTranslations::isLoaded())
        return FervText::format(portuguese, values);
    static const QStringList portugueseSessions{QStringLiteral("PT"), QStringLiteral("BR"), QStringLiteral("pt-pt"),
                                                QStringLiteral("pt-br")};
    const QString &text = portugueseSessions.contains(_session.lingua) ? portuguese : english;
    return BvTranslations::fillPlaceholders(text, _named(values));
}

QCoro::Task<RowList> TabletAdminController::call(QString operation, Row fields)
{
    Row sent{{QStringLiteral("Operation"), operation}};
    for (const auto &[name, value] : fields)
        sent.append(name, value);
    auto service = _service;
    BrevantExecuteOptions options;
    options.fields = sent;
    options.includeEmptyFields = true;
    const RowList rows = co_await service->execute(_session, _admin, options);
    co_return rows;
}

QCoro::Task<> TabletAdminController::load()
{
    if (_busy)
        co_return;
    co_await _readAll();
}

QCoro::Task<> TabletAdminController::_readAll()
{
    QPointer<TabletAdminController> self = this;
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    std::optional<QString> error;
    if (_documents) {
        const QString typesQuery = QStringLiteral("Types.Query");
        const std::optional<RowList> types = co_await _guard(call(typesQuery), &error);
        if (!self)
            co_return;
        std::optional<QString> selected = _selectedType;
        if (selected && types) {
            const bool held = std::any_of(types->begin(), types->end(),
                                          [&](const Row &row) { return row.value(u"Tipo_Documento") == *selected; });
            if (!held)
                selected.reset();
        }
        std::optional<RowList> series = RowList{};
        if (types && selected) {
            const QString seriesQuery = QStringLiteral("Series.Query");
            const Row seriesFields{{QStringLiteral("Tipo_Documento"), *selected}};
            series = co_await _guard(call(seriesQuery, seriesFields), &error);
            if (!self)
                co_return;
        }
        if (types && series) {
            _types = *types;
            _selectedType = selected;
            _series = *series;
        }
    } else {
        const std::optional<RowList> settings = co_await _guard(_settingsRows(this), &error);
        if (!self)
            co_return;
        std::optional<RowList> languages;
        if (settings) {
            const QString languageQuery = QStringLiteral("Language.Query");
            languages = co_await _guard(call(languageQuery), &error);
            if (!self)
                co_return;
        }
        if (settings && languages) {
            _settings = settings->first();
            _languages = *languages;
        }
    }
    _error = error;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<bool> TabletAdminController::write(QString operation, Row fields)
{
    if (_busy)
        co_return false;
    QPointer<TabletAdminController> self = this;
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    bool confirmed = false;
    std::exception_ptr failure;
    try {
        const RowList rows = co_await call(operation, fields);
        confirmed = _confirmed(rows);
        if (!confirmed)
            throw BrevantException(QStringLiteral("O servidor não confirmou a alteração."),
                                   BrevantException::unconfirmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return confirmed;
    if (failure) {
        const RowList before = _touched(operation, fields);
        const auto readBack = [this, operation, fields, before] { return _reread(operation, fields, before); };
        const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure),
                                                                                 [this](const QString &text) {
                                                                                     _error = text;
                                                                                     Q_EMIT changed();
                                                                                 },
                                                                                 readBack);
        if (!self)
            co_return settled.done();
        _error = settled.text;
        _busy = false;
        Q_EMIT changed();
        co_return settled.done();
    }
    _error.reset();
    _busy = false;
    Q_EMIT changed();
    if (confirmed) {
        Q_EMIT notice(t(QStringLiteral("Alteração confirmada."), QStringLiteral("Change confirmed.")));
        co_await load();
    }
    co_return confirmed;
}

RowList TabletAdminController::_touched(const QString &operation, const Row &fields) const
{
    if (operation == u"Config.Update")
        return _settings ? RowList{*_settings} : RowList{};
    const bool type = operation == u"Type.Update";
    const QString key = type ? QStringLiteral("Tipo_Documento") : QStringLiteral("Serie");
    RowList touched;
    for (const Row &row : type ? _types : _series) {
        if (row.value(key) == fields.value(key))
            touched.append(row);
    }
    return touched;
}

QCoro::Task<WriteOutcomes::Reread> TabletAdminController::_reread(QString operation, Row fields, RowList before)
{
    using Change = WriteOutcomes::Change;
    QPointer<TabletAdminController> self = this;
    // Read while still busy, so nothing can be sent again meanwhile.
    co_await _readAll();
    if (!self)
        co_return WriteOutcomes::Reread::failed;
    _busy = true;
    if (_error)
        co_return WriteOutcomes::Reread::failed;
    const RowList after = _touched(operation, fields);
    const WriteOutcomes::Reread found = WriteOutcomes::compare(
        operation == u"Series.Create" ? Change::added : Change::changed, before, after);
    // A communication may leave the series as it was: that proves nothing.
    if (operation == u"Series.Send" && found == WriteOutcomes::Reread::notShown)
        co_return WriteOutcomes::Reread::unclear;
    co_return found;
}

QCoro::Task<> TabletAdminController::selectType(QString code)
{
    if (_busy)
        co_return;
    _selectedType = code;
    co_await load();
}

AdminEditForm TabletAdminController::editForm(const Row &row, bool create, bool isSeries) const
{
    struct FieldShape {
        QString key;
        QString portuguese;
        QString english;
        int maxLength;
        int lines;
    };
    QList<FieldShape> shapes;
    AdminEditForm form;
    if (isSeries && create) {
        form.title = t(QStringLiteral("Criar série"), QStringLiteral("Create series"));
        shapes = {
            {QStringLiteral("Serie"), QStringLiteral("Série"), QStringLiteral("Series"), 10, 1},
            {QStringLiteral("Inicio_Serie"), QStringLiteral("Número inicial"), QStringLiteral("First number"), 20, 1},
            {QStringLiteral("Fim_Serie"), QStringLiteral("Número final"), QStringLiteral("Last number"), 20, 1},
            {QStringLiteral("Proximo_Numero"), QStringLiteral("Próximo número"), QStringLiteral("Next number"), 20, 1}};
    } else if (isSeries) {
        form.title = t(QStringLiteral("Alterar série"), QStringLiteral("Edit series"));
        shapes = {{QStringLiteral("Serie"), QStringLiteral("Série"), QStringLiteral("Series"), 10, 1}};
    } else {
        form.title = row.value(u"Descricao");
        if (form.title.isEmpty())
            form.title = row.value(u"Tipo_Documento");
        shapes = {
            {QStringLiteral("Ordem"), QStringLiteral("Ordem"), QStringLiteral("Order"), 20, 1},
            {QStringLiteral("Observacoes"), QStringLiteral("Observações"), QStringLiteral("Notes"), 2000, 3},
            {QStringLiteral("Texto_E_Mail"), QStringLiteral("Texto do email"), QStringLiteral("Email text"), 2000, 3}};
    }
    for (const FieldShape &shape : shapes) {
        AdminEditField field;
        field.key = shape.key;
        field.label = t(shape.portuguese, shape.english);
        field.maxLength = shape.maxLength;
        field.lines = shape.lines;
        field.digits = _digitField(shape.key);
        field.editable = shape.key != u"Serie" || create;
        // A field the row lacks: the last number of a new series is the
        // highest, other numbers start at 1 and texts start empty.
        if (row.contains(shape.key))
            field.initial = row.value(shape.key);
        else if (shape.key == u"Fim_Serie")
            field.initial = QStringLiteral("999999");
        else if (field.digits)
            field.initial = QStringLiteral("1");
        form.fields.append(field);
    }
    form.active = (isSeries && create) || flag(row.value(u"Activo"));
    form.seriesNote = isSeries;
    return form;
}

QCoro::Task<bool> TabletAdminController::saveEdit(Row row, bool create, bool isSeries, Row edited)
{
    Row fields = edited;
    if (isSeries) {
        if (!_selectedType)
            co_return false;
        fields.insert(QStringLiteral("Tipo_Documento"), *_selectedType);
    } else {
        fields.insert(QStringLiteral("Tipo_Documento"), row.value(u"Tipo_Documento"));
    }
    fields.insert(QStringLiteral("Data"), row.value(u"Data", QString()));
    const QString operation = !isSeries ? QStringLiteral("Type.Update")
        : create                        ? QStringLiteral("Series.Create")
                                        : QStringLiteral("Series.Update");
    const bool confirmed = co_await write(operation, fields);
    co_return confirmed;
}

bool TabletAdminController::canSend(const Row &series) const
{
    return !_busy && flag(series.value(u"Fiscal")) && flag(series.value(u"Activo"));
}

std::optional<QString> TabletAdminController::sendBlocked(const Row &series) const
{
    const bool noCode = series.value(u"Serie").trimmed().isEmpty();
    const bool noDate = series.value(u"Data").trimmed().isEmpty();
    if (noCode && noDate)
        return t(QStringLiteral("A série não tem código nem data: não pode ser comunicada à AT."),
                 QStringLiteral("The series has neither code nor date: it cannot be communicated to AT."));
    if (noCode)
        return t(QStringLiteral("A série não tem código: não pode ser comunicada à AT."),
                 QStringLiteral("The series has no code: it cannot be communicated to AT."));
    if (noDate)
        return t(QStringLiteral("A série não tem data: não pode ser comunicada à AT."),
                 QStringLiteral("The series has no date: it cannot be communicated to AT."));
    return std::nullopt;
}

QCoro::Task<bool> TabletAdminController::send(Row series)
{
    if (_busy || !_selectedType)
        co_return false;
    if (const auto blocked = sendBlocked(series)) {
        _error = *blocked;
        Q_EMIT changed();
        co_return false;
    }
    const QString operation = QStringLiteral("Series.Send");
    const Row fields{{QStringLiteral("Tipo_Documento"), *_selectedType},
                     {QStringLiteral("Serie"), series.value(u"Serie")},
                     {QStringLiteral("Data"), series.value(u"Data")}};
    const bool confirmed = co_await write(operation, fields);
    co_return confirmed;
}

QCoro::Task<bool> TabletAdminController::saveUserSettings(Row fields)
{
    if (!_settings)
        co_return false;
    fields.insert(QStringLiteral("Stamp"), _settings->value(u"Stamp", QString()));
    const QString operation = QStringLiteral("Config.Update");
    const bool confirmed = co_await write(operation, fields);
    co_return confirmed;
}
