/*
 * Holds the workspace's fixed tables: the modules, the drawer sections that point at them by
 * number, and the columns of the module lists. A module's number is its position in the first
 * table, so the `Index` enum, the sections and the column sets all rest on that order. The tables
 * are function-local statics, built on first use and handed out by const reference, so callers
 * share one copy. Building the sections asks for the fiscal module, which in turn reads the module
 * table.
 */
#include "screens/workspace/workspace_modules.h"

#include <QHash>

namespace WorkspaceModules {

const QList<WorkspaceModule> &modules()
{
    // The order must match `Index`. "Catálogo" is the sixth row and so module 5, `catalog`; a row
    // put in above it would shift it to 6 and break the section lists and column sets. New modules
    // belong at the end.
    static const QList<WorkspaceModule> table{
        {"Início", "Home.Read", "home"},
        {"POS", "POS.Open", "cash-register"},
        {"Documento", "Document.Query", "document"},
        {"Entregas", "Delivery.Query", "delivery"},
        {"Clientes/Fornecedores", "Entity.Query", "people"},
        {"Catálogo", "Catalog.Query", "box"},
        {"Categorias", "Category.Query", "categories"},
        {"Conta Corrente", "CurrentAccount.Query", "wallet"},
        {"Dívida / Recibo", "DebtReceipt.Query", "receipt"},
        {"Pesquisa Documento", "Document.Search", "search-list"},
        {"Tipos / Séries", "Admin", "document"},
        {"Utilizador", "Admin", "person"},
        {"EFactura", "Fiscal.Query", "bank"},
        {"Documento de Fornecedor", "Supplier.Document.Query", "document"},
        {"FERV", "FERV", "dashboard"},
        {"Reparações", "FERV", "wrench"},
        {"Ordem Serviço", "FERV", "clipboard"},
    };
    return table;
}

const WorkspaceModule &module(int index)
{
    // An index out of range is clamped, not refused: -1 gives module 0 and 99 gives 16, the last
    // of the 17 rows.
    return modules().at(qBound(0, index, int(modules().size()) - 1));
}

const QList<WorkspaceMenuSection> &menuSections()
{
    // The numbers are module numbers, in the order wanted within the section. A module may be left
    // out: 3, `deliveries`, is in no section.
    static const QList<WorkspaceMenuSection> sections{
        {"FERV", {14, 15, 16}}, {"PRINCIPAL", {0, 1, 2, 13}},
        {"BASE", {4, 5, 6}},    {"FINANCEIRO", {7, 8, 9, fiscalModuleIndex()}},
        {"GESTÃO", {10, 11}},
    };
    return sections;
}

int fiscalModuleIndex()
{
    // Searched once and kept, since the table cannot change. The first row with the action wins,
    // at present 12; without such a row the result is -1, which `module` would clamp to 0.
    static const int index = [] {
        for (qsizetype i = 0; i < modules().size(); ++i) {
            if (modules()[i].action == u"Fiscal.Query")
                return int(i);
        }
        return -1;
    }();
    return index;
}

const QList<WorkspaceColumn> &columns(int index)
{
    using C = WorkspaceColumn;
    // Keyed by module number. After the title and the keys come width, flex and numeric: `100, 1,
    // true` is a numeric column 100 pixels wide, while `std::nullopt, 2` has no width of its own
    // and asks for 2 x 180 = 360.
    static const QHash<int, QList<WorkspaceColumn>> sets{
        {documents,
         {C{"Nr.", {"Documento", "Numero", "Codigo"}, 126},
          C{"Cliente", {"Cliente", "Entidade", "Nome_Entidade", "Nome_Cliente", "Nome"}, std::nullopt, 2},
          C{"Tipo", {"Tipo", "Tipo_Documento"}, 76},
          C{"Descrição do documento",
            {"Descricao", "Descricao_Tipo_Documento", "Tipo_Documento_Descricao", "Descricao_Documento",
             "Documento_Descricao"},
            std::nullopt,
            2},
          C{"Série", {"Serie", "Série"}, 76}, C{"Data", {"Data", "Data_Documento"}, 112},
          C{"Vencimento", {"Vencimento", "Data_Vencimento"}, 112},
          C{"Débito", {"Debito", "Débito", "Valor_Debito"}, 100, 1, true},
          C{"Crédito", {"Credito", "Crédito", "Valor_Credito"}, 100, 1, true},
          C{"Imposto", {"Imposto", "Valor_Impostos", "IVA_Total"}, 100, 1, true},
          C{"Total", {"Valor_Total", "Valor", "Total_Documento", "Liquido"}, 105, 1, true}}},
        {deliveries,
         {C{"Documento", {"Documento", "Numero"}, 126}, C{"Entidade", {"Entidade", "Cliente"}, std::nullopt, 2},
          C{"Morada", {"Morada", "Endereco"}, std::nullopt, 2}, C{"Data", {"Data", "Data_Entrega"}, 112},
          C{"Estado", {"Estado", "Situacao"}, 118}}},
        {catalog,
         {C{"Código", {"Referencia", "Codigo", "Artigo"}, 132}, C{"Descrição", {"Descricao", "Nome"}, std::nullopt, 3},
          C{"Categoria", {"Descricao_Categoria", "Categoria_Descricao"}, std::nullopt, 2},
          C{"Preço Venda", {"Preco_Venda", "Preco"}, 120, 1, true}, C{"Ativo", {"Activo", "Ativo"}, 90}}},
        {categories,
         {C{"Código", {"Codigo", "Categoria"}, 120}, C{"Descrição", {"Descricao", "Nome"}, std::nullopt, 3},
          C{"Pai", {"Pai", "Categoria_Pai"}, std::nullopt, 2}, C{"Ordem", {"Ordem"}, 80, 1, true},
          C{"Activo", {"Activo", "Ativo"}, 80}}},
        {currentAccount,
         {C{"Data valor", {"Data_Movimento", "Data", "Data_Documento"}, 112}, C{"Data do movimento", {"Data"}, 150},
          C{"Descrição", {"Descricao", "Nome"}, std::nullopt, 2},
          C{"Débito", {"Valor_Debito", "Debito", "Débito"}, 100, 1, true},
          C{"Crédito", {"Valor_Credito", "Credito", "Crédito"}, 100, 1, true},
          C{"Subtotal", {"Subtotal"}, 100, 1, true}}},
        {debtReceipts,
         {C{"Entidade", {"Entidade", "Cliente"}, std::nullopt, 2}, C{"Documento", {"Documento", "Numero"}, 130},
          C{"Data", {"Data", "Data_Documento"}, 112}, C{"Vencimento", {"Vencimento", "Data_Vencimento"}, 118},
          C{"Valor", {"Valor", "Valor_Divida", "Total"}, 110, 1, true}, C{"Estado", {"Estado", "Situacao"}, 118}}},
        {documentSearch,
         {C{"Descrição", {"Descricao", "Descricao_Tipo_Documento"}, std::nullopt, 2},
          C{"Tipo documento", {"Descricao_Tipo_Documento", "Tipo_Documento_Descricao", "Descricao"}, 190},
          C{"Série", {"Serie"}, 80}, C{"Número", {"Numero_Visivel", "Numero_Documento"}, 105},
          C{"Data", {"Data_Documento", "Data"}, 112}, C{"Vencimento", {"Data_Vencimento", "Vencimento"}, 112},
          C{"Valor Doc.", {"Valor_Total", "Valor"}, 115, 1, true}, C{"Valor Dívida", {"Valor_Divida"}, 115, 1, true},
          C{"Estado", {"Estado"}, 175}}},
    };
    // For modules without a set above, such as `entities`.
    static const QList<WorkspaceColumn> others{C{"Código", {"Codigo", "Referencia", "Documento"}, 130},
                                               C{"Descrição", {"Descricao", "Nome"}, std::nullopt, 3},
                                               C{"Data", {"Data"}, 112}, C{"Estado", {"Estado", "Situacao"}, 118}};
    // Looked up by iterator, because the caller gets a reference: `value()` would return a
    // temporary copy that is gone when the function ends.
    const auto found = sets.constFind(index);
    return found == sets.constEnd() ? others : *found;
}

} // namespace WorkspaceModules
