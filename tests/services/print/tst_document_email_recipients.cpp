// E-mail recipients of a printed document: read through the workspace's
// query over the real client, against the fake back end.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "models/brevant_session.h"
#include "services/print/document_email_recipients.h"
#include "support/format_exception.h"

#include <QTest>

using TestSupport::run;

namespace {

// This is a free coroutine, and it takes its arguments by value, so its frame owns the service
// pointer, the session and the strings while the query is suspended. If the lambda in _printQuery
// awaited the query itself, it would depend on captures that can be gone before it resumes.
QCoro::Task<RowList> _query(std::shared_ptr<BrevantService> service, BrevantSession session, QString action,
                            QString key)
{
    RowList rows = co_await service->query(session, action, 0, key);
    co_return rows;
}

} // namespace

// Tests set canned replies on the inherited _backend, then let the loader reach it through the
// inherited _service, so requests and parsing run as they do in the client.
class TestDocumentEmailRecipients : public BackendTest {
    Q_OBJECT

    BrevantSession _session{.sessao = "S-1", .empresa = "1"};

    // The returned function holds copies of the service pointer and the session, and hands each
    // call on to _query without awaiting anything itself.
    PrintQuery _printQuery()
    {
        return [service = _service, session = _session](QString action, QString key) {
            return _query(service, session, std::move(action), std::move(key));
        };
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

    void cleaning_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("kept");
        // The blanks around the first text are trimmed, and addresses are compared without regard
        // to case. The second spelling of Ana's address is dropped, not merged.
        QTest::newRow("same address in another case once, first case kept")
            << QStringList{" Ana@Loja.pt ", "ana@loja.PT", "rui@loja.pt"} << QStringList{"Ana@Loja.pt", "rui@loja.pt"};
        // The domain needs a dot with something on both sides: "a@loja." ends in one and "a@.pt"
        // starts with one. More than one dot is fine.
        QTest::newRow("domain without dot, dot at an end") << QStringList{"a@loja", "a@loja.", "a@.pt", "b@x.y.pt"}
                                                           << QStringList{"b@x.y.pt"};
        QTest::newRow("two addresses or markup are not one")
            << QStringList{"a@b.pt;c@d.pt", "a@b.pt c@d.pt", "<a@b.pt>", "a@@b.pt", "@b.pt", "a@"} << QStringList{};
        QTest::newRow("accented server records pass")
            << QStringList{"joão@café.pt"} << QStringList{"joão@café.pt"};
        // "@b.pt" is 5 characters, so 249 letters give an address of exactly 254. The second text
        // has one letter more and is 255 long.
        const QString longLocal(254 - 5, u'a');
        QTest::newRow("254 characters kept, 255 not")
            << QStringList{longLocal + "@b.pt", longLocal + "a@b.pt"} << QStringList{longLocal + "@b.pt"};
    }

    void cleaning()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, kept);
        QCOMPARE(documentEmailRecipients(texts), kept);
    }

    void addressesInRows()
    {
        const RowList rows{
            Row{{"Tipo", "Email"}, {"Numero", "ana@loja.pt; rui@loja.pt"}},
            Row{{"Tipo", "Telefone"}, {"Telefone", "geral@loja.pt"}},
            Row{{"E_Mail", "faturas@loja.pt,,ANA@loja.pt"}, {"Mail", "x@y.pt"}, {"Mailing", "no@pe.pt"}},
        };
        QCOMPARE(emailsInRows(rows), (QStringList{"ana@loja.pt", "rui@loja.pt", "faturas@loja.pt", "x@y.pt"}));
    }

    // Record, then each contact's methods in contact order, then the
    // user's address; the document read only when no entity is given.
    void recipientsAreMergedInOrder()
    {
        _backend->setReply("Document.Read", FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", " C12 "}}})));
        _backend->setReply("Entity.Read", FakeBackend::ok(FakeBackend::rows(
                                              {Row{{"Nome", "Loja"}, {"Email", "Geral@Loja.pt"}}})));
        // "Rui " has to be trimmed to give the key "C12|Rui" below. The blank contact is skipped,
        // and the Email column of Ana's contact row is not a source of recipients.
        _backend->setReply("Entity.Contact.Query",
                           FakeBackend::ok(FakeBackend::rows({Row{{"Contacto", "Rui "}}, Row{{"Contacto", " "}},
                                                              Row{{"Contacto", "Ana"}, {"Email", "ignored@c.pt"}}})));
        // The key joins entity and contact with a bar. Rui's reply repeats the entity's address in
        // lower case, which must not appear a second time.
        _backend->setResponder("Entity.ContactMethod.Query", [](const FakeBackend::Request &request) {
            const QString key = request.elementText("Query");
            const QString address = key == u"C12|Rui" ? "rui@loja.pt; geral@loja.pt" : "ana@loja.pt";
            return FakeBackend::ok(FakeBackend::rows({Row{{"Numero", address}}}));
        });
        // A blank entity counts as not given, so document 42 is read first and supplies C12.
        const auto outcome = run(loadDocumentEmailRecipients("42", " ", _printQuery(), "eu@loja.pt"));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, (QStringList{"Geral@Loja.pt", "rui@loja.pt", "ana@loja.pt", "eu@loja.pt"}));
        QCOMPARE(_backend->requestsFor("Document.Read").first().elementText("Query"), QStringLiteral("42"));
        QCOMPARE(_backend->requestsFor("Entity.Read").first().elementText("Query"), QStringLiteral("C12"));
        QCOMPARE(_backend->requestsFor("Entity.ContactMethod.Query").size(), 2);
    }

    void failures()
    {
        _backend->setReply("Document.Read", FakeBackend::ok(FakeBackend::rows({Row{{"Entidade", ""}}})));
        const auto noEntity =
            TestSupport::failure<FormatException>(loadDocumentEmailRecipients("42", "", _printQuery(), ""));
        QCOMPARE(noEntity.message(), QStringLiteral("O servidor não devolveu a entidade do documento."));

        // One failing contact-method query fails the whole collection.
        _backend->setReply("Entity.Read", FakeBackend::ok(FakeBackend::rows({})));
        _backend->setReply("Entity.Contact.Query", FakeBackend::ok(FakeBackend::rows({Row{{"Contacto", "Rui"}}})));
        _backend->setReply("Entity.ContactMethod.Query", FakeBackend::status(500, FakeBackend::fault("Erro")));
        // With an entity given the document is not read. The user's own address is not returned as
        // a partial result when a query fails.
        const auto outcome = run(loadDocumentEmailRecipients("42", "C1", _printQuery(), "eu@loja.pt"));
        QVERIFY(outcome.errorAs<BrevantException>());
        // Requests add up over the whole test, so the one counted here comes from the first call,
        // which had no entity.
        QVERIFY(_backend->requestsFor("Document.Read").size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestDocumentEmailRecipients)
#include "tst_document_email_recipients.moc"
