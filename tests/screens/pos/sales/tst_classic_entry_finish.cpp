// Entry-only terminals of the classic controller against the fake back
// end: lines go to the table's temporary entry, "Fechar" commits it, shows
// what was registered and moves on to the next table.
#include "classic_workspace_fixtures.h"
#include "pos_operation_test.h"

#include "pos/models/classic_keypad.h"
#include "screens/pos/sales/classic_workspace_pages.h"
#include "services/client/xml_request_writer.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

// Drives the classic workspace controller of two terminals, restaurante2 and varejo, against a
// scripted server and checks what "Fechar" sends, shows and leaves behind. Shop answers the
// POS.Entry requests and keeps the lines per table; EntryPages takes the place of the window's
// pages and logs what the controller opens. A test builds the Shop first, makes the workspace from
// its session, sets the pages and only then starts it. Lines then travel from insert() through the
// queue to the server and back into the ticket panel, and "Fechar" turns them into a commit and a
// review.
Q_DECLARE_METATYPE(PosTerminal)

namespace {

// Answers the table selector and records the reviews and what was asked
// in which order.
class EntryPages : public ClassicWorkspacePages {
public:
    // The answer to each table selector, so a test can change it between two calls. Left unset,
    // the selector returns no table.
    std::optional<QString> table;
    QList<EntryReview> reviews;
    QStringList opened; // "table" and "review", in order
    // Not owned. Stays null in the tests that don't look at the panel during the review, and then
    // no snapshot is taken.
    ClassicWorkspace *workspace = nullptr;
    ClassicTicketPanelData panelDuringReview;

    // Finishes without suspending, as if the operator had picked the table at once.
    QCoro::Task<std::optional<QString>> chooseTable(TableChoice) override
    {
        opened.append(QStringLiteral("table"));
        co_return table;
    }
    QCoro::Task<> reviewEntry(EntryReview review) override
    {
        opened.append(QStringLiteral("review"));
        reviews.append(review);
        // The snapshot has to be taken here: once the controller has moved on to the next table
        // the panel is empty anyway, and a late clearing would go unnoticed.
        if (workspace)
            panelDuringReview = workspace->ticketPanel();
        // Returns at once, like a review closed immediately, so the controller goes on to the next
        // table within the same action.
        co_return;
    }
};

// The server side of temporary entries: lines per table, moved into the
// table's ticket on commit (unless the commit is scripted otherwise).
struct Shop {
    FakeBackend backend;
    QHash<QString, QList<std::pair<QString, int>>> entries; // table → (reference, quantity)
    // Filled by a commit only, so a test can tell lines that were registered from lines still
    // waiting in the entry.
    QHash<QString, QList<std::pair<QString, int>>> committed;
    // When set, answers each commit in place of the normal reply and leaves both tables of lines
    // untouched.
    std::optional<FakeBackend::Reply> commitAnswer;
    // Delays the replies to insertions only; reads and commits are answered without it.
    int insertDelayMs = 0;

    Shop()
    {
        QVERIFY(backend.listenTrusted());
        ClassicWorkspaceFixtures::scriptStartUp(backend);
        // The responder captures this Shop by address, so the object must stay where it was built
        // for as long as the back end answers.
        backend.setMobResponder(QStringLiteral("POS.Entry"), [this](const FakeBackend::Request &request) {
            const QString operation = request.elementText(QStringLiteral("Query"));
            const QString table = request.elementText(QStringLiteral("Table"));
            // A copy, and an empty list for a table without an entry. Changes reach the entry only
            // through the insert further down.
            QList<std::pair<QString, int>> lines = entries.value(table);
            if (operation == u"Insert") {
                const QString command = request.elementText(QStringLiteral("Command"));
                // "R" empties the table's entry; any other command adds one line. Equal references
                // are not merged, and the quantity text is cut to a whole number, so "2.000"
                // counts as 2.
                if (command == u"R")
                    lines.clear();
                else
                    lines.append({request.elementText(QStringLiteral("Reference")),
                                  int(request.elementText(QStringLiteral("Quantity")).toDouble())});
                entries.insert(table, lines);
            } else if (operation == u"Commit") {
                // Leaves before the move below, so after a scripted reply the entry is still open
                // on the server.
                if (commitAnswer)
                    return *commitAnswer;
                committed.insert(table, lines);
                entries.remove(table);
            }
            // The list copied above still holds the lines after a commit has removed the entry, so
            // the commit's reply names what was registered.
            FakeBackend::Reply reply = FakeBackend::ok(FakeBackend::mobResult(_entry(request, operation, lines)));
            if (operation == u"Insert")
                reply.delayMs = insertDelayMs;
            return reply;
        });
    }

    // Echoes the request's ComId, operation and table, because the controller refuses a
    // confirmation that does not match what it asked.
    static QString _entry(const FakeBackend::Request &request, const QString &operation,
                          const QList<std::pair<QString, int>> &lines)
    {
        XmlRequestWriter writer;
        writer.start(u"PosEntry")
            .element(u"Entry_Contract", u"1")
            .element(u"Status", u"OK")
            .element(u"ComId", request.comId)
            .element(u"Entry_Operation", operation)
            .element(u"Table", request.elementText(QStringLiteral("Table")))
            .start(u"Lines");
        // Lines are numbered from 1. At a fixed price of 1.50, a quantity of 2 gives a line total
        // of "3.00".
        for (int i = 0; i < lines.size(); ++i) {
            const QString number = QString::number(i + 1);
            writer.start(u"Line")
                .element(u"Numero_Linha", number)
                .element(u"Numero_Linha_Documento", number)
                .element(u"Referencia", lines[i].first)
                .element(u"Descricao", QStringLiteral("Artigo ") + lines[i].first)
                .element(u"Quantidade", QString::number(lines[i].second))
                .element(u"Valor", u"1.50")
                .element(u"Valor_Linha_Total", QString::number(lines[i].second * 1.5, 'f', 2))
                .end();
        }
        // Closes Lines first, then PosEntry.
        writer.end().end();
        return writer.content();
    }

    // Includes the reads, so a test that cares about writes has to filter them out.
    QStringList operations() const
    {
        QStringList sent;
        for (const auto &request : backend.mobRequests(QStringLiteral("POS.Entry")))
            sent.append(request.elementText(QStringLiteral("Query")));
        return sent;
    }

    GlobalData session() const { return PosOperationTest::session(backend); }
};

// The description is just the code. The "Artigo " prefix is added by the server's reply, so
// finding it in a review shows that the text came from there.
ClassicArticle _article(const QString &code)
{
    return {.code = code, .description = code};
}

} // namespace

class TestClassicEntryFinish : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ClassicWorkspaceFixtures::setUpProcess(); }

    // "Fechar" commits the entry, empties the panel, shows the review and
    // then asks for the next table (restaurante2) or waits for the next
    // card number (varejo).
    void finishCommitsAndReviews_data()
    {
        QTest::addColumn<PosTerminal>("terminal");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("positionFlag");
        QTest::addColumn<QStringList>("opened");
        // The flag is the text expected in the commit's Position element. The selector opens twice
        // here: once for table 7 before the lines and once after the review.
        QTest::newRow("restaurante2, table 7") << PosTerminal::restaurante2 << "7"
                                               << "00" << QStringList{"table", "review", "table"};
        QTest::newRow("varejo, card 123") << PosTerminal::varejo << "123"
                                          << "-1" << QStringList{"review"};
    }

    void finishCommitsAndReviews()
    {
        QFETCH(PosTerminal, terminal);
        QFETCH(QString, position);
        QFETCH(QString, positionFlag);
        QFETCH(QStringList, opened);
        Shop shop;
        ClassicWorkspace workspace(shop.session(), terminal);
        auto pages = std::make_shared<EntryPages>();
        pages->workspace = &workspace;
        pages->table = position;
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        // Choosing through the selector logs the first "table"; typing a card number opens no
        // page, so varejo's log starts with the review.
        if (terminal == PosTerminal::restaurante2)
            QVERIFY(TestSupport::run(workspace.choosePosition()).ok());
        else
            QVERIFY(TestSupport::run(workspace.submitPosition(position)).ok());
        QCOMPARE(workspace.activeMesa(), position);

        ClassicKeypad keypad;
        QVERIFY(workspace.insert(_article(QStringLiteral("CAF")), &keypad, {}));
        // The digit pressed becomes the quantity of the next article. CAF went in with no digit
        // and counts as 1.
        keypad.press(QStringLiteral("2"));
        QVERIFY(workspace.insert(_article(QStringLiteral("BOL")), &keypad, {}));
        QVERIFY(ClassicWorkspaceFixtures::waitForQueue(workspace));
        QCOMPARE(workspace.ticketPanel().lines.size(), 2);
        // 1 × 1.50 for CAF plus 2 × 1.50 for BOL makes 4.50, held as 450 cents.
        QCOMPARE(workspace.ticketPanel().totalCents, std::optional<qint64>(450));
        QCOMPARE(workspace.ticketPanel().subtotalCents, std::nullopt);

        // Changed before "Fechar", so that the selector after the review leads to another table
        // than the one just committed.
        pages->table = QStringLiteral("9");
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), &keypad, {})).ok());

        QCOMPARE(workspace.status(), std::nullopt);
        QCOMPARE(shop.committed.value(position).size(), 2);
        const auto entries = shop.backend.mobRequests(QStringLiteral("POS.Entry"));
        // The log also holds the insertions, so the commit is looked up by its operation.
        const auto commit = std::find_if(entries.begin(), entries.end(), [](const FakeBackend::Request &request) {
            return request.elementText(QStringLiteral("Query")) == u"Commit";
        });
        QVERIFY(commit != entries.end());
        QCOMPARE(commit->elementText(QStringLiteral("Table")), position);
        QCOMPARE(commit->elementText(QStringLiteral("Position")), positionFlag);
        QCOMPARE(pages->opened, opened);
        QCOMPARE(pages->reviews.size(), 1);
        const ClassicWorkspacePages::EntryReview &review = pages->reviews.first();
        QCOMPARE(review.position, position);
        QCOMPARE(review.commandCard, terminal == PosTerminal::varejo);
        QCOMPARE(review.lines.size(), 2);
        QCOMPARE(review.lines.first().description, QStringLiteral("Artigo CAF"));
        QCOMPARE(review.lines.last().quantity, QStringLiteral("2"));
        // The committed lines left the panel before the review opened.
        QVERIFY(pages->panelDuringReview.lines.isEmpty());
        QVERIFY(workspace.ticketPanel().lines.isEmpty());
        // An emptied panel has a known total of zero, not a missing one.
        QCOMPARE(workspace.ticketPanel().totalCents, std::optional<qint64>(0));
        QVERIFY(workspace.linhas().isEmpty());
        QVERIFY(!workspace.busy());
        QVERIFY(!workspace.closeRunning());
        // restaurante2 is on the table chosen next; varejo waits for a card.
        QCOMPARE(workspace.activeMesa(), terminal == PosTerminal::restaurante2 ? QStringLiteral("9") : QString());
    }

    // An insertion still queued when "Fechar" comes is sent first.
    void pendingInsertionGoesBeforeTheCommit()
    {
        Shop shop;
        // Long enough for the second insertion to be unanswered when "Fechar" is pressed.
        shop.insertDelayMs = 150;
        ClassicWorkspace workspace(shop.session(), PosTerminal::varejo);
        auto pages = std::make_shared<EntryPages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        ClassicKeypad keypad;
        // The card number comes along with the first insertion instead of through
        // submitPosition(). The second one passes none and still lands on card 5.
        QVERIFY(workspace.insert(_article(QStringLiteral("CAF")), &keypad, QStringLiteral("5")));
        QVERIFY(ClassicWorkspaceFixtures::waitForQueue(workspace));
        QVERIFY(workspace.insert(_article(QStringLiteral("BOL")), &keypad, {}));
        // Guards the test itself: with nothing pending, the order checked below would prove
        // nothing.
        QCOMPARE(workspace.pendingInsertions(), 1);
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), &keypad, {})).ok());
        QStringList writes = shop.operations();
        // Only the order of the writes matters here, not when the controller reads the entry
        // again.
        writes.removeAll(QStringLiteral("Read"));
        QCOMPARE(writes, (QStringList{"Insert", "Insert", "Commit"}));
        QCOMPARE(shop.committed.value(QStringLiteral("5")).size(), 2);
        QCOMPARE(pages->reviews.size(), 1);
        QCOMPARE(pages->reviews.first().lines.size(), 2);
    }

    // A commit the server does not confirm leaves panel and table as they
    // were, says why and opens no selector.
    void failedCommitKeepsTheEntry_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reply") << FakeBackend::drop() << "Sem confirmação da entrada pelo servidor.";
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault(QStringLiteral("Erro")))
                               << "O Vuda_Dur devolveu um erro na entrada.";
        // Status is OK and the table is the right one, but the reply speaks of a Read. A
        // controller that looked at the status alone would take it for a commit.
        QTest::newRow("another operation echoed") << FakeBackend::ok(FakeBackend::mobResult(
            QStringLiteral("<PosEntry><Entry_Contract>1</Entry_Contract><Status>OK</Status><ComId>x</ComId>"
                           "<Entry_Operation>Read</Entry_Operation><Table>7</Table><Lines/></PosEntry>")))
                                                  << "A confirmação POS.Entry não corresponde ao pedido.";
    }

    void failedCommitKeepsTheEntry()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        Shop shop;
        shop.commitAnswer = reply;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante2);
        auto pages = std::make_shared<EntryPages>();
        pages->table = QStringLiteral("7");
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        QVERIFY(TestSupport::run(workspace.choosePosition()).ok());
        ClassicKeypad keypad;
        QVERIFY(workspace.insert(_article(QStringLiteral("CAF")), &keypad, {}));
        QVERIFY(ClassicWorkspaceFixtures::waitForQueue(workspace));
        // Taken once the queue is empty, so that no late reply can change the panel between the
        // two comparisons.
        const ClassicTicketPanelData before = workspace.ticketPanel();
        // Attached after the set-up, so it counts only the notices raised by "Fechar".
        QSignalSpy notices(&workspace, &ClassicWorkspace::notice);

        // The action itself still ends ok; the failure is told through status() and a single
        // notice.
        QVERIFY(TestSupport::run(workspace.action(QStringLiteral("Fechar"), &keypad, {})).ok());
        QCOMPARE(workspace.status(), std::optional<QString>(message));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(workspace.ticketPanel(), before);
        QCOMPARE(workspace.activeMesa(), QStringLiteral("7"));
        QVERIFY(pages->reviews.isEmpty());
        // The one entry is the selector from the set-up.
        QCOMPARE(pages->opened, QStringList{QStringLiteral("table")});
        QVERIFY(!workspace.busy());
        QVERIFY(!workspace.closeRunning());
    }

    // Nothing to commit: "Fechar" does nothing, "Quick" neither.
    void emptyPanelCommitsNothing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("Fechar") << "Fechar";
        QTest::newRow("Quick") << "Quick";
    }

    void emptyPanelCommitsNothing()
    {
        QFETCH(QString, label);
        Shop shop;
        ClassicWorkspace workspace(shop.session(), PosTerminal::restaurante2);
        auto pages = std::make_shared<EntryPages>();
        workspace.setPages(pages);
        QVERIFY(TestSupport::run(workspace.start()).ok());
        // No table has been chosen and there is no keypad, so the action must cope with both
        // missing.
        QVERIFY(TestSupport::run(workspace.action(label, nullptr, {})).ok());
        QVERIFY(!shop.operations().contains(QStringLiteral("Commit")));
        QVERIFY(pages->opened.isEmpty());
        QCOMPARE(workspace.status(), std::nullopt);
    }
};

QTEST_MAIN(TestClassicEntryFinish)
#include "tst_classic_entry_finish.moc"
