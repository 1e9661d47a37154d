/*
 * Supplies the warehouse side of the demo: a user to sign in with, articles with and without
 * counted stock, and suppliers. The articles and suppliers are added to a point-of-sale shop that
 * already exists, so selling and stock work on one set. The user list takes effect only when it is
 * passed to installDemoSignIn as extra users.
 */
#include "demo_stock.h"

QList<DemoPos::Article> demoStockArticles()
{
    const auto article = [](const char *reference, const char *description, const char *barcode, const char *unit,
                            qint64 priceCents, qint64 stock, bool tracked) {
        DemoPos::Article made;
        made.reference = QString::fromUtf8(reference);
        made.description = QString::fromUtf8(description);
        made.barcode = QString::fromUtf8(barcode);
        made.category = QStringLiteral("Drogaria");
        made.categoryCode = QStringLiteral("DRO");
        made.unit = QString::fromUtf8(unit);
        made.priceCents = priceCents;
        // Stock is given in whole units and kept in thousandths: 14 becomes 14000.
        made.stockThousandths = stock * 1000;
        made.stockTracked = tracked;
        return made;
    };
    // After the unit come the price in cents, the stock and whether it is counted: 4990 is 49.90.
    // The two uncounted articles pass 0 as their stock.
    return {article("L50", "Lixa_grão 50", "5601234567892", "Un", 46, 120, true),
            article("L80", "Lixa grão 80", "5601234567908", "Un", 46, 95, true),
            article("por1234", "Porca M8 zincada", "5601234567915", "Un", 12, 800, true),
            article("TNT15", "Tinta plástica branca 15 L", "5601234567922", "Un", 4990, 14, true),
            article("PNC25", "Pincel 25 mm", "5601234567939", "Un", 310, 40, true),
            article("FITA48", "Fita de embalar 48 mm", "5601234567946", "Un", 220, 0, false),
            article("SACO", "Saco de papel kraft", "5601234567953", "Cx", 850, 0, false)};
}

namespace {

RowList _suppliers()
{
    return {Row{{"Entidade", "3"}, {"Nome", "Tintas do Vouga, Lda"}, {"Contribuinte", "505678900"}},
            Row{{"Entidade", "4"}, {"Nome", "Ferragens Ribeiro & Filhos"}, {"Contribuinte", "506789012"}},
            Row{{"Entidade", "5"}, {"Nome", "Abrasivos Lusitânia, S.A."}, {"Contribuinte", "507890124"}}};
}

} // namespace

QList<DemoSignInUser> demoStockUsers()
{
    return {{QStringLiteral("stock"), QStringLiteral("stock"),
             Row{{"Nivel", "1"}, {"POS", "0"}, {"Vendedor", "0"}, {"Utilizador", "stock"}}}};
}

void installDemoStock(const std::shared_ptr<DemoPos> &pos)
{
    pos->addArticles(demoStockArticles());
    pos->addSuppliers(_suppliers());
}
