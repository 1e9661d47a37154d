/*
 * Finds the text of the stock-movement panel for a language, with the Portuguese text itself as
 * the key. text() asks the shared translation catalogue first and turns to the tables here only
 * for what that lacks. The tables are built once, at the first such lookup: English covers screen
 * texts and column heads, French and Spanish the screen texts, and the other languages just the
 * two input checks. Whatever a language leaves out falls to English, then to the Portuguese.
 */
#include "services/catalog/catalog_account_text.h"

#include "texts/bv_translations.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_locale_controller.h"

#include <QHash>

namespace CatalogAccountText {

namespace {

using Table = QHash<QString, QString>;

// The order is a contract: _zip() pairs each translated list with this one by position, so a text
// added, removed or moved here needs the same change in the English, French and Spanish lists.
const QStringList &_screen()
{
    static const QStringList texts{"Referência",
                                   "Movimento",
                                   "Conta corrente",
                                   "Todos",
                                   "Abertos",
                                   "Final mês",
                                   "Todos os movimentos",
                                   "Movimentos abertos",
                                   "Data início (AAAA-MM-DD)",
                                   "Data fim (AAAA-MM-DD)",
                                   "Pesquisar",
                                   "Escolher data",
                                   "Sem movimentos",
                                   "Regs/pág.:",
                                   "Anterior",
                                   "Próximo",
                                   "Referência não indicada.",
                                   "Indique uma data válida (aaaa-mm-dd)."};
    return texts;
}

// Entry 4 of the English list, "Open", is stored under "Abertos", entry 4 of _screen(). A list may
// be shorter, its last texts then falling to English, but must not be longer, as the index would
// run past _screen().
Table _zip(const QStringList &translated)
{
    Table table;
    for (qsizetype i = 0; i < translated.size(); ++i)
        table.insert(_screen().at(i), translated.at(i));
    return table;
}

// For languages that translate only the two input messages. Both keys must equal the last two
// texts of _screen() letter for letter, or the lookup misses them and shows English.
Table _checks(const char *reference, const char *date)
{
    return Table{{"Referência não indicada.", QString::fromUtf8(reference)},
                 {"Indique uma data válida (aaaa-mm-dd).", QString::fromUtf8(date)}};
}

const QHash<QString, Table> &_tables()
{
    static const QHash<QString, Table> tables = [] {
        QHash<QString, Table> all;
        Table english = _zip({"Reference", "Movement", "Current account", "All", "Open", "Month end", "All movements",
                              "Open movements", "Start date (YYYY-MM-DD)", "End date (YYYY-MM-DD)", "Search",
                              "Choose date", "No movements", "Rows/page:", "Previous", "Next", "Enter a reference.",
                              "Enter a valid date (yyyy-mm-dd)."});
        // Column heads as CatalogAccount::head() gives them. Only English has them here, so a head
        // missing from the catalogue appears in English for French too: "Saída" becomes "Output".
        const Table heads{{"Tipo", "Type"},
                          {"Data", "Date"},
                          {"Data movimento", "Movement date"},
                          {"Descrição", "Description"},
                          {"Saída", "Output"},
                          {"Entrada", "Input"},
                          {"Entidade", "Entity"},
                          {"Preço Un.", "Unit price"},
                          {"Saída/Cx", "Output/box"},
                          {"Entrada/Cx", "Input/box"},
                          {"Saída/Br", "Output/bar"},
                          {"Entrada/Br", "Input/bar"},
                          {"Estado", "Status"},
                          {"Ano", "Year"},
                          {"Mês", "Month"},
                          {"Existências", "Stock"},
                          {"Activo", "Active"},
                          {"Série", "Series"},
                          {"Obs.", "Notes"},
                          {"Unidade", "Unit"},
                          {"Quantidade", "Quantity"},
                          {"Diferença", "Difference"},
                          {"Utilizador", "User"},
                          {"Processado", "Processed"},
                          {"Eliminado", "Deleted"},
                          {"Armazém", "Warehouse"},
                          {"Preço última compra", "Last purchase price"},
                          {"Servico", "Service"},
                          {"Processo", "Process"},
                          {"Dia", "Day"}};
        // Merges the heads into the screen texts; a key present in both would take the head's
        // translation.
        english.insert(heads);
        all.insert("en", english);
        all.insert("fr", _zip({"Référence", "Mouvement", "Compte courant", "Tous", "Ouverts", "Fin du mois",
                               "Tous les mouvements", "Mouvements ouverts", "Date début (AAAA-MM-JJ)",
                               "Date fin (AAAA-MM-JJ)", "Rechercher", "Choisir la date", "Aucun mouvement",
                               "Lignes/page :", "Précédent", "Suivant", "Indiquez une référence.",
                               "Indiquez une date valide (aaaa-mm-jj)."}));
        all.insert("es", _zip({"Referencia", "Movimiento", "Cuenta corriente", "Todos", "Abiertos", "Fin de mes",
                               "Todos los movimientos", "Movimientos abiertos", "Fecha inicial (AAAA-MM-DD)",
                               "Fecha final (AAAA-MM-DD)", "Buscar", "Elegir fecha", "Sin movimientos", "Regs/pág.:",
                               "Anterior", "Siguiente", "Indique una referencia.",
                               "Indique una fecha válida (aaaa-mm-dd)."}));
        all.insert("de", _checks("Referenz eingeben.", "Geben Sie ein gültiges Datum ein (jjjj-mm-tt)."));
        all.insert("it", _checks("Indicare un riferimento.", "Inserire una data valida (aaaa-mm-gg)."));
        all.insert("nl", _checks("Voer een referentie in.", "Voer een geldige datum in (jjjj-mm-dd)."));
        all.insert("ca", _checks("Indiqueu una referència.", "Indiqueu una data vàlida (aaaa-mm-dd)."));
        all.insert("gl", _checks("Indique unha referencia.", "Indique unha data válida (aaaa-mm-dd)."));
        all.insert("eu", _checks("Adierazi erreferentzia bat.", "Idatzi baliozko data bat (uuuu-hh-ee)."));
        all.insert("ga", _checks("Iontráil tagairt.", "Iontráil dáta bailí (bbbb-mm-ll)."));
        return all;
    }();
    return tables;
}

} // namespace

QString language()
{
    // Asked anew at each call and not kept, so the panel's texts follow the code in force at that
    // moment.
    const QString code = PosLocaleCatalog::translationCode(PosLocaleController::effectiveCode());
    // Cuts at the first hyphen and lowers the case, since the tables are keyed that way: "pt-BR"
    // gives "pt".
    return code.section(u'-', 0, 0).toLower();
}

QString text(const QString &portuguese, const QString &language)
{
    // The catalogue comes before the tables here, for Portuguese as well, so an entry added there
    // replaces the panel's own wording.
    if (BvTranslations::contains(portuguese))
        return FervText::tr(portuguese, language);
    if (language == u"pt")
        return portuguese;
    const QHash<QString, Table> &tables = _tables();
    // Dereferenced without a check, which relies on _tables() inserting "en".
    const Table &english = *tables.constFind(QStringLiteral("en"));
    const auto own = tables.constFind(language);
    if (own != tables.constEnd()) {
        const auto it = own->constFind(portuguese);
        if (it != own->constEnd())
            return it.value();
    }
    // With German and neither text in the catalogue, "Pesquisar" is not among the two German
    // entries and gives "Search", while "Lote" is not in the English table either and stays
    // "Lote".
    return english.value(portuguese, portuguese);
}

QString text(const QString &portuguese)
{
    return text(portuguese, language());
}

} // namespace CatalogAccountText
