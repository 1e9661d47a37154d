#include "screens/catalog/category_form_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/values/record_flag.h"
#include "services/client/write_outcome.h"
#include "support/task_starter.h"

#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

const QStringList _textKeys{"Categoria", "Descricao", "Observacoes", "Pos.Descricao", "Ordem"};

// A category whose reply was lost, read again by its code: created, it is
// there; updated, it holds the fields changed since it was opened as they
// were sent (of those the read gives).
QCoro::Task<WriteOutcomes::Reread> _rereadCategory(CategoryFormController::Lookup lookup, Row sent, Row opened,
                                                   bool create)
{
    using Change = WriteOutcomes::Change;
    const QString code = sent.value(u"Categoria").trimmed();
    const RowList rows = co_await lookup(QStringLiteral("Category.Query"), code);
    RowList found;
    for (const Row &row : rows) {
        if (row.firstNonBlank({u"Categoria", u"Codigo"}).trimmed() == code)
            found.append(row);
    }
    if (create || found.isEmpty())
        co_return WriteOutcomes::compare(Change::added, {}, found);
    const auto normal = [](const QString &key, const QString &text) {
        const bool flag = key == u"Activo" || key == u"POS";
        return flag ? recordFlagText(readRecordFlag(text.trimmed(), false)) : text.trimmed();
    };
    Row before, held, wanted;
    for (const auto &[key, value] : sent) {
        // The stamp is the server's to change.
        if (key == u"Data" || !found.first().contains(key) || normal(key, value) == normal(key, opened.value(key)))
            continue;
        before.insert(key, normal(key, opened.value(key)));
        held.insert(key, normal(key, found.first().value(key)));
        wanted.insert(key, normal(key, value));
    }
    if (held.isEmpty())
        co_return WriteOutcomes::Reread::unclear;
    if (held != wanted)
        co_return WriteOutcomes::Reread::notShown;
    co_return WriteOutcomes::compare(Change::changed, {before}, {held});
}

QString _action(const QString &field)
{
    if (field == u"Codigo_Iva_Empresa")
        return QStringLiteral("Lookup.Vat");
    if (field == u"Categoria_Relacionada")
        return QStringLiteral("Category.Query");
    return QStringLiteral("Lookup.TaxData");
}

QString _query(const QString &field)
{
    if (field == u"Dado_Tributario_Entrada")
        return QStringLiteral("Entrada");
    if (field == u"Dado_Tributario_Saida")
        return QStringLiteral("Saida");
    return {};
}

} // namespace

const QStringList &CategoryFormController::optionKeys()
{
    static const QStringList keys{"Codigo_Iva_Empresa", "Dado_Tributario_Entrada", "Dado_Tributario_Saida",
                                  "Categoria_Relacionada"};
    return keys;
}

QString CategoryFormController::optionCode(const Row &row, const QString &field)
{
    QStringList keys{field};
    if (field == u"Categoria_Relacionada")
        keys << QStringLiteral("Categoria");
    if (field.startsWith(u"Dado_Tributario"))
        keys << QStringLiteral("Dado_Tributario");
    keys << QStringLiteral("Codigo") << QStringLiteral("Code");
    return row.firstNonBlank(keys);
}

QString CategoryFormController::optionLabel(const Row &row)
{
    return row.firstNonBlank({u"Descricao", u"Nome", u"Description", u"IVA", u"Iva"});
}

CategoryFormController::CategoryFormController(Row record, bool isNew, Callbacks callbacks, QObject *parent)
    : QObject(parent), _callbacks(std::move(callbacks)), _record(std::move(record)), _isNew(isNew)
{
    _texts.insert(QStringLiteral("Categoria"), _record.firstNonBlank({u"Categoria", u"Codigo"}));
    for (const QString &key : {QStringLiteral("Descricao"), QStringLiteral("Observacoes"),
                               QStringLiteral("Pos.Descricao")})
        _texts.insert(key, _record.value(key, QString("")));
    _texts.insert(QStringLiteral("Ordem"), _record.value(u"Ordem", QStringLiteral("0")));
    for (const QString &key : optionKeys()) {
        const QString held = _record.value(key, QString(""));
        _chosen.insert(key, held.trimmed() == u"0" ? QString("") : held);
    }
    // Active unless the record says off: any other text, "S" or "Y" among
    // them, must not turn into a "0" on the next save.
    const QString active = _record.value(u"Activo").trimmed();
    _active = active != u"0" && active.compare(u"false", Qt::CaseInsensitive) != 0;
    _pos = readRecordFlag(_record.value(u"POS"), false);
    TaskStarter::start(this, load());
}

void CategoryFormController::setText(const QString &key, const QString &text)
{
    if (!_texts.contains(key) || _texts.value(key) == text)
        return;
    _texts.insert(key, text);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

void CategoryFormController::setActive(bool on)
{
    _active = on;
    Q_EMIT changed();
}

void CategoryFormController::setPos(bool on)
{
    _pos = on;
    Q_EMIT changed();
}

int CategoryFormController::orderChoice() const
{
    bool ok = false;
    const int order = text(QStringLiteral("Ordem")).trimmed().toInt(&ok);
    return ok ? qBound(0, order, 99) : 0;
}

void CategoryFormController::chooseOrder(int order)
{
    setText(QStringLiteral("Ordem"), QString::number(order));
}

QList<LookupEntry> CategoryFormController::options(const QString &key) const
{
    const QString own = text(QStringLiteral("Categoria")).trimmed();
    QList<LookupEntry> offered;
    for (const Row &row : _optionRows.value(key)) {
        const QString code = optionCode(row, key);
        const QString label = optionLabel(row);
        if (code.isEmpty() || label.isEmpty())
            continue;
        // A category is never its own related category.
        if (key == u"Categoria_Relacionada" && code == own)
            continue;
        const bool repeated = std::any_of(offered.cbegin(), offered.cend(),
                                          [&code](const LookupEntry &entry) { return entry.code == code; });
        if (!repeated)
            offered.append({code, label});
    }
    return offered;
}

void CategoryFormController::choose(const QString &key, const QString &code)
{
    _chosen.insert(key, code);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

bool CategoryFormController::chosenOffered(const QString &key) const
{
    const QString held = chosenCode(key);
    if (held.isEmpty())
        return true;
    const QList<LookupEntry> offered = options(key);
    return std::any_of(offered.cbegin(), offered.cend(), [&held](const LookupEntry &entry) { return entry.code == held; });
}

std::optional<QString> CategoryFormController::fieldError(const QString &key) const
{
    const auto found = _fieldErrors.constFind(key);
    return found == _fieldErrors.cend() ? std::nullopt : std::optional<QString>(*found);
}

Row CategoryFormController::values() const
{
    Row values;
    for (const QString &key : _textKeys) {
        if (key != u"Pos.Descricao")
            values.insert(key, text(key).trimmed());
    }
    for (const QString &key : optionKeys())
        values.insert(key, chosenCode(key));
    values.insert(QStringLiteral("Activo"), recordFlagText(_active));
    values.insert(QStringLiteral("POS"), recordFlagText(_pos));
    values.insert(QStringLiteral("Data"), _record.value(u"Data", QString("")));
    values.insert(QStringLiteral("Ordem_Relatorio"), _record.value(u"Ordem_Relatorio", QStringLiteral("0")));
    values.insert(QStringLiteral("Ordem_Precario"), _record.value(u"Ordem_Precario", QStringLiteral("0")));
    return values;
}

QCoro::Task<> CategoryFormController::load()
{
    const QPointer<CategoryFormController> self(this);
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    QHash<QString, RowList> loaded;
    std::exception_ptr failure;
    try {
        for (const QString &key : optionKeys()) {
            const RowList rows = co_await _callbacks.lookup(_action(key), _query(key));
            loaded.insert(key, rows);
            if (!self)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The rows of an earlier load stay.
        _error = BrevantErrorText::forDisplay(failure);
    } else {
        for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
            _optionRows.insert(it.key(), it.value());
    }
    _loading = false;
    Q_EMIT changed();
}

bool CategoryFormController::_check()
{
    _fieldErrors.clear();
    for (const QString &key : {QStringLiteral("Categoria"), QStringLiteral("Descricao")}) {
        if (text(key).trimmed().isEmpty())
            _fieldErrors.insert(key, BrevantErrorText::localize(QStringLiteral("Obrigatório")));
    }
    for (const QString &key : optionKeys()) {
        if (chosenCode(key) != u"0" && !chosenOffered(key))
            _fieldErrors.insert(key, BrevantErrorText::localize(QStringLiteral("Escolha uma opção válida.")));
    }
    return _fieldErrors.isEmpty();
}

QCoro::Task<> CategoryFormController::save()
{
    if (!canSave())
        co_return;
    if (!_check()) {
        Q_EMIT changed();
        co_return;
    }
    const QPointer<CategoryFormController> self(this);
    _saving = true;
    _error.reset();
    Q_EMIT changed();
    const Row sent = values();
    const bool create = _isNew;
    std::exception_ptr failure;
    try {
        co_await _callbacks.save(sent, create);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure) {
        if (self) {
            _saving = false;
            Q_EMIT changed();
        }
        co_return;
    }
    const Lookup lookup = _callbacks.lookup;
    const auto readBack = [lookup, sent, opened = _record, create] {
        return _rereadCategory(lookup, sent, opened, create);
    };
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, BrevantErrorText::forDisplay(failure),
                                                                             [this](const QString &text) {
                                                                                 _error = text;
                                                                                 Q_EMIT changed();
                                                                             },
                                                                             readBack);
    if (!self)
        co_return;
    if (settled.done())
        _isNew = false;
    _error = settled.text;
    _saving = false;
    Q_EMIT changed();
}

void CategoryFormController::back()
{
    if (!_saving && _callbacks.back)
        _callbacks.back();
}
