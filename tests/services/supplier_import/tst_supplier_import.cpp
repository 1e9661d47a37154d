// The supplier-document import against the fake back end: reading and
// mapping an analysis, the totals check, and creating the document with the
// state each failure leaves behind.
#include "backend_test.h"
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_values.h"
#include "services/client/write_outcome.h"
#include "support/format_exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives a SupplierImport through analysis, choices, creation and adjustment, and checks its
// state, its messages and the requests that reached a fake back end. The free functions build a
// standard analysis as JSON with chosen members changed. _standard then sets replies under which
// the whole import succeeds, and a test replaces the reply of one operation afterwards to make
// that step fail, so the order of those calls matters. Requests are cleared between phases, so
// counts and sequences describe one phase. Most tests are tables whose rows name the altered input
// and the exact message expected.
const BrevantSession session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                             QStringLiteral("Loja"), QStringLiteral("ana")};

// Replies and requests of the import's own operations are looked up under this prefix, as in
// importKey + "Vat"; ordinary actions such as Supplier.Document.Create go without it.
const QString importKey = QStringLiteral("Supplier.Document.Import/");

// Two lines of a coffee supplier's invoice: 125.00 + 25.00 at 23 %.
QJsonObject _header()
{
    // The amounts agree with _lines: base 150, VAT 150 × 0.23 = 34.5, total 184.5. Changing one of
    // them, or a line, without the others makes the totals check refuse the analysis.
    return QJsonObject{
        {"numero_externo", "FT 2026/118"},
        {"data_documento", "2026-12-01"},
        {"data_vencimento", ""},
        {"fornecedor_nif", "509876543"},
        {"fornecedor_nome", "Distribuidora Atlântico, Lda"},
        {"tipo_documento", "NCF"},
        {"moeda", "EUR"},
        {"desconto_geral1", 0},
        {"desconto_geral2", 0},
        {"base", 150.0},
        {"iva", 34.5},
        {"total", 184.5},
        {"observacoes", "Entrega   parcial"},
        {"destinatario_codigo_postal", "4000-123"},
    };
}

QJsonArray _lines()
{
    // The lines differ on purpose. The first has its price as text with a decimal comma and no
    // internal reference or category, so the back end has to supply them; the second brings both,
    // which shows that values from the file are not overwritten.
    return QJsonArray{
        QJsonObject{{"referencia_externa", "ATL-100"},
                    {"descricao", "Café em grão 1 kg"},
                    {"quantidade", 10},
                    {"unidade_externa", "UN"},
                    {"preco", "12,5"},
                    {"desconto1", 0},
                    {"iva_percentagem", 23},
                    {"factor", 1}},
        QJsonObject{{"referencia_externa", "ATL-200"},
                    {"referencia_interna", "ACUCAR1"},
                    {"descricao", "Açúcar 1 kg"},
                    {"quantidade", 25},
                    {"unidade_externa", "UN"},
                    {"preco", 1},
                    {"desconto1", 0},
                    {"iva_percentagem", 23},
                    {"categoria_financeira", "CF-PROPRIA"},
                    {"factor", 1}},
    };
}

// The standard analysis with members of the header or of one line replaced
// (a null value removes the member).
QString _analysis(const QVariantMap &header = {}, int line = -1, const QVariantMap &lineChanges = {},
                  std::optional<QJsonArray> lines = std::nullopt)
{
    QJsonObject head = _header();
    for (auto it = header.begin(); it != header.end(); ++it) {
        // A null variant takes the member out, so this helper cannot produce a JSON null;
        // missingDiscountIsNone swaps one into the finished text instead. An empty text is
        // inserted as it is, which gives the present-but-blank case.
        if (it.value().isNull())
            head.remove(it.key());
        else
            head.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    QJsonArray array = lines.value_or(_lines());
    // With the default of -1 the lines stay as they are and lineChanges is ignored. The index
    // counts from 0, while the messages count lines from 1.
    if (line >= 0) {
        QJsonObject changed = array.at(line).toObject();
        for (auto it = lineChanges.begin(); it != lineChanges.end(); ++it) {
            if (it.value().isNull())
                changed.remove(it.key());
            else
                changed.insert(it.key(), QJsonValue::fromVariant(it.value()));
        }
        // The object taken out above is a copy, so the changes count only once it is put back.
        array.replace(line, changed);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"cabecalho", head}, {"linhas", array}}).toJson());
}

QString _failure(const std::exception_ptr &error)
{
    // Rethrowing is the way to learn what an exception pointer holds, and it needs a pointer that
    // is set. The specific types come before std::exception, which would otherwise catch those
    // derived from it. A server or rule message is returned as raised; the other two kinds become
    // markers that a table can name.
    try {
        std::rethrow_exception(error);
    } catch (const BrevantException &failure) {
        return failure.rawMessage();
    } catch (const FormatException &) {
        return QStringLiteral("<format>");
    } catch (const std::exception &) {
        return QStringLiteral("<other>");
    }
    return {};
}

Row _fields(const FakeBackend::Request &request)
{
    // Drops the four members that belong to the request itself and not to the operation. What
    // remains can be compared as a whole row, so a field sent by mistake fails a test just as a
    // missing one does.
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

RowList _rows(std::initializer_list<Row> rows)
{
    return RowList(rows);
}

} // namespace

// Each test and data row works on an import of its own, made on the backend and service that
// BackendTest keeps. Tests read the import's public members to see its state and set them directly
// to stand for choices made by the user. The helpers below set replies or run one asynchronous
// call to its end and reduce it to a text.
class TestSupplierImport : public BackendTest {
    Q_OBJECT

    std::shared_ptr<SupplierImport> _import;

    // Sets a successful answer, in place of one set earlier for the same key. An empty list is
    // still a success, only without rows, and that is how the tests say "nothing found".
    void _reply(const QString &key, const RowList &rows)
    {
        _backend->setReply(key, FakeBackend::ok(FakeBackend::rows(rows)));
    }
    void _operation(const QString &operation, const RowList &rows) { _reply(importKey + operation, rows); }

    // A back end that maps and creates everything.
    void _standard(const QString &analysis)
    {
        _operation("Available", _rows({Row{{"Disponivel", "1"}}}));
        _operation("Analyze", _rows({Row{{"Json", analysis}}}));
        _operation("FindSupplier", _rows({Row{{"Entidade", "F7"}, {"Nome", "Distribuidora Atlântico"}}}));
        // The document types cover both column names a code may come under: NCF stands under
        // "Codigo" and is still found by analysisMaps. FT is listed first although the import does
        // not offer it, so picking the first row blindly would show.
        _reply("Supplier.Lookup.DocumentType",
               _rows({Row{{"Tipo_Documento", "FT"}}, Row{{"Tipo_Documento", "FacF"}}, Row{{"Codigo", "NCF"}}}));
        _reply("Lookup.Currency", _rows({Row{{"Moeda", "EUR"}}, Row{{"Moeda", "USD"}}}));
        _reply("Lookup.DocumentSeries", _rows({Row{{"Serie", "2026"}}, Row{{"Serie", "B"}}}));
        // The answer is derived from the request, ATL-100 giving INT-ATL-100, so a reference that
        // ends up on the wrong line can be recognised.
        _backend->setResponder(importKey + "FindCatalog", [](const FakeBackend::Request &request) {
            return FakeBackend::ok(
                FakeBackend::rows({Row{{"Referencia", "INT-" + request.elementText("Referencia_Externa")}}}));
        });
        // The column is in lower case here and in mixed case in the "VAT 0" setup of commitStates;
        // both have to be understood.
        _operation("Vat", _rows({Row{{"codigo_iva_empresa", "N23"}}}));
        _operation("Classify", _rows({Row{{"Categoria_Financeira", "CF1"}, {"Centro_Custo", "CC1"}, {"Chave", "K1"}}}));
        _operation("FindWarehouse", _rows({Row{{"Armazem", "A1"}}}));
        // No rows means that no document with this reference exists yet. A row here is what stops
        // a commit as a duplicate.
        _operation("FindDocument", {});
        for (const char *operation : {"SaveMapping", "CreateLine", "SaveValidation", "Adjust"})
            _operation(operation, {});
        // The subtotal is debit less credit, here 150 - 0, so these figures match the printed ones
        // to the cent.
        _operation("Total",
                   _rows({Row{{"Valor_Debito", "150"},
                              {"Valor_Credito", "0"},
                              {"Valor_Impostos", "34.50"},
                              {"Valor_Total", "184.5"}}}));
        _reply("Catalog.Read", _rows({Row{{"Referencia", "CAFE2"}}}));
        _reply("Supplier.Document.Create", _rows({Row{{"Documento", "1234"}}}));
        _reply("Supplier.Document.Update", {});
        _reply("Supplier.Document.File.Save", _rows({Row{{"Ficheiro", "77"}}}));
        // The date comes back with a time after it, which must not count as a difference when the
        // document is confirmed.
        _reply("Supplier.Document.Read",
               _rows({Row{{"Documento", "1234"},
                          {"Referencia_Externa", "FT 2026/118"},
                          {"Data_Documento", "2026-12-01T00:00:00"}}}));
    }

    // The operations and actions sent since the last clear, in order.
    QStringList _sent() const
    {
        QStringList sent;
        // The import's requests share one action and are told apart by operation; the others have
        // no operation and are listed by action.
        for (const FakeBackend::Request &request : _backend->requests())
            sent << (request.operation.isEmpty() ? request.action : request.operation);
        return sent;
    }

    QString _analyze(const QString &name = QStringLiteral("ft118.xml"))
    {
        // The default content is nine bytes long, a number that the file size checks rely on. An
        // empty text returned means success, so a test can compare with the expected message in
        // one step.
        const auto outcome = TestSupport::run(_import->analyze(name, QByteArrayLiteral("<fatura/>")));
        return outcome.error ? _failure(outcome.error) : QString();
    }

    QString _commit()
    {
        // The row returned by a successful commit is dropped here; commitSendsInOrder calls commit
        // directly because it needs that row.
        const auto outcome = TestSupport::run(_import->commit());
        return outcome.error ? _failure(outcome.error) : QString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        // Any request without a reply of its own succeeds with no rows, so a test has to set
        // replies only for what it depends on.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        _import = SupplierImport::create(_service, session);
    }
    void cleanup()
    {
        // The import was created on the service, so it is let go before the back end behind it
        // stops.
        _import.reset();
        stopBackend();
    }

    void readingRules_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole number") << QJsonValue(10) << 10.0 << "10";
        QTest::newRow("decimal comma") << QJsonValue("12,5") << 12.5 << "12,5";
        // Only a decimal comma is understood, not a grouping point, so the number is 0 while the
        // text stays readable. That is why the analysis checks for unreadable amounts separately
        // instead of trusting the 0.
        QTest::newRow("grouped amount reads as 0") << QJsonValue("1.234,56") << 0.0 << "1.234,56";
        // Blanks are skipped when reading the number but kept in the text.
        QTest::newRow("exponent, blanks") << QJsonValue(" 1e1 ") << 10.0 << " 1e1 ";
        QTest::newRow("truth value") << QJsonValue(true) << 0.0 << "true";
        QTest::newRow("null is missing") << QJsonValue() << 0.0 << "";
    }
    void readingRules()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, number);
        QFETCH(QString, text);
        QCOMPARE(SupplierImport::number(value), number);
        // Names match without regard to case; an empty value falls through.
        const QJsonObject row{{"CODIGO", ""}, {"Valor", value}};
        // "CODIGO" matches the first name but is empty, so the second name decides. For the null
        // row both are without a value and the result is empty.
        QCOMPARE(SupplierImport::text(row, {"codigo", "valor"}), text);
    }

    void numberTextAndCents_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("cents");
        QTest::newRow("whole keeps a decimal") << 23.0 << "23.0" << 23.0;
        QTest::newRow("zero") << 0.0 << "0.0" << 0.0;
        // The sum is not exactly 0.3, and its text shows the shortest digits that read back as the
        // same double; rounding to cents hides the difference.
        QTest::newRow("shortest") << 0.1 + 0.2 << "0.30000000000000004" << 0.3;
        // The double nearest to 1.005 lies slightly below it, so multiplying by 100 and rounding
        // gives 1.00. The expected 1.01 follows the number as written.
        QTest::newRow("half cent up") << 1.005 << "1.005" << 1.01;
        QTest::newRow("negative") << -12.344 << "-12.344" << -12.34;
        QTest::newRow("tiny") << 1e-7 << "1e-7" << 0.0;
        // From 1e21 the text changes to exponent form, with a plus sign in the exponent.
        QTest::newRow("huge") << 1e21 << "1e+21" << 1e21;
    }
    void numberTextAndCents()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(double, cents);
        QCOMPARE(SupplierImportValues::numberText(value), text);
        QCOMPARE(SupplierImportValues::cents(value), cents);
    }

    void analysisRefused_data()
    {
        QTest::addColumn<QString>("analysis");
        QTest::addColumn<QString>("available");
        QTest::addColumn<RowList>("suppliers");
        QTest::addColumn<QString>("message");
        // Tells how far the analysis came: 0 when it was refused before its lines were taken, 2
        // when they were read and a later check refused them. The "no lines" row has none to keep.
        QTest::addColumn<int>("linesKept");
        const RowList one{Row{{"Entidade", "F7"}}};
        const QString unrecognised = "O ficheiro não tem número, data ou linhas reconhecíveis.";
        QTest::newRow("unavailable") << _analysis() << "0" << one
                                     << "A importação de fornecedor não está disponível nesta instalação. Atualize o "
                                        "servidor."
                                     << 0;
        QTest::newRow("no data") << ""
                                 << "1" << one << "O conversor não devolveu dados." << 0;
        QTest::newRow("not JSON") << "{linhas"
                                  << "1" << one << "<format>" << 0;
        // Well-formed JSON whose top level is an array is another kind of failure than text that
        // does not parse, hence the different marker.
        QTest::newRow("not an object") << "[1]"
                                       << "1" << one << "<other>" << 0;
        // A number a double would hold as another value is refused, never
        // changed, however it is written.
        const QString exact = R"({"cabecalho":{"numero_externo":"FT 9","data_documento":"2026-12-01"},)"
                              R"("linhas":[{"referencia_externa":"A1","quantidade":%1,"preco":1}]})";
        QTest::newRow("fraction past exact doubles") << exact.arg("123478901234511111.111133") << "1" << one
                                                     << "<format>" << 0;
        QTest::newRow("exponent past exact doubles") << exact.arg("1e40") << "1" << one << "<format>" << 0;
        // 9007199254740993 is 2^53 + 1. Doubles of that size are two apart, so it would turn into
        // a neighbour, and the same digits are refused with or without the point.
        QTest::newRow("2^53 with a point") << exact.arg("9007199254740993.0") << "1" << one << "<format>" << 0;
        QTest::newRow("digits past 2^53") << exact.arg("9007199254740993") << "1" << one << "<format>" << 0;
        QTest::newRow("digits past qint64") << exact.arg("12345678901234567890") << "1" << one << "<format>" << 0;
        // The largest double is about 1.8e308, so this value has no finite double at all.
        QTest::newRow("past the doubles") << exact.arg("1e400") << "1" << one << "<format>" << 0;
        // Held exactly, yet its shortest form, the one shown and stored, is
        // another number (45003599627370500).
        QTest::newRow("whole past 2^53 with a point") << exact.arg("45003599627370496.0") << "1" << one << "<format>"
                                                      << 0;
        QTest::newRow("whole past 2^53 with a point and exponent")
            << exact.arg("45003599627370496.0E0") << "1" << one << "<format>" << 0;
        QTest::newRow("whole past 2^53 as an exponent") << exact.arg("4.5003599627370496E16") << "1" << one
                                                        << "<format>" << 0;
        // A member name is a text, never a bare number.
        const QString named = R"({"cabecalho":{"numero_externo":"FT 9","data_documento":"2026-12-01"},)"
                              R"("linhas":[{"referencia_externa":"A1","quantidade":1,"preco":1,%1:2}]})";
        QTest::newRow("exponent as a member name") << named.arg("1e2") << "1" << one << "<format>" << 0;
        QTest::newRow("whole exponent as a member name") << named.arg("1e0") << "1" << one << "<format>" << 0;
        QTest::newRow("minus zero as a member name") << named.arg("-0") << "1" << one << "<format>" << 0;
        QTest::newRow("exponent and blank before the colon") << named.arg("1e2 ") << "1" << one << "<format>" << 0;
        // From here the text reads well, so both lines are kept and a later rule refuses them.
        // Number, date and lines share one message.
        QTest::newRow("no number") << _analysis({{"numero_externo", QVariant()}}) << "1" << one << unrecognised << 2;
        QTest::newRow("no date") << _analysis({{"data_documento", ""}}) << "1" << one << unrecognised << 2;
        QTest::newRow("no lines") << _analysis({}, -1, {}, QJsonArray{}) << "1" << one << unrecognised << 0;
        QTest::newRow("no supplier") << _analysis() << "1" << RowList{} << "Não foi possível identificar o fornecedor."
                                     << 2;
        QTest::newRow("line without external reference") << _analysis({}, 1, {{"referencia_externa", ""}}) << "1" << one
                                                         << "A linha 2 não tem referência externa." << 2;
        // Read as a number this text would give 0. The message names the line, counted from 1, and
        // the member, so the user can find it in the file.
        QTest::newRow("line member that does not read") << _analysis({}, 1, {{"quantidade", "1.234,5"}}) << "1" << one
                                                        << "A linha 2 tem um número ilegível em quantidade." << 2;
        // A written amount that is not there must not go out as 0.
        QTest::newRow("line without quantity") << _analysis({}, 1, {{"quantidade", QVariant()}}) << "1" << one
                                               << "A linha 2 não tem valor em quantidade." << 2;
        // Required amounts are looked up by their exact name, unlike SupplierImport::text, which
        // ignores case. The value 10 is there, but under another spelling, and so it counts as
        // missing.
        QTest::newRow("quantity spelt in another case")
            << _analysis({}, 0, {{"quantidade", QVariant()}, {"Quantidade", 10}}) << "1" << one
            << "A linha 1 não tem valor em quantidade." << 2;
        QTest::newRow("blank price") << _analysis({}, 1, {{"preco", " "}}) << "1" << one
                                     << "A linha 2 não tem valor em preco." << 2;
        QTest::newRow("discount that does not read") << _analysis({}, 0, {{"desconto1", "10 %"}}) << "1" << one
                                                     << "A linha 1 tem um número ilegível em desconto1." << 2;
        QTest::newRow("header amount that does not read") << _analysis({{"total", "184,50 EUR"}}) << "1" << one
                                                          << "O cabeçalho tem um número ilegível em total." << 2;
        QTest::newRow("general discount out of range") << _analysis({{"desconto_geral2", 100.5}}) << "1" << one
                                                       << "O desconto geral indicado no ficheiro não é válido." << 2;
        // The lines give 150, and a difference of 0.03 is more than the 0.02 the totals check lets
        // pass.
        QTest::newRow("printed base differs") << _analysis({{"base", 150.03}}) << "1" << one
                                              << "A base tributável calculada não corresponde ao PDF/XML." << 2;
    }
    void analysisRefused()
    {
        QFETCH(QString, analysis);
        QFETCH(QString, available);
        QFETCH(RowList, suppliers);
        QFETCH(QString, message);
        QFETCH(int, linesKept);
        _standard(analysis);
        // Set after _standard, whose replies for these two operations they replace.
        _operation("Available", _rows({Row{{"Disponivel", available}}}));
        _operation("FindSupplier", suppliers);
        QCOMPARE(_analyze(), message);
        QCOMPARE(_import->lines.size(), linesKept);
        // A refused analysis has only asked questions; no mapping is saved and no document is
        // created.
        QVERIFY(_backend->requestsFor(importKey + "SaveMapping").isEmpty());
        QVERIFY(_backend->requestsFor("Supplier.Document.Create").isEmpty());
        // Nothing can be created from a refused analysis.
        QVERIFY(!_commit().isEmpty());
        QVERIFY(_backend->requestsFor("Supplier.Document.Create").isEmpty());
    }

    // A discount the converter leaves out is no discount: the analysis is
    // taken and its line goes out with 0.
    void missingDiscountIsNone_data()
    {
        QTest::addColumn<QString>("analysis");
        QTest::newRow("left out") << _analysis({}, 0, {{"desconto1", QVariant()}});
        // A JSON null cannot come from _analysis, so a marker text is inserted and then exchanged
        // together with its quotes. The three rows give the three ways in which a discount can be
        // absent.
        QTest::newRow("null") << _analysis({}, 0, {{"desconto1", "<null>"}}).replace("\"<null>\"", "null");
        QTest::newRow("blank") << _analysis({}, 0, {{"desconto1", " "}});
    }
    void missingDiscountIsNone()
    {
        QFETCH(QString, analysis);
        _standard(analysis);
        QCOMPARE(_analyze(), QString());
        QCOMPARE(_commit(), QString());
        const auto lines = _backend->requestsFor(importKey + "CreateLine");
        QCOMPARE(lines.size(), 2);
        // The missing discount goes out as a written zero, not as an empty field, and the other
        // amounts of the line are untouched.
        QCOMPARE(_fields(lines.first()).value(u"Desconto1"), QStringLiteral("0.0"));
        QCOMPARE(_fields(lines.first()).value(u"Quantidade"), QStringLiteral("10.0"));
    }

    // A number written with its point first (".050", "-.66") reads as the
    // reader reads it; the analysis keeps its lines.
    void leadingPointNumbers()
    {
        // Standard JSON demands a digit on both sides of the point, so ".5" and "1." would be
        // refused by a strict parser. The reader has to mend them before parsing.
        const QByteArray json = "{\"cabecalho\":{\"numero_externo\":\"FT 9\",\"base\":.5},\"linhas\":[{\"quantidade\":"
                                ".050,\"preco\":-.66,\"desconto1\":.0,\"factor\":1.}]}";
        const SupplierImport::Analysis read = SupplierImport::readAnalysis(json);
        QCOMPARE(read.lines.size(), 1);
        const QJsonObject line = read.lines.first();
        QCOMPARE(SupplierImport::number(line.value("quantidade")), 0.05);
        QCOMPARE(SupplierImport::number(line.value("preco")), -0.66);
        // The text is that of the mended number: ".0" gives "0.0" and "1." gives "1.0", so the
        // decimal is kept though the value is whole.
        QCOMPARE(SupplierImport::text(line, {"desconto1"}), QStringLiteral("0.0"));
        QCOMPARE(SupplierImport::text(line, {"factor"}), QStringLiteral("1.0"));
        QCOMPARE(SupplierImport::number(read.analysis.value("cabecalho").toObject().value("base")), 0.5);
    }

    // A number's text keeps how the converter wrote it: whole digits stay
    // digits, any other spelling is its number text, whatever Qt's reader
    // keeps it as; texts that look like numbers are left alone, and the
    // stored analysis is the text as received.
    void numbersKeepTheirSpelling_data()
    {
        QTest::addColumn<QString>("written");
        // The text and number columns are checked separately because a spelling can matter where
        // the value does not: "10" and "10.0" are the same number with different texts.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("digits") << "10" << "10" << 10.0;
        QTest::newRow("whole with a point") << "10.0" << "10.0" << 10.0;
        QTest::newRow("exponent") << "1e1" << "10.0" << 10.0;
        QTest::newRow("capital exponent") << "1E2" << "100.0" << 100.0;
        QTest::newRow("negative whole with a point") << "-3.00" << "-3.0" << -3.0;
        QTest::newRow("fraction") << "12.50" << "12.5" << 12.5;
        // The sign survives in the text, while the number compares equal to 0.
        QTest::newRow("minus zero") << "-0" << "-0" << 0.0;
        // These digits do not fit a 64-bit integer, yet a double holds 10^20 exactly, so they are
        // accepted. The digits in analysisRefused that no double holds exactly are not.
        QTest::newRow("digits past qint64") << "100000000000000000000" << "100000000000000000000" << 1e20;
        // Whole values a double holds exactly are read however written.
        QTest::newRow("exponent past 2^53") << "1e20" << "100000000000000000000.0" << 1e20;
        QTest::newRow("fraction of an exponent past 2^53") << "1.5e16" << "15000000000000000.0" << 1.5e16;
        // At 2e21 the number text uses an exponent with its sign, whatever case the file used.
        QTest::newRow("exponent form past 1e21") << "2E+21" << "2e+21" << 2e21;
        // An even neighbour of the refused 2^53 + 1: doubles above 2^53 step by two, so this one
        // is held exactly.
        QTest::newRow("2^53 + 2 with a point") << "9007199254740994.0" << "9007199254740994.0" << 9007199254740994.0;
    }
    void numbersKeepTheirSpelling()
    {
        QFETCH(QString, written);
        QFETCH(QString, text);
        QFETCH(double, number);
        // The number stands in the header and twice in the line. The texts around it hold
        // look-alikes, among them "10.0" behind escaped quotes, which trips a scanner that takes
        // an escaped quote for the end of the text.
        const QByteArray json = "{\"cabecalho\":{\"numero_externo\":\"FT 1.0\",\"base\":" + written.toLatin1()
            + "},\"linhas\":[{\"descricao\":\"lote 1e1, \\\"10.0\\\"\",\"factor\":" + written.toLatin1()
            + ",\"quantidade\":" + written.toLatin1() + "}]}";
        const SupplierImport::Analysis read = SupplierImport::readAnalysis(json);
        // The received bytes are kept beside the parsed form, so the changes made for parsing do
        // not show in them.
        QCOMPARE(read.text, json);
        const QJsonObject line = read.lines.first();
        QCOMPARE(SupplierImport::text(line, {"factor"}), text);
        QCOMPARE(SupplierImport::number(line.value("quantidade")), number);
        QCOMPARE(SupplierImport::text(line, {"descricao"}), QStringLiteral("lote 1e1, \"10.0\""));
        const QJsonObject head = read.analysis.value("cabecalho").toObject();
        QCOMPARE(SupplierImport::text(head, {"base"}), text);
        QCOMPARE(SupplierImport::text(head, {"numero_externo"}), QStringLiteral("FT 1.0"));
    }

    void analysisMaps()
    {
        _standard(_analysis());
        // Given with its directories; only the last part of the path may reach the server as file
        // name.
        QCOMPARE(_analyze("/tmp/fornecedor/ft118.xml"), QString());
        // Supplier and lookups come first, since the lines are mapped for that supplier. Each of
        // the two lines then asks for catalogue, VAT and classification before the next one
        // starts, and the warehouse is asked for once at the end.
        QCOMPARE(_sent(),
                 QStringList({"Available", "Analyze", "FindSupplier", "Supplier.Lookup.DocumentType", "Lookup.Currency",
                              "Lookup.DocumentSeries", "FindCatalog", "Vat", "Classify", "FindCatalog", "Vat",
                              "Classify", "FindWarehouse"}));
        const auto analyze = _backend->requestsFor(importKey + "Analyze").first();
        QCOMPARE(analyze.elementText("Nome_Ficheiro"), QStringLiteral("ft118.xml"));
        QCOMPARE(analyze.elementText("Conteudo_Base64"), QStringLiteral("PGZhdHVyYS8+"));
        // The rate is sent as number text, so 23 in the file becomes "23.0".
        QCOMPARE(_backend->requestsFor(importKey + "Vat").first().elementText("Percentagem"), QStringLiteral("23.0"));
        QCOMPARE(_import->fileSize, 9);
        QCOMPARE(_import->supplierCode, QStringLiteral("F7"));
        QCOMPARE(_import->documentType, QStringLiteral("NCF"));
        QCOMPARE(_import->seriesCode, QStringLiteral("2026"));
        QCOMPARE(_import->entryWarehouse, QStringLiteral("A1"));
        // The converter's own reference wins over the catalogue's proposal.
        QCOMPARE(_import->internalReferences, (QMap<int, QString>{{0, "INT-ATL-100"}, {1, "ACUCAR1"}}));
        QCOMPARE(_import->vatCodes, (QMap<int, QString>{{0, "N23"}, {1, "N23"}}));
        // Classification fills only what is empty.
        QCOMPARE(_import->lines.at(1).value("categoria_financeira").toString(), QStringLiteral("CF-PROPRIA"));
        QCOMPARE(_import->lines.at(1).value("chave").toString(), QStringLiteral("K1"));
        QCOMPARE(_import->lines.at(0).value("centro_custo").toString(), QStringLiteral("CC1"));

        // An article chosen later keeps the line's classification.
        QVERIFY(TestSupport::run(_import->chooseReference(1, "CAFE2")).ok());
        QCOMPARE(_import->internalReferences.value(1), QStringLiteral("CAFE2"));
        QCOMPARE(_import->lines.at(1).value("categoria_financeira").toString(), QStringLiteral("CF-PROPRIA"));
        // With no row for the next article the choice is refused, and the reference chosen before
        // stays in place.
        _reply("Catalog.Read", {});
        const auto missing = TestSupport::run(_import->chooseReference(1, "NADA"));
        QCOMPARE(_failure(missing.error), QStringLiteral("O artigo interno não existe no catálogo."));
        QCOMPARE(_import->internalReferences.value(1), QStringLiteral("CAFE2"));
    }

    void preselections_data()
    {
        QTest::addColumn<QString>("proposedType");
        QTest::addColumn<RowList>("types");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        const RowList purchase{Row{{"Tipo_Documento", "FT"}}, Row{{"Tipo_Documento", "VDF"}},
                               Row{{"Tipo_Documento", "GRE"}}};
        QTest::newRow("proposed type kept") << "GRE" << purchase << "GRE"
                                            << "2026";
        // FT is proposed by the file and present in the server's list, yet passed over; the next
        // type in the list, VDF, is taken.
        QTest::newRow("sales type not offered") << "FT" << purchase << "VDF"
                                                << "2026";
        // The one type returned is not a purchase type, so nothing is preselected. Without a type
        // there is nothing to ask series for, which the request count at the end checks.
        QTest::newRow("no purchase type") << "FacF" << RowList{Row{{"Tipo_Documento", "FT"}}} << ""
                                          << "";
    }
    void preselections()
    {
        QFETCH(QString, proposedType);
        QFETCH(RowList, types);
        QFETCH(QString, type);
        QFETCH(QString, series);
        _standard(_analysis({{"tipo_documento", proposedType}, {"moeda", QVariant()}}));
        _reply("Supplier.Lookup.DocumentType", types);
        // Stands for a currency picked before the file was opened.
        _import->currency = "USD";
        QCOMPARE(_analyze(), QString());
        QCOMPARE(_import->documentType, type);
        QCOMPARE(_import->seriesCode, series);
        // A file without a currency keeps the one chosen before.
        QCOMPARE(_import->currency, QStringLiteral("USD"));
        QCOMPARE(_backend->requestsFor("Lookup.DocumentSeries").size(), type.isEmpty() ? 0 : 1);
    }

    void severalSuppliers()
    {
        _standard(_analysis());
        // The second supplier has its code under "Codigo"; both count, so the supplier is
        // ambiguous.
        _operation("FindSupplier", _rows({Row{{"Entidade", "F7"}}, Row{{"Codigo", "F9"}}}));
        QCOMPARE(_analyze(), QString());
        // The analysis succeeds but leaves the choice open. References and warehouse depend on the
        // supplier, so neither is asked for yet.
        QVERIFY(_import->supplierCode.isEmpty());
        QVERIFY(_import->internalReferences.isEmpty());
        QVERIFY(_backend->requestsFor(importKey + "FindCatalog").isEmpty());
        QVERIFY(_backend->requestsFor(importKey + "FindWarehouse").isEmpty());

        _import->supplierCode = "F9";
        // Setting the supplier alone sends nothing; resolve does the mapping that was put off, now
        // under the chosen code.
        QVERIFY(TestSupport::run(_import->resolve()).ok());
        QCOMPARE(_import->internalReferences.size(), 2);
        QCOMPARE(_backend->requestsFor(importKey + "FindCatalog").first().elementText("Entidade"),
                 QStringLiteral("F9"));
    }

    void totalsCheck_data()
    {
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<QVariantMap>("firstLine");
        QTest::addColumn<QString>("message");
        const QString base = "A base tributável calculada não corresponde ao PDF/XML.";
        QTest::newRow("matching") << QVariantMap{} << QVariantMap{} << "";
        QTest::newRow("base 0.02 off passes") << QVariantMap{{"base", 150.02}} << QVariantMap{} << "";
        // The calculated base is 150, so the difference is 0.03, one cent past what the row above
        // shows to be accepted.
        QTest::newRow("base 0.03 off fails") << QVariantMap{{"base", 149.97}} << QVariantMap{} << base;
        // With no printed base that comparison is left out and the next one still runs: 34.6
        // printed against 34.5 calculated.
        QTest::newRow("base missing skips its check") << QVariantMap{{"base", QVariant()}, {"iva", 34.6}}
                                                      << QVariantMap{} << "O IVA calculado não corresponde ao PDF/XML.";
        // Base and VAT agree here, so the message about the total shows that the check reached its
        // last step.
        QTest::newRow("total checked last")
            << QVariantMap{{"total", 185}} << QVariantMap{} << "O total calculado não corresponde ao PDF/XML.";
        QTest::newRow("credit note signs ignored")
            << QVariantMap{{"base", -150}, {"iva", "-34,50"}, {"total", -184.5}} << QVariantMap{} << "";
        // The amount of 100 replaces 99 × 12.5 for the first line. With the second line that makes
        // 125, VAT 28.75 and total 153.75.
        QTest::newRow("printed line amount wins") << QVariantMap{{"base", 125}, {"iva", 28.75}, {"total", 153.75}}
                                                  << QVariantMap{{"total_pdf", "100"}, {"quantidade", 99}} << "";
        // The discounts follow each other and are not added: 150 × 0.9 × 0.5 = 67.5. VAT is
        // 15.525, rounded to 15.53, and the total is 83.03.
        QTest::newRow("general discounts") << QVariantMap{{"desconto_geral1", 10},
                                                          {"desconto_geral2", "50"},
                                                          {"base", 67.5},
                                                          {"iva", 15.53},
                                                          {"total", 83.03}}
                                           << QVariantMap{} << "";
        // The discount touches its own line only: 125 less 10 % is 112.5, plus 25 gives 137.5. VAT
        // of 31.625 rounds to 31.63, and the total is 169.13.
        QTest::newRow("line discount") << QVariantMap{{"base", 137.5}, {"iva", 31.63}, {"total", 169.13}}
                                       << QVariantMap{{"desconto1", 10}} << "";
    }
    void totalsCheck()
    {
        QFETCH(QVariantMap, header);
        QFETCH(QVariantMap, firstLine);
        QFETCH(QString, message);
        const QJsonObject analysis = QJsonDocument::fromJson(_analysis(header, 0, firstLine).toUtf8()).object();
        // The analysis and its lines are set directly, so the check runs by itself, without a back
        // end or a supplier.
        _import->analysis = analysis;
        for (const QJsonValue &line : analysis.value("linhas").toArray())
            _import->lines.append(line.toObject());
        QString raised;
        try {
            // This check is an ordinary call that throws, so the message is caught here and not
            // taken from an outcome as in _analyze.
            _import->validateCalculatedTotals();
        } catch (const BrevantException &error) {
            raised = error.rawMessage();
        }
        QCOMPARE(raised, message);
    }

    void commitSendsInOrder()
    {
        // Members out of alphabetical order, text outside ASCII and a long
        // document number: the stored analysis keeps them as given.
        const QString analysis = QStringLiteral(
            "{\"linhas\": [{\"referencia_externa\": \"ATL-100\", \"descricao\": \"Café\", \"quantidade\": 12.50,"
            " \"preco\": 2, \"desconto1\": 0, \"iva_percentagem\": 23, \"factor\": \"1\"}],"
            " \"cabecalho\": {\"numero_externo\": \"FT 2026/0000000118-SEGUNDA-VIA\", \"data_documento\": "
            "\"2026-12-01\", \"fornecedor_nome\": \"Atl\\u00e2ntico\", \"base\": 25.0, \"iva\": 5.75, \"total\": 30.75,"
            " \"desconto_geral1\": \"0\"}}");
        // The file proposes no document type, which makes FacF, the first one allowed from the
        // standard list, the type of everything sent below.
        _standard(analysis);
        // Uses the other set of column names for number, reference and date. The reference is cut
        // to 25 characters, as it was sent, so the confirming comparison has to use the cut form
        // too.
        _reply("Supplier.Document.Read",
               _rows({Row{
                   {"Numero", "1234"}, {"Referencia", "FT 2026/0000000118-SEGUND"}, {"Data", "2026-12-01 10:00"}}}));
        // There is no credit column, which counts as 0: the subtotal is 25, as printed, from 12.5
        // × 2.
        _operation("Total", _rows({Row{{"Valor_Debito", "25"}, {"Valor_Impostos", "5.75"}, {"Valor_Total", "30.75"}}}));
        QCOMPARE(_analyze("FT118.XML"), QString());
        // Drops the analysis requests, so the sequence below is that of the commit alone.
        _backend->clearRequests();

        const auto outcome = TestSupport::run(_import->commit());
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->value(u"Numero"), QStringLiteral("1234"));
        // The duplicate check and the mapping come before the creation, where a failure leaves no
        // document behind. Lines, update, file and validation need the document number and follow
        // it; reading the document back comes last, because it confirms the whole.
        QCOMPARE(_sent(),
                 QStringList({"FindDocument", "SaveMapping", "Supplier.Document.Create", "CreateLine",
                              "Supplier.Document.Update", "Supplier.Document.File.Save", "SaveValidation", "Total",
                              "Supplier.Document.Read"}));
        const QString reference = "FT 2026/0000000118-SEGUND";
        // The number 0 says that no document exists yet. The reference is already cut, so the
        // search compares what would really be stored.
        QCOMPARE(_fields(_backend->requestsFor(importKey + "FindDocument").first()),
                 (Row{{"Operation", "FindDocument"},
                      {"Entidade", "F7"},
                      {"Tipo_Documento", "FacF"},
                      {"Referencia_Externa", reference},
                      {"Documento", "0"}}));
        // The factor goes out as the text the file had, "1", and not as number text like the
        // amounts of a line.
        QCOMPARE(_fields(_backend->requestsFor(importKey + "SaveMapping").first()),
                 (Row{{"Operation", "SaveMapping"},
                      {"Entidade", "F7"},
                      {"Referencia_Externa", "ATL-100"},
                      {"Referencia", "INT-ATL-100"},
                      {"Descricao_Externa", "Café"},
                      {"Unidade_Externa", ""},
                      {"Factor", "1"},
                      {"Activo", "1"}}));
        // Empty header fields stay out of the creation.
        QCOMPARE(_fields(_backend->requestsFor("Supplier.Document.Create").first()),
                 (Row{{"Tipo", "FacF"},
                      {"Tipo_Documento", "FacF"},
                      {"Serie", "2026"},
                      {"Entidade", "F7"},
                      {"Moeda", "EUR"},
                      {"Armazem_Entrada", "A1"},
                      {"Observacoes", "Importado de FT118.XML"},
                      {"DescontoGeral1", "0.0"},
                      {"DescontoGeral2", "0.0"}}));
        // Amounts are sent as number text whatever their spelling in the file: 12.50 becomes
        // "12.5" and 2 becomes "2.0".
        QCOMPARE(_fields(_backend->requestsFor(importKey + "CreateLine").first()),
                 (Row{{"Operation", "CreateLine"},
                      {"Documento", "1234"},
                      {"Referencia", "INT-ATL-100"},
                      {"Descricao", "Café"},
                      {"Quantidade", "12.5"},
                      {"Preco", "2.0"},
                      {"Desconto1", "0.0"},
                      {"Acrescimo", "0"},
                      {"Codigo_Iva_Empresa", "N23"},
                      {"Categoria_Financeira", "CF1"},
                      {"Centro_Custo", "CC1"},
                      {"Chave", "K1"}}));
        const auto update = _backend->requestsFor("Supplier.Document.Update").first();
        QCOMPARE(update.elementText("Query"), QStringLiteral("1234"));
        const Row updated = _fields(update);
        // The update sends the exit warehouse even when it is empty, whereas the creation leaves
        // empty fields out.
        QCOMPARE(updated.value(u"Armazem_Saida"), QStringLiteral(""));
        // The file has no due date, so the document date takes its place.
        QCOMPARE(updated.value(u"Data_Vencimento"), QStringLiteral("2026-12-01"));
        QCOMPARE(updated.value(u"Referencia"), reference);
        // Skips the first ten fields and pins the names and the order of those the update adds
        // after them.
        QCOMPARE(updated.keys().mid(10),
                 QStringList(
                     {"Documento", "Data", "Data_Documento", "Data_Vencimento", "Referencia", "Referencia_Externa"}));
        const Row file = _fields(_backend->requestsFor("Supplier.Document.File.Save").first());
        // The type follows from the extension even in capitals, since the file was named
        // FT118.XML.
        QCOMPARE(file.value(u"Ficheiro_Tipo"), QStringLiteral("application/xml"));
        QCOMPARE(file.value(u"Ficheiro_Tamanho"), QStringLiteral("9"));
        QCOMPARE(file.value(u"Ficheiro_Conteudo"), QStringLiteral("PGZhdHVyYS8+"));
        // Compact and in the order of the file, with linhas before cabecalho. Numbers are in their
        // shortest form, 12.50 as 12.5 and 25.0 as 25, the escaped letter is written out, and the
        // document number has its full length, unlike the reference.
        QCOMPARE(
            _backend->requestsFor(importKey + "SaveValidation").first().elementText("Json"),
            QStringLiteral("{\"linhas\":[{\"referencia_externa\":\"ATL-100\",\"descricao\":\"Café\",\"quantidade\":"
                           "12.5,\"preco\":2,\"desconto1\":0,\"iva_percentagem\":23,\"factor\":\"1\"}],\"cabecalho\":{"
                           "\"numero_externo\":\"FT 2026/0000000118-SEGUNDA-VIA\",\"data_documento\":\"2026-12-01\","
                           "\"fornecedor_nome\":\"Atlântico\",\"base\":25,\"iva\":5.75,\"total\":30.75,"
                           "\"desconto_geral1\":\"0\"}}"));
        QVERIFY(_import->confirmed);
        QVERIFY(_import->validation->resultado);
        // The totals match, so there is nothing to adjust.
        QVERIFY(!_import->canAdjust());

        _backend->clearRequests();
        // A finished import refuses to run again before it sends anything, and it also refuses a
        // new file, so the created document cannot be lost from view.
        QCOMPARE(_commit(), QStringLiteral("O documento já foi importado."));
        QVERIFY(_backend->requests().isEmpty());
        QCOMPARE(_analyze(), QStringLiteral("Abra o documento criado antes de iniciar outra importação."));
    }

    void commitStates_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        // Attempted tells whether a document may exist after the failure, and number whether it is
        // known which. The last column is the message of a second commit; empty means that the
        // second one succeeds.
        QTest::addColumn<bool>("attempted");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("again");
        const QString created = "O documento foi criado. Abra-o para verificar as linhas; não repita a importação.";
        const QString unconfirmed = "O servidor não confirmou a criação do documento.";
        // This and the next two setups are refused from what the analysis left behind, so nothing
        // is sent and repeating gives the same message.
        QTest::newRow("no warehouse") << "no warehouse"
                                      << "Indique fornecedor, tipo, série e armazém antes de importar." << false << ""
                                      << "Indique fornecedor, tipo, série e armazém antes de importar.";
        QTest::newRow("no article") << "no article"
                                    << "Falta o artigo interno da linha 1." << false << ""
                                    << "Falta o artigo interno da linha 1.";
        QTest::newRow("VAT code 0") << "VAT 0"
                                    << "Não existe IVA de 23% configurado para o fornecedor." << false << ""
                                    << "Não existe IVA de 23% configurado para o fornecedor.";
        QTest::newRow("duplicate") << "duplicate"
                                   << "Já existe um documento fornecedor não anulado para esta entidade e referência "
                                      "externa."
                                   << false << ""
                                   << "";
        // Refused, nothing was written: the import may go again. Lost after
        // it left: it may have been created, and stays barred.
        QTest::newRow("create refused") << "create refused"
                                        << "A série está fechada." << false << ""
                                        << "";
        QTest::newRow("create lost")
            << "create lost"
            << "O servidor não deu uma resposta clara: o documento pode ter sido criado. Veja os documentos do "
               "fornecedor antes de repetir a importação."
            << true << "" << unconfirmed;
        // The server answered with success, but 0 is no document number. Since something may have
        // been created, the import stays barred, as it does for "12a".
        QTest::newRow("number 0") << "number 0" << unconfirmed << true << "" << unconfirmed;
        QTest::newRow("number not whole") << "number 12a" << unconfirmed << true << "" << unconfirmed;
        // From here the number is known before the failure, so every repeat points to the document
        // instead of creating another.
        QTest::newRow("file not kept") << "no file"
                                       << "O servidor não confirmou o ficheiro anexado." << true << "1234" << created;
        QTest::newRow("no totals") << "no totals"
                                   << "Não foi possível obter o total calculado pelo servidor." << true << "1234"
                                   << created;
        QTest::newRow("nothing read back")
            << "no read"
            << "Não foi possível confirmar o documento importado." << true << "1234" << created;
        QTest::newRow("read back differs")
            << "other date"
            << "Os dados do documento importado não foram confirmados. Abra-o para conferir." << true << "1234"
            << created;
    }
    void commitStates()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        QFETCH(bool, attempted);
        QFETCH(QString, number);
        QFETCH(QString, again);
        _standard(_analysis());
        // The warehouse, article and VAT setups are made before the analysis, which is where these
        // answers are read. Those after it concern requests that only the commit sends.
        if (setup == u"no warehouse")
            _operation("FindWarehouse", {});
        if (setup == u"no article") {
            _backend->setResponder(importKey + "FindCatalog",
                                   [](const FakeBackend::Request &) { return FakeBackend::ok(FakeBackend::rows({})); });
        }
        if (setup == u"VAT 0")
            _operation("Vat", _rows({Row{{"Codigo_Iva_Empresa", "0"}}}));
        QCOMPARE(_analyze(), QString());
        if (setup == u"duplicate")
            _operation("FindDocument", _rows({Row{{"Documento", "99"}}}));
        // The fault carries the class name of the server's exception; the message shown to the
        // user is the part after it.
        if (setup == u"create refused")
            _backend->setReply("Supplier.Document.Create",
                               FakeBackend::status(500, FakeBackend::fault("SqlException: A série está fechada.")));
        // The request arrives but its answer does not, so the import cannot know whether the
        // document was created.
        if (setup == u"create lost")
            _backend->setSpoil("Supplier.Document.Create", FakeBackend::Spoil::dropReply);
        // The reply takes what follows the seven characters of "number ", here "0" or "12a".
        if (setup.startsWith(u"number "))
            _reply("Supplier.Document.Create", _rows({Row{{"Documento", setup.mid(7)}}}));
        if (setup == u"no file")
            _reply("Supplier.Document.File.Save", _rows({Row{{"Ficheiro", ""}}}));
        if (setup == u"no totals")
            _operation("Total", {});
        if (setup == u"no read")
            _reply("Supplier.Document.Read", {});
        if (setup == u"other date")
            _reply("Supplier.Document.Read",
                   _rows({Row{{"Documento", "1234"}, {"Referencia_Externa", "FT 2026/118"}, {"Data", "2026-11-30"}}}));
        _backend->clearRequests();

        QCOMPARE(_commit(), message);
        QCOMPARE(_import->createAttempted, attempted);
        QCOMPARE(_import->documentNumber, number);
        QVERIFY(!_import->confirmed);
        QVERIFY(!_import->canAdjust());
        // A refused creation did go out once, although createAttempted is false again because the
        // server said clearly that nothing was made.
        const bool sent = attempted || setup == u"create refused";
        QCOMPARE(_backend->requestsFor("Supplier.Document.Create").size(), sent ? 1 : 0);
        // The duplicate is found by asking the server, so it is the one case that stops before the
        // creation and still sends a request.
        if (!sent && setup != u"duplicate")
            QVERIFY(_backend->requests().isEmpty());

        // Once the creation went out, nothing is written again.
        _backend->clearRequests();
        // An empty text marks the setups that can recover. Their obstacle is taken away, and the
        // same import then has to run through to the end.
        if (again.isEmpty()) {
            _operation("FindDocument", {});
            if (setup == u"create refused")
                _reply("Supplier.Document.Create", _rows({Row{{"Documento", "1234"}}}));
            QCOMPARE(_commit(), QString());
        } else {
            QCOMPARE(_commit(), again);
            QVERIFY(_backend->requestsFor("Supplier.Document.Create").isEmpty());
            QVERIFY(_backend->requestsFor(importKey + "CreateLine").isEmpty());
        }
    }

    // Each write of the chain refused, or applied with its answer lost or
    // spoilt: refused keeps the server's reason; lost says it may have been
    // written and where to check, never "try again"; a lost update that
    // the document read back holds counts as done. A repeat writes nothing
    // the chain already sent once the document exists.
    void chainWritesOfUnknownOutcome_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<int>("spoil");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("message");
        // How many CreateLine requests the first commit sends, which shows where the chain
        // stopped.
        QTest::addColumn<int>("lines");
        const QString refused = "A série está fechada.";
        const QString mapping = "O servidor não deu uma resposta clara ao gravar a correspondência da linha 1. Nenhum "
                                "documento foi criado: pode importar de novo.";
        const QString line = "O servidor não deu uma resposta clara: a linha 1 pode ter sido criada no documento 1234. "
                             "Abra-o e confira as linhas; não repita a importação.";
        // The texts shared with other writes come from WriteOutcomes, so this table follows them
        // if they are reworded.
        const QString notUpdated = WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear);
        const QString maybeUpdated = WriteOutcomes::rereadText(WriteOutcomes::Reread::failed);
        const QString file = "O servidor não deu uma resposta clara: o ficheiro pode ter sido anexado ao documento "
                             "1234. Abra-o e veja os ficheiros antes de o anexar de novo.";
        const QString analysis = "O servidor não deu uma resposta clara: a análise pode ter sido guardada no documento "
                                 "1234. Abra-o para conferir.";
        const QString mappingKey = importKey + "SaveMapping";
        const QString lineKey = importKey + "CreateLine";
        const QString validationKey = importKey + "SaveValidation";
        // The spoil kinds travel as plain integers in the table. None stands for a clear refusal,
        // which the test turns into a fault reply; the other two leave the outcome unknown.
        const int none = int(FakeBackend::Spoil::none);
        const int drop = int(FakeBackend::Spoil::dropReply);
        const int html = int(FakeBackend::Spoil::htmlPage);
        const struct {
            QString write;
            QString name;
            QString lost;
            int lines;
        } writes[] = {
            {mappingKey, "mapping", mapping, 0},
            {lineKey, "line", line, 1},
            {"Supplier.Document.File.Save", "file", file, 2},
            {validationKey, "analysis", analysis, 2},
        };
        // Each write gets three rows. An answer that is a web page tells as little as no answer,
        // so it shares the message of the lost one.
        for (const auto &one : writes) {
            QTest::addRow("%s refused", qPrintable(one.name)) << one.write << none << "holds" << refused << one.lines;
            QTest::addRow("%s lost", qPrintable(one.name)) << one.write << drop << "holds" << one.lost << one.lines;
            QTest::addRow("%s answered with a page", qPrintable(one.name))
                << one.write << html << "holds" << one.lost << one.lines;
        }
        const QString update = "Supplier.Document.Update";
        QTest::newRow("update refused") << update << none << "holds" << refused << 2;
        // The empty message means that the commit succeeds: the document read back holds what was
        // sent, so the missing answer no longer matters.
        QTest::newRow("update lost, read back holds it") << update << drop << "holds" << QString() << 2;
        QTest::newRow("update answered with a page, read back holds it") << update << html << "holds" << QString() << 2;
        QTest::newRow("update lost, read back without it") << update << drop << "differs" << notUpdated << 2;
        // Every field sent counts: another due date, or a read that lacks one, cannot tell.
        QTest::newRow("update lost, read back with another due date") << update << drop << "due" << notUpdated << 2;
        QTest::newRow("update lost, read back without the warehouse")
            << update << drop << "lacks" << notUpdated << 2;
        // Here even the second look fails, so the text differs from the one for a document that
        // was read and did not match.
        QTest::newRow("update lost, read back fails") << update << drop << "fails" << maybeUpdated << 2;
    }
    void chainWritesOfUnknownOutcome()
    {
        QFETCH(QString, write);
        QFETCH(int, spoil);
        QFETCH(QString, readBack);
        QFETCH(QString, message);
        QFETCH(int, lines);
        _standard(_analysis());
        QCOMPARE(_analyze(), QString());
        // The analysis has already run, so the fault or the spoilt answer meets the commit alone.
        if (spoil == int(FakeBackend::Spoil::none))
            _backend->setReply(write, FakeBackend::status(500, FakeBackend::fault("SqlException: A série está fechada.")));
        else
            _backend->setSpoil(write, FakeBackend::Spoil(spoil));
        // The document as the server holds it after the update: every field
        // it carried, the date with a time after it.
        const auto readWith = [this](QString readBack) {
            // The reply is worked out when the read arrives, because it depends on the update
            // received by then. The kind is captured by value, which lets the second commit use
            // another one.
            return [this, readBack](const FakeBackend::Request &) {
                const auto updates = _backend->requestsFor("Supplier.Document.Update");
                // The document as it stood before the update, without its reference and with
                // another date. For "differs" it is returned like this.
                Row document{{"Documento", "1234"}, {"Referencia_Externa", ""}, {"Data_Documento", "2026-12-16"}};
                if (readBack != u"differs" && !updates.isEmpty()) {
                    // Copies each field of the last update over it, so "holds" returns what was
                    // sent without the test listing the fields.
                    for (const auto &[key, value] : _fields(updates.last()))
                        document.insert(key, value);
                    document.insert("Data_Documento", "2026-12-01T00:00:00");
                }
                if (readBack == u"due")
                    document.insert("Data_Vencimento", "2027-01-31");
                if (readBack == u"lacks")
                    document.remove(u"Armazem_Saida");
                return FakeBackend::ok(FakeBackend::rows({document}));
            };
        };
        if (readBack != u"fails")
            _backend->setResponder("Supplier.Document.Read", readWith(readBack));
        if (readBack == u"fails")
            _backend->setReply("Supplier.Document.Read",
                               FakeBackend::status(500, FakeBackend::fault("SqlException: Leitura indisponível.")));
        _backend->clearRequests();

        const QString shown = _commit();
        QCOMPARE(shown, message);
        // The first letter is left out so that both "Tente" and "tente" would be found.
        QVERIFY(!shown.contains(QStringLiteral("ente novamente")));
        QCOMPARE(_backend->requestsFor(write).size(), 1);
        QCOMPARE(_backend->requestsFor(importKey + "CreateLine").size(), lines);
        // The mapping is the one write in the table that comes before the creation.
        const bool created = write != importKey + "SaveMapping";
        QCOMPARE(_import->documentNumber, created ? QStringLiteral("1234") : QString());
        QCOMPARE(_import->confirmed, message.isEmpty());
        if (write == u"Supplier.Document.Update") {
            // The update's re-read, then the confirming read when it went on.
            const int reads = spoil == int(FakeBackend::Spoil::none) ? 0 : (message.isEmpty() ? 2 : 1);
            QCOMPARE(_backend->requestsFor("Supplier.Document.Read").size(), reads);
            // The file is saved after the update, so its request shows whether the chain went on.
            QCOMPARE(_backend->requestsFor("Supplier.Document.File.Save").size(), message.isEmpty() ? 1 : 0);
        }

        // Repeated: before the creation the import goes again whole; after
        // it nothing is written a second time, but an update not borne out,
        // which writes the same values however often it lands.
        _backend->clearRequests();
        // Both the spoilt answer and the refusal have to be undone, as either may have been set
        // for this write.
        _backend->setSpoil(write, FakeBackend::Spoil::none);
        _backend->setReply(write, FakeBackend::ok(FakeBackend::rows({})));
        _backend->setResponder("Supplier.Document.Read", readWith(QStringLiteral("holds")));
        const QString again = _commit();
        // No document was made, so the repeat runs the whole chain, with one creation and both
        // lines.
        if (!created) {
            QCOMPARE(again, QString());
            QCOMPARE(_backend->requestsFor("Supplier.Document.Create").size(), 1);
            QCOMPARE(_backend->requestsFor(importKey + "CreateLine").size(), 2);
        } else if (write == u"Supplier.Document.Update" && !message.isEmpty()) {
            QVERIFY(_import->confirmed);
            QCOMPARE(_backend->requestsFor(write).size(), 1);
            QVERIFY(_backend->requestsFor("Supplier.Document.Create").isEmpty());
            QVERIFY(_backend->requestsFor(importKey + "CreateLine").isEmpty());
        } else {
            QCOMPARE(again, message.isEmpty() ? QStringLiteral("O documento já foi importado.")
                                              : QStringLiteral("O documento foi criado. Abra-o para verificar as "
                                                               "linhas; não repita a importação."));
            QVERIFY(_backend->requests().isEmpty());
        }
    }

    // The import is confirmed by the document read back alone; no other
    // read decides it, and "Ajustar" is offered on any created document
    // whose validation differs, confirmed or not.
    void confirmationAndAdjustmentNeedNoLineRead_data()
    {
        QTest::addColumn<QString>("lineRead");
        QTest::addColumn<bool>("readBackMatches");
        QTest::newRow("no line read on the server, confirmed") << "unknown" << true;
        QTest::newRow("a line read listing other rows, confirmed") << "other rows" << true;
        QTest::newRow("read back differs, not confirmed") << "unknown" << false;
    }
    void confirmationAndAdjustmentNeedNoLineRead()
    {
        QFETCH(QString, lineRead);
        QFETCH(bool, readBackMatches);
        _standard(_analysis());
        // One row has a server that does not know the line query, the other a server that lists a
        // line the import did not create. Both would spoil an import that relied on that read.
        if (lineRead == u"unknown")
            _backend->setReply("Supplier.Document.Line.Query", FakeBackend::Reply{500, FakeBackend::fault("ACTION_UNKNOWN")});
        else
            _reply("Supplier.Document.Line.Query", _rows({Row{{"Linha", "9"}}}));
        // The reference ends in 119 instead of 118, enough to leave the document unconfirmed.
        if (!readBackMatches)
            _reply("Supplier.Document.Read",
                   _rows({Row{{"Documento", "1234"}, {"Referencia_Externa", "FT 2026/119"}, {"Data", "2026-12-01"}}}));
        // One cent off the printed base.
        _operation("Total", _rows({Row{{"Valor_Debito", "150.01"}, {"Valor_Impostos", "34.5"}, {"Valor_Total", "184.5"}}}));
        QCOMPARE(_analyze(), QString());
        QCOMPARE(_commit(), readBackMatches ? QString()
                                            : QStringLiteral("Os dados do documento importado não foram confirmados. "
                                                             "Abra-o para conferir."));
        QCOMPARE(_import->confirmed, readBackMatches);
        QVERIFY(!_import->validation->resultado);
        // Holds in every row, also where the commit ended with an error: the document exists and
        // its totals differ.
        QVERIFY(_import->canAdjust());
        QVERIFY(TestSupport::run(_import->adjust()).ok());
        QCOMPARE(_backend->requestsFor(importKey + "Adjust").size(), 1);
        QVERIFY(_backend->requestsFor("Supplier.Document.Line.Query").isEmpty());
    }

    void attachmentLeftOut()
    {
        _standard(_analysis());
        // Without a row the commit would fail on the file, as the "file not kept" state shows, so
        // its success proves that the file was not sent.
        _reply("Supplier.Document.File.Save", {});
        QCOMPARE(_analyze("fatura.pdf"), QString());
        _import->attachFile = false;
        QCOMPARE(_commit(), QString());
        QVERIFY(_import->confirmed);
        QVERIFY(_backend->requestsFor("Supplier.Document.File.Save").isEmpty());
    }

    void adjustThenValidated()
    {
        _standard(_analysis());
        // One cent off: the totals check passed, the validation does not.
        _operation("Total",
                   _rows({Row{{"Valor_Debito", "150.01"},
                              {"Valor_Credito", "0"},
                              {"Valor_Impostos", "34.5"},
                              {"Valor_Total", "184.51"}}}));
        QCOMPARE(_analyze(), QString());
        QCOMPARE(_commit(), QString());
        QVERIFY(!_import->validation->resultado);
        // 150.01 differs from the printed 150, and the total by the same cent; the VAT agrees. One
        // failed comparison is enough for the overall result to be false.
        QVERIFY(!_import->validation->subtotalMatches);
        QVERIFY(_import->validation->ivaMatches);
        QVERIFY(_import->canAdjust());

        // Debit 160 less credit 10 is 150 again, which shows that the credit is really subtracted.
        _operation("Total",
                   _rows({Row{{"Valor_Debito", "160"},
                              {"Valor_Credito", "10"},
                              {"Valor_Impostos", "34.5"},
                              {"Valor_Total", "184.50"}}}));
        _backend->clearRequests();
        QVERIFY(TestSupport::run(_import->adjust()).ok());
        // Adjusting ends by reading the totals again, so the validation shows the state after it.
        QCOMPARE(_sent(), QStringList({"Adjust", "Total"}));
        // The adjustment carries the totals printed in the file, not the calculated ones, because
        // those are what the document has to reach.
        QCOMPARE(_fields(_backend->requestsFor(importKey + "Adjust").first()),
                 (Row{{"Operation", "Adjust"},
                      {"Documento", "1234"},
                      {"Base_PDF", "150.0"},
                      {"IVA_PDF", "34.5"},
                      {"Total_PDF", "184.5"}}));
        QVERIFY(_import->validation->resultado);
        // The argument goes under "pdf" as given. The record is one compact line, so the order of
        // its members and the form of its numbers count.
        QCOMPARE(_import->validation->toJson("{}"),
                 QByteArray("{\"fornecedor\":\"Distribuidora Atlântico, Lda\",\"documento\":\"1234\",\"pdf\":{},"
                            "\"pdf_calculado\":{\"subtotal\":150,\"iva\":34.5,\"total\":184.5},"
                            "\"documento_calculado\":{\"subtotal\":150,\"iva\":34.5,\"total\":184.5},"
                            "\"validacao\":{\"subtotal\":true,\"iva\":true,\"total\":true,\"resultado\":true}}"));

        // A refresh without a row keeps the record it had.
        _operation("Total", {});
        // The refresh reports its failure but leaves the last validation in place, still matching.
        QVERIFY(!TestSupport::run(_import->refreshValidation()).ok());
        QVERIFY(_import->validation->resultado);
    }

    // "Ajustar" refused keeps the server's reason and reads nothing; its
    // answer lost, the totals read again decide: matching, it counts as
    // done and is offered no more; still different, it was not made; not
    // readable, the user checks the document first.
    void adjustOfUnknownOutcome_data()
    {
        QTest::addColumn<int>("spoil");
        // Names what the server answers when the totals are read again: the printed ones, the old
        // difference, another total, or no row.
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("validated");
        const int none = int(FakeBackend::Spoil::none);
        const int drop = int(FakeBackend::Spoil::dropReply);
        const int html = int(FakeBackend::Spoil::htmlPage);
        // The totals would match here on purpose: after a refusal they must not be read, so the
        // validation stays false.
        QTest::newRow("refused") << none << "match" << "A série está fechada." << false;
        QTest::newRow("lost, totals now match") << drop << "match" << QString() << true;
        QTest::newRow("answered with a page, totals now match") << html << "match" << QString() << true;
        QTest::newRow("lost, totals still differ")
            << drop << "differ"
            << "O servidor não deu uma resposta clara e os totais lidos de novo ainda diferem do PDF/XML: o ajuste não "
               "foi feito. Pode ajustar de novo."
            << false;
        // Another user's adjust to other totals is not this one.
        QTest::newRow("lost, totals now otherwise")
            << drop << "otherwise" << WriteOutcomes::rereadText(WriteOutcomes::Reread::unclear) << false;
        QTest::newRow("lost, totals not read")
            << drop << "none"
            << "O servidor não deu uma resposta clara: o ajuste pode ter sido feito e não foi possível ler os totais de "
               "novo. Abra o documento para conferir antes de ajustar de novo."
            << false;
    }
    void adjustOfUnknownOutcome()
    {
        QFETCH(int, spoil);
        QFETCH(QString, totals);
        QFETCH(QString, message);
        QFETCH(bool, validated);
        _standard(_analysis());
        // One cent off in base and total, so the commit succeeds and the adjustment is offered.
        // The "differ" rows keep this reply for the second read.
        const RowList differ{Row{{"Valor_Debito", "150.01"}, {"Valor_Impostos", "34.5"}, {"Valor_Total", "184.51"}}};
        _operation("Total", differ);
        QCOMPARE(_analyze(), QString());
        QCOMPARE(_commit(), QString());
        QVERIFY(_import->canAdjust());

        const QString adjust = importKey + "Adjust";
        // Set after the commit, so that only the adjustment meets the refusal or the spoilt
        // answer.
        if (spoil == int(FakeBackend::Spoil::none))
            _backend->setReply(adjust, FakeBackend::status(500, FakeBackend::fault("SqlException: A série está fechada.")));
        else
            _backend->setSpoil(adjust, FakeBackend::Spoil(spoil));
        if (totals == u"match")
            _operation("Total", _rows({Row{{"Valor_Debito", "150"}, {"Valor_Impostos", "34.5"}, {"Valor_Total", "184.5"}}}));
        if (totals == u"none")
            _operation("Total", {});
        if (totals == u"otherwise")
            _operation("Total", _rows({Row{{"Valor_Debito", "150"}, {"Valor_Impostos", "34.5"}, {"Valor_Total", "190"}}}));
        _backend->clearRequests();

        const auto outcome = TestSupport::run(_import->adjust());
        QCOMPARE(outcome.error ? _failure(outcome.error) : QString(), message);
        QCOMPARE(_backend->requestsFor(adjust).size(), 1);
        // A refusal is final and reads nothing; every unclear answer leads to one new read of the
        // totals.
        QCOMPARE(_backend->requestsFor(importKey + "Total").size(), spoil == int(FakeBackend::Spoil::none) ? 0 : 1);
        QCOMPARE(_import->validation->resultado, validated);
        // As long as the validation does not match, the adjustment stays on offer, also after an
        // unclear answer.
        QCOMPARE(_import->canAdjust(), !validated);
    }

    void observations_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("result");
        // Irregular on purpose: a cedilla is missing, and a line break and double blanks stand
        // inside. The notice has to be recognised all the same.
        const QString sentence =
            "Condicões gerais de venda \n disponível para consultar no nosso website:  https://fornecedor.example/cgv";
        QTest::newRow("sentence only") << sentence << "ft.pdf"
                                       << "Importado de ft.pdf";
        // Removing the notice must not glue its neighbours together. The blanks and line breaks
        // left around it fold into single blanks, and the import note gets a line of its own.
        QTest::newRow("sentence inside, blanks folded") << "Entregar  à tarde.\n\n" + sentence + " Obrigado."
                                                        << "ft.pdf"
                                                        << "Entregar à tarde. Obrigado.\nImportado de ft.pdf";
        // The wording alone is not enough: with an address other than noticeWebsite the sentence
        // stays. There is no file name either, so no import note follows.
        QTest::newRow("another address stays") << "Condições Gerais de Venda disponível para consultar no nosso "
                                                  "website: https://outro.example"
                                               << ""
                                               << "Condições Gerais de Venda disponível para consultar no nosso "
                                                  "website: https://outro.example";
        QTest::newRow("nothing") << "  "
                                 << ""
                                 << "";
    }
    void observations()
    {
        QFETCH(QString, notes);
        QFETCH(QString, fileName);
        QFETCH(QString, result);
        // Members are set directly because the text is composed from the analysis, this address
        // and the file name alone.
        _import->noticeWebsite = "https://fornecedor.example/cgv";
        _import->analysis = QJsonObject{{"cabecalho", QJsonObject{{"observacoes", notes}}}};
        _import->fileName = fileName;
        QCOMPARE(_import->observations(), result);
    }

    // A file of megabytes, of every byte value and a size that ends the
    // Base64 in padding, reaches the converter and the created document
    // byte for byte, after the fields sent before it. (The file at the size
    // limit is the memory benchmark's.)
    void aLargeFileArrivesWhole()
    {
        _standard(_analysis());
        // The size is 4194305 bytes, which leaves 2 when divided by 3, so the Base64 text ends in
        // one padding character.
        QByteArray bytes(4 * 1024 * 1024 + 1, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run. Filling goes by four-byte words,
        // 1048576 of them, and misses the odd last byte, which is set separately below.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        bytes.back() = '\xFF';
        const auto analyzed = TestSupport::run(_import->analyze(QStringLiteral("fatura.pdf"), bytes));
        QVERIFY(analyzed.ok());
        QCOMPARE(_import->fileSize, bytes.size());
        const auto decoded = [](const QString &base64) {
            // Decoding is strict, so a damaged character gives the marker text instead of being
            // skipped. The marker is far shorter than the file and cannot equal it.
            const auto result = QByteArray::fromBase64Encoding(base64.toLatin1(),
                                                               QByteArray::AbortOnBase64DecodingErrors);
            return result ? *result : QByteArrayLiteral("<not Base64>");
        };
        const Row analyze = _fields(_backend->requestsFor(importKey + "Analyze").first());
        // The content is the last field, so the small ones are in place before the megabytes
        // begin.
        QCOMPARE(analyze.keys(), QStringList({"Operation", "Nome_Ficheiro", "Conteudo_Base64"}));
        QVERIFY(decoded(analyze.value(u"Conteudo_Base64")) == bytes);

        _backend->clearRequests();
        QVERIFY(TestSupport::run(_import->commit()).ok());
        const Row file = _fields(_backend->requestsFor("Supplier.Document.File.Save").first());
        QCOMPARE(file.keys().last(), QStringLiteral("Ficheiro_Conteudo"));
        QCOMPARE(file.value(u"Ficheiro_Tamanho"), QString::number(bytes.size()));
        QVERIFY(decoded(file.value(u"Ficheiro_Conteudo")) == bytes);
    }

    void fileSizeChecked()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Setting the size gives the file its length without content being written. Opening for
        // writing empties an existing file, so one name can serve for both refused sizes. A
        // failure ends the program, since no result after it would mean anything.
        const auto make = [&dir](const QString &name, qint64 size) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
                qFatal("cannot make the test file");
            return file.fileName();
        };
        // The limit itself is allowed; refusal begins one byte above it.
        QCOMPARE(SupplierImport::readFile(make("limite.pdf", SupplierImport::maximumFileSize)).bytes.size(),
                 SupplierImport::maximumFileSize);
        // One byte too many and an empty file are refused with the same message, which names both
        // rules. If readFile accepted either, the text would stay empty and the comparison fail.
        for (const qint64 size : {SupplierImport::maximumFileSize + 1, qint64(0)}) {
            QString refused;
            try {
                SupplierImport::readFile(make("grande.pdf", size));
            } catch (const BrevantException &error) {
                refused = error.rawMessage();
            }
            QCOMPARE(refused, QStringLiteral("Escolha um ficheiro não vazio até 25 MB."));
        }
    }
};

// The import needs an event loop for its requests but no window, so the test also runs where there
// is no display.
QTEST_GUILESS_MAIN(TestSupplierImport)
#include "tst_supplier_import.moc"
