#include "screens/documents/document_editor_controller.h"

#include "screens/documents/document_editor_support.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/documents/document_rules.h"
#include "services/client/write_outcome.h"
#include "support/format_exception.h"
#include "texts/ferv_text.h"

#include <QPointer>
#include <QTimer>

// The lines of the document editor: the inline creator, its product search,
// the line dialog, and the line writes with their checks and confirmations.

using DocumentEditorSupport::isYes;
using DocumentEditorSupport::serviceError;

std::optional<QString> DocumentEditorController::_lineCheck(const Row &line, bool create)
{
    if (line.value(u"Referencia").trimmed().isEmpty())
        return FervText::tr(QStringLiteral("Selecione um produto/serviço."));
    for (const char16_t *key : {u"Quantidade", u"Preco", u"Desconto"}) {
        const QString name = QString::fromUtf16(key);
        if (const auto error = DocumentRules::decimalError(line.value(name), DocumentRules::lineRule(name))) {
            if (create)
                _fieldErrors.insert(QStringLiteral("Linha") + name, *error);
            return name + QStringLiteral(": ") + *error;
        }
    }
    if (!create && line.value(u"Numero_Linha_Documento").trimmed().isEmpty())
        return FervText::tr(QStringLiteral("Não é possível alterar: falta o identificador Numero_Linha_Documento."));
    return std::nullopt;
}

QCoro::Task<> DocumentEditorController::saveLine(Row line, bool create)
{
    const QString key = number();
    if (_isNew || key.isEmpty()) {
        // Nothing on the server yet: the line is kept here.
        const QString n = line.value(u"Linha").trimmed();
        qsizetype at = -1;
        if (!n.isEmpty()) {
            for (qsizetype i = 0; i < _lines.size(); ++i) {
                if (_lines[i].value(u"Linha") == n) {
                    at = i;
                    break;
                }
            }
        }
        if (create || at < 0) {
            line.insert(QStringLiteral("Linha"), n.isEmpty() ? QString::number(_lines.size() + 1) : n);
            _lines.append(line);
        } else {
            _lines[at] = line;
        }
        _recalculate();
        if (create)
            clearLineInputs();
        Q_EMIT changed();
        co_return;
    }
    if (_busy)
        co_return;
    QPointer<DocumentEditorController> self = this;
    _busy = true;
    for (const QString &name : QStringList{"LinhaQuantidade", "LinhaPreco", "LinhaDesconto"})
        _fieldErrors.remove(name);
    _setError(std::nullopt);
    std::exception_ptr failure;
    try {
        if (const auto problem = _lineCheck(line, create))
            throw FormatException(*problem);
        Row body{{QStringLiteral("Documento"), key}};
        if (!create)
            body.insert(QStringLiteral("Numero_Linha_Documento"), line.value(u"Numero_Linha_Documento").trimmed());
        for (const auto &[name, value] : line)
            body.insert(name, value);
        for (const QString &name : QStringList{"Quantidade", "Preco", "Desconto"})
            body.insert(name, line.value(name, "").trimmed().replace(u',', u'.'));
        if (create) {
            body.remove(u"Numero_Linha_Documento");
        } else {
            body.remove(u"Lote");
            body.remove(u"Total_Linha");
        }
        const QString action = create ? QStringLiteral("Document.Line.Create") : QStringLiteral("Document.Line.Update");
        const RowList rows = co_await _callbacks.execute(action, key, body);
        if (!self)
            co_return;
        if (create) {
            const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) {
                bool ok = false;
                const qlonglong id = row.value(u"Numero_Linha_Documento", "").trimmed().toLongLong(&ok);
                return ok && id > 0;
            });
            if (!confirmed)
                throw BrevantException(
                    QStringLiteral("A criação da linha não foi confirmada. Consulte as linhas antes de repetir."),
                    BrevantException::unconfirmed);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const WriteOutcomes::Settlement settled = co_await _settleLineWrite(
            failure, create ? WriteOutcomes::Change::added : WriteOutcomes::Change::changed);
        if (!self)
            co_return;
        if (settled.done() && create)
            clearLineInputs();
    } else {
        if (create)
            clearLineInputs();
        co_await _reload();
    }
    if (!self)
        co_return;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<WriteOutcomes::Settlement> DocumentEditorController::_settleLineWrite(std::exception_ptr failure,
                                                                                  WriteOutcomes::Change change)
{
    QPointer<DocumentEditorController> self = this;
    WriteOutcomes::Settlement settled = co_await WriteOutcomes::settle(
        failure, BrevantErrorText::forDisplay(failure), [this](const QString &text) { _setError(text); },
        [this, change] { return _rereadLines(change); });
    if (self)
        _setError(settled.text);
    co_return settled;
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorController::_rereadLines(WriteOutcomes::Change change)
{
    QPointer<DocumentEditorController> self = this;
    const RowList before = _lines;
    const bool read = co_await _reload();
    if (!self)
        co_return WriteOutcomes::Reread::unclear;
    if (!read)
        co_return WriteOutcomes::Reread::failed;
    co_return WriteOutcomes::compare(change, before, _lines);
}

QCoro::Task<> DocumentEditorController::deleteLine(Row line)
{
    const QString key = number();
    if (_isNew || key.isEmpty()) {
        const qsizetype at = _lines.indexOf(line);
        if (at >= 0)
            _lines.removeAt(at);
        _recalculate();
        Q_EMIT changed();
        co_return;
    }
    const QString id = line.value(u"Numero_Linha_Documento", "").trimmed();
    if (id.isEmpty()) {
        _setError(FervText::tr(QStringLiteral("Não é possível eliminar: falta o identificador Numero_Linha_Documento.")));
        co_return;
    }
    QPointer<DocumentEditorController> self = this;
    std::exception_ptr failure;
    try {
        Row body{{QStringLiteral("Documento"), key}, {QStringLiteral("Numero_Linha_Documento"), id}};
        for (const auto &[name, value] : line)
            body.insert(name, value);
        co_await _callbacks.execute(QStringLiteral("Document.Line.Delete"), key, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        co_await _settleLineWrite(failure, WriteOutcomes::Change::removed);
    else
        co_await _reload();
}

QCoro::Task<> DocumentEditorController::openLine(Row line)
{
    QPointer<DocumentEditorController> self = this;
    DocumentLineSetup setup;
    try {
        const RowList articles =
            co_await _callbacks.query(QStringLiteral("Catalog.Read"), line.value(u"Referencia", ""));
        if (articles.isEmpty())
            throw serviceError("O servidor não devolveu a ficha do artigo.");
        QString service = line.value(u"Servico", "");
        if (service.isEmpty()) {
            for (const Row &article : articles) {
                if (article.contains(u"Servico")) {
                    service = article.value(u"Servico");
                    break;
                }
            }
        }
        bool lock = false;
        if (!isYes(service)) {
            lock = std::any_of(articles.cbegin(), articles.cend(),
                               [](const Row &article) { return isYes(article.value(u"Stock", "")); });
        }
        setup = DocumentLineSetup{line, lock, list(List::vatCodes), list(List::warehouses)};
    } catch (...) {
        if (self)
            _fail(std::current_exception());
        co_return;
    }
    if (!self || !_presenters.line)
        co_return;
    const std::optional<Row> edited = co_await _presenters.line(setup);
    if (self && edited)
        co_await saveLine(*edited, false);
}

QCoro::Task<> DocumentEditorController::createLine()
{
    const QString quantity = field(QStringLiteral("LinhaQuantidade")).trimmed();
    const Row line{{QStringLiteral("Referencia"), field(QStringLiteral("LinhaProduto")).trimmed()},
                   {QStringLiteral("Descricao"), field(QStringLiteral("LinhaDescricao")).trimmed()},
                   {QStringLiteral("Quantidade"), quantity.isEmpty() ? QStringLiteral("1") : quantity},
                   {QStringLiteral("Preco"), field(QStringLiteral("LinhaPreco")).trimmed()},
                   {QStringLiteral("Desconto"), field(QStringLiteral("LinhaDesconto")).trimmed()},
                   {QStringLiteral("IVA"), field(QStringLiteral("LinhaIVA")).trimmed()}};
    return saveLine(line, true);
}

void DocumentEditorController::clearLineInputs()
{
    for (const char16_t *key : {u"LinhaEAN", u"LinhaProduto", u"LinhaDescricao", u"LinhaPreco", u"LinhaDesconto",
                                u"LinhaIVA"})
        _record.insert(QString::fromUtf16(key), QString(""));
    _record.insert(QStringLiteral("LinhaQuantidade"), QStringLiteral("1"));
    Q_EMIT changed();
}

void DocumentEditorController::scheduleInlineProductSearch(const QString &text)
{
    _inlineSearch->stop();
    if (text.trimmed().size() >= 3)
        _inlineSearch->start();
}

QCoro::Task<> DocumentEditorController::pickInlineProduct()
{
    if (_productPickerOpen)
        co_return;
    const QString text = field(QStringLiteral("LinhaProduto")).trimmed();
    if (text.size() < 3) {
        Q_EMIT notice(BrevantErrorText::localize(QStringLiteral("Digite pelo menos 3 caracteres."),
                                                 BrevantException::invalidRequest));
        co_return;
    }
    if (!_presenters.product)
        co_return;
    QPointer<DocumentEditorController> self = this;
    _inlineSearch->stop();
    _productPickerOpen = true;
    const Query query = _callbacks.query;
    RowPickRequest request;
    request.title = QStringLiteral("Pesquisar produto/serviço");
    request.hint = QStringLiteral("Referência ou descrição");
    request.query = text;
    request.minimum = 3;
    request.columns = {BvColumn{QStringLiteral("Referência"), {"Referencia", "Codigo"}},
                       BvColumn{QStringLiteral("Descrição"), {"Descricao", "Nome"}},
                       BvColumn{QStringLiteral("Preço"), {"Preco", "Preco_Venda", "Valor"}},
                       BvColumn{QStringLiteral("Existência"), {"Existencia", "Existências", "Stock", "Quantidade_Stock"}}};
    request.search = [query](QString typed) { return query(QStringLiteral("Catalog.Query"), std::move(typed)); };
    std::optional<Row> chosen;
    try {
        chosen = co_await _presenters.product(request);
    } catch (...) {
        chosen.reset();
    }
    if (!self)
        co_return;
    _productPickerOpen = false;
    if (chosen) {
        const Row &row = *chosen;
        _record.insert(QStringLiteral("LinhaProduto"), row.firstPresent(QStringList{"Referencia", "Codigo"}, ""));
        _record.insert(QStringLiteral("LinhaDescricao"), row.firstPresent(QStringList{"Descricao", "Nome"}, ""));
        _record.insert(QStringLiteral("LinhaPreco"), row.firstPresent(QStringList{"Preco", "Preco_Venda", "Valor"}, ""));
        const QString vat = row.firstNonBlank(QStringList{"Codigo_Iva_Empresa", "Codigo_IVA_Empresa", "IVA", "Iva"});
        const QList<LookupEntry> &codes = list(List::vatCodes);
        const bool known = std::any_of(codes.cbegin(), codes.cend(), [&vat](const LookupEntry &e) { return e.code == vat; });
        _record.insert(QStringLiteral("LinhaIVA"), known ? vat : QString(""));
    }
    Q_EMIT changed();
}
