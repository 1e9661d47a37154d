// The repair editor's requests against the fake back end: the identity
// fields, the joined result sets, the fields each write carries, confirmed
// writes, and the create whose outcome is unknown because no reply came.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/client/write_outcome.h"
#include "services/repair/repair_editor_service.h"
#include "services/repair/repair_service.h"

#include <QTest>

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)
Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(WriteOutcomes::Reread)

class TestRepairEditorService : public BackendTest {
    Q_OBJECT

    RepairEditorService _repair(const QString &identifier) const { return {_service, shopSession(), identifier}; }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
    }

    void cleanup()
    {
        stopBackend();
    }

    void identityFieldsLeadEveryRequest_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("new repair") << "";
        QTest::newRow("stored repair") << "41";
    }
    void identityFieldsLeadEveryRequest()
    {
        QFETCH(QString, identifier);
        _backend->setReply("FERV/Repair.Lookup", FakeBackend::okRows({Row{{"Codigo", "A"}}}));
        auto outcome = TestSupport::run(_repair(identifier).lookup("Estado", ""));
        QVERIFY(outcome.ok());
        const Row sent = _backend->requestsFor("FERV/Repair.Lookup").first().children("xml");
        const QStringList keys = sent.keys();
        const qsizetype at = keys.indexOf("Reparacao");
        QVERIFY(at > 0);
        QCOMPARE(keys.mid(at), (QStringList{"Reparacao", "FERV", "Lookup", "Tipo_Documento"}));
        QCOMPARE(sent.value(u"Reparacao"), identifier);
        QCOMPARE(sent.value(u"FERV"), identifier);
        QCOMPARE(sent.value(u"Lookup"), "Estado");
        QCOMPARE(sent.value(u"Tipo_Documento"), "");
    }

    void resultSetsJoinInOrder()
    {
        _backend->setReply("FERV/Product.Query",
                           FakeBackend::ok(FakeBackend::resultSets(
                               {{"Empresa1", {Row{{"Linha", "3"}}}},
                                {"Empresa", {Row{{"Linha", "1"}}, Row{{"Linha", "2"}}}}})));
        auto outcome = TestSupport::run(_repair("41").products());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->size(), 3);
        QCOMPARE(outcome.value->at(0).value(u"Linha"), "1");
        QCOMPARE(outcome.value->at(2).value(u"Linha"), "3");
    }

    void readWithoutRowIsNotFound()
    {
        _backend->setReply("FERV/Read", FakeBackend::ok(FakeBackend::envelope({})));
        const auto error = TestSupport::failure<BrevantException>(_repair("41").read());
        QCOMPARE(error.rawMessage(), "Reparação não encontrada.");
        QCOMPARE(_backend->requestsFor("FERV/Read").first().children("xml").value(u"Entidade"), "-1");
    }

    void confirmedWrites_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<QString>("identifier"); // empty: unconfirmed, so it may have been created
        QTest::newRow("confirmed with number") << RowList{Row{{"Confirmado", "1"}, {"Reparacao", " 57 "}}} << "57";
        QTest::newRow("number in a later row")
            << RowList{Row{{"Confirmado", "1"}}, Row{{"Confirmado", "1"}, {"Reparacao", "58"}}} << "58";
        QTest::newRow("confirmed without number") << RowList{Row{{"Confirmado", "1"}, {"Reparacao", ""}}} << "";
        QTest::newRow("true is not confirmed") << RowList{Row{{"Confirmado", "true"}, {"Reparacao", "59"}}} << "";
        QTest::newRow("number on an unconfirmed row")
            << RowList{Row{{"Confirmado", "1"}}, Row{{"Confirmado", "0"}, {"Reparacao", "60"}}} << "";
        QTest::newRow("no rows") << RowList{} << "";
    }
    void confirmedWrites()
    {
        QFETCH(RowList, reply);
        QFETCH(QString, identifier);
        _backend->setReply("FERV/Repair.Create", FakeBackend::okRows(reply));
        const RepairWrite create = RepairEditorService::record({{"Descricao", "Ecrã partido"}}, true);
        auto outcome = TestSupport::run(_repair("").send(create));
        if (identifier.isEmpty()) {
            // Made or not, only the customer's list can tell.
            QCOMPARE(outcome.errorAs<BrevantException>()->rawMessage(), RepairEditorService::unconfirmedText);
            QCOMPARE(WriteOutcomes::ofFailure(outcome.error), WriteOutcome::unknown);
        } else {
            QVERIFY(outcome.ok());
            QCOMPARE(*outcome.value, identifier);
        }
    }

    // Every write fails as the client reports it, so that the editor reads
    // again what it changed (for the create, the customer's repairs).
    void noReplyLeavesTheOutcomeUnknown_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message"); // empty: the client's or server's own words
        QTest::addColumn<bool>("unknown");
        QTest::newRow("create, time-out") << "Repair.Create" << FakeBackend::never() << "" << true;
        QTest::newRow("create, dropped") << "Repair.Create" << FakeBackend::drop() << "" << true;
        QTest::newRow("document, time-out") << "Document.Create" << FakeBackend::never() << "" << true;
        // A fault is an answer: the server said no.
        QTest::newRow("create, fault")
            << "Repair.Create" << FakeBackend::status(500, FakeBackend::fault("Entidade inválida")) << "" << false;
    }
    void noReplyLeavesTheOutcomeUnknown()
    {
        QFETCH(QString, operation);
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        QFETCH(bool, unknown);
        // Short only where nothing will come: an answer must never lose the
        // race against the limit on a busy machine.
        if (reply.mode == FakeBackend::Reply::Mode::Never)
            _service->setTimeLimits({.standard = std::chrono::seconds(5)});
        _backend->setReply("FERV/" + operation, reply);
        const RepairWrite write = operation == u"Repair.Create"
            ? RepairEditorService::record({}, true)
            : RepairEditorService::createDocument("FT", "A", false, false);
        const auto outcome = TestSupport::run(_repair(write.kind == RepairWrite::Kind::create ? "" : "41").send(write));
        const std::optional<BrevantException> error = outcome.errorAs<BrevantException>();
        QVERIFY(error);
        if (message.isEmpty()) {
            QVERIFY(!error->rawMessage().isEmpty());
        } else {
            QCOMPARE(error->rawMessage(), message);
        }
        QCOMPARE(WriteOutcomes::ofFailure(outcome.error) == WriteOutcome::unknown, unknown);
        QCOMPARE(_backend->requestsFor("FERV/" + operation).size(), 1); // never repeated
    }

    // A tab's write read back in its rows counts only where a row holds
    // every field it sent, in the server's forms (a time as a date and
    // time, a flag as "true"). A row as the lists give it, without some of
    // those fields (a product without its start and end, a document without
    // its close and payment flags, a file without its content, a history
    // line without the message), cannot tell.
    void tabWritesReadBack_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("write");
        QTest::addColumn<RowList>("after");
        QTest::addColumn<Reread>("found");
        const Row line{{"Linha", "3"}, {"Referencia", "P1"}, {"Descricao", "Ecrã"}, {"Quantidade", "1.0"},
                       {"Valor", "25"},    {"Inicio", "00:00"},   {"Fim", "00:00:00"},  {"Desconto1", "0"},
                       {"Desconto2", "0"}};
        Row lineStamped = line, lineLater = line, lineListed = line;
        lineStamped.insert("Inicio", "1900-01-01T00:00:00");
        lineLater.insert("Inicio", "1900-01-01T09:00:00");
        for (const char *absent : {"Inicio", "Fim", "Desconto1", "Desconto2"})
            lineListed.remove(QString::fromLatin1(absent));
        QTest::newRow("line") << "line" << RowList{line} << Reread::shown;
        QTest::newRow("line, its start as a date and time") << "line" << RowList{lineStamped} << Reread::shown;
        QTest::newRow("line, another start") << "line" << RowList{lineLater} << Reread::unclear;
        QTest::newRow("line, as the products list it") << "line" << RowList{lineListed} << Reread::unclear;
        QTest::newRow("line, none new") << "line" << RowList{} << Reread::notShown;

        const Row document{{"Doc", "FT"}, {"Numero_Documento", "7"}, {"Serie", "A"}, {"Fecha", "false"},
                           {"Efectuar", "true"}};
        Row documentClosed = document, documentListed = document;
        documentClosed.insert("Fecha", "1");
        documentListed.remove(u"Fecha");
        documentListed.remove(u"Efectuar");
        QTest::newRow("document") << "document" << RowList{document} << Reread::shown;
        QTest::newRow("document, closed") << "document" << RowList{documentClosed} << Reread::unclear;
        QTest::newRow("document, as the billing tab lists it")
            << "document" << RowList{documentListed} << Reread::unclear;

        const Row file{{"Nome_Ficheiro", "antes.png"}, {"Descricao", "Antes"}, {"Data", "2026-03-10"},
                       {"Conteudo", "cG5n"}, {"Tipo_Ficheiro", "image/png"}};
        Row fileListed = file, fileOther = file;
        fileListed.remove(u"Conteudo");
        fileOther.insert("Conteudo", "anBn");
        QTest::newRow("file") << "file" << RowList{file} << Reread::shown;
        QTest::newRow("file, another content") << "file" << RowList{fileOther} << Reread::unclear;
        QTest::newRow("file, as the files tab lists it") << "file" << RowList{fileListed} << Reread::unclear;

        const auto event = [](const QString &text) {
            return Row{{"Data", "2026-03-10 10:00"}, {"Estado", "1"}, {"Evento", text}};
        };
        Row eventWithText = event("Mensagem enviada para ana@loja.pt.");
        eventWithText.insert("Texto", "Pronta");
        QTest::newRow("message, its address")
            << "email" << RowList{event("Mensagem enviada para ana@loja.pt.")} << Reread::unclear;
        QTest::newRow("message, its address and text") << "email" << RowList{eventWithText} << Reread::shown;
        Row eventOther = eventWithText;
        eventOther.insert("Evento", "Mensagem enviada para xana@loja.pt.");
        QTest::newRow("message, another address holding it") << "email" << RowList{eventOther} << Reread::unclear;
        QTest::newRow("message, no line") << "email" << RowList{} << Reread::unclear;
    }
    void tabWritesReadBack()
    {
        QFETCH(QString, write);
        QFETCH(RowList, after);
        QFETCH(WriteOutcomes::Reread, found);
        const RepairWrite sent = write == u"line"
            ? RepairEditorService::createLine({"P1", "Ecrã", "1.0", "25", "", ""})
            : write == u"document" ? RepairEditorService::createDocument("FT", "A", false, true)
            : write == u"file"     ? RepairEditorService::uploadFile("antes.png", "Antes", "png")
                                   : RepairEditorService::sendEmail("ana@loja.pt", "Pronta");
        QCOMPARE(RepairEditorService::expected(sent).in({}, after), found);
    }

    // A move or a transfer read back in the record, against the record the
    // editor opened: only the target sent counts as done; the record still
    // as opened, not; another target (a colleague's) cannot tell.
    void moveReadBack_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<QString>("stored");
        QTest::addColumn<Reread>("found");
        QTest::newRow("moved") << "C2" << Reread::shown;
        QTest::newRow("not moved") << "C1" << Reread::notShown;
        QTest::newRow("moved elsewhere") << "C3" << Reread::unclear;
    }
    void moveReadBack()
    {
        QFETCH(QString, stored);
        QFETCH(WriteOutcomes::Reread, found);
        const Row opened{{"Reparacao", "41"}, {"Entidade", "C1"}};
        const RepairWrite move = _repair("41").moveToCustomer("C2");
        QCOMPARE(WriteOutcomes::changed(opened, Row{{"Reparacao", "41"}, {"Entidade", stored}}, move.sent), found);
    }
};

QTEST_GUILESS_MAIN(TestRepairEditorService)
#include "tst_repair_editor_service.moc"
