// Tax numbers: the offline rules by country, and the EU VAT check against
// the fake back end standing in for the EU service.
#include "fake_backend.h"
#include "task_runner.h"

#include "services/entities/entity_tax_id_service.h"
#include "support/brevant_config.h"

#include <QTest>

using namespace std::chrono_literals;
using TestSupport::run;
using Status = EntityTaxIdStatus;

// Drives the tax number service from plain text rules up to whole SOAP exchanges. The table tests
// call its static functions directly, while the others send validate() to a FakeBackend that
// init() creates anew for each test and data row, so request counts start at zero. Both _validate
// helpers wait for the asynchronous result and return it; the shorter one makes a fresh service
// each time, the longer one lets a test keep one service across calls. Replies come ready-made
// from FakeBackend, or from _envelope and _response where a test needs a body of its own shape.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(EntityTaxIdStatus)
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(RowList)

namespace {

// The same namespace builds the replies here and is looked for in the request the service sends.
const QString _types = BrevantConfig::viesTypesNamespace();

// Takes the body as raw text, so a test can put extra or foreign elements into an otherwise
// correct SOAP 1.1 envelope.
QByteArray _envelope(const QString &body)
{
    return (QLatin1String("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>") + body
            + QLatin1String("</s:Body></s:Envelope>"))
        .toUtf8();
}

// The namespace is the default one, so fields written without a prefix inherit it; a field leaves
// it only by declaring its own xmlns.
QString _response(const QString &fields)
{
    return QLatin1String("<checkVatResponse xmlns=\"") + _types + QLatin1String("\">") + fields
        + QLatin1String("</checkVatResponse>");
}

} // namespace

// Failure messages that show the result.
char *toString(const EntityTaxIdResult &result)
{
    // QCOMPARE releases this text with delete[], so it has to be a copy made by qstrdup; the
    // temporary string behind qPrintable is gone once the statement ends.
    return qstrdup(qPrintable(toString(result.status) + " \"" + result.name + "\" \"" + result.address + '"'));
}

class TestEntityTaxIdService : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    // Keeps the path of the real service and swaps only the host and port, so that
    // asksTheEuService can check the path that was asked for.
    QUrl _endpoint() const
    {
        QUrl url = _backend->url();
        url.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
        return url;
    }

    // For tests that need one service across several calls or their own time limit.
    EntityTaxIdResult _validate(EntityTaxIdService &service, const QString &country, const QString &number)
    {
        // Stops the whole program when validate itself fails: QVERIFY returns without a value and
        // can't be used in a function that returns a result. An EU service that can't answer
        // doesn't end here, since that is an ordinary result with the status unavailable.
        const auto outcome = run(service.validate(country, number));
        if (!outcome.ok())
            qFatal("validate failed");
        return *outcome.value;
    }

    // The service lives for this one call, so nothing it holds can carry over to the next.
    EntityTaxIdResult _validate(const QString &country, const QString &number)
    {
        EntityTaxIdService service(2s, _endpoint());
        return _validate(service, country, number);
    }

private Q_SLOTS:
    // Qt Test runs this before each data row too, and skips the test function when the check here
    // fails.
    void init()
    {
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
    }

    // Deleting the back end also takes it off this object's list of children, so it isn't deleted
    // a second time at the end.
    void cleanup() { delete _backend; }

    void countryAndNormalize()
    {
        // Blanks and case don't matter, and Greece turns from its ISO code GR into EL, the code
        // used for VAT.
        QCOMPARE(EntityTaxIdService::countryCode(" gr "), "EL");
        QCOMPARE(EntityTaxIdService::countryCode("pt"), "PT");
        QCOMPARE(EntityTaxIdService::normalize("PT", " pt 501.964 843 "), "501964843");
        // A Greek number may carry either prefix: GR here and EL in the next check are both
        // dropped, whichever way the country was written.
        QCOMPARE(EntityTaxIdService::normalize("GR", "GR-094/259.216"), "094259216");
        QCOMPARE(EntityTaxIdService::normalize("gr", "EL094259216"), "094259216");
        QCOMPARE(EntityTaxIdService::normalize("ES", "b-1234567/8"), "B12345678");
        QCOMPARE(EntityTaxIdService::defaultEndpoint().toString(),
                 "https://" + BrevantConfig::viesHost() + "/taxation_customs/vies/services/checkVatService");
    }

    // The one rule every lookup of a customer by tax number keeps its rows by.
    void customersWithTaxId_data()
    {
        // One set of rows serves the whole table, so the cases differ only in the country and
        // number asked for.
        QTest::addColumn<RowList>("rows");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QStringList>("codes"); // Entidade of the rows kept
        // The number may sit under several field names. Row 2 has a blank Contribuinte and is
        // found by its NIF, row 3 has one digit too many, and row 5 has no number at all.
        const RowList rows{{{"Entidade", "1"}, {"Contribuinte", "PT 501.964-843"}},
                           {{"Entidade", "2"}, {"Contribuinte", " "}, {"NIF", "501964843"}},
                           {{"Entidade", "3"}, {"VatNumber", "5019648430"}},
                           {{"Entidade", "4"}, {"Nif", "b-12345674"}},
                           {{"Entidade", "5"}, {"Nome", "no number"}}};
        QTest::newRow("prefix, dots and blanks; a blank key falls through")
            << rows << "PT" << "501964843" << QStringList{"1", "2"};
        QTest::newRow("typed with its prefix") << rows << "pt" << "PT501964843" << QStringList{"1", "2"};
        // Without a country the letters PT stay part of the number. Row 1 also reads as
        // PT501964843 and matches, while row 2 holds the bare digits and doesn't.
        QTest::newRow("no country: no prefix dropped") << rows << "" << "PT501964843" << QStringList{"1"};
        QTest::newRow("letters in any case") << rows << "ES" << "B12345674" << QStringList{"4"};
        // These are the first eight digits of rows 1 and 2, so a match on the beginning of a
        // number would wrongly keep them.
        QTest::newRow("a longer number is another") << rows << "PT" << "50196484" << QStringList{};
        // A blank number would match everyone without one.
        QTest::newRow("blank number") << rows << "PT" << " PT " << QStringList{};
    }
    // Compares the codes as a list, so the kept rows must also stay in their original order.
    void customersWithTaxId()
    {
        QFETCH(RowList, rows);
        QFETCH(QString, country);
        QFETCH(QString, taxId);
        QFETCH(QStringList, codes);
        QStringList kept;
        for (const Row &row : EntityTaxIdService::customersWithTaxId(rows, country, taxId))
            kept.append(row.value(u"Entidade"));
        QCOMPARE(kept, codes);
    }

    // The expected answer has three values: valid, invalid, or no opinion where the country has no
    // offline rule.
    void locallyValid_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::optional<bool>>("expected");
        const std::optional<bool> yes = true, no = false, none;

        // Nothing typed is acceptable, but the next row shows that separators alone are not,
        // although they too leave no number behind.
        QTest::newRow("blank") << "PT"
                               << "  " << yes;
        QTest::newRow("separators only") << "PT"
                                         << " .-/ " << no;
        // Germany has no rule of its own, as the last row shows, yet a character outside A-Z and
        // 0-9 is still a definite no.
        QTest::newRow("not A-Z or 0-9") << "DE"
                                        << "12345678ç" << no;
        // The first eight digits are weighted 9 down to 2: 45+0+7+54+30+16+24+8 = 184. That leaves
        // 8 on division by 11, and 11-8 gives the check digit 3.
        QTest::newRow("PT check digit") << "PT"
                                        << "501964843" << yes;
        QTest::newRow("PT check digit 0 for 10") << "PT"
                                                 << "123456789" << yes;
        QTest::newRow("PT wrong check digit") << "PT"
                                              << "501964842" << no;
        QTest::newRow("PT begins with 4") << "PT"
                                          << "412345675" << no;
        QTest::newRow("PT begins with 0") << "PT"
                                          << "012345678" << no;
        // Passes the ordinary rule as well: eight nines weigh 9*44 = 396, which divides by 11
        // without remainder, and the check digit is then 0.
        QTest::newRow("PT final consumer") << "PT"
                                           << "999999990" << yes;
        QTest::newRow("PT eight digits") << "PT"
                                         << "50196484" << no;
        // Every second digit is doubled and its digits added. The first ten give
        // 0+0+7+8+3+2+1+0+1+1 = 23, and 7 more are needed to reach 30, so the last digit is 7.
        QTest::newRow("IT check digit") << "IT"
                                        << "00743110157" << yes;
        QTest::newRow("IT check digit 2") << "IT"
                                          << "12345678903" << yes;
        QTest::newRow("IT wrong check digit") << "IT"
                                              << "00743110158" << no;
        // The last two digits are 97 minus the remainder of the first eight on division by 97:
        // 04031707 leaves 96, which gives 01. The dots are dropped first.
        QTest::newRow("BE check digits") << "BE"
                                         << "0403.170.701" << yes;
        QTest::newRow("BE wrong check digits") << "BE"
                                               << "0403170702" << no;
        // The last two digits are the remainder of the first six on division by 89: 150274 leaves
        // 42.
        QTest::newRow("LU check digits") << "LU"
                                         << "LU15027442" << yes;
        QTest::newRow("LU wrong check digits") << "LU"
                                               << "15027443" << no;
        // The letter follows from the remainder on division by 23: 12345678 leaves 14, which
        // stands for Z.
        QTest::newRow("ES DNI letter") << "ES"
                                       << "12345678Z" << yes;
        QTest::newRow("ES DNI wrong letter") << "ES"
                                             << "12345678A" << no;
        // A leading X counts as 0, so 01234567 is divided by 23; it leaves 19, which stands for L.
        QTest::newRow("ES NIE") << "ES"
                                << "X1234567L" << yes;
        QTest::newRow("ES company") << "ES"
                                    << "B1234567J" << yes;
        QTest::newRow("ES company with I") << "ES"
                                           << "I1234567J" << no;
        // After the country prefix come two characters, which may be letters, and nine digits; the
        // next row is one digit short.
        QTest::newRow("FR") << "FR"
                            << "FRXX123456789" << yes;
        QTest::newRow("FR short") << "FR"
                                  << "XX12345678" << no;
        QTest::newRow("NL") << "NL"
                            << "123456789B01" << yes;
        QTest::newRow("NL without B") << "NL"
                                      << "123456789001" << no;
        // The two Irish forms differ in the second character, a letter here and a digit in the row
        // below.
        QTest::newRow("IE old form") << "IE"
                                     << "1A23456BC" << yes;
        QTest::newRow("IE new form") << "IE"
                                     << "1234567WA" << yes;
        // The U is optional when typed. The form with U is what goes to the EU service, see
        // austrianNumbersAreSentWithU.
        QTest::newRow("AT with U") << "AT"
                                   << "ATU12345678" << yes;
        QTest::newRow("AT without U") << "AT"
                                      << "12345678" << yes;
        QTest::newRow("AT nine digits") << "AT"
                                        << "123456789" << no;
        QTest::newRow("CH: no rule") << "CH"
                                     << "CHE123" << none;
        QTest::newRow("DE: no rule") << "DE"
                                     << "123456789" << none;
    }
    // An empty optional is not equal to false, so a country without a rule can't pass for a
    // refused number.
    void locallyValid()
    {
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(std::optional<bool>, expected);
        QCOMPARE(EntityTaxIdService::locallyValid(country, number), expected);
    }

    void answersWithoutAsking_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<EntityTaxIdStatus>("status");
        // locallyValid accepts a blank, so validate needs the separate status empty to tell it
        // from a number that was checked.
        QTest::newRow("blank") << "PT"
                               << " " << Status::empty;
        QTest::newRow("wrong check digit") << "PT"
                                           << "501964842" << Status::invalid;
        // Unchecked says nothing against the number: there is no offline rule for CH and the EU
        // service doesn't cover it.
        QTest::newRow("outside the VAT area") << "CH"
                                              << "CHE123456789" << Status::unchecked;
        QTest::newRow("no country") << ""
                                    << "123" << Status::unchecked;
        // The final consumer's number belongs to no company, so it counts as checked without a
        // lookup, however it is spaced or prefixed.
        QTest::newRow("final consumer") << "pt"
                                        << "PT 999 999 990" << Status::checked;
        // Eight nines call for the check digit 0, so this number would fail the ordinary rule and
        // has to be recognised as a whole.
        QTest::newRow("final consumer, all nines") << "PT"
                                                   << "999999999" << Status::checked;
    }
    // A result made from a status alone has no name or address, so the comparison also shows that
    // none was filled in. The back end is listening throughout, which makes a count of zero
    // requests meaningful.
    void answersWithoutAsking()
    {
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(EntityTaxIdStatus, status);
        QCOMPARE(_validate(country, number), EntityTaxIdResult{status});
        QCOMPARE(_backend->requests().size(), 0);
    }

    void asksTheEuService()
    {
        // The key is the country code joined to the number. The blanks around the name must be
        // gone from the result, while the line break inside the address stays.
        _backend->answerCheckVat({{"PT501964843", {" Loja, Lda ", "Rua 1\n1000-001 Lisboa"}}});
        QCOMPARE(_validate("PT", "PT501964843"),
                 (EntityTaxIdResult{Status::checked, "Loja, Lda", "Rua 1\n1000-001 Lisboa"}));
        // The back end knows only the Portuguese number, so it answers this one as not valid; the
        // service reports that as not registered, not as a failure.
        QCOMPARE(_validate("GR", "094259216"), EntityTaxIdResult{Status::notRegistered});

        const QList<FakeBackend::Request> requests = _backend->checkVatRequests();
        QCOMPARE(requests.size(), 2);
        const FakeBackend::Request &first = requests.first();
        QCOMPARE(first.method, "POST");
        QCOMPARE(first.path, "/taxation_customs/vies/services/checkVatService");
        // The quotes are part of the header's value.
        QCOMPARE(first.header("SOAPAction"), "\"\"");
        QCOMPARE(first.header("Accept"), "text/xml");
        QCOMPARE(first.header("Content-Type"), "text/xml; charset=utf-8");
        // The prefix typed with the number is sent only as the country code, never inside
        // vatNumber.
        QCOMPARE(first.elementText("countryCode"), "PT");
        QCOMPARE(first.elementText("vatNumber"), "501964843");
        QCOMPARE(requests.last().elementText("countryCode"), "EL");
        QVERIFY(first.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope"));
        // The fields follow without a prefix, so they take their namespace from the xmlns on
        // checkVat.
        QVERIFY(first.body.contains("<checkVat xmlns=\"" + _types.toUtf8() + "\"><countryCode>"));
    }

    // The number is typed without its U; the back end's key, AT followed by U12345678, matches
    // only when the service adds it.
    void austrianNumbersAreSentWithU()
    {
        _backend->answerCheckVat({{"ATU12345678", {"GmbH", "Wien"}}});
        QCOMPARE(toString(_validate("AT", "12345678").status), toString(Status::checked));
        QCOMPARE(_backend->checkVatRequests().first().elementText("vatNumber"), "U12345678");
    }

    void oneRequestServesEveryoneAsking()
    {
        // The delay keeps the first request open long enough for the second check to join it. The
        // lambda is called at once, because delayMs has to be set before the reply is handed over.
        _backend->setReply("checkVat", [] {
            FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::checkVatReply("PT", "501964843", "true", "Loja"));
            reply.delayMs = 300;
            return reply;
        }());
        EntityTaxIdService service(2s, _endpoint());
        // The first check runs on while the second is asked for.
        auto first = std::make_shared<TestSupport::Outcome<EntityTaxIdResult>>();
        // Starts the check without waiting for it, unlike run; the outcome is shared because it is
        // filled in later.
        TestSupport::detail::drive(service.validate("PT", "501964843"), first, std::make_shared<QEventLoop>());
        QVERIFY(!first->finished);
        // Typed with blanks, so the checks can share a request only if they are matched by the
        // cleaned number and not by the text.
        const auto second = run(service.validate("PT", " 501 964 843 "));
        QVERIFY(second.ok());
        // Keeps the event loop turning until the first check has its answer too.
        QTRY_VERIFY(first->finished);
        QCOMPARE(*first->value, *second.value);
        QCOMPARE(first->value->name, "Loja");
        QCOMPARE(_backend->checkVatRequests().size(), 1);

        // Finished checks are not remembered.
        QCOMPARE(toString(_validate(service, "PT", "501964843").status), toString(Status::checked));
        // The same service asks again once the shared request is over, which brings the count from
        // one to two.
        QCOMPARE(_backend->checkVatRequests().size(), 2);
    }

    // Each reply here must end as unavailable. Taking one for a valid or an unregistered number
    // would give the user a false answer.
    void unusableAnswersAreUnavailable_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        const QString pt = QStringLiteral("PT");
        const QString number = QStringLiteral("501964843");
        QTest::newRow("fault") << FakeBackend::ok(FakeBackend::fault("MS_UNAVAILABLE"));
        QTest::newRow("fault with 500") << FakeBackend::status(500, FakeBackend::fault("INVALID_INPUT"));
        // The HTTP status counts before the body, even when the body alone would read as a good
        // answer.
        QTest::newRow("500 with a valid answer")
            << FakeBackend::status(500, FakeBackend::checkVatReply(pt, number, "true"));
        // 501964851 has a correct check digit itself, so only comparing the echo with the number
        // asked for can refuse it.
        QTest::newRow("other number echoed") << FakeBackend::ok(FakeBackend::checkVatReply(pt, "501964851", "true"));
        QTest::newRow("other country echoed") << FakeBackend::ok(FakeBackend::checkVatReply("ES", number, "true"));
        QTest::newRow("echo with the prefix") << FakeBackend::ok(FakeBackend::checkVatReply(pt, "PT" + number, "true"));
        // A missing valid must not be taken for false, which would report a number as not
        // registered.
        QTest::newRow("no valid") << FakeBackend::ok(
            _envelope(_response("<countryCode>PT</countryCode><vatNumber>501964843</vatNumber><name>Loja</name>")));
        QTest::newRow("valid yes") << FakeBackend::ok(FakeBackend::checkVatReply(pt, number, "yes"));
        QTest::newRow("answer in another namespace") << FakeBackend::ok(_envelope(
            "<checkVatResponse xmlns=\"urn:other\"><countryCode>PT</countryCode><vatNumber>501964843</vatNumber>"
            "<valid>true</valid></checkVatResponse>"));
        // An empty xmlns takes each field out of the namespace its parent sets.
        QTest::newRow("fields in no namespace") << FakeBackend::ok(
            _envelope(_response("<countryCode xmlns=\"\">PT</countryCode><vatNumber xmlns=\"\">501964843</vatNumber>"
                                "<valid xmlns=\"\">true</valid>")));
        // The answer before the fault is complete, so reading must go on to the end of the body
        // before it is accepted.
        QTest::newRow("fault after the answer") << FakeBackend::ok(
            _envelope(_response("<countryCode>PT</countryCode><vatNumber>501964843</vatNumber><valid>true</valid>")
                      + "<s:Fault><faultstring>x</faultstring></s:Fault>"));
        QTest::newRow("SOAP 1.2 envelope") << FakeBackend::ok(
            ("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
             + _response("<countryCode>PT</countryCode><vatNumber>501964843</vatNumber><valid>true</valid>")
             + "</s:Body></s:Envelope>")
                .toUtf8());
        // Without its last ten bytes the XML is no longer whole.
        QTest::newRow("cut short") << FakeBackend::ok(FakeBackend::checkVatReply(pt, number, "true").chopped(10));
        // Replaces the two UTF-8 bytes of é by its single Latin-1 byte, which is not valid UTF-8.
        QTest::newRow("not UTF-8") << FakeBackend::ok(
            FakeBackend::checkVatReply(pt, number, "true", "Jos\xc3\xa9").replace("\xc3\xa9", "\xe9"));
        QTest::newRow("dropped") << FakeBackend::drop();
        QTest::newRow("slower than the time limit") << FakeBackend::never();
    }
    // The count of one at the end shows that an unusable reply isn't asked for again.
    void unusableAnswersAreUnavailable()
    {
        QFETCH(FakeBackend::Reply, reply);
        _backend->setReply("checkVat", reply);
        // Short only where nothing will come: an answer must never lose the
        // race against the limit on a busy machine.
        EntityTaxIdService service(reply.mode == FakeBackend::Reply::Mode::Never ? 5s : 60s, _endpoint());
        QCOMPARE(_validate(service, "PT", "501964843"), EntityTaxIdResult{Status::unavailable});
        QCOMPARE(_backend->checkVatRequests().size(), 1);
    }

    // Hands the reply text straight to _readReply, without a request, to fix how each field is
    // read.
    void readsTheFields()
    {
        const auto read = [](const QString &fields) {
            return EntityTaxIdService::_readReply(200, _envelope(_response(fields)), "PT", "501964843");
        };
        // The blanks around PT must not make the echo differ from the country asked for.
        const QString echo = QStringLiteral("<countryCode> PT </countryCode><vatNumber>501964843</vatNumber>");
        // XML Schema also writes true as 1. A name or address of nothing but punctuation counts as
        // not given.
        QCOMPARE(read(echo + "<valid>1</valid><name>---</name><address> . - </address>"),
                 EntityTaxIdResult{Status::checked});
        QCOMPARE(read(echo + "<valid>0</valid>"), EntityTaxIdResult{Status::notRegistered});
        // i:nil marks the name as absent, so its text is ignored; the text of elements nested in
        // the address is kept.
        QCOMPARE(read(echo
                      + "<valid>true</valid><name xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "i:nil=\"true\">Ghost</name><address>Rua <b>2</b></address>"),
                 (EntityTaxIdResult{Status::checked, "", "Rua 2"}));
        // Elements with the right names but no namespace are not a SOAP reply.
        QCOMPARE(EntityTaxIdService::_readReply(200, "<Envelope><Body/></Envelope>", "PT", "501964843"),
                 EntityTaxIdResult{Status::unavailable});
    }
};

// The service needs an event loop for its network requests but no windows, so the program runs
// without a GUI.
QTEST_GUILESS_MAIN(TestEntityTaxIdService)
#include "tst_entity_tax_id_service.moc"
