/*
 * Fills the demo shop with what a salesperson's session needs: the sign-in user, customers, a
 * second delivery address, and state and city lookups. The rows are built here and handed to the
 * DemoCompany that the DemoPos holds, so other code working on that company sees the same
 * customers and addresses. Customers come first, because the address step then searches the
 * company's list by tax number and finds the Spanish customer whether it was just saved or already
 * there. Cities refer to states by country and state code, so the two tables have to agree.
 */
#include "demo_vendedor.h"

#include "demo_pos.h"
#include "fake_backend.h"

#include <QHash>

namespace {

using Request = FakeBackend::Request;

// Customers the salesperson visits, for a company without a customer list.
const RowList &_customers()
{
    // Built on the first call and kept for the program's life, so callers share one read-only
    // list. The tax number "B12345674" is also what installDemoVendedor searches for: changed here
    // alone, that customer would get no warehouse.
    static const RowList customers{
        {{"Entidade", "201"},
         {"Nome", "Mercearia do Bairro, Lda."},
         {"Contribuinte", "501964843"},
         {"Pais", "PT"},
         {"Actividade", "COM"},
         {"Cor", "Green"},
         {"Morada1", "Rua do Ouro"},
         {"Numero", "12"},
         {"Localidade", "Lisboa"},
         {"Estado_Descricao", "Lisboa"},
         {"Municipio_Descricao", "Lisboa"},
         {"Codigo_Postal", "1100-061"},
         {"Descricao_Postal", "Lisboa"},
         {"Nome_Contacto", "Rui Marques"},
         {"Telefone", "213 000 145"},
         {"Email", "encomendas@mercearia-bairro.example.pt"}},
        {{"Entidade", "202"},
         {"Nome", "Pastelaria Doce Lar"},
         {"Contribuinte", ""},
         {"Pais", "PT"},
         {"Actividade", "CAF"},
         {"Cor", "Yellow"},
         {"Morada1", "Largo do Pelourinho"},
         {"Numero", "3"},
         {"Localidade", "Braga"},
         {"Estado_Descricao", "Braga"},
         {"Codigo_Postal", "4700-320"},
         {"Descricao_Postal", "Braga"},
         {"Telemovel", "936 410 220"},
         {"Observacoes", "Entregas só de manhã."}},
        {{"Entidade", "203"},
         {"Nome", "Distribuciones Norte, S.L."},
         {"Contribuinte", "B12345674"},
         {"Pais", "ES"},
         {"Actividade", "COM"},
         {"Cor", "Blue"},
         {"Morada1", "Calle Mayor"},
         {"Numero", "5"},
         {"Localidade", "Madrid"},
         {"Codigo_Postal", "28013"},
         {"Descricao_Postal", "Madrid"},
         {"Nome_Contacto", "Lucía Fernández"},
         {"Telefone", "+34 910 000 120"},
         {"Email", "pedidos@distribuciones-norte.example.es"}},
    };
    return customers;
}

// A second delivery address of the Spanish customer: its warehouse.
Row _warehouse(const QString &code)
{
    // The caller passes the address code, since it has to come from the company's own numbering;
    // the rest of the row is fixed.
    return Row{{"Codigo_Morada", code},
               {"Morada", "Almacén: Polígono Industrial Sur"},
               {"Numero", "8"},
               {"Localidade", "Getafe"},
               {"Pais", "ES"},
               {"Codigo_Postal", "28906"},
               {"Descricao_Postal", "Getafe"},
               {"Correspondencia", "0"},
               {"Sistema", "0"}};
}

RowList _states()
{
    RowList rows;
    // These rows differ only in code and name, so the loop adds the country. Codes are text
    // because the leading zero counts: "03" has to equal the state code in the city rows.
    const QList<std::pair<const char *, const char *>> portugal{
        {"01", "Aveiro"}, {"03", "Braga"},   {"06", "Coimbra"},  {"08", "Faro"},
        {"11", "Lisboa"}, {"13", "Porto"},   {"15", "Setúbal"},  {"16", "Viana do Castelo"}};
    for (const auto &[code, name] : portugal)
        rows.append(Row{{"Pais", "PT"}, {"Codigo", code}, {"Descricao", name}});
    // The other countries write their country out row by row. Greece stands under "EL" here and in
    // _cities(); the "GR" inside its city code plays no part in the match.
    rows.append(Row{{"Pais", "BR"}, {"Codigo", "MG"}, {"Descricao", "Minas Gerais"}});
    rows.append(Row{{"Pais", "BR"}, {"Codigo", "RS"}, {"Descricao", "Rio Grande do Sul"}});
    rows.append(Row{{"Pais", "ES"}, {"Codigo", "B"}, {"Descricao", "Barcelona"}});
    rows.append(Row{{"Pais", "ES"}, {"Codigo", "BI"}, {"Descricao", "Bizkaia"}});
    rows.append(Row{{"Pais", "ES"}, {"Codigo", "M"}, {"Descricao", "Madrid"}});
    rows.append(Row{{"Pais", "EL"}, {"Codigo", "I"}, {"Descricao", "Ática"}});
    rows.append(Row{{"Pais", "FR"}, {"Codigo", "IDF"}, {"Descricao", "Île-de-France"}});
    rows.append(Row{{"Pais", "XK"}, {"Codigo", "PR"}, {"Descricao", "Prishtinë"}});
    return rows;
}

RowList _cities()
{
    struct City {
        const char *country;
        const char *state;
        const char *code;
        const char *name;
    };
    // Each country and state pair has to exist in _states(). Braga, for example, has state "03"
    // and code "0303". Only the Portuguese city codes begin with their state code (Madrid is
    // "28079" in state "M"), so the state needs a column of its own.
    static const City cities[] = {
        {"PT", "03", "0303", "Braga"},         {"PT", "03", "0312", "Guimarães"},
        {"PT", "08", "0805", "Faro"},          {"PT", "08", "0808", "Loulé"},
        {"PT", "11", "1105", "Cascais"},       {"PT", "11", "1106", "Lisboa"},
        {"PT", "11", "1107", "Loures"},        {"PT", "11", "1111", "Sintra"},
        {"PT", "13", "1308", "Matosinhos"},    {"PT", "13", "1312", "Porto"},
        {"PT", "13", "1317", "Vila Nova de Gaia"}, {"PT", "01", "0105", "Aveiro"},
        {"PT", "06", "0603", "Coimbra"},       {"PT", "15", "1512", "Setúbal"},
        {"PT", "16", "1609", "Viana do Castelo"},
        {"BR", "MG", "3106200", "Belo Horizonte"}, {"BR", "MG", "3170206", "Uberlândia"},
        {"BR", "RS", "4314902", "Porto Alegre"},
        {"ES", "B", "08019", "Barcelona"},     {"ES", "BI", "48020", "Bilbao"},
        {"ES", "M", "28079", "Madrid"},        {"ES", "M", "28005", "Alcalá de Henares"},
        {"EL", "I", "GR-I-01", "Atenas"},      {"FR", "IDF", "75056", "Paris"},
        {"XK", "PR", "XK-PR-01", "Prishtinë"},
    };
    RowList rows;
    // "Estado" carries the state's "Codigo", not its name; together with "Pais" it ties a city to
    // its state.
    for (const City &city : cities)
        rows.append(Row{{"Pais", city.country}, {"Estado", city.state}, {"Codigo", city.code}, {"Descricao", city.name}});
    return rows;
}

} // namespace

QList<DemoSignInUser> demoVendedorUsers()
{
    return {{QStringLiteral("vendedor"), QStringLiteral("vendedor"),
             Row{{"Nivel", "2"}, {"POS", "0"}, {"Vendedor", "1"}, {"Utilizador", "vendedor"}}}};
}

void installDemoVendedor(FakeBackend &backend, const std::shared_ptr<DemoPos> &pos)
{
    Q_UNUSED(backend);
    // Both pointers are used without a check, so pos and its company have to exist by now. Taking
    // a reference makes the changes below reach the shop's own company, not a copy.
    DemoCompany &company = *pos->company();
    // The salesperson's customers are the company's; a company without a
    // customer list takes these, under codes of a list.
    if (company.customers().isEmpty()) {
        // Each row is copied on purpose: the shared list is const, and one key is taken out before
        // saving.
        for (Row customer : _customers()) {
            customer.remove(u"Entidade");
            company.saveCustomer(customer);
        }
    }
    // Distribuciones Norte delivers to its warehouse too.
    for (const Row &customer : company.customers()) {
        // Matched by tax number, because the code "203" was dropped above and the company's own
        // code may differ. The search also covers a company that came with its own customers.
        if (customer.value(u"Contribuinte") != u"B12345674")
            continue;
        const QString code = customer.value(u"Entidade");
        RowList &addresses = company.addresses()[code];
        // The main address goes in first, so that the warehouse becomes the second entry and
        // doesn't stand in for it. An empty list grows from 0 to 1 here and to 2 below.
        if (addresses.isEmpty())
            addresses.append(company.mainAddressOf(customer));
        // A customer that already has two or more addresses is left alone, so a second run adds no
        // further warehouse and takes no new number from the company.
        if (addresses.size() < 2)
            addresses.append(_warehouse(QString::number(company.nextSubRecord())));
    }
    // Unlike the customers, the lookups are handed over whether or not the company had data of its
    // own.
    pos->addLookupRows(QStringLiteral("ReadState"), _states());
    pos->addLookupRows(QStringLiteral("ReadCity"), _cities());
}
