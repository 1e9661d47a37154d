/*
 * Runs the service order form: finding a customer's repairs by tax number, reading one order,
 * starting a new one and saving. Typed texts live in _fields, while _order holds the row read and
 * the values picked. search(), moveResult(), create() and save() return at once while _loading or
 * _busy is set, so one does not start in the middle of another. Reads that replace the order end
 * in _loadOrder(). Failures go to fail(), which lowers _loading, except when the controller itself
 * is gone: then no member may be touched.
 */
#include "screens/repairs/service_order_controller.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"

#include <QDate>
#include <QDebug>
#include <QMap>
#include <QPointer>
#include <algorithm>

using namespace ServiceOrderRules;

namespace {

// Each name serves three times: as the lookup asked for, as the key of the picked value in _order
// and as the key of its error.
const QStringList lookupNames{QStringLiteral("Estado"), QStringLiteral("Codigo_MM"), QStringLiteral("Condicao")};

BrevantException _serviceError(const QString &text)
{
    // Thrown as this type, the text reaches the user through fail(); another exception would show
    // failedText instead.
    return BrevantException(text, BrevantException::serviceError);
}

QString _today(const QString &format)
{
    return QDate::currentDate().toString(format);
}

} // namespace

// Members are initialised in the order they are declared, so _fromEditor must be declared ahead of
// _repair: it reads the parameter that _repair's initialiser moves from.
ServiceOrderController::ServiceOrderController(std::shared_ptr<BrevantService> service, BrevantSession session,
                                               QString repair, QString repairCompany, QObject *parent)
    : QObject(parent), _orders(std::move(service), std::move(session)),
      _fromEditor(!repair.trimmed().isEmpty()), _repair(std::move(repair)), _openerCompany(std::move(repairCompany))
{
    // Every key is entered now because setField() ignores a key it does not find.
    for (const QString &key : fieldKeys())
        _fields.insert(key, QString());
}

ServiceOrderController::~ServiceOrderController() = default;

ServiceOrderRules::Editability ServiceOrderController::editability() const
{
    return {_isNew, _repair, _order.value(u"Fechado"), _fromEditor};
}

void ServiceOrderController::setField(const QString &key, const QString &text)
{
    if (!_fields.contains(key) || _fields.value(key) == text)
        return;
    _fields.insert(key, text);
    // Typing signals only when it removes an error; otherwise the new text is stored silently.
    if (_fieldErrors.remove(key) > 0)
        Q_EMIT changed();
}

void ServiceOrderController::setOrderValue(const QString &key, const QString &value)
{
    // Unlike setField() this takes a key not seen before, since a new order starts without its
    // picked values.
    _order.insert(key, value);
    _fieldErrors.remove(key);
    Q_EMIT changed();
}

void ServiceOrderController::setBusy(bool busy)
{
    _busy = busy;
    // Only the start of busy work clears the error; one set during the work is still there when it
    // ends.
    if (busy)
        _error.clear();
    Q_EMIT changed();
}

void ServiceOrderController::clearError()
{
    _error.clear();
    Q_EMIT changed();
}

void ServiceOrderController::_setLoading(bool loading)
{
    _loading = loading;
    Q_EMIT changed();
}

QString ServiceOrderController::documentName() const
{
    // Repair "123" gives "Ordem-Servico-123.pdf"; with no repair it is "Ordem-Servico-ficha.pdf".
    return QStringLiteral("Ordem-Servico-") + (_repair.isEmpty() ? QStringLiteral("ficha") : _repair)
        + QStringLiteral(".pdf");
}

void ServiceOrderController::fail(std::exception_ptr error)
{
    // Lowered first, or the actions that check it would stay blocked after a failure. The pointer
    // must hold an exception, as it is rethrown below.
    _loading = false;
    try {
        std::rethrow_exception(error);
    } catch (const BrevantException &failure) {
        _error = BrevantErrorText::localize(failure.rawMessage(), failure.code(), failure.fromServer());
    } catch (const std::exception &failure) {
        qWarning() << "service order:" << failure.what();
        _error = failedText;
    } catch (...) {
        _error = failedText;
    }
    Q_EMIT changed();
}

void ServiceOrderController::_clearFields()
{
    for (const QString &key : fieldKeys())
        _fields.insert(key, QString());
    _fieldErrors.clear();
}

QCoro::Task<> ServiceOrderController::start()
{
    // With no repair to open there is nothing to read, and the form only leaves its loading state.
    if (_repair.trimmed().isEmpty()) {
        _setLoading(false);
        co_return;
    }
    co_await load(_repair, _openerCompany);
}

// The texts are taken by value because the coroutine goes on after its caller's own strings may
// have gone.
QCoro::Task<> ServiceOrderController::load(QString repair, QString company, std::optional<int> position)
{
    try {
        co_await _loadOrder(std::move(repair), std::move(company), position);
    } catch (...) {
        // An owner that is gone means `this` is destroyed, so fail() must not be called then.
        if (!isOwnerGone(std::current_exception()))
            fail(std::current_exception());
    }
}

QCoro::Task<> ServiceOrderController::_loadOrder(QString repair, QString company, std::optional<int> position)
{
    _loading = true;
    _error.clear();
    _info.clear();
    _order = Row();
    Q_EMIT changed();

    // The new values are gathered in locals across the waits; _repair, its company, the position
    // and the fields change together only after the last read.
    Row order = co_await whileAlive(this, _orders.order(repair, company));
    const QString ownerCompany = owner(order, session());
    // The closed state is asked for separately only when the order's row lacks that column; a
    // column that is there but empty is not asked for again.
    if (!order.contains(u"Fechado")) {
        const std::optional<QString> closed = co_await whileAlive(this, _orders.closedState(repair, company));
        if (closed)
            order.insert(QStringLiteral("Fechado"), *closed);
    }
    order.insert(QStringLiteral("Fechado"), normaliseClosed(order.value(u"Fechado")));

    _isNew = false;
    _repair = repair;
    _ownerCompany = ownerCompany;
    _order = order;
    // Only a step through the results, or the first result of a search, gives a position;
    // otherwise the current one stays.
    if (position)
        _position = *position;
    _fieldErrors.clear();
    for (const QString &key : fieldKeys()) {
        const QString value = order.value(key);
        const bool date = key == u"DataAbertura" || key == u"PrevisaoDiagnostico";
        _fields.insert(key, date ? displayDate(value) : value);
    }
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> ServiceOrderController::search()
{
    // The last condition covers a new order whose repair was already created but whose save
    // failed: finding another customer would no longer match that repair.
    if (_fromEditor || _loading || _busy || (_isNew && !_repair.isEmpty()))
        co_return;
    const QString key = nif(_fields.value(QStringLiteral("NIF")));
    if (key.isEmpty()) {
        _error = nifMissingText;
        Q_EMIT changed();
        co_return;
    }
    if (_isNew) {
        co_await _findNewEntity(key);
        co_return;
    }
    // Kept aside because _clearFields() empties the tax number along with the rest.
    const QString typed = _fields.value(QStringLiteral("NIF"));
    _loading = true;
    _error.clear();
    _info.clear();
    _results.clear();
    _position = -1;
    _entity = Row();
    _order = Row();
    _repair.clear();
    _ownerCompany.clear();
    _clearFields();
    _fields.insert(QStringLiteral("NIF"), typed);
    Q_EMIT changed();
    try {
        const RowList customers = co_await whileAlive(this, _orders.customersWithTaxId(key));
        // Only a single match becomes the entity that create() later starts from; with none or
        // several it stays empty.
        if (customers.size() == 1) {
            Row entity = customers.first();
            const QString code = entity.value(u"Entidade").isEmpty() ? entity.value(u"Codigo")
                                                                       : entity.value(u"Entidade");
            entity.insert(QStringLiteral("Entidade"), code);
            entity.insert(QStringLiteral("Nome"), entity.value(u"Nome"));
            _entity = entity;
        }
        // Keyed by company and repair: a later row replaces an earlier one in its place.
        QList<QString> order;
        // `order` keeps the place where a key was first met, `filed` its latest row. Rows A for
        // 1|10, B for 1|11 and C for 1|10 leave C, then B, and after the sort below B, then C.
        QHash<QString, Row> filed;
        for (const Row &customer : customers) {
            const QString code = customer.value(u"Entidade").isEmpty() ? customer.value(u"Codigo")
                                                                         : customer.value(u"Entidade");
            if (code.isEmpty())
                continue;
            const RowList repairs = co_await whileAlive(this, _orders.customerRepairs(code));
            for (const Row &row : repairs) {
                const QString fileKey = owner(row, session()) + u'|' + repairIdentifier(row);
                if (!filed.contains(fileKey))
                    order.append(fileKey);
                filed.insert(fileKey, row);
            }
        }
        RowList results;
        for (const QString &fileKey : order)
            results.append(filed.value(fileKey));
        // Compared as numbers, highest first: 100 comes before 99, which a comparison of texts
        // would reverse. An identifier that is no number counts as 0. Equal numbers from two
        // companies keep the order they were found in.
        std::stable_sort(results.begin(), results.end(), [](const Row &a, const Row &b) {
            return repairIdentifier(a).toLongLong() > repairIdentifier(b).toLongLong();
        });
        _results = results;
        _position = -1;
        // Lowered here for a search that found nothing; with results, _loadOrder() raises it again
        // for the first one.
        _loading = false;
        if (_results.isEmpty())
            _info = noRepairsText;
        Q_EMIT changed();
        if (!_results.isEmpty()) {
            const Row first = _results.first();
            co_await _loadOrder(repairIdentifier(first), owner(first, session()), 0);
        }
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            fail(std::current_exception());
    }
}

QCoro::Task<> ServiceOrderController::moveResult(int step)
{
    if (_fromEditor || _loading || _busy)
        co_return;
    const int next = _position + step;
    // With three results, a step of 1 from position 2 gives 3 and is refused, as is a step of -1
    // from 0.
    if (next < 0 || next >= _results.size())
        co_return;
    const Row row = _results.at(next);
    co_await load(repairIdentifier(row), owner(row, session()), next);
}

void ServiceOrderController::_fillNewEntity(const Row &row)
{
    _entity = row;
    // Each field is overwritten even when the row has no value for it, so an empty row wipes the
    // details of the customer before.
    _fields.insert(QStringLiteral("Nome"), row.value(u"Nome"));
    QString address = row.value(u"Morada");
    // The two parts are used only without a whole address; an empty part is left out, so no stray
    // space appears.
    if (address.isEmpty()) {
        QStringList parts;
        for (const char16_t *name : {u"Morada1", u"Morada2"}) {
            if (!row.value(QStringView(name)).isEmpty())
                parts.append(row.value(QStringView(name)));
        }
        address = parts.join(QLatin1Char(' '));
    }
    _fields.insert(QStringLiteral("Morada"), address);
    // A customer record names no contact of its own: the phone the new
    // repair is given stands there, so the sheet shows how to reach the
    // customer before the order is saved and read back.
    QString contact = row.value(u"Contacto");
    for (const char16_t *phone : {u"Telefone", u"Telemovel"}) {
        if (contact.isEmpty())
            contact = row.value(QStringView(phone));
    }
    _fields.insert(QStringLiteral("Contacto"), contact);
    _fields.insert(QStringLiteral("Email"),
                   row.value(u"E_Mail").isEmpty() ? row.value(u"Email") : row.value(u"E_Mail"));
}

QCoro::Task<> ServiceOrderController::_findNewEntity(QString key)
{
    _loading = true;
    _error.clear();
    Q_EMIT changed();
    try {
        const RowList customers = co_await whileAlive(this, _orders.customersWithTaxId(key));
        // None or several matches pass an empty row, so the form cannot keep showing a customer
        // who does not belong to the number typed.
        _fillNewEntity(customers.size() == 1 ? customers.first() : Row());
        _loading = false;
        if (customers.size() != 1)
            _error = chooseEntityText;
        Q_EMIT changed();
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            fail(std::current_exception());
    }
}

QCoro::Task<> ServiceOrderController::create()
{
    if (_fromEditor || _loading || _busy)
        co_return;
    const QString typed = _fields.value(QStringLiteral("NIF"));
    _isNew = true;
    _repair.clear();
    _ownerCompany.clear();
    _results.clear();
    _position = -1;
    // The fresh row holds only the open state, so validate() asks for each pick list until it is
    // chosen.
    _order = Row{{QStringLiteral("Fechado"), QStringLiteral("0")}};
    _error.clear();
    _info.clear();
    _clearFields();
    _fields.insert(QStringLiteral("NIF"), typed);
    _fields.insert(QStringLiteral("DataAbertura"), _today(QStringLiteral("dd/MM/yyyy")));
    // _entity is not reset above: the customer the last search found is carried into the new
    // order.
    _fillNewEntity(_entity);
    _lookups.clear();
    _loading = true;
    Q_EMIT changed();
    try {
        // _loading stays up until the last list is in, so save() cannot run with only some of them
        // read.
        for (const QString &name : lookupNames) {
            const RowList rows = co_await whileAlive(this, _orders.lookup(name));
            _lookups.insert(name, rows);
        }
        _setLoading(false);
    } catch (...) {
        if (!isOwnerGone(std::current_exception()))
            fail(std::current_exception());
    }
}

QHash<QString, QString> ServiceOrderController::validate() const
{
    QHash<QString, QString> errors;
    if (_isNew) {
        for (const char16_t *key : {u"NumeroSerie", u"DescricaoCliente"}) {
            if (_fields.value(QString::fromUtf16(key)).trimmed().isEmpty())
                errors.insert(QString::fromUtf16(key), requiredText);
        }
        // The pick lists are shown, and so required, only for a new order.
        for (const QString &name : lookupNames) {
            if (_order.value(name).isEmpty())
                errors.insert(name, requiredText);
        }
    }
    // An empty optional passes, so this date is not required; only one that is given and invalid
    // is refused.
    const auto date = typedDate(_fields.value(QStringLiteral("PrevisaoDiagnostico")));
    if (date && !date->isValid())
        errors.insert(QStringLiteral("PrevisaoDiagnostico"), badDateText);
    return errors;
}

QCoro::Task<> ServiceOrderController::save()
{
    if (_loading || _busy || !canEdit())
        co_return;
    _fieldErrors = validate();
    if (!_fieldErrors.isEmpty()) {
        Q_EMIT changed();
        Q_EMIT refused();
        co_return;
    }
    _loading = true;
    _error.clear();
    _info.clear();
    Q_EMIT changed();
    // A repair whose create lost its reply, found by reading again: said
    // before the order's own outcome.
    QString foundText;
    try {
        const std::optional<QDate> diagnosis = typedDate(_fields.value(QStringLiteral("PrevisaoDiagnostico")));
        // Once the repair is created _repair is set, while _isNew stays true until the order is
        // saved too. If that save fails, the next try skips this block and does not create a
        // second repair.
        if (_isNew && _repair.isEmpty()) {
            const QString customer = _entity.value(u"Entidade").isEmpty() ? _entity.value(u"Codigo")
                                                                            : _entity.value(u"Entidade");
            // The number may have been retyped since the customer was found; without the
            // comparison the repair would go to the earlier customer.
            if (customer.isEmpty() || customerNif(_entity) != nif(_fields.value(QStringLiteral("NIF"))))
                throw _serviceError(chooseEntityText);
            QString phone = _entity.value(u"Telefone");
            if (phone.isEmpty())
                phone = _entity.value(u"Telemovel");
            ServiceOrderRepair repair{
                .customer = customer,
                .state = _order.value(u"Estado"),
                .model = _order.value(u"Codigo_MM"),
                .condition = _order.value(u"Condicao"),
                .contact = _fields.value(QStringLiteral("Contacto")),
                .phone = phone,
                .email = _fields.value(QStringLiteral("Email")),
                .serial = _fields.value(QStringLiteral("NumeroSerie")),
                .description = _fields.value(QStringLiteral("DescricaoCliente")),
                .type = _fields.value(QStringLiteral("Tipo")),
                .unlockCode = _fields.value(QStringLiteral("Senha")),
                .leftWith = _fields.value(QStringLiteral("Acessorios")),
                .opened = QDate::currentDate(),
                .diagnosis = diagnosis,
            };
            const WriteOutcomes::CreateSettlement made = co_await whileAlive(this, _createRepair(std::move(repair)));
            // _createRepair() has already set _error in this case, so there is nothing to throw.
            if (made.created.isEmpty()) {
                // What the customer's list showed is said; nothing more is
                // sent, and the form keeps what was typed.
                _loading = false;
                Q_EMIT changed();
                co_return;
            }
            const Row created = made.created;
            foundText = made.text;
            _repair = created.value(u"Reparacao");
            _fields.insert(QStringLiteral("NumeroOrdem"), _repair);
            _ownerCompany = created.value(u"Empresa_Reparacao").isEmpty() ? created.value(u"Empresa")
                                                                           : created.value(u"Empresa_Reparacao");
            // Signalled before the second write, so the repair's number shows even if that write
            // fails.
            Q_EMIT changed();
        }
        const ServiceOrderEntry entry{
            .repair = _repair,
            .company = _ownerCompany,
            .diagnosis = diagnosis,
            .imei = _fields.value(QStringLiteral("IMEI")),
            .counterEntry = checked(QStringLiteral("EntradaBalcao")),
            .carrierEntry = checked(QStringLiteral("EntradaTransportadora")),
            .simPin = _fields.value(QStringLiteral("PinSIM")),
            .unlockPattern = _order.value(u"PadraoDesbloqueio"),
        };
        co_await whileAlive(this, _orders.save(entry));
        if (_isNew) {
            // Cleared once the save has gone through: a failure of the re-read below must not
            // leave a saved order marked as new.
            _isNew = false;
            // Called directly and not through load(), which would keep a failure to itself; here
            // it reaches the handler below.
            co_await whileAlive(this, _loadOrder(_repair, _ownerCompany, std::nullopt));
        }
        _loading = false;
        // Set after the re-read, because _loadOrder() clears _info.
        if (_error.isEmpty())
            _info = foundText.isEmpty() ? savedText : foundText + u' ' + FervText::tr(savedText);
        Q_EMIT changed();
    } catch (...) {
        if (!isOwnerGone(std::current_exception())) {
            fail(std::current_exception());
            // fail() replaces _error, so the news of the found repair is put in front only
            // afterwards.
            if (!foundText.isEmpty()) {
                _error = foundText + u' ' + _error;
                Q_EMIT changed();
            }
        }
    }
}

// Creates the new order's repair: its confirmed row, or, when the reply was
// lost, the repair the customer's list then shows holding every value sent
// (with what the re-read found). Anything else adopts no repair: `created`
// stays empty and the error says what the list showed, the fields as typed.
QCoro::Task<WriteOutcomes::CreateSettlement> ServiceOrderController::_createRepair(ServiceOrderRepair repair)
{
    ServiceOrderCreate create = ServiceOrderService::repairCreate(repair);
    // Customer and sent values are copied now because `create` is moved into the request, and the
    // search after a lost reply needs both.
    const QString customer = create.customer;
    const WriteOutcomes::Sent sent = create.sent;
    const RepairService repairs = _orders.repairs();
    const QPointer<const QObject> self(this);
    // Read when this create starts: a list from an earlier try would take a
    // repair made since for this one.
    const std::optional<RowList> before = co_await whileAlive(self, repairs.repairsBefore(customer));
    std::exception_ptr failure;
    WriteOutcomes::CreateSettlement made;
    made.outcome = WriteOutcome::confirmed;
    try {
        made.created = co_await _orders.createRepair(std::move(create));
    } catch (...) {
        // Held, so that the owner is checked first whether the request succeeded or failed.
        failure = std::current_exception();
    }
    if (!self)
        throw OwnerGone();
    if (!failure)
        co_return made;
    // Only an unknown outcome is worth reading again for; a failure with a known outcome goes on
    // to save(), which shows it.
    if (WriteOutcomes::ofFailure(failure) != WriteOutcome::unknown)
        std::rethrow_exception(failure);
    // Captures copies and not `this`, so the search does not depend on the controller still being
    // there.
    const auto find = [repairs, customer, before, sent] { return repairs.findCreated(customer, before, sent); };
    WriteOutcomes::CreateSettlement settled =
        co_await whileAlive(self, WriteOutcomes::settleCreate(failure, QString(), {}, find));
    if (settled.done()) {
        // save() reads the number from this one key, so it is filled from whatever
        // repairIdentifier() finds in the row.
        settled.created.insert(QStringLiteral("Reparacao"), repairIdentifier(settled.created));
        settled.text = RepairService::createdText(settled.reread);
        co_return settled;
    }
    // Emptied whatever the re-read left in it, as save() takes an empty row to mean that no repair
    // was adopted.
    settled.created = Row();
    _error = RepairService::createdText(settled.reread);
    co_return settled;
}
