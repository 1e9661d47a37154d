// How the salesperson terminal reads replies: rows through carried
// documents, values by child order, the failure judge, the saved code,
// the close summary and the numbers it lets through.
#include "fake_backend.h"
#include "task_runner.h"

#include "pos/services/vendedor/vendedor_replies.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// A document carrying `inner` as the text of a leaf, escaped once; the
// leaf's name makes each level's text hold "<Table".
QString _wrap(const QString &inner)
{
    // Escaping again on each call is what makes the levels nest: <Table> becomes &lt;Table&gt;
    // after one wrap and &amp;lt;Table&amp;gt; after two, so a reader has to unescape and parse
    // once per level.
    return QStringLiteral("<Table1>") + inner.toHtmlEscaped() + QStringLiteral("</Table1>");
}

} // namespace

// Apart from loading the translations, these tests are plain calls on text: FakeBackend is used
// only for its static reply builders, and no server is started. The replies therefore have the
// same envelopes as those used in the service tests.
class TestVendedorReplies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the depth limit. Rows are found through up to three carried documents; with four, the
    // answer is an empty list and not an exception.
    void rowsThroughCarriedDocuments_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("rows");
        QTest::newRow("plain") << 0 << 2;
        QTest::newRow("one level") << 1 << 2;
        QTest::newRow("three levels") << 3 << 2;
        QTest::newRow("four levels") << 4 << 0;
    }
    void rowsThroughCarriedDocuments()
    {
        QFETCH(int, levels);
        QFETCH(int, rows);
        QString reply = QStringLiteral("<NewDataSet><Table><Codigo>1</Codigo></Table><Table><Codigo>2</Codigo>"
                                       "</Table></NewDataSet>");
        // Wraps from the inside out, so the two-row data set always ends up innermost and the
        // expected count depends on the depth alone.
        for (int i = 0; i < levels; ++i)
            reply = _wrap(reply);
        QCOMPARE(VendedorReplies::rows(reply).size(), rows);
    }

    void rowsPreferTablesThenEmpresa()
    {
        // Empresa stands first in the document, yet the single Table is the row returned: the
        // choice goes by element name, not by position, and the two kinds are not mixed.
        const QString both = QStringLiteral("<r><Empresa><A>1</A></Empresa><Table><B>2</B></Table></r>");
        QCOMPARE(VendedorReplies::rows(both).size(), 1);
        QCOMPARE(VendedorReplies::first(VendedorReplies::rows(both).first(), {"B"}), "2");
        // Without a Table, Empresa elements serve as rows. The empty <Empresa/> is dropped, so two
        // elements give one row.
        const QString empresa = QStringLiteral("<r><Empresa><A> 1 </A></Empresa><Empresa/></r>");
        QCOMPARE(VendedorReplies::rows(empresa).size(), 1);
        // Malformed XML throws here, whereas firstResponseValue and summarizeClose answer such
        // text with a fallback. Code that calls rows directly has to be ready for the exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, VendedorReplies::rows(QStringLiteral("<r><unclosed></r>")));
    }

    void firstFollowsTheRowsOrder()
    {
        // Values are trimmed and the prefix is ignored, so x:Name is found as Name.
        const Row row = VendedorReplies::rows(QStringLiteral(
                                                "<r><Table><x:Name> Ana </x:Name><Nome>Outra</Nome><NIF></NIF>"
                                                "<Contribuinte>5</Contribuinte></Table></r>"))
                            .first();
        // The list of names is a set of accepted names, not a ranking: Nome is asked for first,
        // but Name stands earlier in the row and wins.
        QCOMPARE(VendedorReplies::first(row, {"Nome", "Name"}), "Ana");
        QCOMPARE(VendedorReplies::first(row, {"Contribuinte", "NIF"}), ""); // the empty NIF stands first
        // A name the row lacks gives an empty string, the same as an element present but empty;
        // the caller cannot tell the two apart.
        QCOMPARE(VendedorReplies::first(row, {"Email"}), "");
    }

    void faultsAreReadNotSearchedFor_data()
    {
        // The column is optional so that a missing reply can be told from an empty one; the first
        // row passes no value at all and expects a fault.
        QTest::addColumn<std::optional<QString>>("reply");
        QTest::addColumn<bool>("fault");
        // An ordinary customer whose name and note both contain the word Exception. A judge that
        // searched the raw text would refuse this good reply.
        const auto note = FakeBackend::mobRows({{{"Entidade", "7"},
                                                 {"Nome", "Exception Lda"},
                                                 {"Observacoes", "Ligar antes: NullReferenceException no site"}}});
        QTest::newRow("no reply") << std::optional<QString>() << true;
        QTest::newRow("exception in data") << std::optional<QString>(QString::fromUtf8(note)) << false;
        QTest::newRow("soap fault") << std::optional<QString>(QString::fromUtf8(FakeBackend::fault("Erro"))) << true;
        QTest::newRow("refusing status")
            << std::optional<QString>(QString::fromUtf8(FakeBackend::mobPlain("<Status>ERRO</Status>"))) << true;
        QTest::newRow("error element")
            << std::optional<QString>(QString::fromUtf8(FakeBackend::mobPlain("<Error>Sem stock</Error>"))) << true;
        // Here the exception text is the result itself and not the value of a field, and that does
        // count as a fault.
        QTest::newRow("exception as result")
            << std::optional<QString>(QString::fromUtf8(FakeBackend::mobPlain("System.Exception: boom"))) << true;
        QTest::newRow("ok")
            << std::optional<QString>(QString::fromUtf8(FakeBackend::mobPlain("<Status>OK</Status>"))) << false;
    }
    void faultsAreReadNotSearchedFor()
    {
        QFETCH(std::optional<QString>, reply);
        QFETCH(bool, fault);
        QCOMPARE(VendedorReplies::isFault(reply), fault);
    }

    void firstResponseValue()
    {
        // Status is passed over and the first value after it is taken and trimmed, so 42 wins over
        // the later 9.
        QCOMPARE(VendedorReplies::firstResponseValue(QString::fromUtf8(
                     FakeBackend::mobPlain("<Status>OK</Status><Entidade> 42 </Entidade><Numero>9</Numero>"))),
                 "42");
        // Position decides again: Numero comes before Entity, so the answer is 7 and not 8.
        QCOMPARE(VendedorReplies::firstResponseValue(
                     QString::fromUtf8(FakeBackend::mobRows({{{"Numero", "7"}, {"Entity", "8"}}}))),
                 "7");
        QCOMPARE(VendedorReplies::firstResponseValue(QString::fromUtf8(FakeBackend::mobPlain("<Status>OK</Status>"))),
                 "");
        // Text that does not parse gives an empty string and no exception, the same answer as a
        // reply that holds only a status.
        QCOMPARE(VendedorReplies::firstResponseValue(QStringLiteral("not xml <")), "");
    }

    void entitiesNeedCodeAndNameAndStopAtThirty()
    {
        // The first row lacks a name and the second a code, so neither may become an entity. The
        // 35 rows added next are complete and use the English names, where these use the
        // Portuguese ones.
        RowList rows{{{"Entidade", "1"}, {"Nome", ""}}, {{"Entidade", ""}, {"Nome", "Sem código"}}};
        for (int i = 0; i < 35; ++i)
            rows.append(Row{{"Entity", QString::number(100 + i)}, {"Name", QStringLiteral("C%1").arg(i)}});
        const QList<VendedorEntity> entities =
            VendedorReplies::parseEntities(QString::fromUtf8(FakeBackend::mobRows(rows)));
        // Thirty are kept, codes 100 to 129 and names C0 to C29. The limit counts accepted
        // entities: had the two incomplete rows used it up, the last name would be C27.
        QCOMPARE(entities.size(), 30);
        QCOMPARE(entities.first().code, "100");
        QCOMPARE(entities.last().name, "C29");
    }

    void mergeKeepsWhatTheOtherLeavesBlank()
    {
        const VendedorEntity found{.code = "7", .name = "Ana", .email = "ana@example.pt"};
        const VendedorEntity detail{.code = "7", .name = "Ana Silva", .email = "  "};
        // The argument wins wherever it has something to say, so the name becomes Ana Silva. Its
        // email is only spaces, which counts as blank, and the address already found stays.
        const VendedorEntity merged = found.mergedWith(detail);
        QCOMPARE(merged.name, "Ana Silva");
        QCOMPARE(merged.email, "ana@example.pt");
    }

    void closeSummary_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("summary");
        // With no series, type and number stay separate parts, and the total keeps the text of the
        // reply; a later row shows 12,50 with its comma left alone.
        QTest::newRow("type number total")
            << QString::fromUtf8(FakeBackend::mobRows({{{"Tipo_Documento", "FT"}, {"Documento", "123"}, {"Total", "10.00"}}}))
            << QStringLiteral("Talão/Documento gerado · FT · 123 · Total 10.00");
        // Talao is accepted as the number too. Absent parts leave no stray separator behind.
        QTest::newRow("number only") << QString::fromUtf8(FakeBackend::mobRows({{{"Talao", "55"}}}))
                                     << QStringLiteral("Talão/Documento gerado · 55");
        // The document as every screen writes it, where the reply names its series.
        QTest::newRow("series apart")
            << QString::fromUtf8(FakeBackend::mobRows(
                   {{{"Tipo_Documento", "ENC"}, {"Serie", "A"}, {"Documento", "1"}, {"Total", "12,50"}}}))
            << QStringLiteral("Talão/Documento gerado · ENC A/1 · Total 12,50");
        // The number already holds its series, so only the type is put before it, and the result
        // reads the same as when the series comes apart.
        QTest::newRow("series in the number")
            << QString::fromUtf8(FakeBackend::mobRows({{{"Tipo_Documento", "ENC"}, {"Documento", "A/1"}}}))
            << QStringLiteral("Talão/Documento gerado · ENC A/1");
        QTest::newRow("type and series in the number")
            << QString::fromUtf8(FakeBackend::mobRows({{{"Tipo_Documento", "ENC"}, {"Documento", "ENC A/1"}}}))
            << QStringLiteral("Talão/Documento gerado · ENC A/1");
        // A number that already starts with the type must not have it repeated: ENC 1 stays ENC 1.
        QTest::newRow("type in the number, no series")
            << QString::fromUtf8(FakeBackend::mobRows({{{"Tipo_Documento", "ENC"}, {"Documento", "ENC 1"}}}))
            << QStringLiteral("Talão/Documento gerado · ENC 1");
        QTest::newRow("series without a type")
            << QString::fromUtf8(FakeBackend::mobRows({{{"Serie", "A"}, {"Documento", "1"}}}))
            << QStringLiteral("Talão/Documento gerado · A/1");
        QTest::newRow("no rows") << QString::fromUtf8(FakeBackend::mobPlain("<Status>OK</Status>"))
                                 << QStringLiteral("Talão/Documento gerado.");
        // An unreadable reply gives the same general sentence as one without rows, so the summary
        // never fails a close that went through.
        QTest::newRow("not xml") << QStringLiteral("<<") << QStringLiteral("Talão/Documento gerado.");
    }
    void closeSummary()
    {
        QFETCH(QString, reply);
        QFETCH(QString, summary);
        QCOMPARE(VendedorReplies::summarizeClose(reply), summary);
    }

    // The summary is shown as it is, so it comes in the interface language.
    void closeSummaryInEnglish()
    {
        // The texts must be loaded before the summary is asked for; switching the language alone
        // would find nothing to show in English.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // Language and texts are shared by the whole process, and a failing QCOMPARE returns at
        // once. The guard puts both back on that path too, so tests that expect the Portuguese
        // summary are not affected.
        const auto restore = qScopeGuard([] {
            PosLocaleController::followDevice();
            BvTranslations::clear();
        });
        // This overload takes rows already read, so no reply has to be parsed.
        const RowList rows{{{"Tipo_Documento", "ENC"}, {"Documento", "ENC 1"}, {"Total", "3.10"}}};
        QCOMPARE(VendedorReplies::summarizeClose(rows), QStringLiteral("Ticket/document created · ENC 1 · Total 3.10"));
        QCOMPARE(VendedorReplies::summarizeClose(RowList{}), QStringLiteral("Ticket/document created."));
    }

    void lookupHelpers()
    {
        const QList<VendedorLookup> list{{"PT", "Portugal"}, {"ES", "Espanha"}};
        // The code is compared trimmed and without regard to case, so " pt " is found as PT and
        // nothing is added.
        QCOMPARE(VendedorReplies::withCurrent(list, " pt ").size(), 2);
        // A code the list lacks is put in front, in upper case and with itself as description, so
        // the current value of a record can still be shown.
        QCOMPARE(VendedorReplies::withCurrent(list, "br").first(), (VendedorLookup{"BR", "BR"}));
        QCOMPARE(VendedorReplies::withCurrent(list, " ").size(), 2);
        QCOMPARE(VendedorReplies::byValue(list, " espanha ")->code, "ES");
        // byCode looks at codes alone; a description finds nothing there, while byValue above
        // finds it despite spaces and case.
        QVERIFY(!VendedorReplies::byCode(list, "Espanha"));
        const QList<VendedorLookup> read = VendedorReplies::parseLookups(
            QString::fromUtf8(FakeBackend::mobRows({{{"Pais", "PT"}, {"Descricao", ""}}, {{"Descricao", "Sem código"}}})),
            {"Pais"}, VendedorReplies::lookupDescriptionNames());
        // PT has an empty description and falls back to its code; the row without a code is
        // dropped.
        QCOMPARE(read, (QList<VendedorLookup>{{"PT", "PT"}}));
        // The entry added for a code the list lacks is never offered; a repeated code is offered once.
        QCOMPARE(VendedorReplies::offered({{"BR", "BR"}, {"PT", " Portugal "}, {" PT", "Outro"}, {"", "Nada"}, {"es", "ES"}}),
                 (QList<VendedorLookup>{{"PT", "Portugal"}}));
    }
};

// No window is needed, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestVendedorReplies)
#include "tst_vendedor_replies.moc"
