/*
 * Describes the workspace in constant tables: its modules, the menu that groups them, the
 * shortcuts and the columns of their lists. A module is known by its position in the modules
 * table, and that number links the rest: menuSections lists positions, module turns one into its
 * entry, moduleOpening and fiscalModuleIndex find one by page or action, and columns picks a set
 * by it. The tables are built on first use and never change, so references to them stay valid
 * while the program runs.
 */
#include "services/workspace/workspace_modules.h"

#include <QHash>

namespace WorkspaceModules {

// The order matters: menuSections writes positions as plain numbers. An entry added in the middle
// shifts every later one, so a new module goes at the end unless those numbers change with it.
const QList<WorkspaceModule> &modules()
{
    using Body = WorkspaceBody;
    using Page = WorkspacePage;
    using Request = WorkspaceRequest;
    using Panel = WorkspacePanel;
    using Rules = WorkspaceCellRules;
    using Record = WorkspaceRecord;
    // Members an entry leaves out keep the defaults of WorkspaceModule, and those it names must
    // follow their declaration order. An action alone does not identify an entry: Admin stands at
    // 10 and 11, told apart by page, and FERV at 14 to 16, told apart by bodyView.
    static const QList<WorkspaceModule> table{
        // Shown as "Início"; a key of its own, as "Início" alone is the start
        // of a range ("Start" in English).
        {.title = "Início (página inicial)",
         .action = "Home.Read",
         .icon = "home",
         .body = Body::dashboard,
         .panel = Panel::none,
         .loadsWithoutSearch = true,
         .acceptsWildcard = true,
         .showsSignOut = false},
        {.title = "POS", .action = "POS.Open", .icon = "cash-register", .page = Page::pointOfSale},
        {.title = "Documento",
         .action = "Document.Query",
         .icon = "document",
         .request = Request::execute,
         .panel = Panel::documents,
         .record = Record::document,
         .loadsWithoutSearch = true},
        {.title = "Entregas",
         .action = "Delivery.Query",
         .icon = "delivery",
         .record = Record::readOnly,
         .readAction = "Delivery.Read"},
        {.title = "Clientes/Fornecedores",
         .action = "Entity.Query",
         .icon = "people",
         .body = Body::entityList,
         .request = Request::entitySearch,
         .panel = Panel::entitySearch,
         .record = Record::entity,
         .showsEveryError = true},
        {.title = "Catálogo",
         .action = "Catalog.Query",
         .icon = "box",
         .request = Request::execute,
         .panel = Panel::catalog,
         .cellRules = Rules::catalog,
         .record = Record::catalog,
         .loadsWithoutSearch = true,
         .sortable = true,
         .showsAssistant = false},
        {.title = "Categorias",
         .action = "Category.Query",
         .icon = "categories",
         .request = Request::execute,
         .panel = Panel::categories,
         .cellRules = Rules::categories,
         .record = Record::category,
         .loadsWithoutSearch = true},
        {.title = "Conta Corrente",
         .action = "CurrentAccount.Query",
         .icon = "wallet",
         .body = Body::currentAccount,
         .request = Request::execute,
         .panel = Panel::currentAccount,
         .cellRules = Rules::currentAccount,
         .loadsOnEntry = false,
         .showsEveryError = true},
        {.title = "Dívida / Recibo",
         .action = "DebtReceipt.Query",
         .icon = "receipt",
         .body = Body::debtReceipts,
         .request = Request::byView,
         .panel = Panel::none},
        {.title = "Pesquisa Documento",
         .action = "Document.Search",
         .icon = "search-list",
         .body = Body::documentSearch,
         .request = Request::execute,
         .panel = Panel::documentSearch,
         .cellRules = Rules::documentSearch,
         .loadsWithoutSearch = true,
         .loadsOnEntry = false,
         .acceptsWildcard = true,
         .showsEveryError = true},
        {.title = "Tipos / Séries", .action = "Admin", .icon = "document", .page = Page::documentTypes},
        {.title = "Utilizador", .action = "Admin", .icon = "person", .page = Page::userSettings},
        {.title = "EFactura",
         .action = "Fiscal.Query",
         .icon = "bank",
         .body = Body::fiscal,
         .request = Request::byView,
         .panel = Panel::none},
        {.title = "Documento de Fornecedor",
         .action = "Supplier.Document.Query",
         .icon = "document",
         .page = Page::supplierDocuments},
        {.title = "FERV",
         .action = "FERV",
         .icon = "dashboard",
         .body = Body::repair,
         .request = Request::byView,
         .panel = Panel::none,
         .bodyView = 0},
        {.title = "Reparações",
         .action = "FERV",
         .icon = "wrench",
         .body = Body::repair,
         .request = Request::byView,
         .panel = Panel::none,
         .bodyView = 1},
        {.title = "Ordem Serviço",
         .action = "FERV",
         .icon = "clipboard",
         .body = Body::repair,
         .request = Request::byView,
         .panel = Panel::none,
         .bodyView = 2},
    };
    return table;
}

const WorkspaceModule &module(int index)
{
    // Any index gives an entry: the table has 17, so -1 becomes 0 and 40 becomes 16. A caller that
    // must notice a failed search has to test for -1 before coming here.
    return modules().at(qBound(0, index, int(modules().size()) - 1));
}

const QList<WorkspaceMenuSection> &menuSections()
{
    // Positions in the modules table: 14 to 16 are the repair bodies, 13 the supplier documents,
    // 10 and 11 the two Admin pages. The last of FINANCEIRO is looked up by action and comes out
    // as 12.
    static const QList<WorkspaceMenuSection> sections{
        {"FERV", {14, 15, 16}}, {"PRINCIPAL", {0, 1, 2, 13}},
        {"BASE", {4, 5, 6}},    {"FINANCEIRO", {7, 8, 9, fiscalModuleIndex()}},
        {"GESTÃO", {10, 11}},
    };
    return sections;
}

const QList<WorkspaceShortcut> &shortcuts()
{
    // Agenda and Kanban carry no position, so the third value must be tested before use.
    static const QList<WorkspaceShortcut> list{
        {"Início (página inicial)", "home", home},
        {"Agenda", "calendar", std::nullopt},
        {"Kanban", "kanban", std::nullopt},
    };
    return list;
}

// The first entry with the page wins, so the answer is only telling for a page that a single entry
// names: userSettings gives 11, pointOfSale 1.
int moduleOpening(WorkspacePage page)
{
    for (qsizetype i = 0; i < modules().size(); ++i) {
        if (modules()[i].page == page)
            return int(i);
    }
    return -1;
}

// Found by action, not title or number, so renaming or moving the entry leaves this right;
// changing its action makes it -1.
int fiscalModuleIndex()
{
    // The search runs once, which is enough as the table never changes. modules must not call this
    // function, or the static would be entered again while it is being built.
    static const int index = [] {
        for (qsizetype i = 0; i < modules().size(); ++i) {
            if (modules()[i].action == u"Fiscal.Query")
                return int(i);
        }
        return -1;
    }();
    return index;
}

// Unlike module, this does not clamp: an index without a set of its own, -1 included, gets the
// general columns.
const QList<WorkspaceColumn> &columns(int index)
{
    using C = WorkspaceColumn;
    // A column's values are positional, so a later one cannot be given without those before it;
    // that is why the amounts carry a 1 ahead of true. Keep the order of the keys as well: the
    // first two columns of documentSearch hold Descricao and Descricao_Tipo_Documento in opposite
    // orders. List an index once, as QHash keeps only the last set given for a key.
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
    static const QList<WorkspaceColumn> others{C{"Código", {"Codigo", "Referencia", "Documento"}, 130},
                                               C{"Descrição", {"Descricao", "Nome"}, std::nullopt, 3},
                                               C{"Data", {"Data"}, 112}, C{"Estado", {"Estado", "Situacao"}, 118}};
    const auto found = sets.constFind(index);
    // Both branches are constant lists of the same type, so the choice yields a reference to a
    // static. A branch of another type would make a temporary and leave the caller with a dangling
    // reference.
    return found == sets.constEnd() ? others : *found;
}

} // namespace WorkspaceModules
