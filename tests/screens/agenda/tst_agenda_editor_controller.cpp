// The booking editor's values and save against the fake back end: defaults
// from the slot and the booking, codes and choices, times, length limits,
// and what counts as a confirmed save.
#include "backend_test.h"
#include "task_runner.h"

#include "screens/agenda/agenda_editor_controller.h"
#include "services/client/brevant_service.h"

#include <QTest>

// Runs AgendaEditorController against the fake back end, from the values it opens with to the
// outcome of save(). A test builds the editor from a stored booking, or from none and a slot, sets
// values under the editor's keys such as name and phone, and compares what was sent under the
// service's names, Nome and Telefone. A save counts as done when the reply carries Confirmado 1.
// Without that answer the editor reads back from the service and settles on shown, notShown or
// unclear, and only shown makes the save succeed.
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

namespace {

// The codes 003 and 3 are the same attendant once read as numbers, which tests that the first one
// wins. Positions have a code 0 and attendants have none, so the two take different defaults in a
// new booking. Position 8 of the stored booking below is left out on purpose of these rows' codes.
const RowList _lookups{Row{{"Kind", "Atendente"}, {"Code", "003"}, {"Description", "Marta"}},
                       Row{{"Kind", "Atendente"}, {"Code", "3"}, {"Description", "Repetida"}},
                       Row{{"Kind", "Atendente"}, {"Code", "5"}, {"Description", "Rui"}},
                       Row{{"Kind", "Posicao"}, {"Code", "0"}, {"Description", "Nenhuma"}},
                       Row{{"Kind", "Posicao"}, {"Code", "2"}, {"Description", "Oficina"}}};

// A booking as its read gives it: every field.
const Row _stored{{"Agenda", "41"},      {"Data_Agenda", "2025-03-12"}, {"Hora_Agenda", "09:15:00"},
                  {"Nome", "Maria"},     {"Telefone", ""},              {"Telemovel", ""},
                  {"eMail", ""},         {"Cartao_Cliente", ""},        {"Chave", ""},
                  {"Atendente", "003"},  {"Posicao", "8"},              {"Estado", "C"},
                  {"Data", "2025-03-01"}, {"Observacoes", "Traz o carregador"}};

} // namespace

class TestAgendaEditorController : public BackendTest {
    Q_OBJECT

    std::unique_ptr<AgendaEditorController> _make(std::optional<Row> booking, QDateTime slot = {},
                                                  RowList lookups = _lookups)
    {
        // Without a booking the editor makes a new one and takes its date and time from the slot.
        // The tests that pass a booking leave the slot at its default, an invalid QDateTime.
        return std::make_unique<AgendaEditorController>(AgendaService(_service, shopSession()), lookups, booking, slot);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        stopBackend();
    }

    // A slot in the first hour of the day is not taken as a time: both 00:00 and 00:30 give 08:00,
    // while 14:00 is kept.
    void newBookingDefaults_data()
    {
        QTest::addColumn<QTime>("slot");
        QTest::addColumn<QString>("time");
        QTest::newRow("14:00 row") << QTime(14, 0) << "14:00";
        QTest::newRow("midnight row or Nova marcação") << QTime(0, 0) << "08:00";
        QTest::newRow("half past midnight") << QTime(0, 30) << "08:00";
    }

    void newBookingDefaults()
    {
        QFETCH(QTime, slot);
        QFETCH(QString, time);
        auto editor = _make(std::nullopt, QDateTime(QDate(2025, 3, 12), slot));
        QVERIFY(editor->isNew());
        // The number 0 stands for a booking that has none yet.
        QCOMPARE(editor->number(), "0");
        QCOMPARE(editor->value("date"), "2025-03-12");
        QCOMPARE(editor->value("time"), time);
        QCOMPARE(editor->value("state"), "M");
        QCOMPARE(editor->value("attendant"), "3"); // no attendant "0": the first code, read as 3
        QCOMPARE(editor->value("position"), "0"); // "0" is among the rows
        // A day in half hours makes 48 entries. The default time is among them, so it adds none.
        QCOMPARE(editor->times().size(), 48);
    }

    // A code that reads as 0 wins wherever it stands, as 00 does after 4. Without one the first
    // row of the kind is taken, with blanks and leading zeros removed, and with no row of the kind
    // the answer is 0. A code that is not a number is only trimmed.
    void firstCode_data()
    {
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("code");
        QTest::newRow("no rows") << RowList{} << "0";
        QTest::newRow("first, as a number") << RowList{Row{{"Kind", "Atendente"}, {"Code", " 007 "}}} << "7";
        QTest::newRow("a zero among them")
            << RowList{Row{{"Kind", "Atendente"}, {"Code", "4"}}, Row{{"Kind", "Atendente"}, {"Code", "00"}}} << "0";
        QTest::newRow("other kinds only") << RowList{Row{{"Kind", "Estado"}, {"Code", "M"}}} << "0";
        QTest::newRow("text code") << RowList{Row{{"Kind", "Atendente"}, {"Code", " AB "}}} << "AB";
    }

    void firstCode()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, code);
        QCOMPARE(AgendaEditorController::firstCode(rows, "Atendente"), code);
    }

    // Opening a stored booking already brings its values into the editor's form: 09:15:00 becomes
    // 09:15 and attendant 003 becomes 3, the forms in which times() and choices() list them.
    void storedBooking()
    {
        auto editor = _make(_stored);
        QVERIFY(!editor->isNew());
        QCOMPARE(editor->number(), "41");
        QCOMPARE(editor->value("time"), "09:15");
        QCOMPARE(editor->value("attendant"), "3");
        QCOMPARE(editor->value("state"), "C");
        const QStringList times = editor->times();
        // The stored 09:15 is not on the half hour, so it is added to the 48 entries, and in its
        // place by time, right after 09:00.
        QCOMPARE(times.size(), 49);
        QCOMPARE(times.indexOf("09:15"), times.indexOf("09:00") + 1);

        // One entry per code, the first winning; a stored code not among them first.
        const auto attendants = editor->choices("Atendente", editor->value("attendant"));
        // Codes are compared after they are read as numbers, so 3 repeats 003 and its description
        // Repetida is dropped.
        QCOMPARE(attendants, (QList<AgendaEditorController::Choice>{{"3", "Marta"}, {"5", "Rui"}}));
        const auto positions = editor->choices("Posicao", editor->value("position"));
        // Position 8 has no lookup row, so its code serves as its description too. With 0 and 2
        // that makes three choices, and the stored position can stay selected.
        QCOMPARE(positions.first(), (AgendaEditorController::Choice{"8", "8"}));
        QCOMPARE(positions.size(), 3);
    }

    // What reads as a time comes out as two-digit hours and minutes, without date or seconds.
    // Anything else is handed back unchanged, 25:00 included, so that a stored text is not lost by
    // being opened.
    void storedTimes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one-digit hour") << "9:00" << "09:00";
        QTest::newRow("seconds") << "09:15:00" << "09:15";
        QTest::newRow("date and time") << "1899-12-30T14:30:00" << "14:30";
        QTest::newRow("unreadable") << "depois" << "depois";
        QTest::newRow("out of range") << "25:00" << "25:00";
        QTest::newRow("empty") << "" << "";
    }

    void storedTimes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(AgendaEditorController::normalTime(stored), shown);
    }

    // A stored time the editor does not read is shown among the times and
    // saved as stored unless the user picks another.
    void anUnreadTimeIsKeptUntilChosen_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("picked"); // "" picks nothing
        QTest::addColumn<QString>("sent");
        QTest::newRow("kept") << "9h30" << "" << "9h30";
        QTest::newRow("picked") << "9h30" << "10:30" << "10:30";
    }
    void anUnreadTimeIsKeptUntilChosen()
    {
        QFETCH(QString, stored);
        QFETCH(QString, picked);
        QFETCH(QString, sent);
        _backend->setReply("Agenda.Update", FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}}})));
        // A copy of the stored booking in which insert() replaces the time, so the time is all
        // that differs from one row to the next.
        Row booking = _stored;
        booking.insert(QStringLiteral("Hora_Agenda"), stored);
        auto editor = _make(booking);
        QCOMPARE(editor->value("time"), stored);
        QVERIFY(editor->times().contains(stored));
        // The unread text is one entry more than the 48 half hours, so the list can show it as the
        // current choice.
        QCOMPARE(editor->times().size(), 49);
        if (!picked.isEmpty())
            editor->setValue("time", picked);
        QCOMPARE(*TestSupport::run(editor->save()).value, true);
        QCOMPARE(_backend->requestsFor("Agenda.Update").first().children("xml").value(u"Hora_Agenda"), sent);
    }

    // A booking stored without a time starts at 08:00, as a new one at
    // midnight does, and is saved so.
    void aBookingWithoutATimeStartsAtEight_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << true << "";
        QTest::newRow("blanks") << true << "  ";
        QTest::newRow("missing") << false << "";
    }
    void aBookingWithoutATimeStartsAtEight()
    {
        QFETCH(bool, present);
        QFETCH(QString, stored);
        _backend->setReply("Agenda.Update", FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}}})));
        // Built field by field without the time, because a row that lacks the field and a row that
        // holds it empty are separate cases here. The column stored is used only when present is
        // true.
        Row booking;
        for (const auto &[key, value] : _stored) {
            if (key != u"Hora_Agenda")
                booking.insert(key, value);
        }
        if (present)
            booking.insert(QStringLiteral("Hora_Agenda"), stored);
        auto editor = _make(booking);
        QCOMPARE(editor->value("time"), "08:00");
        // 08:00 is one of the half hours already, so the list does not grow as it does for a
        // stored 09:15.
        QCOMPARE(editor->times().size(), 48);
        QCOMPARE(*TestSupport::run(editor->save()).value, true);
        QCOMPARE(_backend->requestsFor("Agenda.Update").first().children("xml").value(u"Hora_Agenda"), "08:00");
    }

    // Numbers lose their blanks and leading zeros and other text only its blanks. The fallback is
    // used when nothing is left after trimming.
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("003") << "003" << "3";
        QTest::newRow("blanks around") << " 12 " << "12";
        QTest::newRow("text") << " A1 " << "A1";
        QTest::newRow("blank") << "   " << "fallback";
    }

    void codes()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(AgendaEditorController::code(text, "fallback"), code);
    }

    // Text is cut as soon as it is set, not at the save, so value() gives back what fits: 50
    // characters of 60 for the name, 25 of 30 for the card and 2000 of 2100 for the notes.
    void lengthLimits()
    {
        auto editor = _make(std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
        editor->setValue("name", QString(60, u'n'));
        editor->setValue("card", QString(30, u'c'));
        editor->setValue("notes", QString(2100, u'o'));
        QCOMPARE(editor->value("name").size(), 50);
        QCOMPARE(editor->value("card").size(), 25);
        QCOMPARE(editor->value("notes").size(), 2000);
    }

    // Each row leaves the other field good, so either fault is enough for a refusal. A name of
    // blanks counts as none, and the date must be written year-month-day.
    void refusedWithoutNameOrDate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::newRow("blank name") << "   " << "2025-03-12";
        QTest::newRow("bad date") << "Maria" << "12/03/2025";
    }

    void refusedWithoutNameOrDate()
    {
        QFETCH(QString, name);
        QFETCH(QString, date);
        auto editor = _make(std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
        editor->setValue("name", name);
        editor->setValue("date", date);
        QCOMPARE(*TestSupport::run(editor->save()).value, false);
        QCOMPARE(editor->error().value_or(QString()), "Indique o nome e uma data válida.");
        // No request of any kind: the check comes even before the day is read, which is the first
        // thing a new booking's save asks of the back end.
        QVERIFY(_backend->requests().isEmpty());
        QCOMPARE(editor->value("name"), name);
    }

    void confirmedUpdateSendsEveryField()
    {
        // Confirmado 1 is the confirmation, so this save needs no reading back.
        _backend->setReply("Agenda.Update", FakeBackend::ok(FakeBackend::rows({Row{{"Confirmado", "1"}}})));
        auto editor = _make(_stored);
        editor->setValue("phone", "  912 000 000 ");
        QCOMPARE(*TestSupport::run(editor->save()).value, true);
        QVERIFY(editor->saving()); // on until the dialog closes
        const auto sent = _backend->requestsFor("Agenda.Update");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().elementText("Query"), "41");
        // The whole booking is sent, not only the changed phone. The phone goes out trimmed, the
        // empty e-mail is still there as a field, and position 8 passes through although no lookup
        // row has it.
        const Row fields = sent.first().children("xml");
        QCOMPARE(fields.value(u"Telefone"), "912 000 000");
        QCOMPARE(fields.value(u"eMail"), ""); // empty fields go too
        QCOMPARE(fields.value(u"Data"), "2025-03-01");
        QCOMPARE(fields.value(u"Posicao"), "8");
    }

    // A new booking whose answer is lost or unconfirmed: its day, read as
    // the save started and again after, and the booking's own read for
    // what the day's rows lack (phone, e-mail, notes). Only a new booking
    // holding every value sent counts; a colleague's twin that differs in
    // its phone alone does not.
    void lostCreateIsFoundByWhatItSent_data()
    {
        using Reread = WriteOutcomes::Reread;
        // The column before is the day as the save starts and after is the day once the create has
        // gone unanswered or unconfirmed. A booking is new when its number is in after and not in
        // before.
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<RowList>("before");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<RowList>("records"); // what Agenda.Read gives, by number
        QTest::addColumn<Reread>("found");
        const auto lost = FakeBackend::drop();
        // An answer that arrives but says Confirmado 0 is handled like a lost one: the day is read
        // again before anything is decided.
        const auto notConfirmed = FakeBackend::okRows({Row{{"Confirmado", "0"}}});
        const Row one{{"Agenda", "7"}, {"Nome", "Maria"}, {"Inicio", "2025-03-12 09:45:00"}};
        const Row listed{{"Agenda", "8"}, {"Nome", "Rui Sousa"}, {"Inicio", "2025-03-12 10:00:00"}};
        const Row theirs{{"Agenda", "9"}, {"Nome", "Ana"}, {"Inicio", "2025-03-12 15:00:00"}};
        // The booking as the service would store it, written unlike what the editor holds:
        // attendant 003 for 3, 10:00:00 for 10:00, and a date with a midnight time. It still has
        // to count as the same booking.
        const Row ours{{"Agenda", "8"},          {"Data_Agenda", "2025-03-12T00:00:00"},
                       {"Hora_Agenda", "10:00:00"}, {"Atendente", "003"},
                       {"Posicao", "0"},         {"Nome", "Rui Sousa"},
                       {"Telefone", "912345678"}, {"Telemovel", ""},
                       {"eMail", ""},            {"Cartao_Cliente", ""},
                       {"Chave", ""},            {"Estado", "M"},
                       {"Observacoes", "Corte"}, {"Data", "2025-03-12 08:00:00"}};
        // Both copies below change one thing each: the twin differs only in the record's phone,
        // which the day's rows do not carry, and the rewritten row only in the day's spelling of
        // the name.
        Row twin = ours;
        twin.insert("Telefone", "913000000");
        Row rewritten = listed;
        rewritten.insert("Nome", "RUI SOUSA");
        Row late = listed;
        late.insert("Inicio", "2025-03-12 10:30:00");
        // Number 8 is new, its row has the name and the time sent, and its record holds every
        // value, so the save is taken as written.
        QTest::newRow("written") << lost << RowList{one} << RowList{one, listed} << RowList{ours} << Reread::shown;
        QTest::newRow("not confirmed, written")
            << notConfirmed << RowList{one} << RowList{one, listed} << RowList{ours} << Reread::shown;
        // No new number has appeared on the day, so nothing was written and no record has to be
        // read.
        QTest::newRow("not written") << lost << RowList{one} << RowList{one} << RowList{} << Reread::notShown;
        QTest::newRow("not confirmed, not written")
            << notConfirmed << RowList{one} << RowList{one} << RowList{} << Reread::notShown;
        QTest::newRow("a colleague's twin with another phone")
            << lost << RowList{one} << RowList{one, listed} << RowList{twin} << Reread::unclear;
        // Number 8 was on the day before the save, so it cannot be its result. Nothing else is
        // new, which makes this notShown and not unclear.
        QTest::newRow("the twin was there when the save started")
            << lost << RowList{one, listed} << RowList{one, listed} << RowList{twin} << Reread::notShown;
        // A new booking that is not ours does not prove that ours failed, so the answer stays
        // open.
        QTest::newRow("not written, another booked meanwhile")
            << lost << RowList{one} << RowList{one, theirs} << RowList{} << Reread::unclear;
        // Number 8 would match on its own. With two new bookings on the day, though, the outcome
        // is left unclear.
        QTest::newRow("written, and another booked meanwhile")
            << lost << RowList{one} << RowList{one, theirs, listed} << RowList{ours} << Reread::unclear;
        // The record matches in full, but the day's row must match as well, and RUI SOUSA is not
        // taken for Rui Sousa.
        QTest::newRow("a name the server rewrote")
            << lost << RowList{one} << RowList{one, rewritten} << RowList{ours} << Reread::unclear;
        // The same holds for the time: the row says 10:30 and the record 10:00, and one mismatch
        // is enough.
        QTest::newRow("another time") << lost << RowList{one} << RowList{one, late} << RowList{ours} << Reread::unclear;
        QTest::newRow("the booking's own read gives nothing")
            << lost << RowList{one} << RowList{one, listed} << RowList{} << Reread::unclear;
    }

    void lostCreateIsFoundByWhatItSent()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(RowList, before);
        QFETCH(RowList, after);
        QFETCH(RowList, records);
        QFETCH(WriteOutcomes::Reread, found);
        // The queued reply serves the first reading of the day, made before the create, and the
        // standing one serves the reading after it. Swapped, the new booking would seem to have
        // been there all along.
        _backend->enqueue("Agenda.Query", FakeBackend::okRows(before));
        _backend->setReply("Agenda.Query", FakeBackend::okRows(after));
        _backend->setReply("Agenda.Create", reply);
        // Answers by the number asked for, so a booking without a record gets an empty reply. The
        // rows are captured by value, as the responder is kept beyond this call.
        _backend->setResponder("Agenda.Read", [records](const FakeBackend::Request &request) {
            for (const Row &record : records) {
                if (record.value(u"Agenda") == request.elementText("Query"))
                    return FakeBackend::okRows({record});
            }
            return FakeBackend::okRows({});
        });
        auto editor = _make(std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
        const QHash<QString, QString> typed{{"name", "Rui Sousa"}, {"phone", "912345678"}, {"notes", "Corte"}};
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            editor->setValue(it.key(), it.value());
        QStringList announced;
        // The text that the outcome is unknown is replaced once the reading back is over, so it is
        // only seen by noting the error at every change. Reading error() after the save would miss
        // it.
        connect(editor.get(), &AgendaEditorController::changed, this,
                [&] { announced.append(editor->error().value_or(QString())); });
        // Only shown counts as saved. The editor then stays in its saving state, while after
        // notShown or unclear it leaves it with the typed values intact, so the user can go on
        // from there.
        const bool done = found == WriteOutcomes::Reread::shown;
        QCOMPARE(*TestSupport::run(editor->save()).value, done);
        QVERIFY(announced.contains(WriteOutcomes::unknownText()));
        QCOMPARE(editor->error().value_or(QString()), WriteOutcomes::rereadText(found));
        QCOMPARE(editor->saving(), done);
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            QCOMPARE(editor->value(it.key()), it.value());
        // The day alone, every state, position and attendant, before and after.
        const auto days = _backend->requestsFor("Agenda.Query");
        QCOMPARE(days.size(), 2);
        for (const auto &day : days) {
            const Row fields = day.children("xml");
            QCOMPARE(fields.value(u"Data_Inicio"), "2025-03-12");
            QCOMPARE(fields.value(u"Data_Fim"), "2025-03-12");
            QCOMPARE(fields.value(u"Estado"), "%");
        }
        // One create whatever the outcome: sending it again by itself could book the customer
        // twice.
        QCOMPARE(_backend->requestsFor("Agenda.Create").size(), 1);
    }

    // A day that cannot be read before the save leaves the booking unsent.
    void aNewBookingWhoseDayCannotBeReadIsNotSent()
    {
        // Without the day as it was before, a lost create could not be told from a booking already
        // there, so the save stops here. The create below is set to succeed, so only its not being
        // sent can make the save fail.
        _backend->setReply("Agenda.Query", FakeBackend::status(500, FakeBackend::fault("SqlException: A referência não existe.")));
        _backend->setReply("Agenda.Create", FakeBackend::okRows({Row{{"Confirmado", "1"}}}));
        auto editor = _make(std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
        editor->setValue("name", "Rui");
        QCOMPARE(*TestSupport::run(editor->save()).value, false);
        QCOMPARE(_backend->requestsFor("Agenda.Create").size(), 0);
        // The exception's name in front of the server's message is removed before the user sees
        // it.
        QCOMPARE(editor->error().value_or(QString()), "A referência não existe.");
        QVERIFY(!editor->saving());
        QCOMPARE(editor->value("name"), "Rui");
    }

    // An update whose reply is lost: the booking read again, every field the
    // save sent against the ones the editor opened. A field it sent as it
    // was and someone else changed leaves it untold.
    void lostUpdateReadsTheBooking_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedPhone");
        QTest::addColumn<Reread>("found");
        // The editor opened with Marta and no phone and sends Maria and no phone. Here the record
        // holds both values sent, so the update was written.
        QTest::newRow("written") << "Maria" << "" << Reread::shown;
        QTest::newRow("not written") << "Marta" << "" << Reread::notShown;
        // The name still has the value from before the save, so the update did not arrive,
        // whatever happened to the phone.
        QTest::newRow("not written, the phone changed by someone else") << "Marta" << "912000000" << Reread::notShown;
        // The save sent the phone as it was: a record that no longer holds
        // it cannot say whose write it shows.
        QTest::newRow("written, the phone changed by someone else") << "Maria" << "912000000" << Reread::unclear;
        // Joana is neither the old name nor the one sent: the update may have been overwritten or
        // may never have arrived.
        QTest::newRow("the name changed by someone else") << "Joana" << "" << Reread::unclear;
    }

    void lostUpdateReadsTheBooking()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, storedPhone);
        QFETCH(WriteOutcomes::Reread, found);
        // The name is set to Marta so that saving Maria is a real change, with an old and a new
        // value that can be told apart in the record read back.
        Row stored = _stored;
        stored.insert("Nome", "Marta");
        stored.insert("Telefone", "");
        _backend->setReply("Agenda.Update", FakeBackend::drop());
        Row after = stored;
        after.insert("Nome", storedName);
        after.insert("Telefone", storedPhone);
        _backend->setReply("Agenda.Read", FakeBackend::ok(FakeBackend::rows({after})));
        auto editor = _make(stored);
        editor->setValue("name", "Maria");
        QCOMPARE(*TestSupport::run(editor->save()).value, found == WriteOutcomes::Reread::shown);
        // One read, and it comes after the lost reply. The values from before the save are those
        // the editor was opened with, so an update needs no reading beforehand as a new booking
        // does.
        QCOMPARE(_backend->requestsFor("Agenda.Read").size(), 1);
        QCOMPARE(_backend->requestsFor("Agenda.Read").first().elementText("Query"), "41");
        QCOMPARE(editor->error().value_or(QString()), WriteOutcomes::rereadText(found));
        // The typed name stays in all five rows, also where the record read back holds another
        // one.
        QCOMPARE(editor->value("name"), "Maria");
    }
};

// The outcomes are checked on the controller alone, without a dialog, so an application without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestAgendaEditorController)
#include "tst_agenda_editor_controller.moc"
