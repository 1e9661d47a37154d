/*
 * Puts the starting customers into the back end's DemoCompany and registers the replies that
 * search, read, create and change them, along with their contacts and addresses. The company is
 * the shared state: the responders hold it by shared pointer and look into it on each request, so
 * a saved record shows in the next search. Value lists that depend on no query are built once and
 * registered as fixed replies. A refused write comes back as a row with an error text, inside a
 * reply that is itself ok. The free functions read the same company and cope with a back end that
 * has none.
 */
#include "demo_pos_customers.h"

#include "demo_company.h"
#include "fake_backend.h"

#include <QHash>
#include <algorithm>
#include <memory>

namespace {

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// A refusal is one row with Erro "1" in an otherwise ok reply, so a caller has to look at the row,
// not at the reply's status, to see that a write failed.
FakeBackend::Reply _error(const QString &text, const QString &code)
{
    return _rows({Row{{"Erro", "1"}, {"Erro_Texto", text}, {"Codigo_Erro", code}}});
}

// The comparison is exact, so callers trim or fold first if they need to. The first match wins,
// and -1 means that no row has the value.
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
    // Names dropped from the incoming fields, since the record keeps its data under the Portuguese
    // keys. Email is among them, so an address gets into the record only by way of E_Mail below.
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
    // The test is for the key, not for a text: an E_Mail sent empty still sets Email to empty,
    // which is how an address is cleared.
    if (fields.contains(u"E_Mail"))
        record.insert(QStringLiteral("Email"), fields.value(u"E_Mail")); // the list reads Email
    return record;
}

// Gives the code of the customer that already has the tax number, or an empty text when it is
// free. An update passes its own code as `except`, so that saving a record with its number
// unchanged is not refused.
QString _taxHolder(const DemoCompany &company, const QString &taxId, const QString &except)
{
    const QString number = taxId.trimmed();
    // A missing number and 999999990, which the document rows write for a customer without one,
    // may be shared by many customers.
    if (number.isEmpty() || number == u"999999990")
        return {};
    for (const Row &customer : company.customers()) {
        if (customer.value(u"Contribuinte").trimmed() == number && customer.value(u"Entidade") != except)
            return customer.value(u"Entidade");
    }
    return {};
}

// Each lookup names its code column differently ("Pais", "Estado", "Prazo_Pagamento"), so the
// caller gives the key; the text is under Descricao in each list. The literals are read as UTF-8
// to keep their accents.
RowList _list(std::initializer_list<std::pair<const char *, const char *>> entries, const QString &codeKey)
{
    RowList rows;
    for (const auto &[code, description] : entries)
        rows.append(Row{{codeKey, QString::fromUtf8(code)}, {"Descricao", QString::fromUtf8(description)}});
    return rows;
}

RowList _states(const QString &country)
{
    // " pt" and "PT" give the same list. A country without states here, such as FR, gives an empty
    // list and no error.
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
    // The key is country and state joined by a bar, the form the query itself has: "pt|11" is
    // raised to "PT|11" and gives Lisboa, Sintra and Cascais. A pair that is not in the table,
    // such as "ES|B", gives no rows.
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
FakeBackend::Reply _writeSubRecord(DemoCompany &company, QHash<QString, RowList> &lists, const QString &codeKey,
                                   const QString &operation, const FakeBackend::Request &request)
{
    const QString entity = request.elementText(QStringLiteral("Query")).trimmed();
    // This check must come before `lists[entity]` below, because that operator adds an empty list
    // for a code it does not know.
    if (company.customer(entity).isEmpty())
        return _error(QStringLiteral("Entidade desconhecida."), QStringLiteral("Erro_Entidade"));
    const Row fields = request.children(QStringLiteral("EntidadeFicha"));
    // A reference into the hash, so the changes below reach the company's own list. It holds only
    // as long as nothing else is inserted into the hash.
    RowList &rows = lists[entity];
    const qsizetype at = _find(rows, codeKey, fields.value(codeKey));
    if (operation == u"Criar") {
        Row row = fields;
        // The number comes from the company's counter, which contacts and addresses both draw on,
        // and replaces any code the client sent. The reply hands it back, as a later change or
        // delete must name it.
        row.insert(codeKey, QString::number(company.nextSubRecord()));
        row.insert(QStringLiteral("Sistema"), QStringLiteral("0"));
        rows.append(row);
        return _rows({Row{{codeKey, row.value(codeKey)}, {"Confirmado", "1"}}});
    }
    // Only changing and deleting need an existing row, so the search result is tested after the
    // creation branch has returned.
    if (at < 0)
        return _error(QStringLiteral("Registo desconhecido."), QStringLiteral("Erro_Registo"));
    // Whatever is not "Criar" or "Eliminar" is taken as a change. A change merges: a field that
    // was sent replaces the kept one, even with an empty text, and a field left out stays as it
    // was.
    if (operation == u"Eliminar")
        rows.removeAt(at);
    else
        for (const auto &[key, value] : fields)
            rows[at].insert(key, value);
    return _rows({Row{{"Confirmado", "1"}}});
}


// The record and the sub-records a customer of the list starts with.
void _keepCustomer(DemoCompany &company, Row customer)
{
    // Works on its own copy of the row. A customer with Localidade "Coimbra" and no postal
    // description gets "COIMBRA"; one without a locality is left as it is.
    if (customer.value(u"Descricao_Postal").trimmed().isEmpty() && !customer.value(u"Localidade").isEmpty())
        customer.insert(QStringLiteral("Descricao_Postal"), customer.value(u"Localidade").toUpper());
    // The row must bring its own code: the contacts and addresses below are filed under it, not
    // under the code that saveCustomer returns.
    const QString code = customer.value(u"Entidade");
    // A customer the company already knows is not overwritten by the starting list.
    if (company.customer(code).isEmpty())
        company.saveCustomer(customer);
    // Installing passes over the same customer twice, so the first contact is made only while the
    // code has no list yet. It carries Sistema "1", where contacts created by request get "0".
    if (!company.contacts().contains(code))
        company.contacts().insert(code, {Row{{"Contacto", QString::number(company.nextSubRecord())},
                                             {"Nome", "Geral"},
                                             {"Observacoes", customer.value(u"Telefone")},
                                             {"Sistema", "1"},
                                             {"Data", "2026-01-05"}}});
    // The main address is worked out from the stored record, so this has to follow the save above.
    if (!company.addresses().contains(code))
        company.addresses().insert(code, {company.mainAddressOf(company.customer(code))});
}

} // namespace

RowList demoCustomerList(const FakeBackend &backend)
{
    // A back end without a company gives a null pointer here, which is answered with an empty
    // list.
    const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend);
    return company ? company->customers() : RowList();
}

QString demoCustomerAddress(const Row &customer)
{
    // The outer trim removes the space that join leaves when one part is empty: "Rua da Sofia"
    // without a number would otherwise end in a blank.
    const QString street = QStringList{customer.value(u"Morada1").trimmed(), customer.value(u"Numero").trimmed()}
                               .join(u' ')
                               .trimmed();
    const QString place = QStringList{customer.value(u"Codigo_Postal").trimmed(), customer.value(u"Localidade").trimmed()}
                              .join(u' ')
                              .trimmed();
    QStringList parts;
    // Empty parts are left out before joining, so a customer with only a place reads "3000-389
    // Coimbra", without leading commas.
    for (const QString &part : {street, customer.value(u"Morada2").trimmed(), place}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

Row demoCustomer(const FakeBackend &backend, const QString &code)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend);
    return company ? company->customer(code) : Row();
}

int demoCreatedCustomerCount(const FakeBackend &backend)
{
    const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend);
    return company ? int(company->createdCustomers().size()) : 0;
}

void installDemoCustomers(FakeBackend &backend, const RowList &list)
{
    // The result is used without a null test, unlike the one from `of` in the readers above.
    const std::shared_ptr<DemoCompany> company = DemoCompany::on(backend);
    for (const Row &customer : list)
        _keepCustomer(*company, customer);
    // The second pass covers customers the company had from elsewhere, giving them contacts and
    // addresses too. It walks a copy, because _keepCustomer can save into the company's list
    // meanwhile.
    const RowList known = company->customers();
    for (const Row &customer : known)
        _keepCustomer(*company, customer);

    backend.setResponder(QStringLiteral("Entity.Initial.Read"),
                         [company](const FakeBackend::Request &) { return _rows(company->customers()); });
    backend.setResponder(QStringLiteral("Entity.Query"), [company](const FakeBackend::Request &request) {
        // An empty query is contained in every text, so it lists all customers. Case is levelled
        // but accents are not: "jose" does not find "José".
        const QString query = request.elementText(QStringLiteral("Query")).trimmed().toLower();
        RowList found;
        for (const Row &customer : company->customers()) {
            for (QStringView key : {u"Nome", u"Entidade", u"Contribuinte"}) {
                if (customer.value(key).toLower().contains(query)) {
                    // The search names the address on one line, as the
                    // service order shows it.
                    Row row = customer;
                    // Morada is added to the copy that goes into the reply; the stored record does
                    // not get it.
                    row.insert(QStringLiteral("Morada"), demoCustomerAddress(customer));
                    found.append(row);
                    // One matching key is enough. Without the break, a customer whose name and
                    // code both match would be listed twice.
                    break;
                }
            }
        }
        return _rows(found);
    });
    backend.setResponder(QStringLiteral("Entity.Read"), [company](const FakeBackend::Request &request) {
        const Row customer = company->customer(request.elementText(QStringLiteral("Query")).trimmed());
        // An unknown code is answered with no rows, not with an error row as the writes do.
        return _rows(customer.isEmpty() ? RowList() : RowList{customer});
    });
    backend.setResponder(QStringLiteral("Entity.Create"), [company](const FakeBackend::Request &request) {
        Row record = _record(request.children(QStringLiteral("EntidadeFicha")));
        if (record.value(u"Nome").trimmed().isEmpty())
            return _error(QStringLiteral("O nome é obrigatório."), QStringLiteral("Erro_Nome"));
        // No code is excepted, since the new customer has none yet: any holder of the number
        // refuses the creation.
        if (const QString holder = _taxHolder(*company, record.value(u"Contribuinte"), {}); !holder.isEmpty())
            return _error(QStringLiteral("O contribuinte já pertence à entidade %1.").arg(holder),
                          QStringLiteral("Erro_Contribuinte_Duplicado"));
        // saveCustomer updates when it is given a code, so one sent by the client is removed to
        // make sure a new customer is created.
        record.remove(u"Entidade");
        const QString code = company->saveCustomer(record);
        // The new customer gets its main address at once, built from the record as it was saved,
        // so that the address query has something to show.
        company->addresses().insert(code, {company->mainAddressOf(company->customer(code))});
        return _rows({Row{{"Entidade", code}, {"Confirmado", "1"}}});
    });
    backend.setResponder(QStringLiteral("Entity.Update"), [company](const FakeBackend::Request &request) {
        const QString code = request.elementText(QStringLiteral("Query")).trimmed();
        if (company->customer(code).isEmpty())
            return _error(QStringLiteral("Entidade desconhecida."), QStringLiteral("Erro_Entidade"));
        Row record = _record(request.children(QStringLiteral("EntidadeFicha")));
        if (const QString holder = _taxHolder(*company, record.value(u"Contribuinte"), code); !holder.isEmpty())
            return _error(QStringLiteral("O contribuinte já pertence à entidade %1.").arg(holder),
                          QStringLiteral("Erro_Contribuinte_Duplicado"));
        // The code in Query decides which record is written, whatever code the form itself
        // carried.
        record.insert(QStringLiteral("Entidade"), code);
        company->saveCustomer(record);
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
         _list({{"00", "Geral"}, {"CAF", "Cafetaria"}, {"RES", "Restauração"}, {"COM", "Comércio"}},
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
    // These lists are the same for every request, so each reply is built once here. States and
    // cities depend on the query and get responders below.
    for (auto it = lists.begin(); it != lists.end(); ++it)
        backend.setReply(it.key(), _rows(it.value()));
    backend.setResponder(QStringLiteral("Lookup.State"), [](const FakeBackend::Request &request) {
        return _rows(_states(request.elementText(QStringLiteral("Query"))));
    });
    backend.setResponder(QStringLiteral("Lookup.City"), [](const FakeBackend::Request &request) {
        return _rows(_cities(request.elementText(QStringLiteral("Query"))));
    });

    // Sub-records.
    backend.setResponder(QStringLiteral("Entity.Contact.Query"), [company](const FakeBackend::Request &request) {
        // value() gives an empty list for an unknown customer without adding an entry for it.
        return _rows(company->contacts().value(request.elementText(QStringLiteral("Query")).trimmed()));
    });
    backend.setResponder(QStringLiteral("Entity.Address.Query"), [company](const FakeBackend::Request &request) {
        return _rows(company->addresses().value(request.elementText(QStringLiteral("Query")).trimmed()));
    });
    // Registers "Criar_Contacto", "Alterar_Contacto", "Eliminar_Contacto" and the same three for
    // addresses. The operation's name is captured by copy, as the responders outlive the loop.
    for (const char *operation : {"Criar", "Alterar", "Eliminar"}) {
        const QString name = QString::fromLatin1(operation);
        backend.setResponder(name + QStringLiteral("_Contacto"), [company, name](const FakeBackend::Request &request) {
            return _writeSubRecord(*company, company->contacts(), QStringLiteral("Contacto"), name, request);
        });
        backend.setResponder(name + QStringLiteral("_Morada"), [company, name](const FakeBackend::Request &request) {
            return _writeSubRecord(*company, company->addresses(), QStringLiteral("Codigo_Morada"), name, request);
        });
        // The _Maps writes work on the same address list, by the same code, as the _Morada ones.
        backend.setResponder(name + QStringLiteral("_Maps"), [company, name](const FakeBackend::Request &request) {
            return _writeSubRecord(*company, company->addresses(), QStringLiteral("Codigo_Morada"), name, request);
        });
    }
    backend.setReply(QStringLiteral("Ver_Marca_Modelo"), _rows({}));
    backend.setReply(
        QStringLiteral("Ver_Precos"),
        _rows(
            {Row{{"Referencia", "CAF01"}, {"Descricao", "Café expresso"}, {"Preco", "0,70"}, {"Data", "2026-01-05"}}}));
}
