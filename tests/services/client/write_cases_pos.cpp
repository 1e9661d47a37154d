// The write table's rows for the point of sale's writes: the customer card
// with its contacts, and the salesperson terminal's customer form. Each
// screen has a session of its own on the table's back end.
#include "write_table.h"

#include "fake_backend.h"
#include "task_runner.h"

#include "pos/models/global_data.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_form_tabs.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "support/pause.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"

#include <QSignalSpy>
#include <QTest>

using TestSupport::run;

using namespace WriteTable;

namespace {

GlobalData _posSession(const FakeBackend &backend)
{
    return GlobalData({.empresa = "1",
                       .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                       .codigoLingua = "PT",
                       .pais = "PT",
                       .apiUrl = backend.url().toString()});
}

QUrl _vatEndpoint(const FakeBackend &backend)
{
    QUrl url = backend.url();
    url.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
    return url;
}

// What a customer list gives of each row: its code, name and number; the
// rest only its record has.
Row _listed(const Row &customer, const QStringList &names)
{
    Row row;
    for (const QString &name : names) {
        if (customer.contains(name))
            row.insert(name, customer.value(name));
    }
    return row;
}

const QString _refused = QStringLiteral(" SqlException: A referência não existe.");

// --- the customer card -------------------------------------------------------

class PosCardScreen : public Screen {
public:
    // `opened` none: a new customer, with its tax number or by name alone.
    PosCardScreen(FakeBackend &backend, std::optional<Row> opened, bool withTaxId)
        : _search(_posSession(backend)), _withTaxId(withTaxId)
    {
        if (opened) {
            if (!run(_search.edit(*opened)).ok() || !_search.openRecord())
                qFatal("the customer did not open");
        } else {
            _search.newRecord();
        }
        _form = new PosEntityFormController(*_search.openRecord(), !opened,
                                            PosEntityFormController::callbacksOf(&_search), &_search,
                                            _vatEndpoint(backend));
        _notices = std::make_unique<QSignalSpy>(_form, &PosEntityFormController::notice);
        if (!QTest::qWaitFor([this] { return !_form->lists().lookupsLoading(); }, TestSupport::waitLimitMs))
            qFatal("the value lists did not load");
    }
    QCoro::Task<> write(bool carriable) override
    {
        const QString bad = carriable ? QString() : uncarriable;
        if (_form->isNew()) {
            for (const auto &[key, value] : _typedNew())
                _form->setField(key, value);
            _form->setField(QStringLiteral("Alias"), QStringLiteral("Nova") + bad);
        } else {
            // The e-mail emptied, the phone changed.
            _form->setField(QStringLiteral("E_Mail"), QString());
            _form->setField(QStringLiteral("Telefone"), QStringLiteral("253 111 111") + bad);
        }
        _noticesBefore = _notices->size();
        co_await _form->save();
    }
    // The card's failure; after a save that counts as done, the list's notice.
    QString shown() const override
    {
        if (_notices->size() > _noticesBefore)
            return _notices->last().first().toString();
        return _search.notice().value_or(QString());
    }
    QString notSentWords() const override { return PosText::current().ui(QStringLiteral("entitySaveFailed")); }
    QString refusedWords() const override
    {
        return PosText::current().ui(QStringLiteral("entitySaveFailed")) + _refused;
    }
    // The card still open, holding what was typed.
    bool keepsTyped() const override
    {
        if (!_search.openRecord())
            return false;
        if (!_form->isNew())
            return _form->field(QStringLiteral("E_Mail")).isEmpty()
                && _form->field(QStringLiteral("Telefone")) == u"253 111 111";
        for (const auto &[key, value] : _typedNew()) {
            if (_form->field(key) != value)
                return false;
        }
        return true;
    }

private:
    Row _typedNew() const
    {
        return Row{{"Nome", "Padaria Nova"},
                   {"Contribuinte", _withTaxId ? "501964843" : ""},
                   {"Morada1", "Rua Direita 1"},
                   {"Localidade", "Braga"},
                   {"Codigo_Postal", "4700-001"},
                   {"Descricao_Postal", "Braga"},
                   {"Fax", "253 000 001"}};
    }

    PosEntitySearchController _search;
    PosEntityFormController *_form = nullptr; // a child of the search
    std::unique_ptr<QSignalSpy> _notices;
    qsizetype _noticesBefore = 0;
    bool _withTaxId;
};

// The server's customers: a create adds one with a new code, an update
// writes the card's fields into the record. The lists give code, name and
// number (by number on the point of sale's ReadEntity, by name on the back
// office's Entity.Query); Entity.Read the whole record.
std::unique_ptr<Screen> _posCard(FakeBackend &backend, std::shared_ptr<Server> server, bool isNew, bool withTaxId)
{
    server->rows = {Row{{"Entidade", "C1"},
                        {"Nome", "Padaria Central"},
                        {"Contribuinte", "501234560"},
                        {"Pais", "PT"},
                        {"Morada1", "Rua Nova 2"},
                        {"Localidade", "Braga"},
                        {"Codigo_Postal", "4700-002"},
                        {"Descricao_Postal", "Braga"},
                        {"Telefone", "253 000 000"},
                        {"E_Mail", "padaria@central.pt"},
                        {"Email", "padaria@central.pt"}}};
    serveWrite(backend, isNew ? "Entity.Create" : "Entity.Update", server,
               [isNew](Server &held, const FakeBackend::Request &request) {
                   const Row sent = request.children(QStringLiteral("EntidadeFicha"));
                   if (isNew) {
                       Row created = sent;
                       created.insert(QStringLiteral("Entidade"), QStringLiteral("C%1").arg(held.rows.size() + 1));
                       held.rows.append(created);
                       return;
                   }
                   for (Row &row : held.rows) {
                       if (row.value(u"Entidade") == request.elementText(QStringLiteral("Query"))) {
                           for (const auto &[key, value] : sent)
                               row.insert(key, value);
                       }
                   }
               });
    const QStringList listed{"Entidade", "Nome", "Contribuinte"};
    backend.setMobResponder("ReadEntity", [server, listed](const FakeBackend::Request &request) {
        RowList rows;
        for (const Row &row : server->rows) {
            if (row.value(u"Contribuinte") == request.elementText(QStringLiteral("Query")))
                rows.append(_listed(row, listed));
        }
        return FakeBackend::okMobRows(rows);
    });
    backend.setResponder("Entity.Query", [server, listed](const FakeBackend::Request &request) {
        RowList rows;
        for (const Row &row : server->rows) {
            if (row.value(u"Nome").contains(request.elementText(QStringLiteral("Query")), Qt::CaseInsensitive))
                rows.append(_listed(row, listed));
        }
        return FakeBackend::okRows(rows);
    });
    backend.setResponder("Entity.Read", [server](const FakeBackend::Request &request) {
        RowList rows;
        for (const Row &row : server->rows) {
            if (row.value(u"Entidade") == request.elementText(QStringLiteral("Query")))
                rows.append(row);
        }
        return FakeBackend::okRows(rows);
    });
    backend.answerCheckVat({{"PT501964843", {"Padaria Nova", "Rua Direita 1"}}});
    return std::make_unique<PosCardScreen>(backend, isNew ? std::nullopt : std::optional<Row>(server->rows.first()),
                                           withTaxId);
}

// --- the customer card's contacts ------------------------------------------

class PosCardContactScreen : public Screen {
public:
    PosCardContactScreen(FakeBackend &backend, QString operation)
        : _search(_posSession(backend)), _operation(std::move(operation))
    {
        if (!run(_search.edit(Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}})).ok() || !_search.openRecord())
            qFatal("the customer did not open");
        _form = new PosEntityFormController(*_search.openRecord(), false,
                                            PosEntityFormController::callbacksOf(&_search), &_search,
                                            _vatEndpoint(backend));
        _notices = std::make_unique<QSignalSpy>(_form, &PosEntityFormController::notice);
        _form->tabs().selectTab(1);
        if (!QTest::qWaitFor([this] { return _form->tabs().tabRows(1) && !_form->lists().lookupsLoading(); },
                             TestSupport::waitLimitMs))
            qFatal("the contacts were not read");
        _rui = _form->tabs().tabRows(1)->first();
    }
    // The dialog's fields as the user leaves them; a delete sends the row as read.
    QCoro::Task<> write(bool carriable) override
    {
        Row fields = _rui;
        if (_operation != u"Eliminar") {
            fields = _form->tabs().tabDialogFields(1, _operation == u"Criar" ? Row() : _rui);
            fields.insert(QStringLiteral("Nome"), (_operation == u"Criar" ? QStringLiteral("Rita") : QStringLiteral("Rui Silva"))
                                                      + (carriable ? QString() : uncarriable));
            fields.insert(QStringLiteral("Observacoes"), QStringLiteral("Ligar de manhã"));
        } else if (!carriable) {
            // A contact read with a character no request can carry.
            fields.insert(QStringLiteral("Observacoes"), uncarriable);
        }
        _noticesBefore = _notices->size();
        _failure.reset();
        try {
            co_await _form->tabs().executeTab(1, _operation, fields);
        } catch (...) {
            _failure = PosEntityFormController::errorText(std::current_exception());
        }
    }
    // The dialog's failure; after a write that counts as done, the card's notice.
    QString shown() const override
    {
        if (_failure)
            return *_failure;
        return _notices->size() > _noticesBefore ? _notices->last().first().toString() : QString();
    }
    QString notSentWords() const override { return QStringLiteral("não podem ser enviados"); }
    QString refusedWords() const override { return FervText::tr(QStringLiteral("Soap_Bv sem resposta.")); }

private:
    PosEntitySearchController _search;
    QString _operation;
    PosEntityFormController *_form = nullptr; // a child of the search
    std::unique_ptr<QSignalSpy> _notices;
    qsizetype _noticesBefore = 0;
    std::optional<QString> _failure;
    Row _rui;
};

// The customer's contacts: a create adds one with a new code, an update
// writes its fields into the contact, a delete removes it.
std::unique_ptr<Screen> _posCardContact(FakeBackend &backend, std::shared_ptr<Server> server, const QString &operation)
{
    server->rows = {Row{{"Contacto", "2"}, {"Nome", "Rui"}, {"Observacoes", ""}, {"Sistema", "0"}},
                    Row{{"Contacto", "3"}, {"Nome", "Ana"}, {"Observacoes", ""}, {"Sistema", "0"}}};
    serveWrite(backend, operation + QStringLiteral("_Contacto"), server,
               [operation](Server &held, const FakeBackend::Request &request) {
                   Row sent = request.children(QStringLiteral("EntidadeFicha"));
                   if (operation == u"Criar") {
                       sent.insert(QStringLiteral("Contacto"), QString::number(held.rows.size() + 2));
                       held.rows.append(sent);
                       return;
                   }
                   for (qsizetype i = 0; i < held.rows.size(); ++i) {
                       if (held.rows[i].value(u"Contacto") != sent.value(u"Contacto"))
                           continue;
                       if (operation == u"Eliminar") {
                           held.rows.removeAt(i);
                           return;
                       }
                       for (const auto &[key, value] : sent)
                           held.rows[i].insert(key, value);
                   }
               });
    serveRead(backend, QStringLiteral("Entity.Contact.Query"), server);
    backend.setResponder("Entity.Read", [](const FakeBackend::Request &) {
        return FakeBackend::okRows({Row{{"Entidade", "C1"}, {"Nome", "Padaria Central"}}});
    });
    return std::make_unique<PosCardContactScreen>(backend, operation);
}

// --- the salesperson terminal's customer --------------------------------------

class VendedorCustomerScreen : public Screen {
public:
    // `chosen` none: a new customer, with its tax number or by name alone.
    VendedorCustomerScreen(FakeBackend &backend, std::optional<VendedorEntity> chosen, bool withTaxId)
        : _controller(_posSession(backend), nullptr, _vatEndpoint(backend)), _withTaxId(withTaxId)
    {
        _controller.setClock(&_clock); // the number's own lookup waits for a pause that never ends
        if (!chosen)
            _controller.form().newClient();
        else if (!run(_controller.search().selectClient(*chosen)).ok() || !_controller.state().customerChosen())
            qFatal("the customer was not chosen");
        _code = _controller.state().customerCode;
    }
    QCoro::Task<> write(bool carriable) override
    {
        using Field = PosVendedorController::Field;
        for (const auto &[field, value] : _typed())
            _controller.form().setField(field, value);
        _controller.form().setField(Field::notes, QStringLiteral("Entregar de manhã")
                                                      + (carriable ? QString() : uncarriable));
        co_await _controller.form().saveClient();
    }
    QString shown() const override { return _controller.state().notice; }
    QString notSentWords() const override { return PosText::current().ui(QStringLiteral("customerSaveFailed")); }
    QString refusedWords() const override
    {
        return PosText::current().ui(QStringLiteral("customerSaveFailed")) + _refused;
    }
    // The form still holds what was typed, and no customer the re-read
    // found is chosen or offered in place of the one on the form.
    bool keepsTyped() const override
    {
        const PosVendedorController::State &state = _controller.state();
        for (const auto &[field, value] : _typed()) {
            if (state.field(field) != value)
                return false;
        }
        return state.customerCode == _code && state.results.isEmpty();
    }

private:
    QList<std::pair<PosVendedorController::Field, QString>> _typed() const
    {
        using Field = PosVendedorController::Field;
        return {{Field::name, QStringLiteral("Café Central")},
                {Field::taxId, _withTaxId ? QStringLiteral("501964843") : QString()},
                {Field::address, QStringLiteral("Rua Direita 1")},
                {Field::locality, QStringLiteral("Braga")},
                {Field::phone, QStringLiteral("253 000 001")}};
    }

    ManualClock _clock;
    PosVendedorController _controller;
    bool _withTaxId;
    QString _code; // the customer on the form as the write starts: "0" for a new one
};

// The server's customers, kept under the names SaveEntity sends them by;
// "Café Central Lda." was there before. A save with a code writes into that
// customer, one without adds a customer. The search (ReadEntity 2.0) finds
// by number or name and gives code, name and number; ReadEntity 1.0 the
// whole record.
std::unique_ptr<Screen> _vendedorCustomer(FakeBackend &backend, std::shared_ptr<Server> server, bool isNew,
                                          bool withTaxId)
{
    server->rows = {Row{{"Entity", "7"}, {"Name", "Café Central Lda."}, {"VatNumber", "501234560"}, {"Phone", "21"}}};
    serveWriteAnswered(backend, FakeBackend::mobKey("SaveEntity"), server,
                       [](Server &held, const FakeBackend::Request &request) {
                           Row customer = request.children(QStringLiteral("xml"));
                           customer.remove(u"Query");
                           QString code = customer.value(u"Entity");
                           if (code == u"0") {
                               code = QString::number(90 + held.rows.size());
                               customer.insert(QStringLiteral("Entity"), code);
                               held.rows.append(customer);
                           }
                           for (Row &row : held.rows) {
                               if (row.value(u"Entity") == code)
                                   row = customer;
                           }
                           return FakeBackend::ok(FakeBackend::mobPlain(
                               QStringLiteral("<Status>OK</Status><Entidade>%1</Entidade>").arg(code)));
                       });
    backend.setMobResponder("ReadEntity", [server](const FakeBackend::Request &request) {
        const QString query = request.elementText(QStringLiteral("Query")).trimmed();
        const bool record = request.elementText(QStringLiteral("Version")) == u"1.0";
        RowList rows;
        for (const Row &row : server->rows) {
            if (record && row.value(u"Entity") == query)
                rows.append(row);
            else if (!record
                     && (row.value(u"VatNumber") == query || row.value(u"Name").contains(query, Qt::CaseInsensitive)))
                rows.append(_listed(row, {"Entity", "Name", "VatNumber"}));
        }
        return FakeBackend::okMobRows(rows);
    });
    backend.answerCheckVat({{"PT501964843", {"Café Central", "Rua Direita 1"}}});
    std::optional<VendedorEntity> chosen;
    if (!isNew)
        chosen = VendedorEntity{.code = "7", .name = "Café Central Lda."};
    return std::make_unique<VendedorCustomerScreen>(backend, chosen, withTaxId);
}

} // namespace

const Cases &WriteTable::posWrites()
{
    static const Cases cases{
        // A new customer's colleague differs in a field the list read again
        // does not give: only the record tells the two apart.
        {"pos card create",
         {"Entity.Create", "Entity.Read",
          [](FakeBackend &b, auto, auto server) { return _posCard(b, server, true, true); }, {}, false,
          Colleague{"Fax", "253 999 999"}}},
        {"pos card create by name",
         {"Entity.Create", "Entity.Read",
          [](FakeBackend &b, auto, auto server) { return _posCard(b, server, true, false); }, {}, false,
          Colleague{"Fax", "253 999 999"}}},
        // The e-mail emptied: the colleague's keeps one.
        {"pos card update emptying a field",
         {"Entity.Update", "Entity.Read",
          [](FakeBackend &b, auto, auto server) { return _posCard(b, server, false, true); }, {}, false,
          Colleague{"E_Mail", "encomendas@central.pt"}}},
        {"pos card contact create",
         {"Criar_Contacto", "Entity.Contact.Query",
          [](FakeBackend &b, auto, auto server) { return _posCardContact(b, server, "Criar"); }, {}, false,
          Colleague{"Observacoes", "Ligar à tarde"}, 1}},
        {"pos card contact update",
         {"Alterar_Contacto", "Entity.Contact.Query",
          [](FakeBackend &b, auto, auto server) { return _posCardContact(b, server, "Alterar"); }, {}, false,
          Colleague{"Observacoes", "Ligar à tarde"}, 1}},
        // Another user deletes another contact.
        {"pos card contact delete",
         {"Eliminar_Contacto", "Entity.Contact.Query",
          [](FakeBackend &b, auto, auto server) { return _posCardContact(b, server, "Eliminar"); }, {}, false,
          Colleague{"Contacto", "3"}, 1}},
        {"pos vendedor new customer",
         {FakeBackend::mobKey("SaveEntity"), FakeBackend::mobKey("ReadEntity"),
          [](FakeBackend &b, auto, auto server) { return _vendedorCustomer(b, server, true, true); }, {}, false,
          Colleague{"Phone", "253 999 999"}, 1}},
        // "Café Central Lda." is found too, and was there before.
        {"pos vendedor new customer by name",
         {FakeBackend::mobKey("SaveEntity"), FakeBackend::mobKey("ReadEntity"),
          [](FakeBackend &b, auto, auto server) { return _vendedorCustomer(b, server, true, false); }, {}, false,
          Colleague{"Phone", "253 999 999"}, 1}},
        {"pos vendedor customer update",
         {FakeBackend::mobKey("SaveEntity"), FakeBackend::mobKey("ReadEntity"),
          [](FakeBackend &b, auto, auto server) { return _vendedorCustomer(b, server, false, true); }, {}, false,
          Colleague{"Phone", "253 999 999"}}},
    };
    return cases;
}
