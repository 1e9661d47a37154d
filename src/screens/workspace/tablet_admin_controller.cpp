/*
 * Reads and changes the data of the administration page and tells its view to redraw through
 * changed(). Reads go through _readAll(), which collects replies in locals and replaces the held
 * data only when the reads of the mode have succeeded. Changes from saveEdit(), send() and
 * saveUserSettings() become an AdminChange and meet in write(), which sends it, settles a failure
 * by reading the page again, and reloads after success. _busy is the shared lock between loads and
 * writes, so it must be cleared before write() calls load(). _unsettled outlives a failed write,
 * so the typed values are still at hand.
 */
#include "screens/workspace/tablet_admin_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/write_outcome.h"
#include "support/guarded_operation.h"
#include "texts/bv_translations.h"
#include "texts/ferv_text.h"

#include <QPointer>

namespace {

// Names values by position for the {p0}, {p1} placeholders: the list {"A", "FT"} becomes p0 = "A"
// and p1 = "FT".
TextValues _named(const QStringList &values)
{
    TextValues named;
    for (qsizetype i = 0; i < values.size(); ++i)
        named.append({QStringLiteral("p%1").arg(i), values[i]});
    return named;
}

// Digits for numbers, series bounds and the order.
bool _digitField(const QString &key)
{
    // Inicio_Serie and Fim_Serie count as digits because they contain "Serie"; the bare key Serie
    // is a code that may hold letters, so it is excluded by name. Proximo_Numero matches through
    // "Numero".
    return key.contains(u"Numero") || (key.contains(u"Serie") && key != u"Serie") || key == u"Ordem";
}

// Runs `task` and turns a failure into the page's error text.
template<typename T> QCoro::Task<std::optional<T>> _guard(QCoro::Task<T> task, std::optional<QString> *error)
{
    // On success `error` is left as it was, so several guarded reads can share one variable and a
    // failure stays in it. The pointer is written when the task fails, which may be long after the
    // call, so its target has to live in the awaiting coroutine's frame.
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (const std::exception &failure) {
        *error = BrevantErrorText::forDisplay(failure);
    }
    // Reached only after a caught failure. An empty result therefore means that `error` was
    // filled.
    co_return std::nullopt;
}

} // namespace

TabletAdminController::TabletAdminController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                             bool documents, QObject *parent)
    : QObject(parent), _admin(std::move(service), session), _session(std::move(session)), _documents(documents)
{ }

TabletAdminController::~TabletAdminController() = default;

// With the catalogues loaded, the Portuguese text is the key and the English one is not used.
// Without them the session's lingua picks one of the two.
QString TabletAdminController::t(const QString &portuguese, const QString &english, const QStringList &values) const
{
    if (BvTranslations::isLoaded())
        return FervText::format(portuguese, values);
    // Compared exactly as spelled here; a lingua outside these four gets the English text.
    static const QStringList portugueseSessions{QStringLiteral("PT"), QStringLiteral("BR"), QStringLiteral("pt-pt"),
                                                QStringLiteral("pt-br")};
    const QString &text = portugueseSessions.contains(_session.lingua) ? portuguese : english;
    return BvTranslations::fillPlaceholders(text, _named(values));
}

QCoro::Task<> TabletAdminController::load()
{
    // Callers that start a load while another load or a write runs get a finished task and no new
    // read. _readAll() is for code that already holds the page.
    if (_busy)
        co_return;
    co_await _readAll();
}

QCoro::Task<> TabletAdminController::_readAll()
{
    // The first changed() shows the page as busy with its old data still in place; the second, at
    // the end, shows the outcome.
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    std::optional<QString> error;
    if (_documents) {
        const std::optional<RowList> types = co_await whileAlive(this, _guard(_admin.documentTypes(), &error));
        // Worked on as a copy: the member changes only together with the lists, so a failed read
        // does not drop the user's selection.
        std::optional<QString> selected = _selectedType;
        if (selected && types) {
            // The selected type may have gone from the list since the last read. Its selection is
            // then dropped, and its series are not asked for.
            const bool held = std::any_of(types->begin(), types->end(),
                                          [&](const Row &row) { return row.value(u"Tipo_Documento") == *selected; });
            if (!held)
                selected.reset();
        }
        // Starts as an empty list, not as no value: without a selected type nothing is read, yet
        // the check below must still pass so that the types are stored. A failed read turns it
        // into no value.
        std::optional<RowList> series = RowList{};
        if (types && selected) {
            series = co_await whileAlive(this, _guard(_admin.series(*selected), &error));
        }
        // Types, selection and series are replaced together or not at all, so after a failed read
        // the page goes on showing what it had.
        if (types && series) {
            _types = *types;
            _selectedType = selected;
            _series = *series;
        }
    } else {
        const std::optional<Row> settings = co_await whileAlive(this, _guard(_admin.userSettings(), &error));
        // Stays without a value when the settings could not be read, and then neither member is
        // touched. The form needs both, since it is built from the settings and the languages
        // together.
        std::optional<RowList> languages;
        if (settings) {
            languages = co_await whileAlive(this, _guard(_admin.languages(), &error));
        }
        if (settings && languages) {
            _settings = *settings;
            _languages = *languages;
        }
    }
    // Empty after a successful read, which also removes the text of an earlier failure.
    _error = error;
    _busy = false;
    Q_EMIT changed();
}

// Goes through one change from sending to outcome. `before` records the affected rows as they
// were, so that after a failed call _reread() can compare them with the rows read back.
QCoro::Task<bool> TabletAdminController::write(AdminChange change)
{
    if (_busy)
        co_return false;
    // The write below is awaited without whileAlive(), so this object may be gone when it returns.
    // The pointer is checked before any member is used again.
    QPointer<TabletAdminController> self = this;
    _busy = true;
    _error.reset();
    // Until it counts as done, the change is what the user typed: a page
    // read meanwhile keeps it.
    _unsettled = change;
    Q_EMIT changed();
    // Must be taken before sending: a later read replaces the lists it is drawn from.
    RowList before = _touched(change);
    if (change.kind == AdminChange::Kind::seriesCreate) {
        // Read as the write starts: a series another user made meanwhile is
        // not taken for this one. A list that cannot be read leaves the
        // series unsent.
        std::optional<QString> error;
        // The series are asked for by the type inside the change, not by the selection, so the
        // comparison matches what is sent.
        const std::optional<RowList> series =
            co_await whileAlive(this, _guard(_admin.series(change.fields.value(u"Tipo_Documento")), &error));
        if (!series) {
            _error = error;
            _busy = false;
            Q_EMIT changed();
            co_return false;
        }
        // Replaces the rows taken from the page with those just read. Types and settings are
        // passed empty because creating a series is judged by the series alone.
        before = AdminService::touched(change, {}, *series, std::nullopt);
    }
    bool confirmed = false;
    // Kept for later because C++ does not allow co_await inside a catch handler, and settling the
    // failure has to await.
    std::exception_ptr failure;
    try {
        co_await _admin.write(change);
        confirmed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller was destroyed during the write: the result is still returned, but no member
    // may be touched and no signal sent.
    if (!self)
        co_return confirmed;
    if (failure) {
        // Takes copies of the change and the earlier rows, so the callback does not depend on this
        // function's variables while the settlement runs.
        const auto readBack = [this, change, before] { return _reread(change, before); };
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, WriteOutcomes::settle(
                      failure, BrevantErrorText::forDisplay(failure),
                      [this](const QString &text) {
                          _error = text;
                          Q_EMIT changed();
                      },
                      readBack));
        // Not done: what was typed stays for the user to check and send again.
        if (settled.done())
            _unsettled.reset();
        // The settlement's text replaces what the callback showed in between. No load() follows on
        // this path; the rows come from the rereading, if there was one.
        _error = settled.text;
        _busy = false;
        Q_EMIT changed();
        co_return settled.done();
    }
    _unsettled.reset();
    _error.reset();
    // Has to come before load(), which returns at once while _busy is set.
    _busy = false;
    Q_EMIT changed();
    if (confirmed) {
        Q_EMIT notice(t(QStringLiteral("Alteração confirmada."), QStringLiteral("Change confirmed.")));
        co_await load();
    }
    co_return confirmed;
}

RowList TabletAdminController::_touched(const AdminChange &change) const
{
    return AdminService::touched(change, _types, _series, _settings);
}

QCoro::Task<WriteOutcomes::Reread> TabletAdminController::_reread(AdminChange change, RowList before)
{
    // Read while still busy, so nothing can be sent again meanwhile.
    co_await whileAlive(this, _readAll());
    // _readAll() clears the flag when it ends, but the write that called for this reading is not
    // over yet, so it is set again.
    _busy = true;
    if (_error)
        co_return WriteOutcomes::Reread::failed;
    // A series is judged among those of the type it went with.
    if (change.kind != AdminChange::Kind::typeUpdate && change.kind != AdminChange::Kind::settingsUpdate
        && _selectedType != change.fields.value(u"Tipo_Documento"))
        co_return WriteOutcomes::Reread::unclear;
    // Compares the rows from before the write with the same rows as just read. It is reached only
    // when the reading succeeded and, for a series, when its type is still the selected one; no
    // selection at all also counts as unclear.
    co_return AdminService::reread(change, before, _touched(change));
}

QCoro::Task<> TabletAdminController::selectType(QString code)
{
    if (_busy)
        co_return;
    // Set before loading because _readAll() takes the type whose series it reads from this member.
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
    // Three forms share the loop below: a new series has four fields, an existing series its
    // locked code, and a document type its order and two texts.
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
    // For a new series the row is empty, so the fields start as Serie "", Inicio_Serie "1",
    // Fim_Serie "999999" and Proximo_Numero "1". Fim_Serie is tested before the digits rule, which
    // would otherwise give it "1" too.
    for (const FieldShape &shape : shapes) {
        AdminEditField field;
        field.key = shape.key;
        field.label = t(shape.portuguese, shape.english);
        field.maxLength = shape.maxLength;
        field.lines = shape.lines;
        field.digits = _digitField(shape.key);
        // The code of a series can be typed only while creating it. An existing series shows it
        // read-only, which leaves the Activo switch as the part to change.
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
    // A new series starts switched on, as its empty row has no Activo to read; otherwise the
    // switch follows the row.
    form.active = (isSeries && create) || AdminService::flag(row.value(u"Activo"));
    form.seriesNote = isSeries;
    return form;
}

QCoro::Task<bool> TabletAdminController::saveEdit(Row row, bool create, bool isSeries, Row edited)
{
    // A series is saved under the selected type, so without one there is nothing to attach it to.
    // A document type needs no selection, since its row is passed in.
    if (isSeries && !_selectedType)
        co_return false;
    const AdminChange change = isSeries ? AdminService::seriesSave(*_selectedType, row, std::move(edited), create)
                                        : AdminService::typeUpdate(row, std::move(edited));
    const bool confirmed = co_await write(change);
    co_return confirmed;
}

QString TabletAdminController::atLine(const Row &series)
{
    // Blank parts are skipped before joining, so no double space appears: code "X1" with a blank
    // state gives "AT: X1", and with both blank just "AT:" is left.
    QStringList parts{QStringLiteral("AT:")};
    for (const QString &part : {series.value(u"Codigo_AT").trimmed(), series.value(u"Estado_AT").trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(u' ');
}

bool TabletAdminController::canSend(const Row &series) const
{
    // Looks at the flags only. A missing code or date does not disable the action; sendBlocked()
    // explains it when the user tries.
    return !_busy && AdminService::flag(series.value(u"Fiscal")) && AdminService::flag(series.value(u"Activo"));
}

std::optional<QString> TabletAdminController::sendBlocked(const Row &series) const
{
    // Trimmed first, so a value of spaces counts as missing. The case with both missing is tested
    // first, or the user would be told of one and meet the other on the next try.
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
    // Stops before write(): the reason appears as the page's error, nothing is sent, and
    // _unsettled keeps its value.
    if (const auto blocked = sendBlocked(series)) {
        _error = *blocked;
        Q_EMIT changed();
        co_return false;
    }
    const AdminChange change = AdminService::seriesSend(*_selectedType, series);
    const bool confirmed = co_await write(change);
    co_return confirmed;
}

QCoro::Task<bool> TabletAdminController::saveUserSettings(Row fields)
{
    // The change is built over the settings last read, so nothing can be saved until a load has
    // brought them.
    if (!_settings)
        co_return false;
    const AdminChange change = AdminService::settingsUpdate(*_settings, std::move(fields));
    const bool confirmed = co_await write(change);
    co_return confirmed;
}
