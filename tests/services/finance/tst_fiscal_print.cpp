// E-invoice report addresses and the recipients of a print of several
// submissions.
#include "fake_backend.h"
#include "task_runner.h"

#include "services/finance/fiscal_print.h"
#include "support/format_exception.h"

#include <QTest>

// Covers two functions that work from a print row: fiscalPrintUri, which builds the report address
// or throws, and loadFiscalEmailRecipients, which gathers mail addresses through a query callback.
// Both start from a complete default row that each case alters. ScriptedQuery stands in for the
// callback, answering from hashes and logging each call, so the tests can check which reads were
// made and in what order as well as the result.
Q_DECLARE_METATYPE(Row)

using TestSupport::run;

namespace {

// Changes are applied before removals, so a key named in both ends up absent. Removing a key and
// blanking it are different cases, which is why both parameters exist.
Row _row(const QList<std::pair<QString, QString>> &changes = {}, const QStringList &removed = {})
{
    Row row{{"Servidor", "relatorios.loja.pt"}, {"Sessao", "S-9"},     {"Empresa", "1"},       {"Utilizador", "ana"},
            {"Pais", "PT"},                     {"Codigo_Lingua", "PT"}, {"Relatorio", "EFAT"}, {"Documento", ""}};
    for (const auto &[key, value] : changes)
        row.insert(key, value);
    for (const QString &key : removed)
        row.remove(key);
    return row;
}

// Answers the print query from scripted rows per document and records the calls.
struct ScriptedQuery {
    QHash<QString, RowList> printRows; // by document
    QHash<QString, RowList> entityRows; // "Entity.Read" by entity
    QStringList calls;

    // The callback captures this, so the ScriptedQuery must outlive every call made through it.
    PrintQuery callback()
    {
        return [this](QString action, QString key) { return _answer(this, std::move(action), std::move(key)); };
    }

    // A static coroutine taking its state as parameters keeps them in its own frame. Were the
    // lambda itself the coroutine, its captures would live in the closure and dangle once that was
    // destroyed before the coroutine finished.
    static QCoro::Task<RowList> _answer(ScriptedQuery *self, QString action, QString key)
    {
        // Logged before the action is matched, so reads that have no scripted answer show up in
        // calls too.
        self->calls.append(action + u' ' + key);
        if (action == u"Fiscal.Document.Print.Query")
            co_return self->printRows.value(key);
        if (action == u"Entity.Read")
            co_return self->entityRows.value(key);
        // Any other action, such as Entity.Contact.Query, succeeds with no rows instead of
        // failing.
        co_return RowList{};
    }
};

} // namespace

class TestFiscalPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void address_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("expected");
        // The parameters shared by the general addresses, in the exact order expected, since the
        // comparison is on the whole string.
        const QString tail = QStringLiteral("s=S-9&e=1&u=ana&p=PT&c=PT&r=EFAT");
        QTest::newRow("bare host: https and /login.aspx")
            << _row() << QStringLiteral("https://relatorios.loja.pt/login.aspx?m=fiscal&") + tail;
        // A path of just "/" is replaced by /login.aspx, while the explicit port 8443 is kept.
        QTest::newRow("root path is the default too") << _row({{"Servidor", "https://relatorios.loja.pt:8443/"}})
                                                      << QStringLiteral("https://relatorios.loja.pt:8443/login.aspx?m=fiscal&") + tail;
        // A document switches m to fiscal-document and adds d, trimmed from " 123 " to 123, ahead
        // of the shared tail.
        QTest::newRow("own path kept, one document")
            << _row({{"Servidor", "relatorios.loja.pt/efat/r.aspx"}, {"Documento", " 123 "}})
            << QStringLiteral("https://relatorios.loja.pt/efat/r.aspx?m=fiscal-document&d=123&") + tail;
        QTest::newRow("no Documento at all") << _row({}, {"Documento"})
                                             << QStringLiteral("https://relatorios.loja.pt/login.aspx?m=fiscal&") + tail;
        // Relatorio_Documento selects another layout: no m or u, the type in t, and r taken from
        // this field, FT_A4, instead of the default EFAT.
        QTest::newRow("single document report")
            << _row({{"Relatorio_Documento", "FT_A4"}, {"Documento", "77"}, {"Tipo_Documento", "FT"}})
            << QStringLiteral("https://relatorios.loja.pt/login.aspx?s=S-9&e=1&t=FT&d=77&p=PT&c=PT&r=FT_A4");
        // From here on, expected holds an error message instead of an address.
        QTest::newRow("http refused") << _row({{"Servidor", "http://relatorios.loja.pt"}})
                                      << QStringLiteral("Servidor de impressão HTTPS inválido.");
        QTest::newRow("no default language") << _row({{"Codigo_Lingua", " "}})
                                             << QStringLiteral("Resposta de impressão incompleta: Codigo_Lingua.");
        QTest::newRow("missing session named") << _row({}, {"Sessao"})
                                               << QStringLiteral("Resposta de impressão incompleta: Sessao.");
    }

    void address()
    {
        QFETCH(Row, row);
        QFETCH(QString, expected);
        QString outcome;
        // An address and an exception's message both land in outcome, so one comparison serves the
        // valid and the refused rows.
        try {
            outcome = fiscalPrintUri(row).toString(QUrl::FullyEncoded);
        } catch (const FormatException &error) {
            outcome = error.message();
        }
        QCOMPARE(outcome, expected);
    }

    // Documents 12 and 13 only, in order; one entity's addresses once; the
    // user's address for every document; entity "0" adds only the user's.
    void recipientsOfSeveralDocuments()
    {
        ScriptedQuery query;
        query.printRows = {
            {"12", {Row{{"Entidade", "C1"}, {"E_Mail_Utilizador", "eu@loja.pt"}}}},
            {"13", {Row{{"Entidade", " C1 "}, {"E_Mail_Utilizador", "EU@loja.pt"}}}},
            {"14", {Row{{"Entidade", "0"}, {"E_Mail_Utilizador", "outro@loja.pt"}}}},
        };
        query.entityRows = {{"C1", {Row{{"Email", "cliente@c1.pt"}}}}};
        const auto outcome = run(loadFiscalEmailRecipients(_row({{"Documentos", "12, 12 ,,13,14"}}), query.callback()));
        QVERIFY(outcome.ok());
        QCOMPARE(*outcome.value, (QStringList{"eu@loja.pt", "cliente@c1.pt", "outro@loja.pt"}));
        // The repeated 12 and the empty item cause no query. " C1 " is trimmed and recognised as
        // already read, so document 13 makes one call, and entity "0" on document 14 is not looked
        // up.
        QCOMPARE(query.calls, (QStringList{"Fiscal.Document.Print.Query 12", "Entity.Read C1",
                                           "Entity.Contact.Query C1", "Fiscal.Document.Print.Query 13",
                                           "Fiscal.Document.Print.Query 14"}));
    }

    void recipientFailures()
    {
        ScriptedQuery query;
        // A list of blanks and commas holds no document, and must fail before anything is queried.
        const auto none = TestSupport::failure<FormatException>(
            loadFiscalEmailRecipients(_row({{"Documentos", " , "}}), query.callback()));
        QCOMPARE(none.message(), QStringLiteral("O servidor não devolveu o documento."));
        QVERIFY(query.calls.isEmpty());

        // A blank entity is an error, unlike "0", which is accepted as a document without an
        // entity to look up.
        query.printRows = {{"5", {Row{{"Entidade", " "}}}}};
        // Without Documentos in the row, the single Documento is used.
        const auto noEntity =
            TestSupport::failure<FormatException>(loadFiscalEmailRecipients(_row({{"Documento", "5"}}), query.callback()));
        QCOMPARE(noEntity.message(), QStringLiteral("O servidor não devolveu a entidade do documento."));
    }
};

QTEST_GUILESS_MAIN(TestFiscalPrint)
#include "tst_fiscal_print.moc"
