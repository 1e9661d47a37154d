// The salesperson terminal's road through the demo shop: the salesperson's
// own session fields, a customer with two delivery addresses, an order of
// three articles closed into a document, and a new customer refused with an
// invalid tax number and saved with a valid one.
#include "demo_pos.h"
#include "demo_sign_in.h"
#include "demo_vendedor.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "screens/pos/vendedor/pos_vendedor_controller.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/pos_vendedor_tax_id.h"
#include "texts/pos_text.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>

using TestSupport::run;
using Field = PosVendedorController::Field;

namespace {

// Runs the salesperson controller against a fake backend on the local machine, so every step goes
// out as a request and comes back as a parsed reply. init() builds a new backend and a new shop
// for each test from one demo JSON file, which feeds the sign-in, the tax register and the shop
// itself. The shop object is shared with the backend, so a test can look up in _pos what a save
// really stored. _controller() reads the backend's address and so needs init() to have run.
// Controller calls are finished through run(), while lists that load in the background are awaited
// through the statesLoading flag.
QJsonObject _demoData()
{
    // With the variable unset the path starts at /tools, the open fails and the run stops at
    // qFatal().
    QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/demo_data.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("demo data not found");
    // A file that is not valid JSON yields an empty object here without a message; it shows up
    // later as missing users and customers.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The first session row the demo sign-in gives this user.
Row _signIn(const FakeBackend &backend, const QString &user, const QString &password)
{
    QNetworkAccessManager network;
    QNetworkRequest request(backend.url());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    // Both values go into the XML as they are, so they must hold no markup characters such as & or
    // <.
    const QString body = QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                        "<soap:Body><Access><Username>%1</Username><Password>%2</Password></Access>"
                                        "</soap:Body></soap:Envelope>")
                             .arg(user, password);
    QNetworkReply *reply = network.post(request, body.toUtf8());
    // The reply can only finish once the event loop runs, so a spy attached after post() still
    // catches the signal.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // QVERIFY needs a function returning void; this one returns a row, so a timeout ends the whole
    // run through qFatal().
    if (!finished.wait(TestSupport::waitLimitMs))
        qFatal("no sign-in reply");
    QXmlStreamReader reader(reply->readAll());
    reply->deleteLater();
    Row row;
    bool inSession = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Only the first session with fields is read: once the row holds something, a later
        // Session element no longer switches reading on.
        if (reader.isStartElement() && reader.name() == u"Session" && row.isEmpty())
            inSession = true;
        else if (reader.isEndElement() && reader.name() == u"Session")
            inSession = false;
        else if (inSession && reader.isStartElement())
            row.insert(reader.name().toString(), reader.readElementText());
    }
    // A reply without a Session element leaves the row empty, which is how the tests recognise a
    // refused sign-in.
    return row;
}

} // namespace

class TestDemoVendedor : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> _backend;
    // Held here as well as by the backend's handlers, so a test sees the same customers that the
    // requests read and change.
    std::shared_ptr<DemoPos> _pos;

    std::unique_ptr<PosVendedorController> _controller() const
    {
        // Built by hand and not through the sign-in, with the level, POS and salesperson values
        // that eachUserHasItsOwnSessionFields() expects for this user: 2, 0 and 1.
        const GlobalData session({.empresa = "1",
                                  .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                                  .codigoLingua = "PT",
                                  .pais = "PT",
                                  .nivel = "2",
                                  .pos = "0",
                                  .vendedor = "1",
                                  .apiUrl = _backend->url().toString()});
        // Only the path is replaced; scheme, host and port stay the backend's, so the tax number
        // check never leaves the machine.
        QUrl vat = _backend->url();
        vat.setPath(QStringLiteral("/taxation_customs/vies/services/checkVatService"));
        return std::make_unique<PosVendedorController>(session, nullptr, vat);
    }

private Q_SLOTS:
    void init()
    {
        // Preferences live in memory for the test, so it neither reads nor changes those stored on
        // the machine.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = std::make_unique<FakeBackend>();
        // Must come before _controller(), which takes the address from the backend.
        QVERIFY(_backend->listenTrusted());
        const QJsonObject data = _demoData();
        installDemoSignIn(*_backend, data.value(QStringLiteral("signIn")).toObject(), demoVendedorUsers());
        QHash<QString, FakeBackend::VatRecord> registered;
        const QJsonObject vat = data.value(QStringLiteral("vatRegister")).toObject();
        // Maps each tax number to a registered name and leaves the record's second field empty;
        // aNewCustomerNeedsAValidNumber() relies on such a name.
        for (auto it = vat.begin(); it != vat.end(); ++it)
            registered.insert(it.key(), {it->toObject().value(QStringLiteral("name")).toString(), {}});
        _backend->answerCheckVat(registered);
        _pos = DemoPos::fromJson(data);
        DemoPos::install(*_backend, _pos);
        installDemoVendedor(*_backend, _pos);
    }

    void cleanup()
    {
        // Controllers are locals of the tests, so they are already gone when the backend they talk
        // to is destroyed.
        _backend.reset();
        PreferenceStore::setInstance(nullptr);
    }

    void eachUserHasItsOwnSessionFields()
    {
        const Row salesperson = _signIn(*_backend, "vendedor", "vendedor");
        QCOMPARE(salesperson.value(u"Nivel"), "2");
        QCOMPARE(salesperson.value(u"POS"), "0");
        QCOMPARE(salesperson.value(u"Vendedor"), "1");
        QCOMPARE(salesperson.value(u"Pais"), "PT"); // the shared fields stay
        const Row demo = _signIn(*_backend, "demo", "demo");
        QCOMPARE(demo.value(u"Nivel"), "1");
        QCOMPARE(demo.value(u"POS"), "1");
        // A known user with another user's password gets no session, so the password counts and
        // not just the name.
        QVERIFY(_signIn(*_backend, "vendedor", "demo").isEmpty());
    }

    void anOrderOfThreeArticles()
    {
        auto controller = _controller();
        QVERIFY(run(controller->search().searchClients("Norte")).value.value());
        // Exactly one hit is required because the next step takes the first result without looking
        // at it.
        QCOMPARE(controller->state().results.size(), 1);
        run(controller->search().selectClient(controller->state().results.first()));
        QCOMPARE(controller->state().field(Field::taxId), "B12345674");
        QCOMPARE(controller->state().addresses.size(), 2);
        // A Spanish customer's province offers Spain's, not an empty list.
        QTRY_VERIFY(!controller->state().statesLoading);
        QCOMPARE(controller->state().country, "ES");
        QVERIFY(!controller->state().states.isEmpty());
        controller->form().chooseAddress("2");
        controller->order().startRequest();
        // Each pass sends the first hit of its search, and every article has to open a line of its
        // own for the count of three below.
        for (const QString &search : QStringList{"Galão", "Pastel", "Bitoque"}) {
            run(controller->order().searchProducts(search));
            QVERIFY(!controller->state().articles.isEmpty());
            run(controller->order().prepareAndSendProduct(controller->state().articles.first()));
        }
        QCOMPARE(controller->state().lines.size(), 3);
        run(controller->order().closeRequest());
        QVERIFY(controller->state().lines.isEmpty());
        // Only the start of the document number is compared; the number after the slash is left
        // open.
        QVERIFY(controller->state().closeSummary->startsWith("Talão/Documento gerado · ENC A/"));
        QVERIFY(controller->state().closeSummary->contains("Total "));

        // A Portuguese customer without a tax number shows the final consumer's.
        run(controller->search().searchClients("Doce Lar"));
        // Chosen on the same controller, so the final consumer's number also has to replace the
        // B12345674 of the customer before.
        run(controller->search().selectClient(controller->state().results.first()));
        QCOMPARE(controller->state().field(Field::taxId), "999999990");
    }

    // Every customer of the demo, and a new one, opens on a form whose lists
    // all fill: its country and activity offered and chosen, the states of
    // its country, and with a state its cities; no list fails.
    void everyCustomersListsFill()
    {
        auto controller = _controller();
        run(controller->form().loadLookups());
        // Compares against the offered entries only, ignoring case and spaces around the code: "
        // pt " finds "PT". An empty list gives false, so a list that did not load fails the check.
        const auto chosen = [](const QList<VendedorLookup> &list, const QString &code) {
            const QList<VendedorLookup> offered = VendedorReplies::offered(list);
            return std::any_of(offered.cbegin(), offered.cend(), [&code](const VendedorLookup &entry) {
                return entry.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0;
            });
        };
        // A failing QVERIFY2 leaves this lambda, not the test function, so the loop below goes on
        // to the next customer while the test still counts as failed. Each message therefore names
        // the customer.
        const auto check = [&](const QString &who) {
            const PosVendedorController::State &state = controller->state();
            QVERIFY2(chosen(state.countries, state.country), qPrintable(who + ": country " + state.country));
            QVERIFY2(chosen(state.activities, state.activity), qPrintable(who + ": activity " + state.activity));
            QVERIFY2(!VendedorReplies::offered(state.states).isEmpty(), qPrintable(who + ": no states"));
            // A customer may have no state, and then neither state nor city is checked; the city
            // is looked up only under a state.
            if (!state.stateText.trimmed().isEmpty()) {
                QVERIFY2(chosen(state.states, state.stateCode), qPrintable(who + ": state " + state.stateText));
                QVERIFY2(!VendedorReplies::offered(state.cities).isEmpty(), qPrintable(who + ": no cities"));
                if (!state.cityText.trimmed().isEmpty())
                    QVERIFY2(chosen(state.cities, state.cityCode), qPrintable(who + ": city " + state.cityText));
            }
            const QStringList failures{state.countriesFailure, state.activitiesFailure, state.statesFailure,
                                       state.citiesFailure};
            // The first join is empty only when none of the four lists reported a failure; the
            // second separates the texts for the message.
            QVERIFY2(failures.join(QString()).isEmpty(), qPrintable(who + ": " + failures.join(u'|')));
        };
        controller->form().newClient();
        // newClient() returns while the states are still loading, and check() would find that list
        // empty too early.
        QTRY_VERIFY(!controller->state().statesLoading);
        check(QStringLiteral("a new customer"));
        QVERIFY(!_pos->customers().isEmpty());
        for (const Row &customer : _pos->customers()) {
            const QString code = customer.value(u"Entidade");
            run(controller->search().selectClient({.code = code, .name = customer.value(u"Nome")}));
            // Confirms that the selection took effect; otherwise check() would be judging the
            // customer before.
            QCOMPARE(controller->state().customerCode, code);
            check(code);
        }
    }

    void aNewCustomerNeedsAValidNumber()
    {
        auto controller = _controller();
        controller->form().newClient();
        // The last digit is a check digit. Weighting the first eight by 9 down to 2 gives
        // 45+0+56+6+10+12+12+10 = 151, which leaves 8 when divided by 11, and 11-8 = 3. So
        // 508123450 is refused and 508123453 below is valid.
        controller->form().setField(Field::taxId, "508123450");
        run(controller->form().saveClient());
        QCOMPARE(controller->taxId().vatError(), PosText::current().ui("taxIdInvalid"));
        // The refusal happens before anything is sent: the backend has seen no save request.
        QVERIFY(_backend->mobRequests("SaveEntity").isEmpty());

        controller->form().setField(Field::taxId, "508123453");
        run(controller->form().saveClient());
        // The EU register names it; the name fills the blank field and the save goes through.
        QCOMPARE(controller->state().field(Field::name), "Frutaria Nova, Lda.");
        QVERIFY(controller->state().customerChosen());
        // Asks the shop itself, using the code the form holds after the save, so a form that only
        // looks saved does not pass.
        QVERIFY(_pos->customer(controller->state().customerCode).has_value());
    }
};

// Starts a core application without a GUI, which is enough for the event loop that the network
// replies need.
QTEST_GUILESS_MAIN(TestDemoVendedor)
#include "tst_demo_vendedor.moc"
