/*
 * Takes a supplier's document file from disk to a checked import, keeping the state in the
 * SupplierImport object. analyze sends the file to the server as Base64, reads the returned JSON
 * into analysis and lines, and looks up the supplier, document types, currencies and series.
 * resolve then finds each line's internal reference and VAT code, has classify fill in blank
 * members, picks a warehouse and compares the totals. It needs supplierCode, so analyze runs it
 * only when the supplier search settled on one; otherwise it must follow the choice of a supplier.
 * classify in turn reads the reference stored for its line.
 */
#include "services/supplier_import/supplier_import.h"

#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/supplier_import/supplier_import_values.h"
#include "support/format_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <cmath>
#include <iterator>
#include <stdexcept>

using namespace SupplierImportValues;

namespace {

BrevantException _failure(const QString &message)
{
    return BrevantException(message, BrevantException::serviceError);
}

const QString _unrecognised = QStringLiteral("O ficheiro não tem número, data ou linhas reconhecíveis.");

// Amounts that must read as numbers when they are there at all.
const QStringList _headerNumbers{QStringLiteral("desconto_geral1"), QStringLiteral("desconto_geral2"),
                                 QStringLiteral("base"), QStringLiteral("iva"), QStringLiteral("total")};
// The members of a line that classify fills in when they are blank.
const QStringList _classification{QStringLiteral("categoria_financeira"), QStringLiteral("centro_custo"),
                                  QStringLiteral("chave")};

// An amount of the analysis, read once: missing (or blank), unreadable, or
// its number; 0 unless it reads.
struct Amount {
    bool blank = true;
    bool unreadable = false;
    double value = 0;
};

// A JSON number is taken as it is, so a numeric 0 counts as present rather than blank. Other
// values go through their text form, and the two flags are never both set.
Amount _amount(const QJsonValue &value)
{
    if (value.isDouble())
        return {false, false, value.toDouble()};
    const std::optional<QString> form = textForm(value);
    if (!form || QStringView(*form).trimmed().isEmpty())
        return {};
    const std::optional<double> read = readNumber(*form);
    return {false, !read, read.value_or(0)};
}

// discount and rate are percentages, so 23 means 23 %. Together with printed they stay 0 when the
// line leaves them out, while a missing quantity or price is refused.
struct LineAmounts {
    double quantity = 0;
    double price = 0;
    double discount = 0;
    double rate = 0;
    double printed = 0;
};

// A line's amounts, each looked up once. One that is there and does not
// read fails naming the line and the member, as does a quantity or a price
// that is not there: the created line is written with them.
LineAmounts _lineAmounts(const QJsonObject &line, qsizetype index)
{
    // The order of the names carries meaning: values are handed to LineAmounts by position, and
    // the mandatory members are counted from the front. A new member needs its place here, in the
    // struct and in the return.
    static const QLatin1StringView names[] = {QLatin1StringView("quantidade"), QLatin1StringView("preco"),
                                              QLatin1StringView("desconto1"), QLatin1StringView("iva_percentagem"),
                                              QLatin1StringView("total_pdf")};
    constexpr int written = 2; // the first two
    double values[std::size(names)] = {};
    for (std::size_t member = 0; member < std::size(names); ++member) {
        const Amount amount = _amount(line.value(names[member]));
        // Messages count lines from 1: a line at index 1 without a price is reported as "A linha 2
        // não tem valor em preco."
        if (amount.unreadable)
            throw _failure(
                QStringLiteral("A linha %1 tem um número ilegível em %2.").arg(index + 1).arg(names[member]));
        if (member < written && amount.blank)
            throw _failure(QStringLiteral("A linha %1 não tem valor em %2.").arg(index + 1).arg(names[member]));
        values[member] = amount.value;
    }
    return {values[0], values[1], values[2], values[3], values[4]};
}

BrevantExecuteOptions _operation(const QString &operation, const Row &fields)
{
    BrevantExecuteOptions options;
    options.fields.insert(QStringLiteral("Operation"), operation);
    for (const auto &[name, value] : fields)
        options.fields.insert(name, value);
    // Lookup fields may be empty, such as Nome when the analysis names no supplier; this option
    // asks for them to be sent all the same.
    options.includeEmptyFields = true;
    return options;
}

} // namespace

SupplierImport::SupplierImport(std::shared_ptr<BrevantService> service, BrevantSession session)
    : service(std::move(service)), session(std::move(session))
{ }

// The object must be owned by a shared_ptr, because its coroutines call shared_from_this, which
// throws std::bad_weak_ptr otherwise.
std::shared_ptr<SupplierImport> SupplierImport::create(std::shared_ptr<BrevantService> service, BrevantSession session)
{
    return std::make_shared<SupplierImport>(std::move(service), std::move(session));
}

QString SupplierImport::text(const QJsonObject &object, const QStringList &keys)
{
    return SupplierImportValues::text(object, keys);
}

QString SupplierImport::text(const Row &row, const QStringList &keys)
{
    return SupplierImportValues::text(row, keys);
}

double SupplierImport::number(const QJsonValue &value)
{
    return SupplierImportValues::number(value);
}

// A missing or malformed "cabecalho" gives an empty object, so callers see absent members rather
// than an error.
QJsonObject SupplierImport::header() const
{
    return analysis.value(QStringLiteral("cabecalho")).toObject();
}

// Cut to 25 characters, so two long numbers that differ only after the 25th give the same
// reference.
QString SupplierImport::externalReference() const
{
    return text(header(), {QStringLiteral("numero_externo")}).left(25);
}

// Written from the text as received, not from the parsed analysis, whose numbers may come from the
// respelled copy made in readAnalysis. Changes that classify makes to lines do not appear here
// either.
QByteArray SupplierImport::analysisJson() const
{
    return analysis.isEmpty() ? QByteArrayLiteral("{}") : writeJson(analysisText, false);
}

SupplierImport::ChosenFile SupplierImport::readFile(const QString &path)
{
    const QFileInfo info(path);
    const auto unreadable = [] { return _failure(QStringLiteral("Não foi possível ler o ficheiro selecionado.")); };
    const auto refused = [] { return _failure(QStringLiteral("Escolha um ficheiro não vazio até 25 MB.")); };
    // isFile is false both for a path that does not exist and for a directory.
    if (!info.isFile())
        throw unreadable();
    // Measured before anything is read, so a huge file never reaches memory.
    if (info.size() <= 0 || info.size() > maximumFileSize)
        throw refused();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    // One byte past the limit tells a file that grew since it was measured.
    QByteArray bytes = file.read(maximumFileSize + 1);
    // An empty result covers a file emptied since it was measured and also a read that failed, as
    // QFile::read then returns an empty array.
    if (bytes.isEmpty() || bytes.size() > maximumFileSize)
        throw refused();
    return {info.fileName(), std::move(bytes)};
}

namespace {

// Tells two failures apart by type: FormatException for text that is not JSON, std::runtime_error
// for valid JSON whose top level is not an object.
QJsonDocument _document(const QByteArray &json)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw FormatException(parseError.errorString());
    if (!document.isObject())
        throw std::runtime_error("the analysis is not a JSON object");
    return document;
}

} // namespace

SupplierImport::Analysis SupplierImport::readAnalysis(QByteArray json)
{
    // Read once, from a copy that keeps how each number was written where
    // the text needs one; the text stored and shown stays as received. A
    // failure is told by the text itself: one that does not read says so
    // before a number it holds.
    QJsonDocument document;
    try {
        const std::optional<QByteArray> spelled = spelledNumbers(json);
        document = _document(spelled ? *spelled : json);
    } catch (...) {
        // Parsing the received text throws its own error when that text is malformed. If it
        // parses, the bare throw below passes on the first failure.
        _document(json);
        throw;
    }
    Analysis read;
    read.analysis = document.object();
    // A missing "linhas" reads as an empty array and is not an error here; analyze refuses an
    // analysis without lines.
    const QJsonArray lineValues = read.analysis.value(QStringLiteral("linhas")).toArray();
    read.lines.reserve(lineValues.size());
    for (const QJsonValue &line : lineValues) {
        if (!line.isObject())
            throw std::runtime_error("a line of the analysis is not a JSON object");
        read.lines.append(line.toObject());
    }
    // Moved only now, because the parsing and the handler above still need the text.
    read.text = std::move(json);
    return read;
}

// Unlike callReadOnly, leaves readOnly at its default and can carry Base64 content. Neither is a
// coroutine: both hand back the task of execute, which the caller awaits.
QCoro::Task<RowList> SupplierImport::call(QString operation, Row fields,
                                          QList<std::pair<QString, QByteArray>> content)
{
    BrevantExecuteOptions options = _operation(operation, fields);
    options.base64Fields = std::move(content);
    return service->execute(session, action, std::move(options));
}

QCoro::Task<RowList> SupplierImport::callReadOnly(QString operation, Row fields)
{
    BrevantExecuteOptions options = _operation(operation, fields);
    options.readOnly = true;
    return service->execute(session, action, std::move(options));
}

QCoro::Task<> SupplierImport::analyze(QString name, QByteArray bytes)
{
    // Held in the coroutine's frame so that the object outlives each wait even if the caller drops
    // its pointer. The other coroutines here do the same.
    auto keep = shared_from_this();
    const RowList available = co_await callReadOnly(QStringLiteral("Available"));
    if (available.isEmpty() || available.first().value(u"Disponivel") != u"1")
        throw _failure(
            QStringLiteral("A importação de fornecedor não está disponível nesta instalação. Atualize o servidor."));
    // Both refusals come before the reset below and so leave an earlier import as it was. This one
    // is tested after the wait, so a creation begun meanwhile is seen too.
    if (createAttempted || !documentNumber.isEmpty())
        throw _failure(QStringLiteral("Abra o documento criado antes de iniciar outra importação."));

    // What was derived from the previous file goes before the conversion starts, so a failure
    // further down cannot leave its lines or supplier beside the new file name.
    analysis = {};
    analysisText.clear();
    lines.clear();
    supplierRows.clear();
    documentTypeRows.clear();
    seriesRows.clear();
    currencyRows.clear();
    internalReferences.clear();
    vatCodes.clear();
    supplierCode.clear();
    documentType.clear();
    seriesCode.clear();
    entryWarehouse.clear();
    validation.reset();
    confirmed = false;

    // Drops any directories: "/tmp/a.pdf" is sent as "a.pdf".
    fileName = QFileInfo(name).fileName();
    fileSize = bytes.size();
    // Only the Base64 is kept, as bytes: the file's own bytes go as soon as
    // it is made, and it is shared with the request, which copies it once,
    // into the envelope.
    fileContent = bytes.toBase64();
    bytes = {};

    // Named first: gcc cannot keep a braced list alive across co_await.
    Row nameField{{QStringLiteral("Nome_Ficheiro"), fileName}};
    QList<std::pair<QString, QByteArray>> content{{QStringLiteral("Conteudo_Base64"), fileContent}};
    const RowList converted = co_await call(QStringLiteral("Analyze"), std::move(nameField), std::move(content));
    const QString json = converted.isEmpty() ? QString() : converted.first().value(u"Json");
    if (json.isEmpty())
        throw _failure(QStringLiteral("O conversor não devolveu dados."));
    // Read into a local first: if the JSON is refused, analysis, its text and the lines all stay
    // empty instead of being partly filled.
    Analysis read = readAnalysis(json.toUtf8());
    analysis = std::move(read.analysis);
    analysisText = std::move(read.text);
    lines = std::move(read.lines);

    const QJsonObject head = header();
    if (text(head, {QStringLiteral("numero_externo")}).isEmpty()
        || text(head, {QStringLiteral("data_documento")}).isEmpty() || lines.isEmpty())
        throw _failure(_unrecognised);
    // Unreadable amounts stop the import here, before the lookups that follow.
    _checkNumbers();

    const Row supplierFields{{QStringLiteral("Contribuinte"), text(head, {QStringLiteral("fornecedor_nif")})},
                             {QStringLiteral("Nome"), text(head, {QStringLiteral("fornecedor_nome")})}};
    supplierRows = co_await callReadOnly(QStringLiteral("FindSupplier"), supplierFields);
    if (supplierRows.isEmpty())
        throw _failure(QStringLiteral("Não foi possível identificar o fornecedor."));
    // A single match is chosen at once. With several, supplierCode stays empty, supplierRows holds
    // the candidates, and resolve is not run below.
    if (supplierRows.size() == 1)
        supplierCode = text(supplierRows.first(), {QStringLiteral("Entidade"), QStringLiteral("Codigo")});

    static const QSet<QString> purchaseTypes{QStringLiteral("FacF"), QStringLiteral("VDF"), QStringLiteral("NCF"),
                                             QStringLiteral("NDF"), QStringLiteral("GRE")};
    const RowList types = co_await service->query(session, QStringLiteral("Supplier.Lookup.DocumentType"));
    // Of the types the server lists, only these five purchase types are offered.
    for (const Row &row : types) {
        if (purchaseTypes.contains(text(row, {QStringLiteral("Tipo_Documento"), QStringLiteral("Codigo")})))
            documentTypeRows.append(row);
    }
    const QString proposed = text(head, {QStringLiteral("tipo_documento")});
    // The file's proposed type is taken only if it is among those offered; otherwise the first
    // offered type is used. A file proposing "XYZ" therefore gets the first row's type. An empty
    // proposal matches nothing, since each kept row has one of the five codes.
    for (const Row &row : std::as_const(documentTypeRows)) {
        const QString code = text(row, {QStringLiteral("Tipo_Documento"), QStringLiteral("Codigo")});
        if (code == proposed)
            documentType = code;
    }
    if (documentType.isEmpty() && !documentTypeRows.isEmpty())
        documentType = text(documentTypeRows.first(), {QStringLiteral("Tipo_Documento"), QStringLiteral("Codigo")});

    currencyRows = co_await service->query(session, QStringLiteral("Lookup.Currency"));
    const QString currencyCode = text(head, {QStringLiteral("moeda")});
    if (!currencyCode.isEmpty())
        currency = currencyCode;

    // Must come after the document type is settled, because the series are queried for that type.
    co_await loadSeries();
    if (!supplierCode.isEmpty())
        co_await resolve();
}

// Starts the per-line results again for the current supplierCode, so references set earlier
// through chooseReference are dropped. The entries are keyed by line index, and a line for which
// nothing was found has none.
QCoro::Task<> SupplierImport::resolve()
{
    auto keep = shared_from_this();
    internalReferences.clear();
    vatCodes.clear();
    for (int index = 0; index < lines.size(); ++index) {
        // A copy, because classify changes the stored line and a reference into the list might not
        // survive the waits in this loop.
        const QJsonObject line = lines.at(index);
        const QString external = text(line, {QStringLiteral("referencia_externa")});
        if (external.isEmpty())
            throw _failure(QStringLiteral("A linha %1 não tem referência externa.").arg(index + 1));
        const Row catalogFields{{QStringLiteral("Entidade"), supplierCode},
                                {QStringLiteral("Referencia_Externa"), external}};
        const RowList found = co_await callReadOnly(QStringLiteral("FindCatalog"), catalogFields);
        QString internal = text(line, {QStringLiteral("referencia_interna")});
        // A reference given in the file wins over the catalogue, whose first row is used only when
        // the file has none.
        if (internal.isEmpty() && !found.isEmpty())
            internal = text(found.first(), {QStringLiteral("Referencia")});
        if (!internal.isEmpty())
            internalReferences.insert(index, internal);
        const Row vatFields{
            {QStringLiteral("Entidade"), supplierCode},
            {QStringLiteral("Percentagem"), numberText(number(line.value(QStringLiteral("iva_percentagem"))))}};
        const RowList vat = co_await callReadOnly(QStringLiteral("Vat"), vatFields);
        if (!vat.isEmpty())
            vatCodes.insert(index, text(vat.first(), {QStringLiteral("Codigo_Iva_Empresa")}));
        // Runs after the insert above because classify reads the reference back from
        // internalReferences.
        if (!internal.isEmpty())
            co_await classify(index);
    }
    const QJsonObject head = header();
    const Row warehouseFields{
        {QStringLiteral("Codigo_Postal"), text(head, {QStringLiteral("destinatario_codigo_postal")})},
        {QStringLiteral("Morada"), text(head, {QStringLiteral("destinatario_morada")})},
        {QStringLiteral("Localidade"), text(head, {QStringLiteral("destinatario_localidade")})}};
    const RowList warehouses = co_await callReadOnly(QStringLiteral("FindWarehouse"), warehouseFields);
    entryWarehouse = warehouses.isEmpty()
        ? QString()
        : text(warehouses.first(), {QStringLiteral("Armazem"), QStringLiteral("Codigo")});
    // Repeats the test made in analyze, because resolve can also be started on its own.
    if (analysis.isEmpty() || lines.isEmpty() || text(head, {QStringLiteral("numero_externo")}).isEmpty()
        || text(head, {QStringLiteral("data_documento")}).isEmpty())
        throw _failure(_unrecognised);
    // Comes last, so when the totals do not agree, the references, VAT codes and warehouse found
    // so far remain set.
    validateCalculatedTotals();
}

// Depends on documentType and must run again when that changes. Without a type nothing is queried
// and both the rows and the chosen series are emptied; otherwise the first series becomes the
// choice.
QCoro::Task<> SupplierImport::loadSeries()
{
    auto keep = shared_from_this();
    if (documentType.isEmpty())
        seriesRows.clear();
    else
        seriesRows = co_await service->query(session, QStringLiteral("Lookup.DocumentSeries"), 0, documentType);
    seriesCode = seriesRows.isEmpty() ? QString()
                                      : text(seriesRows.first(), {QStringLiteral("Serie"), QStringLiteral("Codigo")});
}

QCoro::Task<> SupplierImport::classify(int line)
{
    auto keep = shared_from_this();
    const Row classifyFields{{QStringLiteral("Entidade"), supplierCode},
                             {QStringLiteral("Referencia"), internalReferences.value(line)}};
    const RowList rows = co_await callReadOnly(QStringLiteral("Classify"), classifyFields);
    // Checked after the wait, because lines may have been replaced by a shorter list meanwhile.
    // The reference below is taken after it for the same reason.
    if (rows.isEmpty() || line < 0 || line >= lines.size())
        co_return;
    QJsonObject &target = lines[line];
    for (const QString &member : _classification) {
        // Only blank members are filled, so the file's own values win: a line with centro_custo
        // "10" and no chave keeps "10" and takes chave from the first row.
        if (text(target, {member}).isEmpty())
            target.insert(member, text(rows.first(), {member}));
    }
}

QCoro::Task<> SupplierImport::chooseReference(int line, QString reference)
{
    auto keep = shared_from_this();
    const RowList found = co_await service->query(session, QStringLiteral("Catalog.Read"), 0, reference);
    // Thrown before the insert, so an unknown article leaves the line's previous reference in
    // place. The insert must in turn precede classify, which sends the stored reference.
    if (found.isEmpty())
        throw _failure(QStringLiteral("O artigo interno não existe no catálogo."));
    internalReferences.insert(line, reference);
    co_await classify(line);
}

// Runs the same reading that the totals use and discards the amounts, for the sake of its
// exceptions. The header comes first, then the lines in order, so the first bad number is the one
// reported.
void SupplierImport::_checkNumbers() const
{
    _checkHeaderNumbers();
    for (qsizetype index = 0; index < lines.size(); ++index)
        (void)_lineAmounts(lines.at(index), index);
}

void SupplierImport::_checkHeaderNumbers() const
{
    const QJsonObject head = header();
    for (const QString &member : _headerNumbers) {
        // A header amount that is blank or missing passes; only one that is there and does not
        // read is refused.
        if (_amount(head.value(member)).unreadable)
            throw _failure(QStringLiteral("O cabeçalho tem um número ilegível em %1.").arg(member));
    }
}

// Rebuilds base, VAT and total from the lines and compares them with the header. For example,
// quantity 2 at 50 with 10 % discount and 23 % VAT gives net 90 and VAT 20.70. General discounts
// of 10 and 5 multiply both by 0.855, so the base is 76.95, the VAT 17.6985 and the total 94.6485.
void SupplierImport::validateCalculatedTotals() const
{
    _checkHeaderNumbers();
    // Each line's amounts are checked and read in one go; a general discount
    // out of range is told only once every line reads.
    double net = 0;
    double vat = 0;
    static const QStringList printedTotal{QStringLiteral("total_pdf")};
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QJsonObject &line = lines.at(index);
        const LineAmounts amounts = _lineAmounts(line, index);
        // The line total printed in the file takes precedence; quantity, price and line discount
        // enter the sum only when it is absent. The VAT rate applies to whichever amount was used.
        const double amount = text(line, printedTotal).isEmpty()
            ? amounts.quantity * amounts.price * (1 - amounts.discount / 100)
            : amounts.printed;
        net += amount;
        vat += amount * amounts.rate / 100;
    }
    const QJsonObject head = header();
    const double g1 = number(head.value(QStringLiteral("desconto_geral1")));
    const double g2 = number(head.value(QStringLiteral("desconto_geral2")));
    // The range has to be tested before multiplying: two discounts of 150 would give (-0.5) *
    // (-0.5) = 0.25, which looks like an ordinary factor.
    if (g1 < 0 || g1 > 100 || g2 < 0 || g2 > 100)
        throw _failure(QStringLiteral("O desconto geral indicado no ficheiro não é válido."));
    // The second discount applies to what the first leaves, so 10 and 5 leave 85.5 %, not 85 %.
    const double factor = (1 - g1 / 100) * (1 - g2 / 100);
    const double base = net * factor;
    const double tax = vat * factor;
    const struct {
        const char16_t *member;
        double calculated;
        const char16_t *message;
    } checks[] = {
        {u"base", base, u"A base tributável calculada não corresponde ao PDF/XML."},
        {u"iva", tax, u"O IVA calculado não corresponde ao PDF/XML."},
        {u"total", base + tax, u"O total calculado não corresponde ao PDF/XML."},
    };
    // The first mismatch is the one reported, so a wrong base is named before the total it also
    // upsets.
    for (const auto &check : checks) {
        const double printed = number(head.value(QString::fromUtf16(check.member)));
        // A header figure that reads as 0 is not compared.
        if (printed == 0)
            continue;
        // Signs are ignored, so a document that prints its totals as negative still matches
        // positive line amounts. A difference of 0.02 is accepted, and the extra digits leave room
        // for floating-point error at exactly that limit.
        if (std::abs(std::abs(cents(check.calculated)) - std::abs(cents(printed))) > 0.02000001)
            throw _failure(QString::fromUtf16(check.message));
    }
}
