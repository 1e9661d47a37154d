// The point of sale's customer card over the whole demo shop, as
// `scripts/run.sh --demo` serves it: every customer opens with its value
// lists filled and its own country, state and municipality shown by name.
#include "demo_companies_test.h"
#include "demo_shop_install.h"

#include "pos/models/global_data.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_form_lists.h"
#include "screens/pos/customers/pos_entity_search_controller.h"

#include <QJsonObject>

using TestSupport::run;
using List = PosEntityFormController::List;

class TestDemoPosCustomers : public DemoCompaniesTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { startDemo(); }
    void cleanup() { stopDemo(); }

    void everyCustomersCardListsFill()
    {
        const GlobalData session({.empresa = "1",
                                  .sessao = _shop.sessao,
                                  .pais = "PT",
                                  .utilizador = "demo",
                                  .apiUrl = _backend->url().toString()});
        PosEntitySearchController search(session);
        const RowList customers = demoDataRows(
            demoShopData().value("replies").toObject().value("Entity.Initial.Read").toObject());
        QVERIFY(customers.size() > 10);
        // The entry of the list that stands for the code, by a name of its own.
        const auto named = [](const QList<LookupEntry> &list, const QString &code) {
            for (const LookupEntry &entry : list) {
                if (entry.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
                    return entry.description != entry.code && !entry.description.trimmed().isEmpty();
            }
            return false;
        };
        int withState = 0;
        for (const Row &customer : customers) {
            const QString code = customer.value(u"Entidade");
            run(search.edit(Row{{"Entidade", code}}));
            QVERIFY2(search.openRecord(), qPrintable(code));
            auto *card = new PosEntityFormController(*search.openRecord(), false,
                                                     PosEntityFormController::callbacksOf(&search), &search);
            // The lists as the card reads them when it opens.
            run(card->lists().loadLookups());
            for (const List list : {List::countries, List::activities, List::states})
                QVERIFY2(!card->lists().list(list).isEmpty(), qPrintable(code + ": list " + QString::number(int(list))));
            QVERIFY2(named(card->lists().list(List::countries), card->field("Pais")),
                     qPrintable(code + ": country " + card->field("Pais")));
            if (!card->field("Estado").trimmed().isEmpty()) {
                ++withState;
                QVERIFY2(named(card->lists().list(List::states), card->field("Estado")),
                         qPrintable(code + ": state " + card->field("Estado")));
                QVERIFY2(named(card->lists().list(List::cities), card->field("Municipio")),
                         qPrintable(code + ": municipality " + card->field("Municipio")));
            }
            delete card;
        }
        QVERIFY(withState > 10);
    }
};

QTEST_MAIN(TestDemoPosCustomers)
#include "tst_demo_pos_customers.moc"
