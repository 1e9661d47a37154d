// The second half of the import: creating the document from a mapped
// analysis, storing file and analysis, and checking it against the server.
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_values.h"
#include "services/client/write_outcome.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

using namespace SupplierImportValues;

namespace {

// Only builds the exception; the callers write the throw themselves, so the end of a path stays
// visible where it happens.
BrevantException _failure(const QString &message)
{
    return BrevantException(message, BrevantException::serviceError);
}

// Used both on the reply to the creation and on the document read back, so that the two numbers
// compared come from the same lookup.
QString _documentKey(const Row &row)
{
    return SupplierImport::text(row, {QStringLiteral("Documento"), QStringLiteral("Numero"), QStringLiteral("Codigo")});
}

// Guards the number taken from the creation reply. "1042" passes; an empty text, "0", "-3", "12.5"
// or a value too large for 64 bits does not, because toLongLong clears ok or the value fails the
// test above zero.
bool _wholeAboveZero(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value > 0;
}

// A write of the chain that failed after it was sent. Not sent or refused:
// nothing was written and the failure keeps its own words. Sent without a
// usable answer: it may have been written, so the words say so and send the
// user to the document, never "try again".
[[noreturn]] void _endChain(const std::exception_ptr &failure, const QString &unknownWords)
{
    // Rethrowing the stored pointer keeps the exception's own type and message. Since neither
    // branch returns, a caller can go on after its failure test as if the write had succeeded.
    if (WriteOutcomes::ofFailure(failure) != WriteOutcome::unknown)
        std::rethrow_exception(failure);
    throw _failure(unknownWords);
}

// Whether the document read back after a confirmed update is the one
// imported: its number, the external reference and the document date (a
// prefix: the server may add a time).
bool _confirms(const Row &row, const QString &number, const QString &reference, const QString &date)
{
    // Number and reference must be equal, while the date need only begin the stored one:
    // "2024-03-05" accepts "2024-03-05 00:00:00". An empty date is a prefix of any text, so number
    // and reference then decide alone.
    return _documentKey(row) == number
        && SupplierImport::text(row, {QStringLiteral("Referencia_Externa"), QStringLiteral("Referencia")}) == reference
        && SupplierImport::text(row, {QStringLiteral("Data_Documento"), QStringLiteral("Data")}).startsWith(date);
}

// A date sent as a day, held with a time after it as the server may add.
bool _sameDay(const QString &held, const QString &sent)
{
    // Plain equality comes first, and it is the only way an empty date can match, since the prefix
    // test below refuses an empty day.
    if (WriteOutcomes::sameValue(held, sent))
        return true;
    const QString day = sent.trimmed();
    const QString stored = held.trimmed();
    // The size test comes before at(), which needs an index inside the text. The character after
    // the day must be a space or T: "2024-03-05T10:00" holds "2024-03-05", but "2024-03-051" does
    // not.
    return !day.isEmpty() && stored.size() > day.size() && stored.startsWith(day)
        && (stored.at(day.size()) == u' ' || stored.at(day.size()) == u'T');
}

// An amount the server keeps to the cent.
bool _sameCents(const QString &held, const QString &sent)
{
    // Both texts must read as numbers, so an empty or unreadable amount matches nothing, not even
    // another unreadable one. Otherwise they match on the rounded value: 12.504 and 12.50 are the
    // same amount.
    const std::optional<double> a = readNumber(held);
    const std::optional<double> b = readNumber(sent);
    return a && b && cents(*a) == cents(*b);
}

// The document read again after an update whose answer was lost: it shows
// the update when it holds every field sent, the emptied ones included.
QCoro::Task<WriteOutcomes::Reread> _updateShown(std::shared_ptr<SupplierImport> model, WriteOutcomes::Sent sent)
{
    // Model and sent come in by value because a coroutine keeps its parameters in its own frame;
    // references could dangle across this await. A reply that is empty or shows another number
    // leaves stored unset, so a different document never stands as proof of the update.
    const RowList read = co_await model->service->query(model->session, QStringLiteral("Supplier.Document.Read"), 0,
                                                        model->documentNumber);
    std::optional<Row> stored;
    if (!read.isEmpty() && _documentKey(read.first()) == model->documentNumber)
        stored = read.first();
    // What the document held before the update is not known: the update
    // counts only with every value sent held.
    co_return WriteOutcomes::changed(Row(), stored, sent);
}

// The server's totals as an adjust's fields name them.
Row _adjustedTotals(const SupplierImportValidation::Totals &totals)
{
    // Uses the same three names as _adjustWrite, which is what lets the server's totals be
    // compared by name with the values sent. Rename a field in one place and it must change in the
    // other.
    return Row{{QStringLiteral("Base_PDF"), numberText(totals.subtotal)},
               {QStringLiteral("IVA_PDF"), numberText(totals.iva)},
               {QStringLiteral("Total_PDF"), numberText(totals.total)}};
}

// The totals read again after an adjust whose answer was lost, against
// those the adjust was asked on.
QCoro::Task<WriteOutcomes::Reread> _adjustShown(std::shared_ptr<SupplierImport> model, Row opened,
                                                WriteOutcomes::Sent sent)
{
    // This replaces the model's validation record, so the totals on show are the ones just read,
    // whatever the comparison says. For that reason the caller has to take the opened totals
    // before this runs.
    co_await model->refreshValidation();
    if (!model->validation)
        co_return WriteOutcomes::Reread::unclear;
    co_return WriteOutcomes::changed(opened, _adjustedTotals(model->validation->document), sent);
}

// The sign is dropped because the validation record also holds magnitudes: a printed -50.00 is
// sent as 50.00 and compares with a server total of 50.00.
double _magnitude(const QJsonValue &value)
{
    return std::abs(SupplierImport::number(value));
}

} // namespace

// The text is put together by hand because QJsonObject sorts its members by key, which would lose
// the order written here. The analysis goes in unchanged, so it must already be one complete JSON
// value; an empty one would leave "pdf" without a value and the result would not parse.
QByteArray SupplierImportValidation::toJson(const QByteArray &analysisJson) const
{
    const auto totals = [](const Totals &values) {
        return "{\"subtotal\":" + jsonNumber(values.subtotal) + ",\"iva\":" + jsonNumber(values.iva)
            + ",\"total\":" + jsonNumber(values.total) + '}';
    };
    const auto flag = [](bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); };
    // A QJsonDocument takes only an array or an object at its top, so the string is wrapped in an
    // array to get Qt's escaping and the two brackets are then cut off: ["a"] becomes "a".
    const auto quoted = [](const QString &value) {
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    return "{\"fornecedor\":" + quoted(fornecedor) + ",\"documento\":" + quoted(documento) + ",\"pdf\":" + analysisJson
        + ",\"pdf_calculado\":" + totals(pdf) + ",\"documento_calculado\":" + totals(document)
        + ",\"validacao\":{\"subtotal\":" + flag(subtotalMatches) + ",\"iva\":" + flag(ivaMatches)
        + ",\"total\":" + flag(totalMatches) + ",\"resultado\":" + flag(resultado) + "}}";
}

// Shared by the creation and the update, so a field added here goes out with both. The dates and
// the external reference are not among them: only _updateWrite adds those, so until the update
// lands the document has neither.
Row SupplierImport::_documentFields() const
{
    const QJsonObject head = header();
    return Row{
        {QStringLiteral("Tipo"), documentType},
        {QStringLiteral("Tipo_Documento"), documentType},
        {QStringLiteral("Serie"), seriesCode},
        {QStringLiteral("Entidade"), supplierCode},
        {QStringLiteral("Moeda"), currency},
        {QStringLiteral("Armazem_Entrada"), entryWarehouse},
        {QStringLiteral("Armazem_Saida"), QString()},
        {QStringLiteral("Observacoes"), observations()},
        {QStringLiteral("DescontoGeral1"), numberText(number(head.value(QStringLiteral("desconto_geral1"))))},
        {QStringLiteral("DescontoGeral2"), numberText(number(head.value(QStringLiteral("desconto_geral2"))))},
    };
}

// Runs in commit before any request, so a gap in the mapping stops the import with nothing
// written.
void SupplierImport::_checkMapped() const
{
    if (supplierCode.isEmpty() || documentType.isEmpty() || seriesCode.isEmpty() || entryWarehouse.isEmpty())
        throw _failure(QStringLiteral("Indique fornecedor, tipo, série e armazém antes de importar."));
    for (int index = 0; index < lines.size(); ++index) {
        // QMap::value gives an empty string for a line without an entry, so a line never mapped
        // and one mapped to nothing fail alike. Lines are keyed from 0 but shown to the user from
        // 1.
        if (internalReferences.value(index).isEmpty())
            throw _failure(QStringLiteral("Falta o artigo interno da linha %1.").arg(index + 1));
        // A code of "0" counts as no VAT code, the same as an empty one.
        const QString vat = vatCodes.value(index);
        if (vat.isEmpty() || vat == u"0")
            throw _failure(QStringLiteral("Não existe IVA de %1% configurado para o fornecedor.")
                               .arg(text(lines.at(index), {QStringLiteral("iva_percentagem")})));
    }
}

// Four fields decide whether a call may run: createAttempted, documentNumber, updatePending and
// confirmed. A fresh import checks, looks for a duplicate, saves the mappings, creates the
// document and its lines, then hands over to _complete. A second call either resumes at _complete
// or is refused, so no path creates the document or its lines twice.
QCoro::Task<Row> SupplierImport::commit()
{
    // The coroutine frame owns this pointer, so the model outlives each await even if the caller
    // lets go of it. shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the model.
    auto keep = shared_from_this();
    // A creation still in flight, or one that ended without a usable number, leaves exactly this
    // pair of values, so a second call stops here.
    if (createAttempted && documentNumber.isEmpty())
        throw _failure(QStringLiteral("O servidor não confirmou a criação do documento."));
    if (confirmed)
        throw _failure(QStringLiteral("O documento já foi importado."));
    // A number without updatePending means that the lines may be incomplete, or that the update
    // landed and a later step failed. Going on could write lines or the file a second time.
    if (!documentNumber.isEmpty() && !updatePending)
        throw _failure(
            QStringLiteral("O documento foi criado. Abra-o para verificar as linhas; não repita a importação."));
    // Made with its lines, its update not borne out: from the update on.
    if (!documentNumber.isEmpty())
        co_return co_await _complete();
    validateCalculatedTotals();
    _checkMapped();

    const QString reference = externalReference();
    const Row findFields{{QStringLiteral("Entidade"), supplierCode},
                         {QStringLiteral("Tipo_Documento"), documentType},
                         {QStringLiteral("Referencia_Externa"), reference},
                         {QStringLiteral("Documento"), QStringLiteral("0")}};
    // Comes before the mappings and the creation, so a duplicate is refused while nothing has been
    // written yet. Any row in the reply counts as a duplicate.
    const RowList existing = co_await callReadOnly(QStringLiteral("FindDocument"), findFields);
    if (!existing.isEmpty())
        throw _failure(
            QStringLiteral("Já existe um documento fornecedor não anulado para esta entidade e referência externa."));
    // The mappings go before the creation so that a failure among them leaves createAttempted
    // false and documentNumber empty, and commit can then start again from the top.
    for (int index = 0; index < lines.size(); ++index) {
        const QJsonObject &line = lines.at(index);
        const Row mappingFields{
            {QStringLiteral("Entidade"), supplierCode},
            {QStringLiteral("Referencia_Externa"), text(line, {QStringLiteral("referencia_externa")})},
            {QStringLiteral("Referencia"), internalReferences.value(index)},
            {QStringLiteral("Descricao_Externa"), text(line, {QStringLiteral("descricao")})},
            {QStringLiteral("Unidade_Externa"), text(line, {QStringLiteral("unidade_externa")})},
            {QStringLiteral("Factor"), text(line, {QStringLiteral("factor")})},
            {QStringLiteral("Activo"), QStringLiteral("1")}};
        std::exception_ptr mappingFailure;
        try {
            co_await call(QStringLiteral("SaveMapping"), mappingFields);
        } catch (...) {
            mappingFailure = std::current_exception();
        }
        // A mapping is kept per supplier and external reference: saving it
        // again replaces it, so the import may go again.
        if (mappingFailure)
            _endChain(mappingFailure,
                      QStringLiteral("O servidor não deu uma resposta clara ao gravar a correspondência da linha %1. "
                                     "Nenhum documento foi criado: pode importar de novo.")
                          .arg(index + 1));
    }

    // Set before the request goes out, not after it: a second commit during the await, or after a
    // lost answer, must find it set.
    createAttempted = true;
    BrevantExecuteOptions createOptions{.fields = _documentFields()};
    RowList created;
    std::exception_ptr failure;
    try {
        created = co_await service->execute(session, QStringLiteral("Supplier.Document.Create"),
                                            std::move(createOptions));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing written: the import may be sent again. Sent without an
        // answer: the new document carries nothing a read could find it by
        // yet, so it stays barred until the user has checked.
        if (WriteOutcomes::ofFailure(failure) != WriteOutcome::unknown) {
            createAttempted = false;
            std::rethrow_exception(failure);
        }
        throw _failure(QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido criado. Veja "
                                      "os documentos do fornecedor antes de repetir a importação."));
    }
    // If the reply has no row or no usable number, createAttempted stays set with documentNumber
    // empty, so the next commit is refused rather than creating another document.
    const QString number = created.isEmpty() ? QString() : _documentKey(created.first());
    if (!_wholeAboveZero(number))
        throw _failure(QStringLiteral("O servidor não confirmou a criação do documento."));
    // Stored before the first line is written. If a line fails, the number remains with
    // updatePending false, which bars a repeat, and the messages can name the document.
    documentNumber = number;

    co_await _createLines();
    // Set only once every line has been accepted. From here a failed update leaves it true, and
    // the next commit skips straight to _complete.
    updatePending = true;
    co_return co_await _complete();
}

// Reached from a fresh commit or from a resumed one, and needs documentNumber and all the lines in
// place. The update runs first because it is the only step here that may be repeated.
QCoro::Task<Row> SupplierImport::_complete()
{
    auto keep = shared_from_this();
    co_await _update();
    // Cleared as soon as the update is borne out and before the file goes out. If attaching,
    // storing or reading back then fails, commit refuses to run again, so the file is not sent
    // twice.
    updatePending = false;
    if (attachFile)
        co_await _attach();

    const Row storeFields{{QStringLiteral("Documento"), documentNumber},
                          {QStringLiteral("Json"), QString::fromUtf8(analysisJson())}};
    std::exception_ptr storeFailure;
    try {
        co_await call(QStringLiteral("SaveValidation"), storeFields);
    } catch (...) {
        storeFailure = std::current_exception();
    }
    if (storeFailure)
        _endChain(storeFailure, QStringLiteral("O servidor não deu uma resposta clara: a análise pode ter sido guardada "
                                               "no documento %1. Abra-o para conferir.")
                                    .arg(documentNumber));
    // Differing totals do not stop the import: they are only recorded in validation, and canAdjust
    // reads them from there.
    co_await refreshValidation();

    const RowList read = co_await service->query(session, QStringLiteral("Supplier.Document.Read"), 0, documentNumber);
    if (read.isEmpty())
        throw _failure(QStringLiteral("Não foi possível confirmar o documento importado."));
    const Row &row = read.first();
    if (!_confirms(row, documentNumber, externalReference(), text(header(), {QStringLiteral("data_documento")})))
        throw _failure(QStringLiteral("Os dados do documento importado não foram confirmados. Abra-o para conferir."));
    // Set only after the document read back matches, so a failure in any earlier step leaves it
    // false.
    confirmed = true;
    co_return row;
}

QCoro::Task<> SupplierImport::_createLines()
{
    auto keep = shared_from_this();
    for (int index = 0; index < lines.size(); ++index) {
        const QJsonObject &line = lines.at(index);
        const Row lineFields{
            {QStringLiteral("Documento"), documentNumber},
            {QStringLiteral("Referencia"), internalReferences.value(index)},
            {QStringLiteral("Descricao"), text(line, {QStringLiteral("descricao")})},
            {QStringLiteral("Quantidade"), numberText(number(line.value(QStringLiteral("quantidade"))))},
            {QStringLiteral("Preco"), numberText(number(line.value(QStringLiteral("preco"))))},
            {QStringLiteral("Desconto1"), numberText(number(line.value(QStringLiteral("desconto1"))))},
            {QStringLiteral("Acrescimo"), QStringLiteral("0")},
            {QStringLiteral("Codigo_Iva_Empresa"), vatCodes.value(index)},
            {QStringLiteral("Categoria_Financeira"), text(line, {QStringLiteral("categoria_financeira")})},
            {QStringLiteral("Centro_Custo"), text(line, {QStringLiteral("centro_custo")})},
            {QStringLiteral("Chave"), text(line, {QStringLiteral("chave")})}};
        std::exception_ptr failure;
        try {
            co_await call(QStringLiteral("CreateLine"), lineFields);
        } catch (...) {
            failure = std::current_exception();
        }
        // No operation of the import reads lines back: a line that may be
        // there is checked by the user in the document, and the import is
        // never repeated, so it cannot go twice.
        if (failure)
            _endChain(failure, QStringLiteral("O servidor não deu uma resposta clara: a linha %1 pode ter sido criada "
                                              "no documento %2. Abra-o e confira as linhas; não repita a importação.")
                                   .arg(index + 1)
                                   .arg(documentNumber));
    }
}

// Starts from the creation's fields and adds the number, the dates and the supplier's reference.
// The values come from the model alone, so building it again for a repeated update gives the same
// write as long as the model is unchanged.
SupplierImport::Write SupplierImport::_updateWrite() const
{
    const QJsonObject head = header();
    const QString date = text(head, {QStringLiteral("data_documento")});
    const QString due = text(head, {QStringLiteral("data_vencimento")});
    const QString reference = externalReference();
    Row fields = _documentFields();
    fields.insert(QStringLiteral("Documento"), documentNumber);
    fields.insert(QStringLiteral("Data"), date);
    fields.insert(QStringLiteral("Data_Documento"), date);
    // Without a printed due date the document date stands in: a document dated 2024-03-05 is sent
    // as due on 2024-03-05.
    fields.insert(QStringLiteral("Data_Vencimento"), due.isEmpty() ? date : due);
    fields.insert(QStringLiteral("Referencia"), reference);
    fields.insert(QStringLiteral("Referencia_Externa"), reference);
    // The other names the document read may give a field under.
    static const QHash<QString, QStringList> otherNames{
        {QStringLiteral("Tipo"), {QStringLiteral("Tipo_Documento")}},
        {QStringLiteral("Tipo_Documento"), {QStringLiteral("Tipo")}},
        {QStringLiteral("DescontoGeral1"), {QStringLiteral("Desconto_Geral1")}},
        {QStringLiteral("DescontoGeral2"), {QStringLiteral("Desconto_Geral2")}},
        {QStringLiteral("Documento"), {QStringLiteral("Numero"), QStringLiteral("Codigo")}},
        {QStringLiteral("Data"), {QStringLiteral("Data_Documento")}},
        {QStringLiteral("Data_Documento"), {QStringLiteral("Data")}},
        {QStringLiteral("Data_Vencimento"), {QStringLiteral("Vencimento")}},
        {QStringLiteral("Referencia"), {QStringLiteral("Referencia_Externa")}},
        {QStringLiteral("Referencia_Externa"), {QStringLiteral("Referencia")}},
    };
    // These three compare with _sameDay, since a stored date may carry a time; the other fields
    // are given an empty comparison.
    static const QStringList days{QStringLiteral("Data"), QStringLiteral("Data_Documento"),
                                  QStringLiteral("Data_Vencimento")};
    WriteOutcomes::Sent sent;
    for (const auto &[name, value] : fields) {
        const QString key = name;
        // Each field is expected under its own name or one of its alternatives: Documento also as
        // Numero or Codigo, while Moeda, which has no entry in the table, gets its own name only.
        sent.add(QStringList{key} + otherNames.value(key), value,
                 days.contains(key) ? WriteOutcomes::Sent::Same(&_sameDay) : WriteOutcomes::Sent::Same());
    }
    return Write{std::move(fields), std::move(sent)};
}

// Returns normally only when the update was answered or the re-read shows it. Each other end
// throws, which leaves updatePending true in commit.
QCoro::Task<> SupplierImport::_update()
{
    auto keep = shared_from_this();
    Write update = _updateWrite();
    const WriteOutcomes::Sent sent = update.sent;
    // includeEmptyFields sends the blank values too, such as Armazem_Saida, and the re-read then
    // expects them to be blank as well.
    BrevantExecuteOptions options{.fields = std::move(update.fields), .includeEmptyFields = true, .query = documentNumber};
    // The failure is carried out of the handler because C++ does not allow co_await inside a catch
    // block, and settling it below has to await the re-read.
    std::exception_ptr failure;
    try {
        co_await service->execute(session, QStringLiteral("Supplier.Document.Update"), std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (WriteOutcomes::ofFailure(failure) != WriteOutcome::unknown)
        std::rethrow_exception(failure);
    // The document read back shows the update by every field it wrote:
    // held, it counts as done and the import goes on.
    const auto readBack = [keep, sent] { return _updateShown(keep, sent); };
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, {}, {}, readBack);
    if (settled.done())
        co_return;
    throw _failure(settled.text);
}

QCoro::Task<> SupplierImport::_attach()
{
    auto keep = shared_from_this();
    // Only the ending of the name decides, in either case: "F12.XML" is sent as XML, and every
    // other name as PDF.
    const QString type = fileName.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
        ? QStringLiteral("application/xml")
        : QStringLiteral("application/pdf");
    const Row fileFields{{QStringLiteral("Documento"), documentNumber},
                         {QStringLiteral("Ficheiro_Nome"), fileName},
                         {QStringLiteral("Ficheiro_Tamanho"), QString::number(fileSize)},
                         {QStringLiteral("Ficheiro_Descricao"), fileName},
                         {QStringLiteral("Ficheiro_Tipo"), type}};
    // The content is already Base64 and travels apart from the text fields, so it is not turned
    // into a QString. QByteArray shares its data, so passing it here does not copy the bytes.
    BrevantExecuteOptions options{.fields = fileFields,
                                  .base64Fields = {{QStringLiteral("Ficheiro_Conteudo"), fileContent}},
                                  .query = documentNumber};
    RowList stored;
    std::exception_ptr failure;
    try {
        stored = co_await service->execute(session, QStringLiteral("Supplier.Document.File.Save"), std::move(options));
    } catch (...) {
        failure = std::current_exception();
    }
    // No operation of the import reads a document's files back.
    if (failure)
        _endChain(failure, QStringLiteral("O servidor não deu uma resposta clara: o ficheiro pode ter sido anexado ao "
                                          "documento %1. Abra-o e veja os ficheiros antes de o anexar de novo.")
                               .arg(documentNumber));
    // One row naming a stored file is enough; an empty reply, or rows without a name, count as not
    // attached even though the request itself succeeded.
    bool attached = false;
    for (const Row &row : stored)
        attached = attached || !text(row, {QStringLiteral("Ficheiro")}).isEmpty();
    if (!attached)
        throw _failure(QStringLiteral("O servidor não confirmou o ficheiro anexado."));
}

QString SupplierImport::observations() const
{
    QString notes = text(header(), {QStringLiteral("observacoes")}).trimmed();
    if (!noticeWebsite.isEmpty()) {
        // The address is escaped so that its dots match only dots, and \s+ lets the printed
        // sentence break across lines.
        const QRegularExpression notice(
            QStringLiteral("Condi[çc]ões Gerais de Venda\\s+dispon[íi]vel para consultar no nosso website:\\s*")
                + QRegularExpression::escape(noticeWebsite),
            QRegularExpression::CaseInsensitiveOption);
        notes.remove(notice);
    }
    static const QRegularExpression runs(QStringLiteral("\\s{2,}"));
    // Done after the removal, which can leave spaces from both sides of the sentence together.
    // Only runs of two or more are joined: "A  B" becomes "A B", while a single line break between
    // two words stays.
    notes = notes.replace(runs, QStringLiteral(" ")).trimmed();
    QStringList parts;
    if (!notes.isEmpty())
        parts << notes;
    if (!fileName.isEmpty())
        parts << QStringLiteral("Importado de ") + fileName;
    // With both parts the text is the notes, a line break, then "Importado de fatura.pdf"; with
    // one part there is no line break, and with none the result is empty.
    return parts.join(u'\n');
}

bool SupplierImport::canAdjust() const
{
    // confirmed is not asked for, so a document whose final read-back failed can still be
    // adjusted. The optional is tested before it is dereferenced.
    return !documentNumber.isEmpty() && validation && !validation->resultado;
}

SupplierImport::Write SupplierImport::_adjustWrite() const
{
    const QJsonObject head = header();
    const Row totals{{QStringLiteral("Base_PDF"), numberText(_magnitude(head.value(QStringLiteral("base"))))},
                     {QStringLiteral("IVA_PDF"), numberText(_magnitude(head.value(QStringLiteral("iva"))))},
                     {QStringLiteral("Total_PDF"), numberText(_magnitude(head.value(QStringLiteral("total"))))}};
    Row fields{{QStringLiteral("Documento"), documentNumber}};
    WriteOutcomes::Sent sent;
    // Only the three totals go into sent. Documento is left out because the totals read back, as
    // _adjustedTotals builds them, do not carry it.
    for (const auto &[name, value] : totals) {
        fields.insert(name, value);
        sent.add(name, value, &_sameCents);
    }
    return Write{std::move(fields), std::move(sent)};
}

// Sends the printed totals to the server and ends with a fresh validation record when the answer
// is clear. A refused write passes on its own failure; one without an answer is judged by reading
// the totals again.
QCoro::Task<> SupplierImport::adjust()
{
    auto keep = shared_from_this();
    const Write adjustment = _adjustWrite();
    // The totals the adjust was asked on, as last read.
    const Row opened = validation ? _adjustedTotals(validation->document) : Row();
    std::exception_ptr failure;
    try {
        co_await call(QStringLiteral("Adjust"), adjustment.fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The old record still describes the totals before the adjust, so canAdjust would go on
        // answering from them without this.
        co_await refreshValidation();
        co_return;
    }
    if (WriteOutcomes::ofFailure(failure) != WriteOutcome::unknown)
        std::rethrow_exception(failure);
    // The totals read again tell whether it was made: holding the printed
    // ones, it counts as done; still as they were, it was not; a second
    // "Ajustar" is offered only on what the re-read shows.
    const WriteOutcomes::Sent sent = adjustment.sent;
    // The copies made here are handed on by value, so the coroutine started by the lambda depends
    // on nothing in this frame.
    const auto readBack = [keep, opened, sent] { return _adjustShown(keep, opened, sent); };
    const WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(failure, {}, {}, readBack);
    if (settled.done())
        co_return;
    // The three messages differ in what the user may do next: adjust again when the totals were
    // read and do not show the change, but look at the document first when they could not be read.
    if (settled.reread == WriteOutcomes::Reread::notShown)
        throw _failure(QStringLiteral("O servidor não deu uma resposta clara e os totais lidos de novo ainda diferem do "
                                      "PDF/XML: o ajuste não foi feito. Pode ajustar de novo."));
    if (settled.reread == WriteOutcomes::Reread::unclear)
        throw _failure(settled.text);
    throw _failure(QStringLiteral("O servidor não deu uma resposta clara: o ajuste pode ter sido feito e não foi possível "
                                  "ler os totais de novo. Abra o documento para conferir antes de ajustar de novo."));
}

// Compares the printed header amounts with the server's totals for documentNumber, which must
// already be set.
QCoro::Task<> SupplierImport::refreshValidation()
{
    auto keep = shared_from_this();
    const Row totalFields{{QStringLiteral("Documento"), documentNumber}};
    const RowList totals = co_await callReadOnly(QStringLiteral("Total"), totalFields);
    if (totals.isEmpty())
        throw _failure(QStringLiteral("Não foi possível obter o total calculado pelo servidor."));
    const QJsonObject head = header();
    const Row &row = totals.first();
    // A missing or unreadable amount becomes 0 instead of an error, so against a printed amount
    // other than zero it shows up as a difference.
    const auto rowNumber = [&row](const char16_t *key) {
        return readNumber(text(row, {QString::fromUtf16(key)})).value_or(0);
    };
    SupplierImportValidation record;
    record.fornecedor = text(head, {QStringLiteral("fornecedor_nome"), QStringLiteral("fornecedor_nif")});
    record.documento = documentNumber;
    record.pdf = {std::abs(cents(number(head.value(QStringLiteral("base"))))),
                  std::abs(cents(number(head.value(QStringLiteral("iva"))))),
                  std::abs(cents(number(head.value(QStringLiteral("total")))))};
    // The subtotal is debit less credit with the sign dropped: 0 and 50 give 50, which matches a
    // printed 50 or -50. Rounding after the subtraction also clears the tiny error that doubles
    // leave behind, as in 0.3 - 0.1.
    record.document = {std::abs(cents(rowNumber(u"Valor_Debito") - rowNumber(u"Valor_Credito"))),
                       std::abs(cents(rowNumber(u"Valor_Impostos"))), std::abs(cents(rowNumber(u"Valor_Total")))};
    // Comparing doubles with == works here because both sides went through cents; an amount that
    // skipped that step could differ in its last bits and never match.
    record.subtotalMatches = record.pdf.subtotal == record.document.subtotal;
    record.ivaMatches = record.pdf.iva == record.document.iva;
    record.totalMatches = record.pdf.total == record.document.total;
    record.resultado = record.subtotalMatches && record.ivaMatches && record.totalMatches;
    // Assigned whole at the end, so a request that fails leaves the previous record as it was.
    validation = record;
}
