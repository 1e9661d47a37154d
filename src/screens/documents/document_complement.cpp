#include "screens/documents/document_complement.h"

#include "platform/file_chooser.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_support.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "services/documents/customer_document_aeat.h"
#include "services/documents/document_complement_rules.h"
#include "services/documents/document_record.h"
#include "services/documents/document_rules.h"
#include "services/entities/entity_files.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <algorithm>

namespace {

const QString _documentKey = QStringLiteral("Documento");

} // namespace

DocumentComplement::DocumentComplement(DocumentEditorController *editor) : QObject(editor), _editor(editor) {}

void DocumentComplement::setDeliveryNow(const QDateTime &now)
{
    const DocumentComplementRules::Moment moment = DocumentComplementRules::deliveryMoment(now);
    _editor->setField(QStringLiteral("Data_Carga"), moment.date);
    _editor->setField(QStringLiteral("Data_Entrega"), moment.date);
    _editor->setField(QStringLiteral("Hora_Carga"), moment.time);
    _editor->setField(QStringLiteral("Hora_Entrega"), moment.time);
}

QCoro::Task<> DocumentComplement::saveSeal()
{
    const QString key = _editor->number();
    const QString seal = _editor->field(QStringLiteral("Lacre_Numero")).trimmed();
    if (key.isEmpty() || seal.isEmpty() || !_editor->beginWork())
        co_return;
    QPointer<DocumentComplement> self = this;
    const QString section = QStringLiteral("Document.Seal.Query");
    const std::optional<RowList> before = _editor->sections().rows(section);
    std::exception_ptr failure;
    try {
        const Row fields{{_documentKey, key}, {QStringLiteral("Lacres"), seal}};
        co_await _editor->executeCallback()(QStringLiteral("Document.Seal.Save"), key, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    bool done = !failure;
    if (failure) {
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, _editor->sections().settleWrite(failure, BrevantErrorText::forDisplay(failure), section,
                                                  WriteOutcomes::Change::added, before));
        done = settled.done();
    }
    if (done) {
        _editor->setField(QStringLiteral("Lacre_Numero"), QString(""));
        _editor->setField(QStringLiteral("Lacre_Quantidade"), QString(""));
        if (!failure)
            co_await whileAlive(this, _editor->sections().load(section));
    }
    _editor->endWork();
}

QCoro::Task<> DocumentComplement::chooseFile()
{
    QPointer<DocumentComplement> self = this;
    const std::shared_ptr<FileChooser> chooser = FileChooser::instance();
    try {
        const std::optional<QString> path = co_await whileAlive(this, chooser->openFile({}));
        if (!path)
            co_return;
        // The size is checked before anything is read.
        const EntityFiles::ChosenFile file = EntityFiles::read(*path);
        _chosenFile = file.contents;
        _editor->setField(QStringLiteral("Ficheiro_Nome"), file.name);
        _editor->setField(QStringLiteral("Ficheiro_Tipo"), DocumentComplementRules::attachmentType(file.name));
    } catch (...) {
        // Gone while the chooser was open: nobody to tell.
        if (self)
            _editor->setErrorText(FervText::tr(QStringLiteral("Erro ao selecionar ficheiro: "))
                                  + BrevantErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> DocumentComplement::saveFile()
{
    const QString key = _editor->number();
    if (key.isEmpty() || !_chosenFile) {
        Q_EMIT _editor->notice(FervText::tr(QStringLiteral("Escolha primeiro o ficheiro a anexar.")));
        co_return;
    }
    if (!_editor->beginWork())
        co_return;
    QPointer<DocumentComplement> self = this;
    const QString section = QStringLiteral("Document.File.Query");
    const std::optional<RowList> before = _editor->sections().rows(section);
    std::exception_ptr failure;
    try {
        const Row fields{
            {_documentKey, key},
            {QStringLiteral("Ficheiro_Nome"), _editor->field(QStringLiteral("Ficheiro_Nome")).trimmed()},
            {QStringLiteral("Ficheiro_Tipo"), _editor->field(QStringLiteral("Ficheiro_Tipo")).trimmed()},
            {QStringLiteral("Ficheiro_Descricao"), _editor->field(QStringLiteral("Ficheiro_Descricao")).trimmed()},
            {QStringLiteral("Ficheiro_Tamanho"), QString::number(_chosenFile->size())},
            {QStringLiteral("Ficheiro_Conteudo"), QString::fromLatin1(_chosenFile->toBase64())},
        };
        const RowList rows = co_await _editor->executeCallback()(QStringLiteral("Document.File.Save"), key, fields);
        const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [](const Row &row) {
            return !row.firstNonBlank({u"Ficheiro"}).isEmpty();
        });
        if (!confirmed)
            throw BrevantException(
                QStringLiteral("O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."),
                BrevantException::unconfirmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    bool done = !failure;
    if (failure) {
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, _editor->sections().settleWrite(
                      failure,
                      FervText::tr(QStringLiteral("Erro ao anexar ficheiro: ")) + BrevantErrorText::forDisplay(failure),
                      section, WriteOutcomes::Change::added, before));
        done = settled.done();
    }
    if (done) {
        _chosenFile.reset();
        for (const char16_t *name : {u"Ficheiro_Nome", u"Ficheiro_Tipo", u"Ficheiro_Descricao"})
            _editor->setField(QString::fromUtf16(name), QString(""));
        if (!failure)
            co_await whileAlive(this, _editor->sections().load(section));
    }
    _editor->endWork();
}

QCoro::Task<> DocumentComplement::createDuplicates()
{
    const QString key = _editor->number();
    if (key.isEmpty() || _editor->busy())
        co_return;
    if (const auto message = DocumentComplementRules::duplicateCheck(_editor->record())) {
        _editor->setErrorText(*message);
        co_return;
    }
    if (const auto refused = DocumentRules::headerNumberError(_editor->record())) {
        _editor->setErrorText(*refused);
        co_return;
    }
    const int quantity = DocumentComplementRules::duplicateQuantity(_editor->record()).value_or(0);
    if (!_editor->beginWork())
        co_return;
    _editor->setErrorText(std::nullopt);
    QPointer<DocumentComplement> self = this;
    const QString section = QStringLiteral("Document.Duplicate.Query");
    const std::optional<RowList> before = _editor->sections().rows(section);
    std::exception_ptr failure;
    try {
        Row fields{{_documentKey, key}};
        for (const auto &[name, value] : DocumentRecord::headerBody(_editor->record()))
            fields.insert(name, value);
        fields.insert(_documentKey, key);
        const RowList rows =
            co_await _editor->executeCallback()(QStringLiteral("Document.Duplicate.Create"), key, fields);
        const bool confirmed = std::any_of(rows.cbegin(), rows.cend(), [&](const Row &row) {
            bool ok = false;
            const int made = row.value(u"Quantidade_Criada", "").trimmed().toInt(&ok);
            return row.value(u"Documento", "").trimmed() == key && ok && made == quantity;
        });
        if (!confirmed)
            throw BrevantException(
                QStringLiteral("O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."),
                BrevantException::unconfirmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The bills are replaced as a whole: a list that differs shows them made.
    if (failure)
        co_await whileAlive(this, _editor->sections().settleWrite(failure, BrevantErrorText::forDisplay(failure),
                                                                  section, WriteOutcomes::Change::changed, before));
    else
        co_await whileAlive(this, _editor->sections().load(section));
    _editor->endWork();
}

QCoro::Task<> DocumentComplement::confirmCommand(QString action, QString title, QPointer<QWidget> parent)
{
    if (_editor->busy())
        co_return;
    if (const auto held = _editor->actions().heldCommand(action)) {
        _editor->setErrorText(*held);
        co_return;
    }
    const bool needsDestination = action == u"Document.Move" || action == u"Document.Copy";
    if (needsDestination && _editor->field(QStringLiteral("ComandoEntidadeDestino")).trimmed().isEmpty()) {
        _editor->setErrorText(BrevantErrorText::localize(QStringLiteral("Selecione a entidade de destino."),
                                                         BrevantException::invalidRequest));
        co_return;
    }
    if (action != u"Document.Line.Copy") {
        const bool confirmed = co_await whileAlive(
            this, Dialogs::instance()->confirm(
                      parent, FervText::tr(title), FervText::tr(QStringLiteral("Confirma a operação neste documento?")),
                      FervText::tr(QStringLiteral("Confirmar")), FervText::tr(QStringLiteral("Cancelar"))));
        if (!confirmed)
            co_return;
    }
    co_await _editor->actions().runCommand(action);
}

bool DocumentComplement::showsAeat() const
{
    return customerDocumentShowsAeat(_editor->company(), _editor->field(QStringLiteral("Tipo")));
}
