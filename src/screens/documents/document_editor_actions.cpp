/*
 * Runs the actions that change a document on the server, and prints it, on behalf of the editor
 * whose record and busy flag it shares. Public calls go through _start(), which checks the input
 * and asks for a cancellation reason, then _run(), which notes the state before the write, sends
 * it and reloads. When the write throws, _settle() reads the data again to find out whether it
 * took effect. Two memories outlast a run and block repeats: _paymentPending for a payment and
 * _heldCommands for commands whose outcome could not be told.
 */
#include "screens/documents/document_editor_actions.h"

#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_support.h"
#include "services/client/brevant_error_text.h"
#include "services/client/captured_rows.h"
#include "services/documents/document_record.h"
#include "services/documents/document_rules.h"
#include "services/documents/document_writes.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"

#include <QPointer>
#include <algorithm>

namespace {

using Action = DocumentAction;

// Starts with a space because _failureText() appends it to another sentence; it is translated
// there.
const QString _paymentWarning = QStringLiteral(" Não repita o pagamento sem consultar os movimentos gravados.");
constexpr DocumentSection _payments = DocumentSection::payments;

// A command whose result is a new document this editor cannot find (its
// number is not returned): what the user must check before repeating.
QString _unfoundText(Action action)
{
    // An empty result also carries meaning: _readBefore() and _settleCommand() take it as a
    // command whose effect can be looked for in this document.
    if (action == Action::copy)
        return FervText::tr(QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido copiado. "
                                           "Veja os documentos da entidade de destino antes de repetir."));
    if (action == Action::duplicate)
        return FervText::tr(QStringLiteral("O servidor não deu uma resposta clara: o documento pode ter sido "
                                           "duplicado. Veja a lista de documentos antes de repetir."));
    return {};
}

} // namespace

bool DocumentEditorActions::canFinalise() const
{
    return _editor.canSave() && !_editor.number().isEmpty();
}

bool DocumentEditorActions::canCancel() const
{
    return !_editor.busy() && !_editor.number().isEmpty();
}

bool DocumentEditorActions::canPrint() const
{
    // The comparison is exact, which is why _afterWrite() and _rereadState() write the state in
    // this very spelling.
    return !_editor.busy() && _editor.field(QStringLiteral("Estado")) == u"Fechado";
}

bool DocumentEditorActions::canSavePayment() const
{
    // A payment whose outcome is still open blocks the next one even when the editor is no longer
    // busy.
    return !_editor.busy() && !_paymentPending && !_editor.number().isEmpty();
}

QCoro::Task<> DocumentEditorActions::finalise()
{
    return _start(Action::finalise);
}

QCoro::Task<> DocumentEditorActions::cancel()
{
    return _start(Action::cancel);
}

QCoro::Task<> DocumentEditorActions::savePayment()
{
    return _start(Action::payment);
}

QCoro::Task<> DocumentEditorActions::runCommand(DocumentAction command)
{
    // Actions that have their own entry point are not let in this way; whatever isCommand()
    // rejects is ignored without a message.
    if (DocumentService::isCommand(command))
        co_await _start(command);
}

// The stored text serves both as the mark that the command is blocked and as the message _start()
// shows when it is tried again.
std::optional<QString> DocumentEditorActions::heldCommand(DocumentAction command) const
{
    const auto held = _heldCommands.constFind(command);
    if (held == _heldCommands.constEnd())
        return std::nullopt;
    return *held;
}

std::optional<QString> DocumentEditorActions::inputError(DocumentAction action) const
{
    const Row &record = _editor.record();
    // The header's numbers are checked first for whichever action is asked; a discount then has
    // its own numbers checked too. No value means the input can be sent.
    if (const auto refused = DocumentRules::headerNumberError(record))
        return refused;
    if (action == Action::discount)
        return DocumentRules::discountNumberError(record);
    return std::nullopt;
}

// The checks run from cheap to costly, and the reason is asked for last, so nobody types one for
// an action that would be refused anyway. Nothing is sent and the editor is not marked busy until
// _run().
QCoro::Task<> DocumentEditorActions::_start(DocumentAction action)
{
    DocumentEditorController &editor = _editor;
    const QString key = editor.number();
    // The number is copied before any wait, so the whole run addresses the document that was open
    // when the action began.
    if (key.isEmpty() || editor.busy())
        co_return;
    if (const auto held = heldCommand(action)) {
        editor.setErrorText(*held);
        co_return;
    }
    const bool payment = action == Action::payment;
    if (payment) {
        if (_paymentPending)
            co_return;
        if (!DocumentRules::paymentInputsValid(editor.field(QStringLiteral("Pagamento_Data")),
                                               editor.field(QStringLiteral("Pagamento_Valor")),
                                               editor.field(QStringLiteral("Pagamento_Forma")),
                                               editor.field(QStringLiteral("Pagamento_Numero_Deposito")))) {
            editor.setErrorText(FervText::tr(QStringLiteral("Preencha a data, a forma e um valor de pagamento válido.")));
            co_return;
        }
    }
    if (action == Action::finalise && (!editor.loaded() || !editor.validate()))
        co_return;
    // Every action sends the header, and a payment is held once sent.
    if (const auto refused = inputError(action)) {
        editor.setErrorText(*refused);
        co_return;
    }
    std::optional<QString> reason;
    if (action == Action::cancel) {
        // Without a way to ask for the reason there is no cancellation.
        if (!editor._presenters.reason)
            co_return;
        // The prompt is given the last reason typed, so a cancellation that failed can be repeated
        // without writing it again.
        reason = co_await whileAlive(&editor, editor._presenters.reason(_typedReason));
        if (!reason || !DocumentRules::reasonAccepted(*reason))
            co_return;
        // Kept until the document reads cancelled.
        _typedReason = *reason;
    }
    // Set before sending, so that a payment whose answer gets lost stays blocked until _write() or
    // _settlePayment() clears it.
    if (payment)
        _paymentPending = true;
    co_await _run(action, key, reason);
}

QCoro::Task<> DocumentEditorActions::_run(DocumentAction action, QString key, std::optional<QString> reason)
{
    DocumentEditorController &editor = _editor;
    // The print a close opens may outlive the editor and still return.
    const QPointer<DocumentEditorController> self = &editor;
    editor._busy = true;
    editor.setErrorText(std::nullopt);
    // The write and the copy of the shown header are taken before anything is reloaded; _settle()
    // later compares the stored document with both.
    const DocumentWrite write = DocumentWrites::action(action, key, editor.record(), reason);
    const Row shown = editor._shownRecord;
    // Has to come before the write: a re-read can only prove a change against what was there
    // earlier.
    const Before before = co_await whileAlive(&editor, _readBefore(action, key));
    std::exception_ptr writeFailure;
    try {
        co_await _write(action, key, write);
    } catch (...) {
        // Kept for after the block, because co_await is not allowed inside a handler and settling
        // has to wait for reads.
        writeFailure = std::current_exception();
    }
    // A write that failed after the editor went is nobody's to settle.
    if (!self)
        co_return;
    if (writeFailure) {
        co_await _settle(action, writeFailure, write, shown, before);
    } else {
        // Failures from here on are the re-read's, not the write's.
        try {
            co_await _afterWrite(action);
        } catch (...) {
            if (self)
                editor.setErrorText(_failureText(BrevantErrorText::forDisplay(std::current_exception())));
        }
    }
    if (!self)
        co_return;
    // _afterWrite() and _rereadState() put this exact spelling in the record, so the reason is
    // dropped only once the cancellation is established. After a failure it stays for the next
    // prompt.
    if (action == Action::cancel && editor.field(QStringLiteral("Estado")) == u"Anulado")
        _typedReason.clear();
    // Cleared before the signal, so listeners that ask canPrint() or canCancel() in response get
    // the answer for an idle editor.
    editor._busy = false;
    Q_EMIT editor.changed();
}

// Collects what the re-read will be compared with: the payment rows for a payment, the header and
// lines for a command that acts on this document. Closing and cancelling need neither, as
// _rereadState() works from the write and the header shown. A part that could not be read stays
// without a value, which later counts as unclear, not as unchanged.
QCoro::Task<DocumentEditorActions::Before> DocumentEditorActions::_readBefore(DocumentAction action, QString key)
{
    DocumentEditorController &editor = _editor;
    // Noted now because a reload may replace the typed destination before _rereadCommand()
    // compares it.
    Before before{.destination = editor.field(QStringLiteral("ComandoEntidadeDestino")).trimmed()};
    if (action == Action::payment) {
        co_await editor.sections().load(_payments);
        if (!editor.sections().failed(_payments))
            before.payments = editor.sections().rows(_payments);
    } else if (DocumentService::isCommand(action) && _unfoundText(action).isEmpty()) {
        // Both reads go out together; either failing leaves its part unknown.
        QCoro::Task<CapturedRows> lineRead = captureRows(editor._service.lines(key));
        try {
            before.header = co_await editor._service.header(key);
        } catch (...) {
            before.header.reset();
        }
        // Reached also when the header read failed, since that exception is caught above; a
        // failure of the lines arrives in the error member.
        const CapturedRows lines = co_await lineRead;
        if (!lines.error)
            before.lines = lines.rows;
    }
    co_return before;
}

QCoro::Task<> DocumentEditorActions::_write(DocumentAction action, QString key, DocumentWrite write)
{
    DocumentEditorController &editor = _editor;
    co_await whileAlive(&editor, editor._service.run(action, key, std::move(write)));
    if (action == Action::payment) {
        // The service returned without throwing, so the payment is no longer in doubt. This comes
        // before the list is loaded: if that load throws, _settle() sees the flag cleared and only
        // reports the error.
        _paymentPending = false;
        // Emptying the amount and the deposit number keeps the same payment from being sent twice;
        // the date and form stay filled in.
        editor._record.insert(QStringLiteral("Pagamento_Valor"), QString(""));
        editor._record.insert(QStringLiteral("Pagamento_Numero_Deposito"), QString(""));
        co_await editor.sections().load(_payments);
    }
}

QCoro::Task<> DocumentEditorActions::_afterWrite(DocumentAction action)
{
    DocumentEditorController &editor = _editor;
    const bool reread = co_await whileAlive(&editor, editor.reload());
    if (action == Action::finalise) {
        editor._record.insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
        // Announced before printing, as the print may stay open for long and the closed state
        // should show meanwhile.
        Q_EMIT editor.changed();
        co_await printDocument();
    } else if (action == Action::cancel) {
        // The state shown is the one read back: a cancellation the server
        // did not carry out must not show as done.
        if (reread) {
            // Tolerates spaces and case, then stores the exact form: " ANULADO " passes here and
            // becomes "Anulado", which _run() looks for. Any other state throws, and _run() shows
            // the message as a failure after the write.
            if (editor._record.value(u"Estado").trimmed().compare(u"Anulado", Qt::CaseInsensitive) != 0)
                throw DocumentEditorSupport::serviceError(
                    "O servidor não anulou o documento. Consulte o estado antes de repetir.");
            editor._record.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
        }
    } else if (action == Action::payment) {
        co_await editor.sections().load(_payments);
    }
}

QCoro::Task<> DocumentEditorActions::_settle(DocumentAction action, std::exception_ptr failure, DocumentWrite write,
                                             Row shown, Before before)
{
    DocumentEditorController &editor = _editor;
    // With the flag already cleared, the payment went through and only the loading of the list
    // failed, so this falls to the last branch, which shows the error.
    if (action == Action::payment && _paymentPending) {
        co_await _settlePayment(failure, write, before.payments);
    } else if (action == Action::finalise || action == Action::cancel) {
        const bool close = action == Action::finalise;
        const QString state = close ? QStringLiteral("Fechado") : QStringLiteral("Anulado");
        const auto readBack = [this, state, write, shown] { return _rereadState(state, write, shown); };
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            &editor, WriteOutcomes::settle(
                         failure, BrevantErrorText::forDisplay(failure),
                         [&editor](const QString &text) { editor.setErrorText(text); }, readBack));
        editor.setErrorText(_failureText(settled.text));
        // A close that the re-read proves done goes on to the print, as a close answered normally
        // does in _afterWrite().
        if (settled.done() && close)
            co_await printDocument();
    } else if (DocumentService::isCommand(action)) {
        co_await _settleCommand(action, failure, before);
    } else {
        editor.setErrorText(_failureText(BrevantErrorText::forDisplay(failure)));
    }
}

QString DocumentEditorActions::_failureText(const QString &text) const
{
    // The warning follows any failure text while a payment is in doubt, also that of another
    // action. Callers must therefore update _paymentPending before calling this.
    return _paymentPending ? text + FervText::tr(_paymentWarning) : text;
}

QCoro::Task<WriteOutcomes::Reread> DocumentEditorActions::_rereadState(QString state, DocumentWrite write, Row shown)
{
    DocumentEditorController &editor = _editor;
    // Read apart from the record, which keeps what was typed until the
    // document shows the write done.
    const std::optional<Row> stored = co_await whileAlive(&editor, editor._service.header(editor.number()));
    const WriteOutcomes::Reread found = DocumentWrites::headerSaved(write, shown, stored);
    // Without proof the record is left alone, so what was typed survives for another try. With
    // proof it is reloaded and given the expected state.
    if (found != WriteOutcomes::Reread::shown)
        co_return found;
    co_await whileAlive(&editor, editor.reload());
    editor._record.insert(QStringLiteral("Estado"), state);
    co_return found;
}

QCoro::Task<> DocumentEditorActions::_settlePayment(std::exception_ptr failure, DocumentWrite write,
                                                    std::optional<RowList> before)
{
    DocumentEditorController &editor = _editor;
    const WriteOutcomes::Expected paid = DocumentWrites::paymentSaved(write);
    const auto readBack = [&editor, paid, before] { return editor.sections().reread(_payments, paid, before); };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        &editor, WriteOutcomes::settle(
                     failure, BrevantErrorText::forDisplay(failure),
                     [&editor](const QString &text) { editor.setErrorText(text); }, readBack));
    // Sending again is held only while the payments cannot tell.
    const bool settledRead = settled.reread == WriteOutcomes::Reread::shown
                             || settled.reread == WriteOutcomes::Reread::notShown;
    // Released when the outcome is known or the rows give a clear yes or no. An unknown outcome
    // with a failed re-read meets neither condition: the flag stays set, _start() refuses another
    // payment and the text below carries the warning.
    if (settled.outcome != WriteOutcome::unknown || settledRead)
        _paymentPending = false;
    if (settled.done()) {
        editor._record.insert(QStringLiteral("Pagamento_Valor"), QString(""));
        editor._record.insert(QStringLiteral("Pagamento_Numero_Deposito"), QString(""));
        co_await whileAlive(&editor, editor.reload());
    }
    editor.setErrorText(_failureText(settled.text));
}

QCoro::Task<> DocumentEditorActions::_settleCommand(DocumentAction action, std::exception_ptr failure,
                                                    Before before)
{
    DocumentEditorController &editor = _editor;
    const auto readBack = [this, action, before] { return _rereadCommand(action, before); };
    const WriteOutcomes::Settlement settled = co_await whileAlive(
        &editor, WriteOutcomes::settle(
                     failure, BrevantErrorText::forDisplay(failure),
                     [&editor](const QString &text) { editor.setErrorText(text); }, readBack));
    const QString unfound = _unfoundText(action);
    // Lines copied or a discount applied a second time would double them:
    // one the re-read cannot tell is held like a copy found nowhere.
    const bool doubles = action == Action::copyLines || action == Action::discount;
    const bool untold =
        settled.reread == WriteOutcomes::Reread::unclear || settled.reread == WriteOutcomes::Reread::failed;
    // A copy or duplicate of unknown outcome is held whatever the re-read says, with its own text
    // in place of the settled one.
    if (settled.outcome == WriteOutcome::unknown && !unfound.isEmpty()) {
        _heldCommands.insert(action, unfound);
        // From now on _start() stops at heldCommand() and shows this text again without sending
        // anything.
        editor.setErrorText(_failureText(unfound));
    } else if (settled.outcome == WriteOutcome::unknown && doubles && untold) {
        // For example, a discount with an unknown outcome and an unclear re-read is held here,
        // while one the re-read finds not applied goes to the branch below and may be repeated.
        _heldCommands.insert(action, settled.text);
        editor.setErrorText(_failureText(settled.text));
    } else {
        editor.setErrorText(_failureText(settled.text));
    }
}

// The document read again after a command of unknown outcome: its lines or
// header show whether the command went through. A copy or a duplicate is a
// document elsewhere, which this read cannot show.
QCoro::Task<WriteOutcomes::Reread> DocumentEditorActions::_rereadCommand(DocumentAction action, Before before)
{
    DocumentEditorController &editor = _editor;
    const bool read = co_await whileAlive(&editor, editor.reload());
    if (!read)
        co_return WriteOutcomes::Reread::failed;
    const std::optional<Row> &header = editor._storedHeader;
    const RowList &lines = editor._storedLines;
    // Without the earlier lines there is nothing to compare, and the dereferences below rely on
    // this check.
    if ((action == Action::copyLines || action == Action::deleteLines) && !before.lines)
        co_return WriteOutcomes::Reread::unclear;
    if (action == Action::copyLines)
        co_return DocumentWrites::linesCopied().in(*before.lines, lines);
    if (action == Action::deleteLines)
        co_return DocumentWrites::linesDeleted().in(*before.lines, lines);
    if (action == Action::discount) {
        // The discount changes the lines' values and the totals.
        if (!before.header || !before.lines || !header)
            co_return WriteOutcomes::Reread::unclear;
        // The header goes in front of the lines on both sides, so one comparison covers the totals
        // and the line values: a header and three lines make four rows.
        co_return DocumentWrites::discountApplied().in(RowList{*before.header} + *before.lines,
                                                       RowList{*header} + lines);
    }
    if (action == Action::move) {
        if (!header || !before.header)
            co_return WriteOutcomes::Reread::unclear;
        const QString entity = header->value(u"Entidade").trimmed();
        // Moving from C01 to C02, a stored "c02" counts as moved, "C01" as not moved, and a third
        // entity such as "C03" as unclear.
        if (entity.compare(before.destination, Qt::CaseInsensitive) == 0)
            co_return WriteOutcomes::Reread::shown;
        const QString was = before.header->value(u"Entidade").trimmed();
        co_return entity == was ? WriteOutcomes::Reread::notShown : WriteOutcomes::Reread::unclear;
    }
    co_return WriteOutcomes::Reread::unclear;
}

// Failures end as a message in the editor instead of leaving this method, so a print that cannot
// open does not make the close before it look failed.
QCoro::Task<> DocumentEditorActions::printDocument()
{
    DocumentEditorController &editor = _editor;
    const QPointer<DocumentEditorController> self = &editor;
    try {
        const Row print = co_await whileAlive(&editor, editor._service.printRow(editor.number()));
        if (editor._presenters.print)
            co_await editor._presenters.print(print);
    } catch (...) {
        // An editor gone, also while the print was open, has no message line left.
        if (self)
            editor.setErrorText(FervText::tr(QStringLiteral("Não foi possível abrir a impressão A4: "))
                                + BrevantErrorText::forDisplay(std::current_exception()));
    }
}
