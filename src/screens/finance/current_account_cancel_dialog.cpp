/*
 * Builds the modal dialog that shows one current-account document and asks for its cancellation
 * with a reason. The dialog keeps no state beyond its widgets: edits go to the controller, which
 * is its child, and the controller's updated signal runs _refresh, which reads busy, canCancelHere
 * and error back into the widgets. The confirm button starts the controller's task, and the
 * confirmed signal accepts the dialog. While the task runs, reject does nothing, so the user
 * cannot close the dialog under it.
 */
#include "screens/finance/current_account_cancel_dialog.h"

#include "screens/finance/current_account_cancel_controller.h"

#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CurrentAccountCancelDialog::CurrentAccountCancelDialog(CurrentAccountService service, const Row &row, QWidget *parent)
    : QDialog(parent), _controller(new CurrentAccountCancelController(std::move(service), row, this))
{
    setObjectName(QStringLiteral("cancelDialog"));
    setModal(true);
    setFixedWidth(512);
    setWindowTitle(FervText::tr(QStringLiteral("Anular documento")));
    // A white card edged by a thin border holds everything.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("cancelCard"));
    // The selector names the card by its object name: a plain QFrame rule would also style the
    // labels inside, since QLabel is a QFrame.
    card->setStyleSheet(QStringLiteral("#cancelCard { background: %1; border: 1px solid %2; }")
                            .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::cardBorder)));
    outer->addWidget(card);
    auto *layout = new QVBoxLayout(card);
    auto *title = new QLabel(FervText::tr(QStringLiteral("Anular documento")), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout->addWidget(title);
    auto *line = new QLabel(row.value(u"Descricao", QString()), this);
    // The text comes from the document's row and is shown as written: by default a QLabel guesses
    // whether its text is markup.
    line->setTextFormat(Qt::PlainText);
    line->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    layout->addWidget(line);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    auto *notice = new QLabel(FervText::tr(QStringLiteral(
                                  "Só será anulado se, e só se, não estiver associado a outro documento, por exemplo "
                                  "um recibo, nem tiver sido dado como pago.")),
                              this);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("background: %1; padding: 8px; border-radius: 6px;")
                              .arg(BvLook::css(BvLook::Colour::noticeAmber)));
    layout->addWidget(notice);
    // blocked() covers settled and system documents, not cancelled ones: for a document already
    // cancelled, _refresh disables the button without this line of explanation.
    if (_controller->blocked()) {
        auto *blocked = new QLabel(
            FervText::tr(QStringLiteral("Pago / abatido ou documento de sistema: não pode ser anulado por aqui.")), this);
        blocked->setObjectName(QStringLiteral("blocked"));
        blocked->setWordWrap(true);
        layout->addWidget(blocked);
    }
    auto *situationRow = new QHBoxLayout;
    auto *situationLabel = new QLabel(FervText::tr(QStringLiteral("Situação")), this);
    situationLabel->setFixedWidth(110);
    _situation = new QComboBox(this);
    _situation->setObjectName(QStringLiteral("situation"));
    _situation->addItem(FervText::tr(QStringLiteral("Não anulado")), QStringLiteral("0"));
    _situation->addItem(FervText::tr(QStringLiteral("Anulado")), QStringLiteral("1"));
    // Set after the items exist, so that findData can match, and before the signal is connected,
    // so that the controller's own value is not sent back to it as a change.
    setSituation(_controller->situation());
    connect(_situation, &QComboBox::currentIndexChanged, this,
            [this] { _controller->setSituation(_situation->currentData().toString()); });
    situationRow->addWidget(situationLabel);
    situationRow->addWidget(_situation, 1);
    layout->addLayout(situationRow);
    auto *reasonRow = new QHBoxLayout;
    auto *reasonLabel = new QLabel(FervText::tr(QStringLiteral("Motivo")), this);
    reasonLabel->setFixedWidth(110);
    _reason = new QLineEdit(_controller->reason(), this);
    _reason->setObjectName(QStringLiteral("reason"));
    _reason->setMaxLength(50);
    connect(_reason, &QLineEdit::textEdited, _controller, &CurrentAccountCancelController::setReason);
    reasonRow->addWidget(reasonLabel);
    reasonRow->addWidget(_reason, 1);
    layout->addLayout(reasonRow);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    // Its line is kept while it says nothing: a message never moves
    // "Anular" under the pointer.
    _error->setMinimumHeight(_error->fontMetrics().lineSpacing());
    // sizePolicy() returns a copy, so the change takes effect once it is set back on the label.
    QSizePolicy kept = _error->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _error->setSizePolicy(kept);
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _close = new QPushButton(FervText::tr(QStringLiteral("Fechar")), this);
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("confirm"));
    _confirm->setStyleSheet(BvLook::buttonSheet());
    // The sheet pads only sideways: the height is the shared buttons'.
    _confirm->setFixedHeight(BvLook::Space::buttonHeight);
    buttons->addWidget(_close);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_close, &QPushButton::clicked, this, &CurrentAccountCancelDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, [this] { TaskStarter::start(this, cancelDocument()); });
    connect(_controller, &CurrentAccountCancelController::updated, this, &CurrentAccountCancelDialog::_refresh);
    // accept does not pass through reject, so the confirmation closes the dialog even if the
    // operation still counts as busy at that moment.
    connect(_controller, &CurrentAccountCancelController::confirmed, this, &QDialog::accept);
    // Last, because it writes to widgets created above; it gives them their first state.
    _refresh();
}

QString CurrentAccountCancelDialog::situation() const
{
    // Reads the item's data, not its translated label. With nothing chosen the data is empty and
    // the answer is "1".
    const QString value = _situation->currentData().toString();
    return value.isEmpty() ? QStringLiteral("1") : value;
}

void CurrentAccountCancelDialog::setSituation(const QString &value)
{
    // findData gives -1 for a value other than "0" or "1", and index -1 leaves the box with
    // nothing chosen. Once the constructor has connected the box, a change of index here reaches
    // the controller too.
    _situation->setCurrentIndex(_situation->findData(value));
}

void CurrentAccountCancelDialog::setReason(const QString &text)
{
    // setText does not emit textEdited, the signal that carries typing to the controller, so the
    // controller is told separately.
    _reason->setText(text);
    _controller->setReason(text);
}

bool CurrentAccountCancelDialog::changed() const
{
    return _controller->documentChanged();
}

bool CurrentAccountCancelDialog::busy() const
{
    return _controller->busy();
}

QString CurrentAccountCancelDialog::errorText() const
{
    // isVisibleTo asks whether the label would show if the dialog did, so the message can be read
    // before the dialog is on screen, when isVisible would still be false.
    return _error->isVisibleTo(this) ? _error->text() : QString();
}

QCoro::Task<> CurrentAccountCancelDialog::cancelDocument()
{
    return _controller->cancelDocument();
}

void CurrentAccountCancelDialog::reject()
{
    // Escape and the window's own close button also end up in reject, so this one test covers them
    // along with "Fechar".
    if (!busy())
        QDialog::reject();
}

void CurrentAccountCancelDialog::_refresh()
{
    const bool busy = _controller->busy();
    const bool open = _controller->canCancelHere();
    _situation->setEnabled(!busy);
    // A document that is cancelled, settled or a system one has the reason and the button
    // disabled, while the situation box above depends on busy alone.
    _reason->setEnabled(!busy && open);
    _close->setEnabled(!busy);
    _confirm->setEnabled(!busy && open);
    _confirm->setText(FervText::tr(busy ? QStringLiteral("A anular…") : QStringLiteral("Anular")));
    // No error becomes an empty text, which hides the label while its place in the layout stays.
    const QString error = _controller->error().value_or(QString());
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
}
