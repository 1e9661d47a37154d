/*
 * Creates, changes and deletes a document's lines, and fills the inline line inputs from a product
 * search. A document that is new or has no number keeps its lines in the editor's own list and is
 * totalled here; for any other, the write goes to the service and the editor's reload brings the
 * result back. A write that fails goes through _settleLineWrite, whose read-back compares the
 * lines from before with those on the server. The record, stored lines, error text and busy flag
 * belong to the editor, which owns this object, so code resuming after a wait must know the editor
 * is alive before touching either.
 */
#include "screens/documents/document_editor_lines.h"

#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_support.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/captured_rows.h"
#include "services/documents/document_record.h"
#include "services/documents/document_rules.h"
#include "services/documents/document_writes.h"
#include "support/format_exception.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

using DocumentEditorSupport::isYes;

DocumentEditorLines::DocumentEditorLines(DocumentEditorController &editor)
    : _editor(editor), _inlineSearch(new QTimer(&editor))
{
    // Single shot, so one pause in typing starts one search; scheduleInlineProductSearch()
    // restarts the wait on each edit.
    _inlineSearch->setSingleShot(true);
    _inlineSearch->setInterval(300);
    // The conditions are tested when the timer fires, not when it is set: within the 300 ms a save
    // may have begun, the picker opened or the document closed.
    QObject::connect(_inlineSearch, &QTimer::timeout, &editor, [this, &editor] {
        if (!editor.busy() && !_productPickerOpen && editor.acceptsChanges())
            TaskStarter::start(&editor, pickInlineProduct());
    });
}

// Used for lines held only here. The totals come first, because the duplicate value is filled from
// the record they update.
void DocumentEditorLines::_recalculate()
{
    DocumentRecord::recalculateTotals(_editor._record, _editor._lines);
    DocumentRecord::fillDuplicateValue(_editor._record);
}

// Returns the first problem found, or none when the line may go out. For a creation, a bad number
// also marks its inline input: an error in Preco is stored under LinhaPreco and returned as
// "Preco: " plus the message. An update gets only the returned text, since its values were typed
// in the dialog.
std::optional<QString> DocumentEditorLines::_lineCheck(const Row &line, bool create)
{
    if (line.value(u"Referencia").trimmed().isEmpty())
        return FervText::tr(QStringLiteral("Selecione um produto/serviço."));
    for (const char16_t *key : {u"Quantidade", u"Preco", u"Desconto"}) {
        const QString name = QString::fromUtf16(key);
        if (const auto error = DocumentRules::decimalError(line.value(name), DocumentRules::lineRule(name))) {
            if (create)
                _editor._fieldErrors.insert(QStringLiteral("Linha") + name, *error);
            return name + QStringLiteral(": ") + *error;
        }
    }
    // The identifier is asked of updates only; a line being created has none yet.
    if (!create && line.value(u"Numero_Linha_Documento").trimmed().isEmpty())
        return FervText::tr(QStringLiteral("Não é possível alterar: falta o identificador Numero_Linha_Documento."));
    return std::nullopt;
}

// Puts a line into the local list. An update replaces the first line with the same Linha number; a
// creation, or an update whose number is blank or not found, is appended.
void DocumentEditorLines::_keepLocally(Row line, bool create)
{
    RowList &lines = _editor._lines;
    const QString n = line.value(u"Linha").trimmed();
    qsizetype at = -1;
    if (!n.isEmpty()) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].value(u"Linha") == n) {
                at = i;
                break;
            }
        }
    }
    if (create || at < 0) {
        // A number the line already carries is kept; a blank one becomes the count plus one, so
        // the first line of an empty document gets "1".
        line.insert(QStringLiteral("Linha"), n.isEmpty() ? QString::number(lines.size() + 1) : n);
        lines.append(line);
    } else {
        lines[at] = line;
    }
    _recalculate();
    if (create)
        clearLineInputs();
    Q_EMIT _editor.changed();
}

QCoro::Task<> DocumentEditorLines::saveLine(Row line, bool create)
{
    co_await _saveLine(std::move(line), create);
}

// Returns true once the line is written or kept locally, and false when it was refused, failed or
// could not be confirmed. openLine() relies on this to decide whether the dialog opens again.
QCoro::Task<bool> DocumentEditorLines::_saveLine(Row line, bool create)
{
    DocumentEditorController &editor = _editor;
    const QString key = editor.number();
    if (editor.isNew() || key.isEmpty()) {
        // Nothing on the server yet.
        _keepLocally(std::move(line), create);
        co_return true;
    }
    if (editor.busy() || !editor.acceptsChanges())
        co_return false;
    const QPointer<DocumentEditorController> self = &editor;
    // Set before the first wait, so that a second save cannot start meanwhile. setErrorText()
    // below emits changed(), which lets the views see the flag.
    editor._busy = true;
    for (const QString &name : QStringList{"LinhaQuantidade", "LinhaPreco", "LinhaDesconto"})
        editor._fieldErrors.remove(name);
    editor.setErrorText(std::nullopt);
    const std::optional<QString> problem = _lineCheck(line, create);
    // An update is told on the line as last read; a creation against the
    // lines as it goes out.
    std::optional<RowList> before = editor._storedLines;
    std::optional<Row> stored;
    for (const Row &held : editor._storedLines) {
        if (!create && DocumentWrites::lineKey(held) == DocumentWrites::lineKey(line))
            stored = held;
    }
    // Read afresh because the stored lines may be old: a line added elsewhere since then would
    // look like the one created here. If the read fails, `before` is empty and a lost reply stays
    // unclear.
    if (create && !problem)
        before = co_await whileAlive(&editor, _readLines(key));
    const DocumentWrite write = DocumentWrites::line(key, line, create, stored);
    const WriteOutcomes::Expected expected = create ? DocumentWrites::lineCreated(write)
                                                    : DocumentWrites::lineUpdated(DocumentWrites::lineKey(line), write);
    std::exception_ptr failure;
    try {
        // A failed check is thrown in place of the request, so its text reaches the user by the
        // same path as a failed write.
        if (problem)
            throw FormatException(*problem);
        if (create)
            co_await editor._service.createLine(key, write);
        else
            co_await editor._service.updateLine(key, write);
    } catch (...) {
        failure = std::current_exception();
    }
    // This object goes with the editor, so nothing of either may be touched once it is gone.
    if (!self)
        co_return false;
    // The write alone decides this: if the reload below fails, the line still counts as written
    // and is not offered for editing again.
    bool written = !failure;
    if (failure) {
        const WriteOutcomes::Settlement settled = co_await _settleLineWrite(failure, expected, before);
        written = settled.done();
        // Inputs are cleared only once the line is known to be written; otherwise the typed values
        // stay for another try. This branch has no reload of its own, as the read-back does one.
        if (written && create)
            clearLineInputs();
    } else {
        if (create)
            clearLineInputs();
        co_await whileAlive(&editor, editor.reload());
    }
    editor._busy = false;
    Q_EMIT editor.changed();
    co_return written;
}

// A failed read gives none rather than an empty list, which would pass for a document without
// lines.
QCoro::Task<std::optional<RowList>> DocumentEditorLines::_readLines(QString key)
{
    const CapturedRows read = co_await captureRows(_editor._service.lines(std::move(key)));
    if (read.error)
        co_return std::nullopt;
    co_return read.rows;
}

// Shows the texts settle() reports while it works, then its final one. `before` is held by value,
// because the read-back's reload replaces the editor's stored lines.
QCoro::Task<WriteOutcomes::Settlement> DocumentEditorLines::_settleLineWrite(std::exception_ptr failure,
                                                                             WriteOutcomes::Expected expected,
                                                                             std::optional<RowList> before)
{
    DocumentEditorController &editor = _editor;
    const auto readBack = [this, expected, before] { return _rereadLines(expected, before); };
    WriteOutcomes::Settlement settled = co_await whileAlive(
        &editor, WriteOutcomes::settle(
                     failure, BrevantErrorText::forDisplay(failure),
                     [&editor](const QString &text) { editor.setErrorText(text); }, readBack));
    editor.setErrorText(settled.text);
    co_return settled;
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorLines::_rereadLines(WriteOutcomes::Expected expected,
                                                                    std::optional<RowList> before)
{
    DocumentEditorController &editor = _editor;
    // Also false when a newer reload overtook this one: its lines were then not applied, and there
    // is nothing to compare.
    const bool read = co_await whileAlive(&editor, editor.reload());
    if (!read)
        co_return WriteOutcomes::Reread::failed;
    // Without the lines as the write went out, a new one cannot be told.
    if (!before)
        co_return WriteOutcomes::Reread::unclear;
    co_return expected.in(*before, editor._storedLines);
}

QCoro::Task<> DocumentEditorLines::deleteLine(Row line)
{
    DocumentEditorController &editor = _editor;
    const QString key = editor.number();
    if (editor.isNew() || key.isEmpty()) {
        // Without a server identifier to go by, the line is found by comparing whole rows, and
        // only the first equal one is removed.
        const qsizetype at = editor._lines.indexOf(line);
        if (at >= 0)
            editor._lines.removeAt(at);
        _recalculate();
        Q_EMIT editor.changed();
        co_return;
    }
    if (!editor.acceptsChanges())
        co_return;
    const QString id = line.value(u"Numero_Linha_Documento", "").trimmed();
    if (id.isEmpty()) {
        editor.setErrorText(
            FervText::tr(QStringLiteral("Não é possível eliminar: falta o identificador Numero_Linha_Documento.")));
        co_return;
    }
    const QPointer<DocumentEditorController> self = &editor;
    std::exception_ptr failure;
    try {
        co_await editor._service.deleteLine(key, line);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        co_await _settleLineWrite(failure, DocumentWrites::lineDeleted(line), editor._storedLines);
    else
        co_await editor.reload();
}

// Reads the line's article, then shows the dialog until the user goes back or the line is written.
// If the article cannot be read, the dialog does not open and the error line says why.
QCoro::Task<> DocumentEditorLines::openLine(Row line)
{
    DocumentEditorController &editor = _editor;
    if (!editor.acceptsChanges())
        co_return;
    const QPointer<DocumentEditorController> self = &editor;
    DocumentLineSetup setup;
    try {
        const DocumentArticle article = co_await editor._service.article(line.value(u"Referencia", ""));
        // The line's own Servico takes precedence; the article's is used only when the line has
        // none. The description is locked when that value is not a yes and the article has its
        // stock flag set.
        QString service = line.value(u"Servico", "");
        if (service.isEmpty())
            service = article.service;
        const bool lock = !isYes(service) && article.stock;
        setup = DocumentLineSetup{line, lock, editor.lookups().list(DocumentList::vatCodes),
                                  editor.lookups().list(DocumentList::warehouses)};
    } catch (...) {
        if (self)
            editor.setErrorText(BrevantErrorText::forDisplay(std::current_exception()));
        co_return;
    }
    if (!self || !editor._presenters.line)
        co_return;
    while (true) {
        const std::optional<Row> edited = co_await whileAlive(&editor, editor._presenters.line(setup));
        if (!edited)
            co_return;
        const bool written = co_await whileAlive(&editor, _saveLine(*edited, false));
        if (written)
            co_return;
        // The dialog opens again with the values just typed, not the original line, and with the
        // error text the failed save left.
        setup.line = *edited;
        setup.message = editor.errorText();
    }
}

// Not a coroutine itself: the inputs are read at once, and saveLine() takes its own copy of the
// row, so the task does not depend on this local.
QCoro::Task<> DocumentEditorLines::createLine()
{
    const auto input = [this](const char *key) { return _editor.field(QString::fromLatin1(key)).trimmed(); };
    const QString quantity = input("LinhaQuantidade");
    const Row line{{QStringLiteral("Referencia"), input("LinhaProduto")},
                   {QStringLiteral("Descricao"), input("LinhaDescricao")},
                   {QStringLiteral("Quantidade"), quantity.isEmpty() ? QStringLiteral("1") : quantity},
                   {QStringLiteral("Preco"), input("LinhaPreco")},
                   {QStringLiteral("Desconto"), input("LinhaDesconto")},
                   {QStringLiteral("IVA"), input("LinhaIVA")}};
    return saveLine(line, true);
}

// Inserts straight into the record, since setField() ignores keys it does not yet hold and would
// emit changed() for each. The quantity returns to "1", the value createLine() also uses for a
// blank one.
void DocumentEditorLines::clearLineInputs()
{
    Row &record = _editor._record;
    for (const char16_t *key : {u"LinhaEAN", u"LinhaProduto", u"LinhaDescricao", u"LinhaPreco", u"LinhaDesconto",
                                u"LinhaIVA"})
        record.insert(QString::fromUtf16(key), QString(""));
    record.insert(QStringLiteral("LinhaQuantidade"), QStringLiteral("1"));
    Q_EMIT _editor.changed();
}

void DocumentEditorLines::scheduleInlineProductSearch(const QString &text)
{
    // Stopped even when the text is now too short, so cutting "abc" to "ab" also drops the search
    // already waiting. Outer spaces do not count towards the three characters.
    _inlineSearch->stop();
    if (text.trimmed().size() >= 3)
        _inlineSearch->start();
}

QCoro::Task<> DocumentEditorLines::pickInlineProduct()
{
    DocumentEditorController &editor = _editor;
    if (_productPickerOpen || !editor.acceptsChanges())
        co_return;
    const QString text = editor.field(QStringLiteral("LinhaProduto")).trimmed();
    if (text.size() < 3) {
        Q_EMIT editor.notice(BrevantErrorText::localize(QStringLiteral("Digite pelo menos 3 caracteres."),
                                                        BrevantException::invalidRequest));
        co_return;
    }
    if (!editor._presenters.product)
        co_return;
    // A search still waiting is dropped, as this call answers it.
    _inlineSearch->stop();
    _productPickerOpen = true;
    // The search closure holds its own copy of the service, so it does not reach through the
    // editor while the picker is open.
    const DocumentService documents = editor._service;
    RowPickRequest request;
    request.title = QStringLiteral("Pesquisar produto/serviço");
    request.hint = QStringLiteral("Referência ou descrição");
    request.query = text;
    request.minimum = 3;
    request.columns = {BvColumn{QStringLiteral("Referência"), {"Referencia", "Codigo"}},
                       BvColumn{QStringLiteral("Descrição"), {"Descricao", "Nome"}},
                       BvColumn{QStringLiteral("Preço"), {"Preco", "Preco_Venda", "Valor"}},
                       BvColumn{QStringLiteral("Existência"), {"Existencia", "Existências", "Stock", "Quantidade_Stock"}}};
    request.search = [documents](QString typed) { return documents.searchArticles(std::move(typed)); };
    const QPointer<DocumentEditorController> self = &editor;
    std::optional<Row> chosen;
    try {
        chosen = co_await editor._presenters.product(request);
    } catch (...) {
        // A picker that fails counts as one closed without a choice: the inputs stay as typed.
        chosen.reset();
    }
    if (!self)
        co_return;
    _productPickerOpen = false;
    if (chosen) {
        Row &record = editor._record;
        const Row &row = *chosen;
        record.insert(QStringLiteral("LinhaProduto"), row.firstPresent(QStringList{"Referencia", "Codigo"}, ""));
        record.insert(QStringLiteral("LinhaDescricao"), row.firstPresent(QStringList{"Descricao", "Nome"}, ""));
        record.insert(QStringLiteral("LinhaPreco"), row.firstPresent(QStringList{"Preco", "Preco_Venda", "Valor"}, ""));
        const QString vat = row.firstNonBlank(QStringList{"Codigo_Iva_Empresa", "Codigo_IVA_Empresa", "IVA", "Iva"});
        const QList<LookupEntry> &codes = editor.lookups().list(DocumentList::vatCodes);
        // The article's VAT code is taken only if the loaded list has it; otherwise, or while that
        // list is empty, the input is left blank.
        const bool known = std::any_of(codes.cbegin(), codes.cend(), [&vat](const LookupEntry &e) { return e.code == vat; });
        record.insert(QStringLiteral("LinhaIVA"), known ? vat : QString(""));
    }
    Q_EMIT editor.changed();
}
