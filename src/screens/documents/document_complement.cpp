/*
 * Carries out the document editor's side tasks: seals, attached files, duplicates and confirmed
 * commands. A write claims the editor with beginWork(), reads the section's rows, sends the
 * request, and then either reloads the section or hands the failure and the earlier rows to
 * settleWrite(), which decides whether the write took place. endWork() closes the sequence. Field
 * values and error texts live in the editor; this class keeps the bytes of the chosen file.
 */
#include "screens/documents/document_complement.h"


#include "platform/file_chooser.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_support.h"
#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/write_outcome.h"
#include "services/documents/customer_document_aeat.h"
#include "services/documents/document_complement_rules.h"
#include "services/documents/document_rules.h"
#include "services/documents/document_writes.h"
#include "services/entities/entity_files.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <algorithm>

namespace {

// The server answered, without the confirmation the write needs.
bool _answeredUnconfirmed(std::exception_ptr failure)
{
    // Rethrowing is how the type held by an exception_ptr is tested. The pointer must not be null,
    // so the caller checks for a failure first.
    try {
        std::rethrow_exception(failure);
    } catch (const BrevantException &error) {
        return error.hasCode(BrevantException::unconfirmed);
    } catch (...) {
    }
    return false;
}

} // namespace

// The editor is also the QObject parent, so it deletes this object and _editor stays valid for its
// lifetime.
DocumentComplement::DocumentComplement(DocumentEditorController *editor) : QObject(editor), _editor(editor) {}

void DocumentComplement::setDeliveryNow(const QDateTime &now)
{
    // Loading and delivery share one moment, so the four fields cannot disagree by a minute.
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
    // beginWork() stands last in the condition, so an empty number or seal returns without having
    // claimed the editor.
    if (key.isEmpty() || seal.isEmpty() || !_editor->beginWork())
        co_return;
    QPointer<DocumentComplement> self = this;
    const DocumentSection section = DocumentSection::seals;
    // Built before the first await, so it carries the number and seal as they were when saving
    // began, even if the fields change meanwhile.
    const DocumentWrite write = DocumentWrites::seal(key, seal);
    // The rows have to be read before the write goes out; afterwards a new seal could not be told
    // from one that was there already.
    const std::optional<RowList> before = co_await whileAlive(this, _sectionBefore(section));
    std::exception_ptr failure;
    try {
        co_await _editor->service().saveSeal(key, write);
    } catch (...) {
        // Kept for later, because C++ does not allow co_await inside a handler and settling the
        // failure needs it.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    bool done = !failure;
    if (failure) {
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, _editor->sections().settleWrite(failure, BrevantErrorText::forDisplay(failure), section,
                                                  DocumentWrites::sealSaved(write), before));
        // A failed request can still have been carried out, for example when the connection drops
        // before the answer. A settled write then counts as done and clears the fields like a
        // plain success.
        done = settled.done();
    }
    // When the write is not done the fields keep their values, so the user can try again without
    // typing them anew.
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
        // Cancelling the chooser leaves an earlier chosen file and its fields as they were.
        if (!path)
            co_return;
        // The size is checked before anything is read.
        const EntityFiles::ChosenFile file = EntityFiles::read(*path);
        // Assigned after read() has returned, so a file that is refused or cannot be read does not
        // displace the one chosen before. The bytes stay here while name and type go to fields,
        // and saveFile() joins them again.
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
    const DocumentSection section = DocumentSection::files;
    // Name and type are taken from the fields, so changes made to them after the choice are what
    // gets sent.
    const DocumentAttachment file{_editor->field(QStringLiteral("Ficheiro_Nome")).trimmed(),
                                  _editor->field(QStringLiteral("Ficheiro_Tipo")).trimmed(),
                                  _editor->field(QStringLiteral("Ficheiro_Descricao")).trimmed(), *_chosenFile};
    const DocumentWrite write = DocumentWrites::file(key, file);
    const std::optional<RowList> before = co_await whileAlive(this, _sectionBefore(section));
    std::exception_ptr failure;
    try {
        co_await _editor->service().saveFile(key, write);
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
                      section, DocumentWrites::fileSaved(write), before));
        done = settled.done();
    }
    if (done) {
        // Dropping the bytes together with the fields means a second save asks for a new choice
        // instead of attaching the same file twice.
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
    // Both checks come before beginWork(), so a refusal leaves just its message and no claim to
    // release.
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
    // Clears the message of an earlier refusal, which would otherwise stay on screen through a run
    // that succeeds.
    _editor->setErrorText(std::nullopt);
    QPointer<DocumentComplement> self = this;
    const DocumentSection section = DocumentSection::duplicates;
    const DocumentWrite write = DocumentWrites::duplicates(key, _editor->record());
    const std::optional<RowList> before = co_await whileAlive(this, _sectionBefore(section));
    std::exception_ptr failure;
    try {
        co_await _editor->service().createDuplicates(key, write, quantity);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Say 3 bills are asked for. If the connection drops, the list decides whether they were made;
    // if the server answers without confirming them, the other branch shows the list and the
    // error. A plain success takes that branch too, with no error to show.
    if (failure && !_answeredUnconfirmed(failure)) {
        // No usable answer: the bills are replaced as a whole, so the list
        // shows them made when it holds as many new bills as asked, adding
        // up to the value asked for.
        const WriteOutcomes::Expected made = DocumentWrites::duplicatesMade(write, quantity);
        co_await whileAlive(this, _editor->sections().settleWrite(failure, BrevantErrorText::forDisplay(failure),
                                                                  section, made, before));
    } else {
        // An answer that names another quantity confirms nothing, whatever
        // the list read now holds: the user is sent to it.
        co_await whileAlive(this, _editor->sections().load(section));
        // Set after the reload, so the message appears beside the list the user has to check.
        if (failure)
            _editor->setErrorText(BrevantErrorText::forDisplay(failure));
    }
    _editor->endWork();
}

QCoro::Task<> DocumentComplement::confirmCommand(DocumentAction command, QString title, QPointer<QWidget> parent)
{
    // The editor is not claimed here. The checks below are ordered so that the question is asked
    // only for a command that can go out.
    if (_editor->busy())
        co_return;
    if (const auto held = _editor->actions().heldCommand(command)) {
        _editor->setErrorText(*held);
        co_return;
    }
    // Refused before the question: nothing would go out.
    if (const auto refused = _editor->actions().inputError(command)) {
        _editor->setErrorText(*refused);
        co_return;
    }
    // Moving and copying need a target entity. The field is trimmed, so one holding nothing but
    // spaces is refused as well.
    const bool needsDestination = command == DocumentAction::move || command == DocumentAction::copy;
    if (needsDestination && _editor->field(QStringLiteral("ComandoEntidadeDestino")).trimmed().isEmpty()) {
        _editor->setErrorText(BrevantErrorText::localize(QStringLiteral("Selecione a entidade de destino."),
                                                         BrevantException::invalidRequest));
        co_return;
    }
    // Copying lines runs without a question; the other commands wait for the user's consent.
    if (command != DocumentAction::copyLines) {
        const bool confirmed = co_await whileAlive(
            this, Dialogs::instance()->confirm(
                      parent, FervText::tr(title), FervText::tr(QStringLiteral("Confirma a operação neste documento?")),
                      FervText::tr(QStringLiteral("Confirmar")), FervText::tr(QStringLiteral("Cancelar"))));
        if (!confirmed)
            co_return;
    }
    co_await _editor->actions().runCommand(command);
}

QCoro::Task<std::optional<RowList>> DocumentComplement::_sectionBefore(DocumentSection section)
{
    // Loaded afresh, so the comparison rests on what the server holds now and not on rows the
    // screen read earlier.
    co_await _editor->sections().load(section);
    // Having no value means the earlier rows are unknown, which settleWrite() must be able to tell
    // from a list that was read and is empty.
    if (_editor->sections().failed(section))
        co_return std::nullopt;
    co_return _editor->sections().rows(section);
}

bool DocumentComplement::showsAeat() const
{
    // Worked out on each call from the current "Tipo" field, so a changed type counts the next
    // time this is asked.
    return customerDocumentShowsAeat(_editor->company(), _editor->field(QStringLiteral("Tipo")));
}
