#include "demo_pos_customers.h"

#include "demo_store.h"
#include "fake_backend.h"

#include <QHash>
#include <algorithm>
#include <memory>

namespace {

struct DemoEntities {
    RowList customers;
    QHash<QString, RowList> contacts; // entity code → contacts
    QHash<QString, RowList> addresses; // entity code → addresses
    int lastCode = 0;
    int lastSubRecord = 0;
    QStringList created; // codes of the customers created while the back end runs
};

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

FakeBackend::Reply _error(const QString &text, const QString &code)
{
    return _rows({Row{{"Erro", "1"}, {"Erro_Texto", text}, {"Codigo_Erro", code}}});
}

qsizetype _find(const RowList &rows, QStringView key, const QString &value)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].value(key) == value)
            return i;
    }
    return -1;
}

// The Portuguese keys of a saved record, as the server keeps them.
Row _record(const Row &fields)
{
    static const QStringList english{"Codigo",
                                     "Entity",
                                     "Name",
                                     "Country",
                                     "Activity",
                                     "VatNumber",
                                     "Address",
                                     "Number",
                                     "Address_",
                                     "District",
                                     "State",
                                     "City",
                                     "StateRegistration",
                                     "MunicipalRegistration",
                                     "ZipCode",
                                     "Zip",
                                     "Contact",
                                     "Phone",
                                     "Mobile",
                                     "Email",
                                     "Note",
                                     "Type"};
    Row record;
    for (const auto &[key, value] : fields) {
        if (!english.contains(key))
            record.insert(key, value);
    }
    if (fields.contains(u"E_Mail"))
        record.insert(QStringLiteral("Email"), fields.value(u"E_Mail")); // the list reads Email
    return record;
}

QString _taxHolder(const DemoEntities &state, const QString &taxId, const QString &except)
{
    const QString number = taxId.trimmed();
    if (number.isEmpty() || number == u"999999990")
        return {};
    for (const Row &customer : state.customers) {
        if (customer.value(u"Contribuinte").trimmed() == number && customer.value(u"Entidade") != except)
            return customer.value(u"Entidade");
    }
    return {};
}

RowList _list(std::initializer_list<std::pair<const char *, const char *>> entries, const QString &codeKey)
{
    RowList rows;
    for (const auto &[code, description] : entries)
        rows.append(Row{{codeKey, QString::fromUtf8(code)}, {"Descricao", QString::fromUtf8(description)}});
    return rows;
}

RowList _states(const QString &country)
{
    const QString code = country.trimmed().toUpper();
    if (code == u"PT")
        return _list({{"11", "Lisboa"}, {"13", "Porto"}, {"06", "Coimbra"}, {"08", "Faro"}, {"03", "Braga"}},
                     QStringLiteral("Estado"));
    if (code == u"ES")
        return _list({{"M", "Madrid"}, {"B", "Barcelona"}, {"SE", "Sevilla"}}, QStringLiteral("Estado"));
    if (code == u"BR")
        return _list({{"SP", "São Paulo"}, {"RJ", "Rio de Janeiro"}}, QStringLiteral("Estado"));
    return {};
}

RowList _cities(const QString &query)
{
    static const QHash<QString, QList<std::pair<const char *, const char *>>> cities{
        {"PT|11", {{"1106", "Lisboa"}, {"1111", "Sintra"}, {"1105", "Cascais"}}},
        {"PT|13", {{"1312", "Porto"}, {"1317", "Vila Nova de Gaia"}, {"1308", "Matosinhos"}}},
        {"PT|06", {{"0603", "Coimbra"}, {"0605", "Figueira da Foz"}}},
        {"PT|08", {{"0805", "Faro"}, {"0808", "Loulé"}}},
        {"PT|03", {{"0303", "Braga"}, {"0308", "Guimarães"}}},
        {"ES|M", {{"28079", "Madrid"}, {"28005", "Alcalá de Henares"}}},
        {"BR|SP", {{"3550308", "São Paulo"}, {"3509502", "Campinas"}}},
    };
    RowList rows;
    for (const auto &[code, name] : cities.value(query.trimmed().toUpper()))
        rows.append(Row{{"Municipio", QString::fromUtf8(code)}, {"Descricao", QString::fromUtf8(name)}});
    return rows;
}

// Creates, changes or deletes a sub-record of a customer's list.
FakeBackend::Reply _writeSubRecord(DemoEntities &state, QHash<QString, RowList> &lists, const QString &codeKey,
                                   const QString &operation, const FakeBackend::Request &request)
{
    const QString entity = request.elementText(QStringLiteral("Query")).trimmed();
    if (_find(state.customers, u"Entidade", entity) < 0)
        return _error(QStringLiteral("Entidade desconhecida."), QStringLiteral("Erro_Entidade"));
    const Row fields = request.children(QStringLiteral("EntidadeFicha"));
    RowList &rows = lists[entity];
    const qsizetype at = _find(rows, codeKey, fields.value(codeKey));
    if (operation == u"Criar") {
        Row row = fields;
        row.insert(codeKey, QString::number(++state.lastSubRecord));
        row.insert(QStringLiteral("Sistema"), QStringLiteral("0"));
        rows.append(row);
        return _rows({Row{{codeKey, row.value(codeKey)}, {"Confirmado", "1"}}});
    }
    if (at < 0)
        return _error(QStringLiteral("Registo desconhecido."), QStringLiteral("Erro_Registo"));
    if (operation == u"Eliminar")
        rows.removeAt(at);
    else
        for (const auto &[key, value] : fields)
            rows[at].insert(key, value);
    return _rows({Row{{"Confirmado", "1"}}});
}

// A customer's own address, the first of its addresses.
Row _mainAddress(DemoEntities &state, const Row &customer)
{
    return Row{{"Codigo_Morada", QString::number(++state.lastSubRecord)},
               {"Morada", customer.value(u"Morada1")},
               {"Numero", customer.value(u"Numero")},
               {"Localidade", customer.value(u"Localidade")},
               {"Pais", customer.value(u"Pais")},
               {"Codigo_Postal", customer.value(u"Codigo_Postal")},
               {"Descricao_Postal", customer.value(u"Descricao_Postal")},
               {"Correspondencia", "1"},
               {"Sistema", "1"}};
}

QHash<const FakeBackend *, RowList> &_customerLists()
{
    static QHash<const FakeBackend *, RowList> lists;
    return lists;
}

} // namespace

RowList demoCustomerList(const FakeBackend &backend)
{
    return _customerLists().value(&backend);
}

QString demoCustomerAddress(const Row &customer)
{
    const QString street = QStringList{customer.value(u"Morada1").trimmed(), customer.value(u"Numero").trimmed()}
                               .join(u' ')
                               .trimmed();
    const QString place = QStringList{customer.value(u"Codigo_Postal").trimmed(), customer.value(u"Localidade").trimmed()}
                              .join(u' ')
                              .trimmed();
    QStringList parts;
    for (const QString &part : {street, customer.value(u"Morada2").trimmed(), place}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

Row demoCustomer(const FakeBackend &backend, const QString &code)
{
    const RowList customers = demoCustomerList(backend);
    const qsizetype at = _find(customers, u"Entidade", code);
    return at < 0 ? Row() : customers[at];
}

int demoCreatedCustomerCount(const FakeBackend &backend)
{
    const std::shared_ptr<DemoEntities> state = DemoStore<DemoEntities>::of(backend);
    return state ? int(state->created.size()) : 0;
}

void installDemoCustomers(FakeBackend &backend, const RowList &list)
{
    auto state = std::make_shared<DemoEntities>();
    DemoStore<DemoEntities>::keep(backend, state);
    RowList customers = list;
    for (Row &customer : customers) {
        if (customer.value(u"Descricao_Postal").trimmed().isEmpty() && !customer.value(u"Localidade").isEmpty())
            customer.insert(QStringLiteral("Descricao_Postal"), customer.value(u"Localidade").toUpper());
    }
    state->customers = customers;
    if (!_customerLists().contains(&backend))
        QObject::connect(&backend, &QObject::destroyed, [key = &backend] { _customerLists().remove(key); });
    _customerLists().insert(&backend, customers);
    for (const Row &customer : customers) {
        const QString code = customer.value(u"Entidade");
        state->lastCode = std::max(state->lastCode, code.mid(1).toInt());
        state->contacts.insert(code,
                               {Row{{"Contacto", QString::number(++state->lastSubRecord)},
                                    {"Nome", "Geral"},
                                    {"Observacoes", customer.value(u"Telefone")},
                                    {"Sistema", "1"},
                                    {"Data", "2026-01-05"}}});
        state->addresses.insert(code, {_mainAddress(*state, customer)});
    }

    backend.setResponder(QStringLiteral("Entity.Initial.Read"),
                         [state](const FakeBackend::Request &) { return _rows(state->customers); });
    backend.setResponder(QStringLiteral("Entity.Query"), [state](const FakeBackend::Request &request) {
        const QString query = request.elementText(QStringLiteral("Query")).trimmed().toLower();
        RowList found;
        for (const Row &customer : std::as_const(state->customers)) {
            for (QStringView key : {u"Nome", u"Entidade", u"Contribuinte"}) {
                if (customer.value(key).toLower().contains(query)) {
                    // The search names the address on one line, as the
                    // service order shows it.
                    Row row = customer;
                    row.insert(QStringLiteral("Morada"), demoCustomerAddress(customer));
                    found.append(row);
                    break;
                }
            }
        }
        return _rows(found);
    });
    backend.setResponder(QStringLiteral("Entity.Read"), [state](const FakeBackend::Request &request) {
        const qsizetype at = _find(state->customers, u"Entidade",
                                   request.elementText(QStringLiteral("Query")).trimmed());
        return _rows(at < 0 ? RowList() : RowList{state->customers[at]});
    });
    backend.setResponder(QStringLiteral("Entity.Create"), [state](const FakeBackend::Request &request) {
        Row record = _record(request.children(QStringLiteral("EntidadeFicha")));
        if (record.value(u"Nome").trimmed().isEmpty())
            return _error(QStringLiteral("O nome é obrigatório."), QStringLiteral("Erro_Nome"));
        if (const QString holder = _taxHolder(*state, record.value(u"Contribuinte"), {}); !holder.isEmpty())
            return _error(QStringLiteral("O contribuinte já pertence à entidade %1.").arg(holder),
                          QStringLiteral("Erro_Contribuinte_Duplicado"));
        const QString code = QStringLiteral("C%1").arg(++state->lastCode, 4, 10, QLatin1Char('0'));
        record.insert(QStringLiteral("Entidade"), code);
        state->customers.append(record);
        state->created.append(code);
        state->addresses.insert(code, {_mainAddress(*state, record)});
        return _rows({Row{{"Entidade", code}, {"Confirmado", "1"}}});
    });
    backend.setResponder(QStringLiteral("Entity.Update"), [state](const FakeBackend::Request &request) {
        const QString code = request.elementText(QStringLiteral("Query")).trimmed();
        const qsizetype at = _find(state->customers, u"Entidade", code);
        if (at < 0)
            return _error(QStringLiteral("Entidade desconhecida."), QStringLiteral("Erro_Entidade"));
        const Row record = _record(request.children(QStringLiteral("EntidadeFicha")));
        if (const QString holder = _taxHolder(*state, record.value(u"Contribuinte"), code); !holder.isEmpty())
            return _error(QStringLiteral("O contribuinte já pertence à entidade %1.").arg(holder),
                          QStringLiteral("Erro_Contribuinte_Duplicado"));
        for (const auto &[key, value] : record)
            state->customers[at].insert(key, value);
        return _rows({Row{{"Entidade", code}, {"Confirmado", "1"}}});
    });

    // Value lists of the record card.
    const QHash<QString, RowList> lists{
        {"Lookup.Country",
         _list({{"PT", "Portugal"},
                {"ES", "Espanha"},
                {"FR", "França"},
                {"DE", "Alemanha"},
                {"IT", "Itália"},
                {"EL", "Grécia"},
                {"BR", "Brasil"},
                {"GB", "Reino Unido"}},
               QStringLiteral("Pais"))},
        {"Lookup.Activity",
         _list({{"00", "Geral"}, {"01", "Comércio"}, {"02", "Restauração"}, {"03", "Serviços"}},
               QStringLiteral("Actividade"))},
        {"Lookup.EntityType", _list({{"C", "Cliente"}, {"S", "Fornecedor"}}, QStringLiteral("Tipo_Entidade"))},
        {"Lookup.PriceType",
         _list({{"1", "Preço de venda 1"}, {"2", "Preço de venda 2"}, {"3", "Revenda"}}, QStringLiteral("Tipo_Preco"))},
        {"Lookup.PaymentTerm",
         _list({{"0", "Pronto pagamento"}, {"30", "30 dias"}, {"60", "60 dias"}}, QStringLiteral("Prazo_Pagamento"))},
        {"Lookup.Vat",
         _list({{"N", "Normal 23%"}, {"I", "Intermédia 13%"}, {"R", "Reduzida 6%"}, {"E", "Isento"}},
               QStringLiteral("Codigo_Iva_Empresa"))},
        {"Lookup.Seller",
         _list({{"demo", "Utilizador de demonstração"}, {"ana", "Ana Vendas"}}, QStringLiteral("Utilizador"))},
    };
    for (auto it = lists.begin(); it != lists.end(); ++it)
        backend.setReply(it.key(), _rows(it.value()));
    backend.setResponder(QStringLiteral("Lookup.State"), [](const FakeBackend::Request &request) {
        return _rows(_states(request.elementText(QStringLiteral("Query"))));
    });
    backend.setResponder(QStringLiteral("Lookup.City"), [](const FakeBackend::Request &request) {
        return _rows(_cities(request.elementText(QStringLiteral("Query"))));
    });

    // Sub-records.
    backend.setResponder(QStringLiteral("Entity.Contact.Query"), [state](const FakeBackend::Request &request) {
        return _rows(state->contacts.value(request.elementText(QStringLiteral("Query")).trimmed()));
    });
    backend.setResponder(QStringLiteral("Entity.Address.Query"), [state](const FakeBackend::Request &request) {
        return _rows(state->addresses.value(request.elementText(QStringLiteral("Query")).trimmed()));
    });
    for (const char *operation : {"Criar", "Alterar", "Eliminar"}) {
        const QString name = QString::fromLatin1(operation);
        backend.setResponder(name + QStringLiteral("_Contacto"), [state, name](const FakeBackend::Request &request) {
            return _writeSubRecord(*state, state->contacts, QStringLiteral("Contacto"), name, request);
        });
        backend.setResponder(name + QStringLiteral("_Morada"), [state, name](const FakeBackend::Request &request) {
            return _writeSubRecord(*state, state->addresses, QStringLiteral("Codigo_Morada"), name, request);
        });
        backend.setResponder(name + QStringLiteral("_Maps"), [state, name](const FakeBackend::Request &request) {
            return _writeSubRecord(*state, state->addresses, QStringLiteral("Codigo_Morada"), name, request);
        });
    }
    backend.setReply(QStringLiteral("Ver_Marca_Modelo"), _rows({}));
    backend.setReply(
        QStringLiteral("Ver_Precos"),
        _rows(
            {Row{{"Referencia", "CAF01"}, {"Descricao", "Café expresso"}, {"Preco", "0,70"}, {"Data", "2026-01-05"}}}));
}
