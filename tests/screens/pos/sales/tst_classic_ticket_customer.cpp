// The ticket's customer and tax number on the classic controller, against
// the fake back end: typed numbers, customers chosen in the search, the
// write to the ticket and its check.
#include "classic_workspace_fixtures.h"
#include "pos_operation_test.h"

#include "pos/models/classic_keypad.h"
#include "screens/pos/sales/classic_ticket_customer.h"
#include "screens/pos/sales/classic_workspace_pages.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

Q_DECLARE_METATYPE(RowList)

namespace {

// Answers the tax-number dialog and the customer search as told, and
// records the notices.
class CustomerPages : public ClassicWorkspacePages {
public:
    std::optional<QString> typed;
    std::optional<PosEntitySearchResult> chosen;
    QStringList askedTaxIds; // what the dialog started with
    QStringList informed; // "title | text"

    QCoro::Task<std::optional<QString>> editTaxId(QString current) override
    {
        askedTaxIds.append(current);
        co_return typed;
    }
    QCoro::Task<std::optional<PosEntitySearchResult>> chooseCustomer(GlobalData) override { co_return chosen; }
    QCoro::Task<> inform(QString title, QString text, QString) override
    {
        informed.append(title + QStringLiteral(" | ") + text);
        co_return;
    }
};

// Table 0 of a shop whose server keeps the customer Pos.Vat writes on
// ticket 40 (unless told to ignore the entity or the number), finds
// customers by tax number in `customers` and reads their records from
// `records` (BV Entity.Read rows by code).
struct Shop {
    FakeBackend backend;
    bool ticketOpen = true;
    bool keepsEntity = true;
    bool keepsTaxId = true;
    std::optional<FakeBackend::Reply> vatAnswer; // in place of the write
    QString ticketEntity;
    QString ticketTaxId;
    RowList customers;
    QHash<QString, RowList> records;

    Shop()
    {
        QVERIFY(backend.listenTrusted());
        ClassicWorkspaceFixtures::scriptStartUp(backend);
        backend.setMobReply(QStringLiteral("POS.Lines"), FakeBackend::ok(FakeBackend::mobRows({})));
        backend.setMobResponder(QStringLiteral("POS.Get"), [this](const FakeBackend::Request &request) {
            if (request.elementText(QStringLiteral("Query")).startsWith(u'-')) {
                if (!ticketOpen)
                    return FakeBackend::ok(FakeBackend::mobRows({}));
                return FakeBackend::ok(FakeBackend::mobRows({{{"Mesa", "0"},
                                                              {"Talao", "40"},
                                                              {"Tipo_Documento", "FS"},
                                                              {"Entidade", ticketEntity},
                                                              {"Contribuinte", ticketTaxId}}}));
            }
            return FakeBackend::ok(FakeBackend::mobRows(
                {{{"Numero_Linha", "1"}, {"Referencia", "A"}, {"Quantidade", "1"}, {"Valor_Linha_Total", "2,00"}}}));
        });
        backend.setMobResponder(QStringLiteral("Pos.Vat"), [this](const FakeBackend::Request &request) {
            if (vatAnswer)
                return *vatAnswer;
            if (keepsEntity)
                ticketEntity = request.elementText(QStringLiteral("Entity"));
            if (keepsTaxId)
                ticketTaxId = request.elementText(QStringLiteral("VatNumber"));
            return FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Status>OK</Status>")));
        });
        backend.setMobResponder(QStringLiteral("ReadEntity"), [this](const FakeBackend::Request &) {
            return FakeBackend::ok(FakeBackend::mobRows(customers));
        });
        backend.setResponder(QStringLiteral("Entity.Read"), [this](const FakeBackend::Request &request) {
            return FakeBackend::ok(FakeBackend::rows(records.value(request.elementText(QStringLiteral("Query")))));
        });
    }

    GlobalData session() const { return PosOperationTest::session(backend); }

    // "Entity|VatNumber" of each Pos.Vat sent.
    QStringList taxWrites() const
    {
        QStringList writes;
        for (const auto &request : backend.mobRequests(QStringLiteral("Pos.Vat")))
            writes.append(request.elementText(QStringLiteral("Entity")) + u'|'
                          + request.elementText(QStringLiteral("VatNumber")));
        return writes;
    }
};

struct Started {
    std::unique_ptr<ClassicWorkspace> workspace;
    std::shared_ptr<CustomerPages> pages;
};

Started _start(Shop &shop, PosTerminal terminal = PosTerminal::mesaZero)
{
    Started started{std::make_unique<ClassicWorkspace>(shop.session(), terminal), std::make_shared<CustomerPages>()};
    started.workspace->setPages(started.pages);
    [&] { QVERIFY(TestSupport::run(started.workspace->start()).ok()); }();
    shop.backend.clearRequests();
    return started;
}

} // namespace

class TestClassicTicketCustomer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ClassicWorkspaceFixtures::setUpProcess(); }

    // A typed number names the customer who has it, else a final consumer;
    // an empty one clears the customer. With a ticket open both are written
    // to it at once.
    void typedTaxId_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<RowList>("customers");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("searched"); // the normalised query, none when nothing was searched
        QTest::newRow("nobody has it") << " 123456789 " << RowList() << "|123456789"
                                       << "123456789";
        // The first row has no name; the match is written with the prefix
        // and dots.
        QTest::newRow("prefixed and dotted") << "PT123456789"
                                             << RowList{{{"Entidade", "5"}, {"Contribuinte", "123456789"}},
                                                        {{"Entidade", "6"}, {"Nome", "Outro"}, {"NIF", "999999990"}},
                                                        {{"Codigo", "77"},
                                                         {"Nome", " Loja Azul "},
                                                         {"VatNumber", "PT 123.456.789"},
                                                         {"Email", "loja@example.pt"}}}
                                             << "77|PT123456789"
                                             << "123456789";
        QTest::newRow("empty clears") << "  " << RowList() << "|"
                                      << "";
    }

    void typedTaxId()
    {
        QFETCH(QString, typed);
        QFETCH(RowList, customers);
        QFETCH(QString, written);
        QFETCH(QString, searched);
        Shop shop;
        shop.customers = customers;
        shop.ticketEntity = QStringLiteral("12");
        shop.ticketTaxId = QStringLiteral("501234560");
        Started s = _start(shop);
        QCOMPARE(s.workspace->vat(), QStringLiteral("501234560"));
        s.pages->typed = typed;

        QVERIFY(TestSupport::run(s.workspace->editVat()).ok());
        QCOMPARE(s.pages->askedTaxIds, QStringList{QStringLiteral("501234560")});
        QCOMPARE(s.workspace->status(), std::nullopt);
        QCOMPARE(shop.taxWrites(), QStringList{written});
        const auto searches = shop.backend.mobRequests(QStringLiteral("ReadEntity"));
        QCOMPARE(searches.size(), searched.isEmpty() ? 0 : 1);
        if (!searched.isEmpty())
            QCOMPARE(searches.front().elementText(QStringLiteral("Query")), searched);
        // The ticket read afterwards decides what is shown.
        QCOMPARE(s.workspace->vat(), typed.trimmed());
        QCOMPARE(s.workspace->entityLabel(), s.workspace->vat());
        QCOMPARE(s.workspace->ticketVat(), s.workspace->vat());
        QVERIFY(!s.workspace->busy());
    }

    // On a table without a ticket the customer is only kept, for the close.
    void withoutATicketNothingIsSent()
    {
        Shop shop;
        shop.ticketOpen = false;
        Started s = _start(shop);
        s.pages->typed = QStringLiteral("123456789");
        QVERIFY(TestSupport::run(s.workspace->editVat()).ok());
        QCOMPARE(s.workspace->vat(), QStringLiteral("123456789"));
        QCOMPARE(s.workspace->entityLabel(), QStringLiteral("123456789"));
        QCOMPARE(s.workspace->entity(),
                 std::optional(PosEntitySearchResult{.name = ClassicTicketCustomer::genericCustomerName()}));
        QCOMPARE(s.workspace->entityNameLabel(), QStringLiteral("Consumidor final"));
        QVERIFY(shop.taxWrites().isEmpty());
        QCOMPARE(shop.backend.mobRequests(QStringLiteral("POS.Get")).size(), 0);
    }

    // A number that fails its country's check changes nothing and asks
    // nothing of the server.
    void invalidTaxIdIsRefused()
    {
        Shop shop;
        Started s = _start(shop);
        s.pages->typed = QStringLiteral("123456780");
        QVERIFY(TestSupport::run(s.workspace->editVat()).ok());
        QCOMPARE(s.pages->informed, QStringList{QStringLiteral("NIF | NIF inválido.")});
        QCOMPARE(s.workspace->vat(), QString());
        QCOMPARE(s.workspace->entity(), std::nullopt);
        QVERIFY(shop.backend.requests().isEmpty());
    }

    // A customer from the search whose record holds the e-mail on its
    // second row; the notice names the tax number, or the choice.
    void chosenCustomer_data()
    {
        QTest::addColumn<QString>("taxId");
        QTest::addColumn<QString>("notice");
        QTest::newRow("with a tax number") << " 501234560 "
                                           << "NIF: 501234560";
        QTest::newRow("without") << ""
                                 << "Entidade selecionada";
    }

    void chosenCustomer()
    {
        QFETCH(QString, taxId);
        QFETCH(QString, notice);
        Shop shop;
        shop.records.insert(QStringLiteral("77"),
                            {{{"Entidade", "77"}, {"Nome", "Loja Azul"}, {"Email", " "}},
                             {{"Entidade", "77"}, {"Nome", "Loja Azul"}, {"Correio_Electronico", "loja@example.pt"}}});
        Started s = _start(shop);
        s.pages->chosen = PosEntitySearchResult{
            .entityCode = QStringLiteral("77"), .name = QStringLiteral("Loja Azul"), .taxId = taxId, .email = {}};
        QSignalSpy notices(s.workspace.get(), &ClassicWorkspace::notice);
        QVERIFY(TestSupport::run(s.workspace->action(QStringLiteral("Entidades"), nullptr, {})).ok());

        QCOMPARE(s.workspace->status(), std::nullopt);
        QCOMPARE(shop.taxWrites(), QStringList{QStringLiteral("77|") + taxId.trimmed()});
        // A chosen customer is never looked up again by its number.
        QVERIFY(shop.backend.mobRequests(QStringLiteral("ReadEntity")).isEmpty());
        QVERIFY(s.workspace->entity().has_value());
        QCOMPARE(s.workspace->entity()->entityCode, QStringLiteral("77"));
        QCOMPARE(s.workspace->entity()->email, QStringLiteral("loja@example.pt"));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front().front().toString(), notice);
    }

    // A customer from the search whose tax number fails its country's
    // check: refused (nothing stored, nothing sent), and the number it was
    // about is said after the refusal.
    void chosenCustomerWithAnInvalidTaxId()
    {
        Shop shop;
        Started s = _start(shop);
        s.pages->chosen = PosEntitySearchResult{.entityCode = QStringLiteral("77"),
                                                .name = QStringLiteral("Loja Azul"),
                                                .taxId = QStringLiteral("123456780"),
                                                .email = QStringLiteral("loja@example.pt")};
        QSignalSpy notices(s.workspace.get(), &ClassicWorkspace::notice);
        const int before = int(shop.backend.requests().size());
        QVERIFY(TestSupport::run(s.workspace->action(QStringLiteral("Entidades"), nullptr, {})).ok());
        QCOMPARE(s.pages->informed, QStringList{QStringLiteral("NIF | NIF inválido.")});
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.front().front().toString(), QStringLiteral("NIF: 123456780"));
        QCOMPARE(s.workspace->entity(), std::nullopt);
        QCOMPARE(s.workspace->vat(), QString());
        QCOMPARE(shop.backend.requests().size(), before);
    }

    // The server answers the write but the ticket read back does not carry
    // what was written: the write fails, the close must not go on.
    void unconfirmedWriteFails_data()
    {
        QTest::addColumn<bool>("keepsEntity");
        QTest::addColumn<QString>("message");
        QTest::newRow("entity") << false << ClassicTicketCustomer::customerUnconfirmedText();
        QTest::newRow("tax number") << true << ClassicTicketCustomer::taxIdUnconfirmedText();
    }

    void unconfirmedWriteFails()
    {
        QFETCH(bool, keepsEntity);
        QFETCH(QString, message);
        Shop shop;
        shop.keepsEntity = keepsEntity;
        shop.keepsTaxId = false;
        Started s = _start(shop);
        s.pages->chosen = PosEntitySearchResult{.entityCode = QStringLiteral("77"),
                                                .name = QStringLiteral("Loja Azul"),
                                                .taxId = QStringLiteral("501234560"),
                                                .email = QStringLiteral("loja@example.pt")};
        QSignalSpy notices(s.workspace.get(), &ClassicWorkspace::notice);
        QVERIFY(TestSupport::run(s.workspace->action(QStringLiteral("Entidades"), nullptr, {})).ok());
        QCOMPARE(s.workspace->status(), std::optional<QString>(message));
        QCOMPARE(notices.first().first().toString(), message);
        QCOMPARE(shop.taxWrites(), QStringList{QStringLiteral("77|501234560")});
        QVERIFY(!s.workspace->busy());
    }

    // What the server refuses, or leaves unanswered, is said as such.
    void refusedWriteFails_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reply") << FakeBackend::drop() << ClassicPosRepository::unconfirmedMessage();
        QTest::newRow("refused") << FakeBackend::ok(
            FakeBackend::envelope(QStringLiteral("<MobResponse><Status>ERROR</Status></MobResponse>")))
                                 << ClassicPosRepository::writeRefusedMessage();
    }

    void refusedWriteFails()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        Shop shop;
        shop.vatAnswer = reply;
        Started s = _start(shop);
        s.pages->typed = QStringLiteral("501234560");
        QVERIFY(TestSupport::run(s.workspace->editVat()).ok());
        QCOMPARE(s.workspace->status(), std::optional<QString>(s.workspace->text().message(message)));
        // The number stays for the close to write.
        QCOMPARE(s.workspace->vat(), QStringLiteral("501234560"));
        QVERIFY(!s.workspace->busy());
    }

    // Entry-only terminals offer neither the dialog nor the search.
    void notOnEntryTerminals()
    {
        Shop shop;
        Started s = _start(shop, PosTerminal::restaurante2);
        s.pages->typed = QStringLiteral("501234560");
        QVERIFY(TestSupport::run(s.workspace->editVat()).ok());
        QVERIFY(s.pages->askedTaxIds.isEmpty());
        QCOMPARE(s.workspace->vat(), QString());
        QVERIFY(shop.backend.requests().isEmpty());
    }
};

QTEST_MAIN(TestClassicTicketCustomer)
#include "tst_classic_ticket_customer.moc"
