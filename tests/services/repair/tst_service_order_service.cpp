// The service order's requests against the fake back end: the order read
// and the repair's state behind it, the fields of a new order's repair and
// of an order's save, and the confirmation a create needs.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/repair/service_order_service.h"
#include "support/brevant_config.h"

#include <QTest>

// Runs ServiceOrderService against a fake back end and compares the fields of each request with
// those expected. The tests follow an order through three calls: reading whether its repair is
// closed, saving the order's own fields, and creating the repair behind a new order. For a create,
// the static repairCreate first prepares the fields together with what is needed to recognise them
// later, and createRepair then sends them. RowList is declared as a meta type because the
// closed-state cases carry their records in a data column.
Q_DECLARE_METATYPE(RowList)

namespace {

// The fields of a repair request, without Action, Version and Operation.
Row _fields(const FakeBackend::Request &request)
{
    Row fields;
    for (const auto &[name, value] : request.children(QStringLiteral("xml"))) {
        // These three describe the call and not the repair. Leaving them out lets a test compare
        // the rest with a plain row.
        if (name != u"Action" && name != u"Version" && name != u"Operation")
            fields.insert(name, value);
    }
    return fields;
}

} // namespace

class TestServiceOrderService : public BackendTest {
    Q_OBJECT

    ServiceOrderService _orders() const { return {_service, shopSession()}; }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // An operation without a reply of its own gets a successful, empty one. The save test
        // depends on this, as it sets none.
        _backend->setDefaultReply(FakeBackend::okRows({}));
    }

    void cleanup()
    {
        stopBackend();
    }

    void closedStateFromTheRepair_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<RowList>("records");
        QTest::addColumn<QString>("closed"); // "-": none
        QTest::newRow("its record") << "1" << RowList{Row{{"FERV", "41"}, {"Fechado", "1"}}} << "1";
        // A record that lacks the state gives none, not "0". An unknown state must not pass for an
        // open repair.
        QTest::newRow("a record without it") << "1" << RowList{Row{{"Reparacao", "41"}}} << "-";
        // The record names company 2 while 1 was asked for, so its closed state is ignored.
        QTest::newRow("another company's") << "1" << RowList{Row{{"FERV", "41"}, {"Empresa", "2"}, {"Fechado", "1"}}}
                                           << "-";
        // Without a company the record is accepted as it is, and the request leaves out
        // Empresa_Reparacao altogether instead of sending it empty.
        QTest::newRow("no company asked") << "" << RowList{Row{{"Reparacao", "41"}, {"Fechado", "0"}}} << "0";
    }
    void closedStateFromTheRepair()
    {
        QFETCH(QString, company);
        QFETCH(RowList, records);
        QFETCH(QString, closed);
        _backend->setReply("FERV/Read", FakeBackend::okRows(records));
        const auto state = TestSupport::run(_orders().closedState("41", company));
        QVERIFY(state.ok());
        // "-" stands in for a missing state, so that it cannot be confused with an empty text in
        // the comparison.
        QCOMPARE(state.value->value_or("-"), closed);
        // The repair's number goes out under both names.
        Row expected{{"FERV", "41"}, {"Reparacao", "41"}};
        if (!company.isEmpty())
            expected.insert("Empresa_Reparacao", company);
        // The remaining filters are left wide open, so the number, and the company if given,
        // narrow the query.
        for (const auto &[name, value] : Row{{"Entidade", "-1"}, {"Filtro", "%"}, {"Estado", "%"}, {"Fechado", "%"},
                                             {"Aberto", "%"}})
            expected.insert(name, value);
        QCOMPARE(_fields(_backend->requestsFor("FERV/Read").first()), expected);
    }

    void saveSendsItsNineFields()
    {
        // The SIM PIN is not set here, yet the request below still carries PinSIM, as an empty
        // text. The flags go out as "1" and the date with its year first.
        const ServiceOrderEntry entry{.repair = "41",
                                      .company = "3",
                                      .diagnosis = QDate(2026, 3, 20),
                                      .imei = "356938035643809",
                                      .counterEntry = true,
                                      .carrierEntry = true,
                                      .unlockPattern = "1-5-9"};
        QVERIFY(TestSupport::run(_orders().save(entry)).ok());
        QCOMPARE(_fields(_backend->requestsFor("FERV/Order.Save").first()),
                 (Row{{"Reparacao", "41"}, {"Empresa_Reparacao", "3"}, {"PrevisaoDiagnostico", "2026-03-20"},
                      {"IMEI", "356938035643809"}, {"EntradaBalcao", "1"}, {"EntradaTransportadora", "1"},
                      {"PinSIM", ""}, {"PadraoDesbloqueio", "1-5-9"},
                      {"CondicoesVersao", BrevantConfig::conditionsVersion()}}));
        QCOMPARE(BrevantConfig::conditionsVersion().size(), 12);
    }

    void createSendsTheRepairsFields()
    {
        _backend->setReply("FERV/Repair.Create", FakeBackend::okRows({Row{{"Confirmado", "1"}, {"Reparacao", "57"}}}));
        // Only the opening day is given, without a diagnosis date, and the unlock code has blanks
        // at both ends. Both are checked in the request below.
        const ServiceOrderRepair repair{.customer = "C7",
                                        .phone = "912000111",
                                        .serial = "SN-1",
                                        .description = "Ecrã partido",
                                        .unlockCode = "  0000 ",
                                        .opened = QDate(2026, 3, 9)};
        // The fields are fixed before anything is sent, so what is compared after a lost reply is
        // exactly what the request carried.
        const ServiceOrderCreate create = ServiceOrderService::repairCreate(repair);
        const auto made = TestSupport::run(_orders().createRepair(create));
        QCOMPARE(made.value->value(u"Reparacao"), "57");
        const Row created = _fields(_backend->requestsFor("FERV/Repair.Create").first());
        // A lost reply's read-back compares every field sent.
        QCOMPARE(create.customer, "C7");
        // Equal counts show that no field was left out of the comparison, and heldBy shows that
        // each has its value. This create sends no Data field, whose empty value
        // RepairRecord::sent would leave out.
        QCOMPARE(create.sent.values().size(), created.size());
        QVERIFY(create.sent.heldBy(created));
        // Fields the repair does not fill, such as Contacto or Estado, are sent all the same, and
        // the list also fixes their order.
        QCOMPARE(created.keys(),
                 (QStringList{"Entidade", "Activo", "Estado", "Codigo_MM", "Condicao", "Contacto", "Telefone",
                              "Forma_Contacto", "Serie", "Descricao", "Falha", "Observacoes", "Tipo_Reparacao",
                              "Desbloqueio", "Deixou", "Data_Inicio", "Data_Fim", "Orcamentado", "Caucao", "Actual",
                              "Garantia", "GarantiaProva", "Anonimo"}));
        QCOMPARE(created.value(u"Entidade"), "C7");
        QCOMPARE(created.value(u"Telefone"), "912000111");
        QCOMPARE(created.value(u"Desbloqueio"), "  0000 "); // as typed
        // The customer's description also goes out as the fault.
        QCOMPARE(created.value(u"Falha"), "Ecrã partido");
        QCOMPARE(created.value(u"Data_Inicio"), "2026-03-09");
        QCOMPARE(created.value(u"Data_Fim"), "2026-03-09"); // no diagnosis date: the day it opened
    }
};

QTEST_GUILESS_MAIN(TestServiceOrderService)
#include "tst_service_order_service.moc"
