// The demo's debts and current accounts against the program's modules: one
// ledger, so "Dívida / Recibo" and "Conta Corrente" owe the same for a
// customer and period; the invoice in two instalments counts once among the
// documents' value; and "ANULAR" in the document editor reaches the
// documents, whatever state they are in, beside the current accounts'
// own cancellations.
#include "demo_documents.h"
#include "demo_finance.h"
#include "demo_shop_customers.h"
#include "backend_test.h"
#include "task_runner.h"

#include "screens/documents/document_editor_controller.h"
#include "screens/finance/current_account_cancel_controller.h"
#include "screens/finance/debt_receipt_controller.h"
#include "screens/workspace/workspace_controller.h"
#include "screens/finance/workspace_current_account.h"
#include "screens/documents/workspace_documents.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/finance/current_account_rows.h"
#include "services/finance/debt_selection.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QDate>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

using TestSupport::run;

namespace {

// No slot signs in: this fixed session is handed to the services and workspaces directly.
const BrevantSession _session{QStringLiteral("s-1"), QStringLiteral("1"), QStringLiteral("Padaria Central"),
                              QStringLiteral("demo"), QStringLiteral("PT")};

// Answers the editor's question for a reason at once, without a dialog. It is a coroutine because
// the presenter has to return a task.
QCoro::Task<std::optional<QString>> _reason()
{
    co_return QStringLiteral("Emitido por engano");
}

} // namespace

// Runs the program's own debt, current account and document controllers against one demo ledger
// and compares what they show. init() installs a new back end for each slot and data row, since
// the cancelling slots change the ledger. _debts() and _movements() load the two views of a
// customer, and the slots compare their totals in cents. After a cancellation both views are
// loaded again, because the earlier controllers and lists keep the rows they read.
class TestDemoFinance : public BackendTest {
    Q_OBJECT

    // The debts of a customer and period as "Dívida / Recibo" shows them.
    DebtReceiptController *_debts(const QString &entity, const QDate &start)
    {
        // Owned by the test object and deleted in cleanup(), so callers keep the pointer just for
        // the slot and do not delete it.
        auto *controller = new DebtReceiptController(DebtReceiptService(_service, _session),
                                                     [](Row) -> QCoro::Task<> { co_return; }, this);
        // The customer is chosen once the controller has finished loading. If that takes too long
        // the result is null, which callers check before use.
        if (!QTest::qWaitFor([controller] { return !controller->loading(); }, TestSupport::waitLimitMs))
            return nullptr;
        run(controller->chooseEntity(entity));
        controller->setStartDate(start.toString(Qt::ISODate));
        controller->setEndDate(QDate::currentDate().toString(Qt::ISODate));
        // The outcome is not passed on. A caller that wants the reason for a failed search reads
        // message().
        run(controller->search());
        return controller;
    }

    // A customer's movements of the last year as "Conta Corrente" shows
    // them, with their running balance.
    RowList _movements(const QString &entity)
    {
        // Both objects are local, and the account, declared second, goes before the workspace it
        // points to. The rows are returned by value and outlive them.
        WorkspaceController workspace(_service, _session);
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        // A step that fails ends with an empty list, and so does a wait that runs out.
        if (!run(account.prepare()).ok() || !run(account.changeEntity(entity)).ok())
            return {};
        // Addresses may still be loading when changeEntity() has finished, so the search waits for
        // them.
        if (!QTest::qWaitFor([&account] { return !account.addressesLoading(); }, TestSupport::waitLimitMs))
            return {};
        account.setStartDate(QDate::currentDate().addYears(-1).toString(Qt::ISODate));
        account.setEndDate(QDate::currentDate().toString(Qt::ISODate));
        if (!run(account.search()).ok())
            return {};
        // A search that ended well does not mean that the rows are in the workspace yet. The wait
        // asks for rows as well as for the end of loading, so a customer without movements would
        // run into the time limit.
        if (!QTest::qWaitFor([&workspace] { return !workspace.loading() && !workspace.rows().isEmpty(); },
                             TestSupport::waitLimitMs))
            return {};
        return currentAccountRows(workspace.rows());
    }

    // Gives a copy of the first match, which stays valid when the caller loads its movements
    // again, or nothing when the document is not among them.
    static std::optional<Row> _movementOf(const RowList &movements, const QString &document)
    {
        for (const Row &row : movements) {
            if (row.value(u"Documento") == document)
                return row;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    // Fixes the language for the whole run, so the texts compared do not depend on the machine's
    // settings.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        QVERIFY(startBackend());
        // Requests that no installed handler answers get a success without rows, so side lookups
        // of the controllers do not fail a slot.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        // As the demo program installs them: the customers, the documents,
        // then the current accounts over them.
        installDemoShopCompany(*_backend);
        installDemoDocuments(*_backend);
        installDemoFinance(*_backend);
    }

    // Runs after a failed check too. The debt controllers are deleted while the back end is still
    // up.
    void cleanup()
    {
        qDeleteAll(findChildren<DebtReceiptController *>());
        stopBackend();
    }

    void debtsAndCurrentAccountAgree_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<int>("days");
        QTest::newRow("customer 2, three months") << "2" << 90;
        QTest::newRow("customer 5, a month") << "5" << 30;
        QTest::newRow("customer 12, a year") << "12" << 365;
    }

    // Loads the same customer and period in both modules and compares the closing balance with the
    // total debt, then looks for each open document among the movements.
    void debtsAndCurrentAccountAgree()
    {
        QFETCH(QString, entity);
        QFETCH(int, days);
        const QDate start = QDate::currentDate().addDays(-days);
        DebtReceiptController *debts = _debts(entity, start);
        QVERIFY(debts);
        QVERIFY2(!debts->message(), qPrintable(debts->message().value_or(QString())));
        // More than one debt is needed, so that the total compared is a real sum.
        QVERIFY(debts->selection().size() > 1);

        // Built here and not with _movements(), which takes a whole year: both modules have to
        // start on the same day for their totals to be comparable.
        WorkspaceController workspace(_service, _session);
        workspace.selectModule(WorkspaceModules::currentAccount);
        WorkspaceCurrentAccount account(&workspace);
        QVERIFY(run(account.prepare()).ok());
        QVERIFY(run(account.changeEntity(entity)).ok());
        QTRY_VERIFY(!account.addressesLoading());
        account.setStartDate(start.toString(Qt::ISODate));
        account.setEndDate(QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(run(account.search()).ok());
        QTRY_VERIFY(!workspace.loading() && !workspace.rows().isEmpty());
        const RowList movements = currentAccountRows(workspace.rows());
        QVERIFY(movements.size() > 1);

        // What is owed at the end of the period, in cents, both ways.
        QCOMPARE(currentAccountMoney(movements.last().value(u"Subtotal")) / 100, debts->totalDebt());
        // Every open document of the period is a movement of the account.
        QSet<QString> moved;
        // Collects the document keys for the check below, which goes one way: a debt must have its
        // movement, but a movement needs no open debt.
        for (const Row &row : movements)
            moved.insert(row.value(u"Documento"));
        for (const Row &row : debts->selection().rows()) {
            // Rows with Sistema "1" are left out of the match, as they are handled apart from the
            // documents in the other slots too.
            if (row.value(u"Sistema") != u"1")
                QVERIFY2(moved.contains(row.value(u"Documento")), qPrintable(row.value(u"Descricao")));
        }
    }

    // An invoice paid in part by a receipt is "Abatido" in the current
    // account, so its cancel dialog offers no "Anular", and the back end
    // refuses to cancel it as a real server does; an unpaid invoice is
    // cancelled, and both ledgers lose the same amount.
    void aReceiptKeepsItsInvoiceAndTheLedgersAgree()
    {
        const QString entity = QStringLiteral("2");
        DebtReceiptController *debts = _debts(entity, QDate::currentDate().addYears(-1));
        QVERIFY(debts);
        std::optional<Row> halfPaid;
        std::optional<Row> unpaid;
        // Looks for one partly paid and one unpaid invoice, passing over Sistema rows, instalments
        // (a Sequencia other than 0) and documents that are not invoices.
        for (const Row &row : debts->selection().rows()) {
            if (row.value(u"Sistema") == u"1" || row.value(u"Sequencia") != u"0"
                || !row.value(u"Descricao").startsWith(u"Fatura"))
                continue;
            // With 100,00 owed of 100,00 the row is unpaid, and with 40,00 owed of 100,00 it is
            // partly paid. The conditional below yields the chosen variable itself, so the
            // assignment fills that one, and a later row of the same kind replaces an earlier one.
            const bool whole = debtCents(row.value(u"Valor_Divida")) == debtCents(row.value(u"Valor_Total"));
            (whole ? unpaid : halfPaid) = row;
        }
        QVERIFY(halfPaid && unpaid);
        // Read before either cancellation. The totals at the end are measured from it, so a
        // refused cancellation that still altered the ledger would show there.
        const qint64 debtBefore = debts->totalDebt();

        RowList movements = _movements(entity);
        // currentAccountMoney() counts in hundredths of a cent: 12,34 is 123400, and divided by
        // 100 it is 1234 cents, the unit of totalDebt().
        QCOMPARE(currentAccountMoney(movements.last().value(u"Subtotal")) / 100, debtBefore);
        const std::optional<Row> receipted = _movementOf(movements, halfPaid->value(u"Documento"));
        QVERIFY(receipted);
        QCOMPARE(receipted->value(u"Abatido"), "1");
        CurrentAccountCancelController blocked(CurrentAccountService(_service, _session), *receipted);
        QVERIFY(blocked.blocked());
        QVERIFY(!blocked.canCancelHere());
        // The dialog does not offer this cancellation, so the request is sent directly to see the
        // back end's own refusal.
        BrevantExecuteOptions options;
        options.query = halfPaid->value(u"Documento");
        options.fields = Row{{"Documento", halfPaid->value(u"Documento")}, {"Motivo", "Emitido por engano"}};
        const auto refused = run(_service->execute(_session, QStringLiteral("Document.Cancel"), options))
                                 .errorAs<BrevantException>();
        QVERIFY(refused);
        // Compares one word of the reason, so the rest of the sentence may change.
        QVERIFY2(refused->rawMessage().contains(u"recibo"), qPrintable(refused->rawMessage()));

        const std::optional<Row> open = _movementOf(movements, unpaid->value(u"Documento"));
        QVERIFY(open);
        QCOMPARE(open->value(u"Abatido"), "0");
        CurrentAccountCancelController cancel(CurrentAccountService(_service, _session), *open);
        QVERIFY(cancel.canCancelHere());
        // The reason is set before cancelDocument(), which takes no arguments.
        cancel.setReason(QStringLiteral("Emitido por engano"));
        QVERIFY(run(cancel.cancelDocument()).ok());
        QVERIFY(cancel.documentChanged());

        // The whole total can be subtracted because this invoice was chosen with its debt equal to
        // its total. With 500,00 owed and an invoice of 80,00, both ledgers must come to 42000
        // cents.
        const qint64 invoice = debtCents(unpaid->value(u"Valor_Total"));
        // A new controller, since the first still holds the rows it read before the cancellation.
        DebtReceiptController *after = _debts(entity, QDate::currentDate().addYears(-1));
        QVERIFY(after);
        QCOMPARE(after->totalDebt(), debtBefore - invoice);
        movements = _movements(entity);
        QCOMPARE(currentAccountMoney(movements.last().value(u"Subtotal")) / 100, debtBefore - invoice);
    }

    // Works out the documents' value from the rows by hand and compares it with the controller's
    // figure.
    void theInvoiceInInstalmentsCountsOnce()
    {
        DebtReceiptController *debts = _debts(QStringLiteral("2"), QDate::currentDate().addDays(-60));
        QVERIFY(debts);
        QHash<QString, int> instalments;
        qint64 values = 0;
        for (const Row &row : debts->selection().rows()) {
            // Sistema rows add what is owed on them. For other rows the counter starts at 0 and is
            // raised after the comparison, so the total is added at the document's first row: an
            // invoice of 300,00 in two instalments adds 30000 once and ends with a count of 2.
            if (row.value(u"Sistema") == u"1")
                values += debtCents(row.value(u"Valor_Divida"));
            else if (instalments[row.value(u"Documento")]++ == 0)
                values += debtCents(row.value(u"Valor_Total"));
        }
        // Makes sure that the period really holds a document in two instalments. Without one, the
        // comparison below would pass without testing the rule.
        QVERIFY(std::any_of(instalments.cbegin(), instalments.cend(), [](int count) { return count == 2; }));
        QCOMPARE(debts->documentsValue(), values);
    }

    // "ANULAR" on documents of the documents module: an open one and a
    // finalised one are cancelled; one already cancelled is refused with
    // the server's reason, in the interface language.
    void cancelsADocumentInEachState_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("language");
        // An empty refusal marks the rows whose cancellation must succeed, and the slot branches
        // on it.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("open") << "1" << "pt-PT" << QString();
        QTest::newRow("finalised") << "2" << "pt-PT" << QString();
        QTest::newRow("already cancelled") << "10" << "pt-PT" << "O documento já está anulado.";
        QTest::newRow("already cancelled, English") << "10" << "en-GB" << "The document is already voided.";
    }

    // Opens the document through the workspace, cancels it in a real editor controller and checks
    // either the new state or the refusal shown.
    void cancelsADocumentInEachState()
    {
        QFETCH(QString, document);
        QFETCH(QString, language);
        QFETCH(QString, refusal);
        // The translations are loaded before the language is chosen, as the refusal is compared in
        // that language.
        QVERIFY(run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(language);
        // The language is global and initTestCase() sets it just once. The guard puts it back even
        // when a check returns early, so the English row does not affect later ones.
        const auto restore = qScopeGuard([] { PosLocaleController::followDevice(); });
        WorkspaceController workspace(_service, _session);
        WorkspaceDocuments documents(workspace);
        workspace.selectModule(2);
        QVERIFY(run(documents.prepare()).ok());
        QVERIFY(run(documents.openDocument(Row{{"Documento", document}})).ok());
        // openDocument() leaves the document's row in the workspace records, and the editor is
        // built from that row.
        const auto open = workspace.records().row(WorkspaceRecord::document);
        QVERIFY(open.has_value());
        auto *controller =
            new DocumentEditorController(*open, false, "PT", documents.documentService(), {}, this);
        DocumentEditorController::Presenters presenters;
        presenters.reason = [](QString) { return _reason(); };
        controller->setPresenters(presenters);
        QTRY_VERIFY_WITH_TIMEOUT(controller->loaded(), TestSupport::waitLimitMs);
        // Holds for the cancelled document as well, so the refusal expected for it has to come
        // from the back end.
        QVERIFY(controller->actions().canCancel());
        // The action ends well even when the server refuses: the refusal is found in errorText().
        QVERIFY(run(controller->actions().cancel()).ok());
        // Exactly one request, so the refusal was not made locally and the cancellation was not
        // sent twice.
        QCOMPARE(_backend->requestsFor("Document.Cancel").size(), 1);
        if (refusal.isEmpty()) {
            QVERIFY2(!controller->errorText(), qPrintable(controller->errorText().value_or(QString())));
            QCOMPARE(controller->field("Estado"), "Anulado");
        } else {
            // Checked first, because the next line reads through the optional.
            QVERIFY(controller->errorText());
            QVERIFY2(controller->errorText()->contains(refusal), qPrintable(*controller->errorText()));
        }
        // Deleted by hand while the workspace and the documents object, both local, still exist.
        // cleanup() removes just the debt controllers.
        delete controller;
    }
};

QTEST_MAIN(TestDemoFinance)
#include "tst_demo_finance.moc"
