// The agenda's requests against the fake back end: the query's fields, a
// booking read by its number, and the save of a new or a stored booking,
// which counts only when confirmed.
#include "backend_test.h"
#include "task_runner.h"

#include "services/agenda/agenda_service.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"

#include <QTest>

// Registers Reply with the meta-type system so that addColumn and QFETCH can carry it in the
// "reply" column of saveCountsOnlyWhenConfirmed.
Q_DECLARE_METATYPE(FakeBackend::Reply)

namespace {

// The fields after Action, Version, Query and Page.
QStringList _fieldNames(const FakeBackend::Request &request)
{
    const QList<Row::Entry> all = request.children("xml").entries();
    QStringList names;
    // Index 4 is the first field after the four envelope entries. A request with no further
    // entries gives an empty list, and a missing envelope entry would shift every name by one.
    for (qsizetype i = 4; i < all.size(); ++i)
        names.append(all[i].first);
    return names;
}

// The order matters: lists are compared position by position, so moving a name here changes what
// the save test expects.
const QStringList _bookingFields{"Data_Agenda", "Hora_Agenda", "Atendente", "Posicao", "Nome",   "Telefone",
                                 "Telemovel",   "eMail",       "Cartao_Cliente", "Chave", "Estado", "Observacoes"};

} // namespace

// _agenda() builds a new service for each call, so a test's calls share the back end and the
// session values but no AgendaService object.
class TestAgendaService : public BackendTest {
    Q_OBJECT

    AgendaService _agenda() const { return {_service, shopSession()}; }

private Q_SLOTS:
    void init()
    {
        // When this check fails in init(), Qt Test does not run the test function, so no test
        // starts without a listening back end.
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        stopBackend();
    }

    void queryFields()
    {
        _backend->setReply("Agenda.Query", FakeBackend::okRows({Row{{"Agenda", "1"}}}));
        // The search text has blanks on both sides, and "Maria" is expected on the wire, so the
        // trimming is tested too.
        const AgendaQuery query{.from = "2025-03-10",
                                .to = "2025-03-16",
                                .state = "M",
                                .position = "%",
                                .attendant = "9",
                                .search = "  Maria "};
        const auto bookings = TestSupport::run(_agenda().bookings(query));
        QCOMPARE(bookings.value->size(), 1);
        const auto sent = _backend->requestsFor("Agenda.Query").first();
        QCOMPARE(_fieldNames(sent), (QStringList{"Data_Inicio", "Data_Fim", "Estado", "Posicao", "Atendente", "Pesquisa"}));
        const Row fields = sent.children("xml");
        QCOMPARE(fields.value(u"Data_Inicio"), "2025-03-10");
        QCOMPARE(fields.value(u"Atendente"), "9");
        QCOMPARE(fields.value(u"Pesquisa"), "Maria");
    }

    void bookingByNumber()
    {
        // Two replies are queued and used in order: the row for booking 7, then a reply without
        // rows for booking 8.
        _backend->enqueue("Agenda.Read", FakeBackend::okRows({Row{{"Agenda", "7"}, {"Nome", "Maria"}}}));
        _backend->enqueue("Agenda.Read", FakeBackend::okRows({}));
        const auto found = TestSupport::run(_agenda().booking("7"));
        // value_or() turns a booking that was not found into an empty row, so the comparison fails
        // instead of reading an empty optional.
        QCOMPARE(found.value->value_or(Row()).value(u"Nome"), "Maria");
        QCOMPARE(_backend->requestsFor("Agenda.Read").first().elementText("Query"), "7");
        const auto missing = TestSupport::run(_agenda().booking("8"));
        // A number without a booking is a successful call holding an empty optional, not an error.
        QVERIFY(missing.ok());
        QVERIFY(!missing.value->has_value());
    }

    // A stored booking is updated under its number with its stamp; a new
    // one created with its fields alone. Every field goes, blank ones too.
    void saveSendsEveryField_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("new") << false;
        QTest::newRow("stored") << true;
    }
    void saveSendsEveryField()
    {
        QFETCH(bool, stored);
        const QString action = stored ? "Agenda.Update" : "Agenda.Create";
        _backend->setReply(action, FakeBackend::okRows({Row{{"Confirmado", "1"}}}));
        const AgendaBooking booking{.date = "2025-03-12", .time = "09:00", .name = "Maria", .state = "M"};
        // The stamp's date differs from the booking's 2025-03-12, so a Data of 2025-03-01 in the
        // request can come from the stored row but not from the booking.
        const std::optional<Row> row = stored ? std::optional<Row>(Row{{"Agenda", "41"}, {"Data", "2025-03-01"}})
                                              : std::nullopt;
        QVERIFY(TestSupport::run(_agenda().save(booking, row)).ok());
        const auto sent = _backend->requestsFor(action);
        QCOMPARE(sent.size(), 1);
        // An update sends the same twelve fields and then Data as the thirteenth; a create must
        // not send Data at all.
        QCOMPARE(_fieldNames(sent.first()), stored ? _bookingFields + QStringList{"Data"} : _bookingFields);
        const Row fields = sent.first().children("xml");
        QCOMPARE(sent.first().elementText("Query"), stored ? "41" : "");
        QCOMPARE(fields.value(u"Nome"), "Maria");
        // The list of names above shows that the field was sent; this shows that it went out
        // blank.
        QCOMPARE(fields.value(u"eMail"), "");
        if (stored)
            QCOMPARE(fields.value(u"Data"), "2025-03-01");
    }

    void saveCountsOnlyWhenConfirmed_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::newRow("no row") << FakeBackend::okRows({});
        QTest::newRow("not confirmed") << FakeBackend::okRows({Row{{"Confirmado", "0"}}});
        // The first row decides: a "1" in the second row does not make up for the "0" before it.
        QTest::newRow("confirmed in a later row") << FakeBackend::okRows({Row{{"Confirmado", "0"}}, Row{{"Confirmado", "1"}}});
    }
    void saveCountsOnlyWhenConfirmed()
    {
        QFETCH(FakeBackend::Reply, reply);
        _backend->setReply("Agenda.Create", reply);
        // Passing no stored row makes this a create, which is the action the reply was set for.
        const auto error = TestSupport::failure<BrevantException>(_agenda().save({.name = "Maria"}, std::nullopt));
        QCOMPARE(error.rawMessage(), AgendaService::unconfirmedText);
        QVERIFY(error.hasCode(BrevantException::unconfirmed));
    }
};

// The tests need an event loop for the network but no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestAgendaService)
#include "tst_agenda_service.moc"
