// The addresses offered before a receipt is e-mailed, and remembering a
// typed address on the device.
#include "fake_backend.h"
#include "pos_operation_test.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/services/mail/pos_email_suggestion_service.h"
#include "support/xml_tree.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using TestSupport::run;

// Lets a QList of candidates be a column of test data, as Qt knows lists of a declared element
// type by itself. The macro specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(PosEmailCandidate)

namespace {

// The ampersand goes first: done last, it would also hit the ampersands of the entities just
// written and turn "&lt;" into "&amp;lt;". The parameter is a copy, so changing it in place leaves
// the caller's string alone.
QString escaped(QString xml)
{
    return xml.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// The record travels as escaped text inside the result element, so an address is found only by
// opening that inner document. The argument may hold several addresses, which then share one
// element.
QString entityReply(const QString &emails)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"s\"><soap:Body><MobResponse><MobResult>%1</MobResult>"
                          "</MobResponse></soap:Body></soap:Envelope>")
        .arg(escaped(QStringLiteral("<NewDataSet><Table><Nome>Cliente</Nome><E_Mail>%1</E_Mail></Table></NewDataSet>")
                         .arg(emails)));
}

// The parameters come as tax number, code, but the template wants the code first, hence the
// swapped arg(code, vat). The two-argument form fills both places in one pass.
QString searchReply(const QString &vat, const QString &code)
{
    return QStringLiteral(
               "<NewDataSet><Table><Entidade>%1</Entidade><Nome>Cliente</Nome><Contribuinte>%2</Contribuinte>"
               "</Table></NewDataSet>")
        .arg(code, vat);
}

// The back end as the suggestions see it: replies by argument, failures on
// demand, and the calls in order.
class FakeLookups : public PosEmailLookups {
public:
    QHash<QString, QString> entities; // code → record reply
    QHash<QString, QString> searches; // search text → reply
    QHash<QString, QString> tickets; // tax number → reply
    QStringList failing; // "detail", "search", "tickets"
    QStringList calls;

    // The call is noted before the answer is looked up, so a look-up that fails still shows in the
    // list. A code without a prepared reply reads as an empty reply, which gives no addresses.
    QCoro::Task<QStringList> readEntityDetail(QString entityCode) override
    {
        calls << "detail " + entityCode;
        co_return emailsFromXmlResponse(_answer(QStringLiteral("detail"), entities, entityCode).value_or(QString()));
    }
    QCoro::Task<RowList> searchEntities(QString search) override
    {
        calls << "search " + search;
        co_return _rows(_answer(QStringLiteral("search"), searches, search).value_or(QString()));
    }
    QCoro::Task<QStringList> searchDocumentEmailsByVat(QString vat) override
    {
        calls << "tickets " + vat;
        co_return emailsFromXmlResponse(_answer(QStringLiteral("tickets"), tickets, vat).value_or(QString()));
    }

private:
    // Makes one row of each Table element, at whatever depth it stands, with a field for each
    // direct child. A reply that cannot be parsed, the empty one included, gives no rows.
    static RowList _rows(const QString &reply)
    {
        RowList rows;
        if (const auto root = XmlTree::parse(reply)) {
            XmlTree::walk(*root, [&](const XmlElement &element) {
                if (element.name != u"Table")
                    return;
                Row row;
                for (const XmlElement &child : element.children)
                    row.append(child.name, child.text);
                rows.append(row);
            });
        }
        return rows;
    }

    // A kind listed as failing throws before the replies are consulted, and with a plain
    // std::runtime_error, so the service has to cope with more than its own exception types. An
    // unknown key is no failure: it gives nullopt.
    std::optional<QString> _answer(const QString &kind, const QHash<QString, QString> &replies, const QString &key)
    {
        if (failing.contains(kind))
            throw std::runtime_error("no reply");
        const auto found = replies.constFind(key);
        return found == replies.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
};

using Candidates = QList<PosEmailCandidate>;

PosEmailCandidate candidate(const char *email, const QString &source)
{
    return {QString::fromUtf8(email), source};
}

// Writes addresses in the form the service keeps on the device, a compact JSON array, so a test
// can prepare what was remembered earlier.
QString stored(const QStringList &emails)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(emails)).toJson(QJsonDocument::Compact));
}

// Reads back what is kept under a tax number. A key that is absent parses to an empty document and
// so gives an empty list, the same as nothing remembered.
QStringList storedList(const MemoryPreferenceStore &store, const QString &vat)
{
    QStringList emails;
    for (const QJsonValue &value :
         QJsonDocument::fromJson(store.values.value(PosEmailSuggestionService::storeKeyPrefix + vat).toUtf8()).array())
        emails << value.toString();
    return emails;
}

} // namespace

// The tests share two objects, both made anew by init(): the scripted look-ups, passed to the
// service by argument, and the device store, which the service reaches through the global
// PreferenceStore instance.
class TestPosEmailSuggestionService : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<FakeLookups> _lookups;
    std::shared_ptr<MemoryPreferenceStore> _store;

    // QVERIFY only returns from the function it stands in and cannot be used in one that returns a
    // value. An unexpected failure therefore stops the whole run with qFatal, before the missing
    // value is read.
    PosEmailSuggestionResult _resolve(const QString &user, const QString &vat)
    {
        auto outcome = run(PosEmailSuggestionService::resolve(_lookups, user, vat));
        if (!outcome.ok())
            qFatal("resolve failed");
        return *outcome.value;
    }

    // The service reports trouble with the store as an outcome value. An exception here is a
    // broken contract, which ends the run.
    PosEmailRememberOutcome _remember(const QString &email, const PosEmailSuggestionResult &result)
    {
        auto outcome = run(PosEmailSuggestionService::rememberManualEmail(email, result));
        if (!outcome.ok())
            qFatal("remembering threw");
        return *outcome.value;
    }

private slots:
    void init()
    {
        _lookups = std::make_shared<FakeLookups>();
        _lookups->entities.insert("0", entityReply("geral@loja.pt"));
        _store = std::make_shared<MemoryPreferenceStore>();
        PreferenceStore::setInstance(_store);
    }
    void cleanupTestCase() { PreferenceStore::setInstance(nullptr); }

    // The session's look-ups over the point-of-sale operations, on a back
    // end: entity 0's record, the customer found by tax number and its
    // record, or the addresses of earlier tickets; a known customer's
    // address is never kept on the device.
    void sessionLookupsOnTheBackEnd_data()
    {
        QTest::addColumn<QString>("vat");
        QTest::addColumn<bool>("entityFound");
        QTest::addColumn<Candidates>("candidates");
        QTest::addColumn<QStringList>("remembered");
        // The blanks go first, so PT123456789 is what the search looks for. It finds C7, and C7's
        // record supplies the address.
        QTest::newRow("known customer") << "PT 123 456 789" << true
                                        << Candidates{candidate("geral@loja.pt", PosEmailSource::entityZero),
                                                      candidate("ana@cliente.pt", PosEmailSource::customerRecord)}
                                        << QStringList();
        QTest::newRow("no record: earlier tickets")
            << "500100200" << false
            << Candidates{candidate("geral@loja.pt", PosEmailSource::entityZero),
                          candidate("compras@empresa.pt", PosEmailSource::vatTickets)}
            << QStringList{"ana@cliente.pt"};
    }

    void sessionLookupsOnTheBackEnd()
    {
        QFETCH(QString, vat);
        QFETCH(bool, entityFound);
        QFETCH(Candidates, candidates);
        QFETCH(QStringList, remembered);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // One action serves two calls: version 1.0 reads a record by its code, another version
        // searches. The search row has no address, so the customer's can only come from the second
        // read, by code C7. A query that matches nothing is answered with an empty row set, not an
        // error.
        backend.setMobResponder(QStringLiteral("ReadEntity"), [](const FakeBackend::Request &request) {
            const QString query = request.elementText(QStringLiteral("Query")).trimmed();
            const bool detail = request.elementText(QStringLiteral("Version")) == u"1.0";
            RowList rows;
            if (detail && query == u"0")
                rows.append(Row{{"Entidade", "0"}, {"Nome", "Consumidor final"}, {"Email", "geral@loja.pt"}});
            if (detail && query == u"C7")
                rows.append(Row{{"Entidade", "C7"}, {"Nome", "Ana Lopes"}, {"Email", "ana@cliente.pt"}});
            if (!detail && query == u"PT123456789")
                rows.append(Row{{"Entidade", "C7"}, {"Nome", "Ana Lopes"}, {"Contribuinte", "PT123456789"}});
            return FakeBackend::ok(FakeBackend::mobRows(rows));
        });
        backend.setMobResponder(QStringLiteral("POS.Email.Candidates"), [](const FakeBackend::Request &request) {
            RowList rows;
            if (request.elementText(QStringLiteral("VatNumber")) == u"500100200")
                rows.append(Row{{"Contribuinte", "500100200"}, {"Email", "compras@empresa.pt"}});
            return FakeBackend::ok(FakeBackend::mobRows(rows));
        });
        const auto lookups = std::make_shared<PosSessionEmailLookups>(PosOperationTest::session(backend));

        // "operador" is not an e-mail address, so the user adds no candidate.
        const auto outcome = run(PosEmailSuggestionService::resolve(lookups, QStringLiteral("operador"), vat));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->entityFound, entityFound);
        QCOMPARE(outcome.value->candidates, candidates);
        // Earlier tickets are asked for only when no customer was found, and then once.
        QCOMPARE(backend.mobRequests(QStringLiteral("POS.Email.Candidates")).size(), entityFound ? 0 : 1);

        // The outcome is not looked at here; what matters is what the store holds afterwards under
        // the normalized tax number.
        _remember(QStringLiteral("ana@cliente.pt"), *outcome.value);
        QCOMPARE(storedList(*_store, outcome.value->vat), remembered);
    }

    // A proxy's page or an error in place of the answer offers none of the
    // addresses written in it.
    void repliesThatAnswerNothingOfferNoAddress()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        // The page is not well-formed XML: <br> is never closed. emailsFromXmlResponse() would
        // read such a reply as text and find the address, as its "not XML" row shows, so the
        // session's look-ups have to turn the page down before that.
        backend.setMobReply(QStringLiteral("ReadEntity"),
                            FakeBackend::ok("<html><body>Erro<br>Contacte webmaster@proxy.example</body>"));
        // This reply is well formed and has a real Email element, but its Erro field marks it as
        // an error.
        backend.setMobReply(QStringLiteral("POS.Email.Candidates"),
                            FakeBackend::ok(FakeBackend::mobRows(
                                {{{"Erro", "1"}, {"Erro_Texto", "Falhou"}, {"Email", "suporte@servidor.example"}}})));
        const auto lookups = std::make_shared<PosSessionEmailLookups>(PosOperationTest::session(backend));
        const auto outcome = run(PosEmailSuggestionService::resolve(lookups, QStringLiteral("operador"), "500100200"));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->candidates, Candidates());
        // Shows that the tickets were asked for after the failed reads, so the empty list comes
        // from refusing the reply and not from skipping the call.
        QCOMPARE(backend.mobRequests(QStringLiteral("POS.Email.Candidates")).size(), 1);
    }

    void withoutRealTaxNumber_data()
    {
        QTest::addColumn<QString>("vat");
        QTest::newRow("none") << "";
        QTest::newRow("final consumer") << "999999990";
        // Blanks and country prefix must not hide the final consumer's number.
        QTest::newRow("final consumer, written") << "PT 999 999 990";
    }

    void withoutRealTaxNumber()
    {
        QFETCH(QString, vat);
        // Here the user name is itself an address, so it is offered, ahead of entity 0's.
        const auto result = _resolve("operador@loja.pt", vat);
        QCOMPARE(result.candidates,
                 (Candidates{candidate("operador@loja.pt", PosEmailSource::user),
                             candidate("geral@loja.pt", PosEmailSource::entityZero)}));
        QVERIFY(!result.entityFound);
        // Without a real tax number there is nobody to look for: only entity 0 is read, with no
        // search and no tickets.
        QCOMPARE(_lookups->calls, QStringList{"detail 0"});
        // There is no customer to keep the address for, so nothing is written.
        QCOMPARE(_remember("novo@cliente.pt", result), PosEmailRememberOutcome::notNeeded);
        QVERIFY(_store->values.isEmpty());
    }

    void knownCustomer()
    {
        // The reply writes the number with blanks and the code with blanks around it. Both must be
        // normalized, or the row would not match "123456789" and the next read would not ask for
        // "42".
        _lookups->searches.insert("123456789", searchReply("123 456 789", " 42 "));
        _lookups->entities.insert("42", entityReply("cliente@empresa.pt; GERAL@loja.pt"));
        const auto result = _resolve("operador", "123456789");
        QCOMPARE(result.candidates,
                 (Candidates{candidate("geral@loja.pt", PosEmailSource::entityZero),
                             candidate("cliente@empresa.pt", PosEmailSource::customerRecord)}));
        QVERIFY(result.entityFound);
        QCOMPARE(result.vat, QStringLiteral("123456789"));
        // The order counts: entity 0, the search, then the record found. The tickets are not asked
        // for.
        QCOMPARE(_lookups->calls, (QStringList{"detail 0", "search 123456789", "detail 42"}));
        QCOMPARE(_remember("outro@empresa.pt", result), PosEmailRememberOutcome::notNeeded);
        QVERIFY(_store->values.isEmpty());
    }

    void customerWithoutRecord()
    {
        // The search answers with a customer of another tax number. That row must not be taken:
        // entity 7 is never read, and the service goes on to the tickets.
        _lookups->searches.insert("123456789", searchReply("500100200", "7"));
        _lookups->tickets.insert("123456789", "<R><Email>Ana@Cliente.pt;bruno@cliente.pt</Email></R>");
        _store->values.insert(PosEmailSuggestionService::storeKeyPrefix + "123456789",
                              stored({"ANA@CLIENTE.PT", "guardado@cliente.pt"}));
        const auto result = _resolve("", "123456789");
        QCOMPARE(result.candidates,
                 (Candidates{candidate("geral@loja.pt", PosEmailSource::entityZero),
                             candidate("Ana@Cliente.pt", PosEmailSource::vatTickets),
                             candidate("bruno@cliente.pt", PosEmailSource::vatTickets),
                             candidate("guardado@cliente.pt", PosEmailSource::device)}));
        QVERIFY(!result.entityFound);
        QCOMPARE(_lookups->calls, (QStringList{"detail 0", "search 123456789", "tickets 123456789"}));
    }

    void prefixedTaxNumberIsSearchedAsWritten()
    {
        // Blanks, dots and hyphens are removed but the prefix stays, in the search as well as in
        // the comparison. The row's "123456789" is therefore not equal to "PT123456789" and the
        // customer counts as not found.
        _lookups->searches.insert("PT123456789", searchReply("123456789", "42"));
        const auto result = _resolve("", " PT 123.456-789 ");
        QCOMPARE(result.vat, QStringLiteral("PT123456789"));
        QVERIFY(!result.entityFound);
        QCOMPARE(_lookups->calls, (QStringList{"detail 0", "search PT123456789", "tickets PT123456789"}));
    }

    void eachSourceFailsAlone()
    {
        // Entity 0's read and the search both throw, so neither adds anything, yet the user's
        // address and the tickets' still arrive. A failed search counts as no customer found,
        // which is what lets the tickets be asked.
        _lookups->failing = QStringList{"detail", "search"};
        _lookups->tickets.insert("123456789", "<Email>t@cliente.pt</Email>");
        const auto result = _resolve("operador@loja.pt", "123456789");
        QCOMPARE(result.candidates,
                 (Candidates{candidate("operador@loja.pt", PosEmailSource::user),
                             candidate("t@cliente.pt", PosEmailSource::vatTickets)}));
        QVERIFY(!result.entityFound);
    }

    void deviceStoreFailurePassesToTheCaller()
    {
        // Unlike a failed look-up, a failed read of the device store is not swallowed. The tax
        // number has to be a real one without a customer, or the store might not be read at all.
        _store->failReads = true;
        QVERIFY(run(PosEmailSuggestionService::resolve(_lookups, "", "123456789")).errorAs<PreferenceStoreException>());
    }

    void rememberingKeepsTheLatestEight()
    {
        // The result is built by hand with only a tax number, which stands for a customer that was
        // not found.
        PosEmailSuggestionResult result;
        result.vat = QStringLiteral("123456789");
        // Nine addresses with blanks around them go in. The newest stands first, so the ninth
        // pushes c1 out and c9 to c2 remain, trimmed.
        for (int i = 1; i <= 9; ++i)
            QCOMPARE(_remember(QStringLiteral(" c%1@cliente.pt ").arg(i), result), PosEmailRememberOutcome::remembered);
        QCOMPARE(storedList(*_store, "123456789"),
                 (QStringList{"c9@cliente.pt", "c8@cliente.pt", "c7@cliente.pt", "c6@cliente.pt", "c5@cliente.pt",
                              "c4@cliente.pt", "c3@cliente.pt", "c2@cliente.pt"}));
        // An address already kept is matched without regard to case, moved to the front and stored
        // in its new spelling. It replaces the old entry, so the count stays at eight.
        QCOMPARE(_remember("C5@Cliente.PT", result), PosEmailRememberOutcome::remembered);
        QCOMPARE(storedList(*_store, "123456789").mid(0, 3),
                 (QStringList{"C5@Cliente.PT", "c9@cliente.pt", "c8@cliente.pt"}));
        QCOMPARE(storedList(*_store, "123456789").size(), 8);
        QCOMPARE(_remember("not an address", result), PosEmailRememberOutcome::notNeeded);
    }

    void aFailedRememberingStillCountsTheMailAsSent()
    {
        PosEmailSuggestionResult result;
        result.vat = QStringLiteral("123456789");
        // A store that refuses the write and one that cannot be read must both end as "failed"; an
        // exception would stop the run in _remember().
        _store->refuseWrites = true;
        QCOMPARE(_remember("a@cliente.pt", result), PosEmailRememberOutcome::failed);
        // Writes are allowed again so that the second failure can only come from the read.
        _store->refuseWrites = false;
        _store->failReads = true;
        QCOMPARE(_remember("a@cliente.pt", result), PosEmailRememberOutcome::failed);
        QVERIFY(_store->values.isEmpty());
    }

    void emailsFromReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("emails");

        QTest::newRow("two in one element") << "<R><Email>a@x.pt;b@y.pt</Email></R>" << QStringList{"a@x.pt", "b@y.pt"};
        // The element name counts without its prefix and in any case, and it is enough that it
        // contains "mail". Nome does not, so its address is left out.
        QTest::newRow("name containing mail, any case, prefixed")
            << "<R xmlns:d=\"d\"><d:Contacto_EMAIL_2>c@x.pt</d:Contacto_EMAIL_2><Nome>n@x.pt</Nome></R>"
            << QStringList{"c@x.pt"};
        QTest::newRow("single-label domain") << "<Email>a@localhost, b@x.pt</Email>" << QStringList{"b@x.pt"};
        // What cannot be parsed is searched whole as text. The second address repeats the first in
        // another case and is listed once.
        QTest::newRow("not XML") << "erro: contacte suporte@loja.pt ou SUPORTE@loja.pt <"
                                 << QStringList{"suporte@loja.pt"};
        QTest::newRow("repeats in another case")
            << "<R><Email>a@x.pt</Email><Mail>A@X.PT</Mail></R>" << QStringList{"a@x.pt"};
        const QString one = escaped(
            "<T><Email>1@x.pt</Email><D>"
            + escaped("<T><Email>2@x.pt</Email><D>"
                      + escaped("<T><Email>3@x.pt</Email><D>" + escaped("<T><Email>4@x.pt</Email></T>") + "</D></T>")
                      + "</D></T>")
            + "</D></T>");
        QTest::newRow("escaped, three levels opened")
            << "<R><Result>" + one + "</Result></R>" << QStringList{"1@x.pt", "2@x.pt", "3@x.pt"};
        // Outro alone would be skipped, but it lies inside Emails, whose whole text is read. The
        // first address is met in both Emails and Email and still appears once.
        QTest::newRow("an e-mail element's whole text")
            << "<R><Emails> <Email>a@x.pt</Email> <Outro>b@x.pt</Outro> </Emails></R>"
            << QStringList{"a@x.pt", "b@x.pt"};
        QTest::newRow("an e-mail element holding a document: its text, then the document's")
            << "<R><Nome>n</Nome><Email>" + escaped("<T><Mail>" + escaped("a&b@x.pt") + "</Mail></T>") + "</Email></R>"
            << QStringList{"b@x.pt", "a&b@x.pt"};
        // Forty levels are more than the parser takes, so the reply is read as plain text. That is
        // why an address in Nome, skipped in a parsed reply, is found here.
        QTest::newRow("nested too deep: read as text")
            << QString("<a>").repeated(40) + "<Nome>n@x.pt</Nome>" + QString("</a>").repeated(40)
            << QStringList{"n@x.pt"};
    }

    void emailsFromReplies()
    {
        QFETCH(QString, reply);
        QTEST(emailsFromXmlResponse(reply), "emails");
    }

    void addressShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Blanks around the address are allowed; the row with a blank inside it is refused.
        QTest::newRow("plain") << " ana.silva@loja.pt " << true;
        QTest::newRow("special local characters") << "a!#$%&'*+/=?^_`{|}~-b@x.co" << true;
        QTest::newRow("hyphenated domain") << "a@mail-1.x.pt" << true;
        QTest::newRow("one label") << "a@localhost" << false;
        QTest::newRow("label starts with hyphen") << "a@-x.pt" << false;
        QTest::newRow("empty label") << "a@x..pt" << false;
        QTest::newRow("space inside") << "a b@x.pt" << false;
        QTest::newRow("two at signs") << "a@b@x.pt" << false;
        QTest::newRow("accented") << "joão@x.pt" << false;
        // A domain label may have at most 63 characters, so 64 is the first length to be refused.
        QTest::newRow("label of 64") << "a@" + QString(64, u'x') + ".pt" << false;
        // 250 letters and the five characters of "@x.pt" make 255.
        QTest::newRow("too long") << QString(250, u'a') + "@x.pt" << false;
        QTest::newRow("empty") << "  " << false;
    }

    void addressShape()
    {
        QFETCH(QString, text);
        QTEST(isValidEmailAddress(text), "valid");
    }
};

// The look-ups and the fake back end need an event loop but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestPosEmailSuggestionService)
#include "tst_pos_email_suggestion_service.moc"
