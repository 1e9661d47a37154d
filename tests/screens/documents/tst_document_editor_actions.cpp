// The document editor's actions on the whole document against the fake
// back end: finalising with its print, cancelling with its reason and the
// state read back, and payments with their confirmation.
#include "document_editor_fixture.h"
#include "fake_backend.h"
#include "task_runner.h"

#include "screens/documents/document_editor_controller.h"
#include "texts/pos_locale_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace DocumentEditorFixture;
using TestSupport::run;

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(RowList)

class TestDocumentEditorActions : public Fixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A close the reply does not confirm is unknown: the document read again
    // decides whether it closed (and is then printed).
    void finalising_data()
    {
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("closedOnServer");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("error");
        QTest::newRow("confirmed in any case") << RowList{Row{{"Fechado", "TRUE"}}} << true << 1 << "";
        QTest::newRow("unconfirmed, still open") << RowList{Row{{"Fechado", "0"}}} << false << 0
                                                 << WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown);
        QTest::newRow("unconfirmed, read back closed") << RowList{Row{{"Fechado", "0"}}} << true << 1
                                                       << WriteOutcomes::rereadText(WriteOutcomes::Reread::shown);
    }

    void finalising()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, closedOnServer);
        QFETCH(int, printed);
        QFETCH(QString, error);
        _backend->setReply("Document.Close", rowsReply(reply));
        _backend->setReply("Document.Print.Query", rowsReply({Row{{"Documento", "17"}, {"Relatorio", "FT"}}}));
        auto editor = _open();
        Row after = header;
        if (closedOnServer)
            after.insert("Fechado", "1");
        _backend->setReply("Document.Read", rowsReply({after}));
        QVERIFY(run(editor->actions().finalise()).ok());
        QCOMPARE(_sent("Document.Close"), 1);
        QVERIFY(sentFields(_backend->requestsFor("Document.Close").first()).contains(u"Chave"));
        QCOMPARE(_windows->printed.size(), printed);
        QCOMPARE(_sent("Document.Print.Query"), printed);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        QCOMPARE(editor->field("Estado"), printed ? QString("Fechado") : QString("Aberto"));
        QCOMPARE(editor->canSave(), !printed);
        QCOMPARE(editor->actions().canPrint(), bool(printed));
    }

    void printWithoutReportSaysWhy()
    {
        _backend->setReply("Document.Close", rowsReply({Row{{"Fechado", "1"}}}));
        auto editor = _open();
        QVERIFY(run(editor->actions().finalise()).ok());
        QVERIFY(_windows->printed.isEmpty());
        QVERIFY(editor->errorText().value_or(QString()).startsWith("Não foi possível abrir a impressão A4: "));
        QCOMPARE(editor->field("Estado"), "Fechado");
    }

    void cancelling_data()
    {
        QTest::addColumn<QVariant>("reason");
        QTest::addColumn<Row>("reread");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("error");
        Row cancelled = header;
        cancelled.insert("Anulado", "1");
        QTest::newRow("cancelled") << QVariant(" Erro de preço ") << cancelled << 1 << "Anulado"
                                   << "";
        // The flag in any spelling the lists read, over a stale Estado.
        for (const char *flag : {"Sim", " sim ", "TRUE"}) {
            Row spelt = header;
            spelt.insert("Anulado", flag);
            spelt.insert("Estado", "Aberto");
            QTest::addRow("cancelled, Anulado \"%s\"", flag) << QVariant("Erro de preço") << spelt << 1 << "Anulado"
                                                              << "";
        }
        Row stated = header;
        stated.insert("Estado", "anulado");
        QTest::newRow("cancelled, told by Estado") << QVariant("Erro de preço") << stated << 1 << "Anulado"
                                                   << "";
        QTest::newRow("server did not cancel")
            << QVariant("Erro de preço") << header << 1 << "Aberto"
            << "O servidor não anulou o documento. Consulte o estado antes de repetir.";
        QTest::newRow("reason too short") << QVariant(" abcd ") << header << 0 << "Aberto"
                                          << "";
        QTest::newRow("dialog closed") << QVariant() << header << 0 << "Aberto"
                                       << "";
    }

    void cancelling()
    {
        QFETCH(QVariant, reason);
        QFETCH(Row, reread);
        QFETCH(int, sent);
        QFETCH(QString, state);
        QFETCH(QString, error);
        auto editor = _open();
        _backend->setReply("Document.Read", rowsReply({reread}));
        _windows->reasons.enqueue(reason.isValid() ? std::optional<QString>(reason.toString()) : std::nullopt);
        QVERIFY(run(editor->actions().cancel()).ok());
        QCOMPARE(_sent("Document.Cancel"), sent);
        if (sent)
            QCOMPARE(_last("Document.Cancel").value(u"Motivo"), "Erro de preço");
        QCOMPARE(editor->field("Estado"), state);
        QCOMPARE(editor->errorText().value_or(QString()), error);
    }

    // A cancellation not carried out keeps its reason: the dialog opens with
    // it again, and empty once the document reads cancelled.
    void cancellationReasonKeptUntilCancelled()
    {
        auto editor = _open();
        _backend->setReply("Document.Cancel", FakeBackend::drop());
        _windows->reasons.enqueue(QStringLiteral("Erro de preço"));
        QVERIFY(run(editor->actions().cancel()).ok());
        QCOMPARE(editor->errorText().value_or(QString()), WriteOutcomes::rereadText(WriteOutcomes::Reread::notShown));
        QCOMPARE(editor->actions().typedReason(), "Erro de preço");

        Row cancelled = header;
        cancelled.insert("Anulado", "1");
        _backend->setReply("Document.Cancel", rowsReply({}));
        _backend->setReply("Document.Read", rowsReply({cancelled}));
        _windows->reasons.enqueue(QStringLiteral("Erro de preço"));
        QVERIFY(run(editor->actions().cancel()).ok());
        QCOMPARE(_windows->reasonsOffered, (QStringList{"", "Erro de preço"}));
        QCOMPARE(editor->field("Estado"), "Anulado");
        QCOMPARE(editor->actions().typedReason(), "");
    }

    // A payment the reply does not confirm is unknown: the payments read
    // again decide, and a new payment is held only while they cannot tell.
    void payments_data()
    {
        using Reread = WriteOutcomes::Reread;
        QTest::addColumn<RowList>("reply");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("amountAfter");
        QTest::addColumn<QString>("error");
        const QString warning = " Não repita o pagamento sem consultar os movimentos gravados.";
        QTest::newRow("confirmed") << RowList{Row{{"Gravado", "1"}, {"Documento", "17"}}} << true << true << false
                                   << "" << "";
        QTest::newRow("another document, not listed")
            << RowList{Row{{"Gravado", "1"}, {"Documento", "18"}}} << false << true << false << "10,00"
            << WriteOutcomes::rereadText(Reread::notShown);
        QTest::newRow("not recorded, yet listed") << RowList{Row{{"Gravado", "0"}, {"Documento", "17"}}} << true << true
                                                  << false << "" << WriteOutcomes::rereadText(Reread::shown);
        QTest::newRow("not recorded, payments unreadable")
            << RowList{Row{{"Gravado", "0"}, {"Documento", "17"}}} << true << false << true << "10,00"
            << WriteOutcomes::rereadText(Reread::failed) + warning;
    }

    void payments()
    {
        QFETCH(RowList, reply);
        QFETCH(bool, written);
        QFETCH(bool, readable);
        QFETCH(bool, pending);
        QFETCH(QString, amountAfter);
        QFETCH(QString, error);
        auto held = std::make_shared<RowList>();
        auto saved = std::make_shared<bool>(false);
        _backend->setResponder("Document.Payment.Save", [=](const FakeBackend::Request &request) {
            *saved = true;
            if (written)
                held->append(Row{{"Tipo_Pagamento", request.elementText("Pagamento_Forma")},
                                 {"Valor", request.elementText("Pagamento_Valor")},
                                 {"Numero_Deposito", request.elementText("Pagamento_Numero_Deposito")},
                                 {"Data_Pagamento", request.elementText("Pagamento_Data")}});
            return rowsReply(reply);
        });
        _backend->setResponder("Document.Payment.Query", [=](const FakeBackend::Request &) {
            if (*saved && !readable)
                return FakeBackend::status(500, FakeBackend::fault("Erro"));
            return rowsReply(*held);
        });
        auto editor = _open();
        QTRY_VERIFY_WITH_TIMEOUT(editor->sections().rows(DocumentSection::payments), TestSupport::waitLimitMs);
        const int paymentReads = _sent("Document.Payment.Query");
        editor->setField("Pagamento_Valor", "10,00");
        editor->setField("Pagamento_Forma", "NU");
        QVERIFY(run(editor->actions().savePayment()).ok());
        QCOMPARE(editor->actions().paymentPending(), pending);
        QCOMPARE(editor->actions().canSavePayment(), !pending);
        QCOMPARE(editor->field("Pagamento_Valor"), amountAfter);
        QVERIFY(_sent("Document.Payment.Query") > paymentReads);
        QCOMPARE(editor->errorText().value_or(QString()), error);
        // Held: not sent again, by itself or by hand.
        if (pending)
            QVERIFY(run(editor->actions().savePayment()).ok());
        QCOMPARE(_sent("Document.Payment.Save"), 1);
    }

    // While a payment is unconfirmed, a later action that fails says, after
    // its own reason, not to pay again: a refusal, a command's and a
    // failure found by the re-read after the write.
    void laterFailuresWarnWhileAPaymentIsUnconfirmed_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("finalise refused") << "Document.Close" << "Documento com linhas por confirmar.";
        QTest::newRow("discount refused") << "Document.Discount.Save" << "Desconto acima do permitido.";
        QTest::newRow("cancel not carried out")
            << "Document.Cancel" << "O servidor não anulou o documento. Consulte o estado antes de repetir.";
    }

    void laterFailuresWarnWhileAPaymentIsUnconfirmed()
    {
        QFETCH(QString, action);
        QFETCH(QString, error);
        auto saved = std::make_shared<bool>(false);
        _backend->setResponder("Document.Payment.Save", [saved](const FakeBackend::Request &) {
            *saved = true;
            return rowsReply({Row{{"Gravado", "0"}, {"Documento", "17"}}});
        });
        _backend->setResponder("Document.Payment.Query", [saved](const FakeBackend::Request &) {
            return *saved ? FakeBackend::status(500, FakeBackend::fault("Erro")) : rowsReply({});
        });
        if (action != u"Document.Cancel")
            _backend->setReply(action, rowsReply({Row{{"Erro", "1"}, {"Mensagem", error}}}));
        auto editor = _open();
        QTRY_VERIFY_WITH_TIMEOUT(editor->sections().rows(DocumentSection::payments), TestSupport::waitLimitMs);
        editor->setField("Pagamento_Valor", "10,00");
        editor->setField("Pagamento_Forma", "NU");
        QVERIFY(run(editor->actions().savePayment()).ok());
        QVERIFY(editor->actions().paymentPending());
        if (action == u"Document.Close") {
            QVERIFY(run(editor->actions().finalise()).ok());
        } else if (action == u"Document.Cancel") {
            _windows->reasons.enqueue(QStringLiteral("Erro de preço"));
            QVERIFY(run(editor->actions().cancel()).ok());
        } else {
            QVERIFY(run(editor->actions().runCommand(command(action))).ok());
        }
        QCOMPARE(_sent(action), 1);
        QCOMPARE(editor->errorText().value_or(QString()),
                 error + " Não repita o pagamento sem consultar os movimentos gravados.");
        QVERIFY(editor->actions().paymentPending());
    }
};

QTEST_MAIN(TestDocumentEditorActions)
#include "tst_document_editor_actions.moc"
