/*
 * Draws a report preview from a small set of members: the recipient list, the chosen address and
 * two messages. Code that changes one of them sets the member first and leaves the drawing to
 * _refresh(), which copies the state into the widgets and emits changed(). The recipients come
 * from a coroutine run by _recipientLoad, whose callbacks clear the old choice, record a failure
 * and redraw. The widgets must exist before the first redraw, so the constructor builds, then sets
 * the texts, and only then starts the read.
 */
#include "widgets/document_preview/document_preview_dialog.h"

#include "services/client/brevant_error_text.h"
#include "services/print/document_email_recipients.h"
#include "services/print/document_print.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/document_preview/document_pdf_view.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"
#include "widgets/window_fit.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

// The recipient list and its label, as wide as the dialog asks; it can
// still be narrowed with the dialog.
class DocumentRecipientBlock : public QWidget {
public:
    using QWidget::QWidget;

    // Called from the dialog's event filter on each resize of the row. updateGeometry() tells the
    // layout around the block that its hint has changed. The early return keeps a resize that
    // changes only the height from asking for another layout pass.
    void setWantedWidth(int width)
    {
        if (width == _wanted)
            return;
        _wanted = width;
        updateGeometry();
    }

    // Replaces only the width; the height still comes from the label and the box inside. It is a
    // hint and not a minimum, so a layout may give the block less.
    QSize sizeHint() const override
    {
        QSize hint = QWidget::sizeHint();
        if (_wanted > 0)
            hint.setWidth(_wanted);
        return hint;
    }

private:
    // In logical pixels; 0 until the row gets its first resize, and until then the natural hint is
    // used.
    int _wanted = 0;
};

DocumentPreviewDialog::DocumentPreviewDialog(QUrl reportUrl, RecipientLoader loader, QWidget *parent)
    : QDialog(parent), _url(std::move(reportUrl)), _loader(std::move(loader)),
      _recipientLoad(this, {.setBusy =
                                [this](bool busy) {
                                    // A new read drops the earlier error and choice but keeps the
                                    // old addresses, so the box shows them, disabled and with none
                                    // selected, until the read ends.
                                    if (busy) {
                                        _recipientsError.reset();
                                        _chosen.reset();
                                    }
                                    _refresh();
                                },
                            .failed =
                                [this](std::exception_ptr failure) {
                                    // Addresses from an earlier read must not stay on offer next
                                    // to the error. The redraw is left to the setBusy callback.
                                    _recipients.clear();
                                    _recipientsError = BrevantErrorText::forDisplay(failure);
                                }})
{
    setModal(true);
    setObjectName(QStringLiteral("documentPreviewDialog"));
    _build();
    FervText::build(this, [this] { _retranslate(); });
    _refresh();
    // Without a loader nothing is read and the list stays empty.
    if (_loader)
        TaskStarter::start(this, loadRecipients());
}

DocumentPreviewDialog::~DocumentPreviewDialog() = default;

// Creates the widgets from top to bottom without their texts, which _retranslate() sets. Only the
// PDF view has a stretch factor, so extra height goes to it.
void DocumentPreviewDialog::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    layout->setSpacing(0);

    _title = new QLabel(this);
    // 20 bold, in the logical pixels every size of the dialog is given in.
    QFont titleFont = font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    layout->addWidget(_title);
    layout->addSpacing(12);

    _pdf = new DocumentPdfView(_url, this);
    _pdf->setMinimumHeight(240);
    layout->addWidget(_pdf, 1);

    _browser = new QPushButton(this);
    _browser->setObjectName(QStringLiteral("openInBrowser"));
    BvLook::setButtonKind(_browser, BvLook::ButtonKind::text);
    _browser->setIcon(ShippedIcon::icon(QStringLiteral("open")));
    connect(_browser, &QPushButton::clicked, this, [this] { TaskStarter::start(this, openInBrowser()); });
    layout->addWidget(_browser, 0, Qt::AlignLeft);

    _statusLine = new QLabel(this);
    _statusLine->setObjectName(QStringLiteral("previewStatus"));
    // Messages are shown letter for letter, so markup characters in an error text are not
    // interpreted.
    _statusLine->setTextFormat(Qt::PlainText);
    _statusLine->setWordWrap(true);
    layout->addWidget(_statusLine);
    layout->addSpacing(12);

    auto *row = new QWidget(this);
    // eventFilter() uses this member and _recipientBlock, so both must be set before the row gets
    // its first resize.
    _recipientRow = row;
    // The recipient list takes what the two buttons leave of a wide row.
    row->installEventFilter(this);
    auto *flow = new FlowLayout(row, 12, 12);
    auto *recipientBlock = new DocumentRecipientBlock(row);
    _recipientBlock = recipientBlock;
    auto *recipientLayout = new QVBoxLayout(recipientBlock);
    recipientLayout->setContentsMargins(0, 0, 0, 0);
    _recipientLabel = new QLabel(recipientBlock);
    _recipientBox = new QComboBox(recipientBlock);
    _recipientBox->setObjectName(QStringLiteral("recipient"));
    // activated comes only from the user's own choice, so filling the box in _refresh() cannot
    // come back here.
    connect(_recipientBox, &QComboBox::activated, this,
            [this](int index) { chooseRecipient(_recipientBox->itemText(index)); });
    recipientLayout->addWidget(_recipientLabel);
    recipientLayout->addWidget(_recipientBox);
    flow->addWidget(recipientBlock);
    _send = new QPushButton(row);
    _send->setObjectName(QStringLiteral("sendEmail"));
    _send->setIcon(ShippedIcon::icon(QStringLiteral("mail")));
    _send->setEnabled(false);
    flow->addWidget(_send);
    _close = new QPushButton(row);
    _close->setObjectName(QStringLiteral("close"));
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    flow->addWidget(_close);
    layout->addWidget(row);

    _progress = new QProgressBar(this);
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    // Its line is kept while nothing loads: what is under it stays put.
    QSizePolicy kept = _progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(kept);
    layout->addWidget(_progress);

    auto *errorRow = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    _errorLine = new QLabel(errorRow);
    _errorLine->setObjectName(QStringLiteral("recipientsError"));
    _errorLine->setTextFormat(Qt::PlainText);
    _errorLine->setWordWrap(true);
    _errorLine->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _retry = new QPushButton(errorRow);
    _retry->setObjectName(QStringLiteral("retryRecipients"));
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(this, loadRecipients()); });
    errorLayout->addWidget(_errorLine, 1);
    errorLayout->addWidget(_retry);
    layout->addWidget(errorRow);
    // _refresh() reaches this row as the parent of _errorLine, so the label must stay its direct
    // child, or the retry button would no longer be hidden with the text.
    _errorLine->parentWidget()->setObjectName(QStringLiteral("recipientsErrorRow"));

    _note = new QLabel(this);
    _note->setWordWrap(true);
    layout->addWidget(_note);

    // At most 1500 wide, 16 in from the screen's sides, and as tall as the
    // screen less 48.
    setMaximumWidth(maximumWidth);
    const QSize room = _screenRoom();
    // With 1366 by 768 available this asks for 1334 by 720. With 1920 available the sides would
    // leave 1888, and the maximum of 1500 wins.
    fitWindowToScreen(this, {std::min(maximumWidth, room.width() - 2 * screenInset), room.height() - 48});
}

// Measures the screen of the parent's window, since the dialog itself has not been placed yet.
// With no screen at all, the size returned sets no real limit on the height.
QSize DocumentPreviewDialog::_screenRoom() const
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : this;
    const QScreen *screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(maximumWidth, QWIDGETSIZE_MAX);
}

bool DocumentPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _recipientRow && event->type() == QEvent::Resize) {
        // From 650 up, 330 is left for the buttons: a row of 650 gives the block 320 and one of
        // 1000 gives it 670. Below that the block asks for the full width, so 649 stays 649.
        const int width = _recipientRow->width();
        _recipientBlock->setWantedWidth(width >= 650 ? width - 330 : width);
    }
    // The event is only observed here; the row must still receive it to lay out its contents.
    return QDialog::eventFilter(watched, event);
}

// Sets the fixed texts. The status and the recipients' error are stored as finished strings, so
// they keep the language they were made in.
void DocumentPreviewDialog::_retranslate()
{
    setWindowTitle(FervText::tr(QStringLiteral("Impressão / visualização")));
    _title->setText(FervText::tr(QStringLiteral("Impressão / visualização")));
    _browser->setText(FervText::tr(QStringLiteral("PDF não aparece? Abrir no navegador")));
    _recipientLabel->setText(PosText::of().ui(QStringLiteral("recipientEmail")));
    _send->setText(FervText::tr(QStringLiteral("Enviar e-mail")));
    _close->setText(FervText::tr(QStringLiteral("Fechar")));
    _retry->setText(PosText::of().ui(QStringLiteral("retry")));
    _note->setText(FervText::tr(QStringLiteral("Envio de e-mail ainda não disponível nesta ligação.")));
    _refresh();
}

// Rebuilds the changing widgets from the members, whatever it was that changed. changed() goes out
// last, when the widgets already agree with the state, and also when a redraw made no difference.
void DocumentPreviewDialog::_refresh()
{
    _statusLine->setVisible(_status.has_value());
    _statusLine->setText(_status.value_or(QString()));
    _statusLine->setStyleSheet(QStringLiteral("color: %1;").arg(
        BvLook::css(_statusIsError ? BvLook::Colour::fieldError : BvLook::seed)));

    // Clearing and refilling moves the current index; listeners of the box must not take that for
    // a choice. Only the box is silenced, not the dialog's own signal.
    const QSignalBlocker blocker(_recipientBox);
    _recipientBox->clear();
    _recipientBox->addItems(_recipients);
    // Qt selects the first item when an empty box is filled, so the index is set explicitly.
    // indexOf() also gives -1 for an address no longer listed, which again shows no choice.
    _recipientBox->setCurrentIndex(_chosen ? int(_recipients.indexOf(*_chosen)) : -1);
    _recipientBox->setEnabled(!loadingRecipients());
    _progress->setVisible(loadingRecipients());
    _errorLine->parentWidget()->setVisible(_recipientsError.has_value());
    _errorLine->setText(_recipientsError.value_or(QString()));
    Q_EMIT changed();
}

// An empty text hides the line. Text and colour flag are both set before the redraw, so a message
// never appears in the colour of the one before.
void DocumentPreviewDialog::_setStatus(std::optional<QString> text, bool isError)
{
    _status = std::move(text);
    _statusIsError = isError;
    _refresh();
}

// An address outside the current list is ignored without a redraw. A valid one also clears the
// status message.
void DocumentPreviewDialog::chooseRecipient(const QString &address)
{
    if (!_recipients.contains(address))
        return;
    _chosen = address;
    _setStatus(std::nullopt, false);
}

QCoro::Task<> DocumentPreviewDialog::openInBrowser()
{
    // The address carries the signed-in session: the browser, its history
    // and anything it syncs would hold it. Only on the user's word.
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    const QString question = FervText::tr(QStringLiteral("O endereço do relatório inclui a sua sessão iniciada. O "
                                                         "navegador vai recebê-la e pode guardá-la no histórico. Abrir "
                                                         "mesmo assim?"));
    const QString open = FervText::tr(QStringLiteral("Abrir no navegador"));
    // The members are used after the answer, so the wait is tied to the dialog's life.
    const bool agreed = co_await whileAlive(
        this, dialogs->confirm(this, open, question, open, FervText::tr(QStringLiteral("Cancelar"))));
    // A refusal leaves an earlier status message as it was.
    if (!agreed)
        co_return;
    // A failure to open becomes a status message and the dialog stays usable; a success clears the
    // message of an earlier failure.
    try {
        openPrintUri(_url);
        _setStatus(std::nullopt, false);
    } catch (const std::exception &error) {
        _setStatus(BrevantErrorText::forDisplay(error), true);
    }
}

QCoro::Task<> DocumentPreviewDialog::loadRecipients()
{
    if (!_loader)
        co_return;
    // Kept as a local so that it lives in the coroutine frame for the whole run. It captures only
    // the dialog and is not a coroutine itself.
    const auto load = [this] { return _loadRecipients(); };
    co_await _recipientLoad.run(load);
}

// A guarded step of the recipients' read.
QCoro::Task<> DocumentPreviewDialog::_loadRecipients()
{
    // The copy keeps the function object and its captures in this frame while its task runs,
    // whatever happens to the member.
    const RecipientLoader loader = _loader;
    const QStringList found = co_await whileAlive(this, loader());
    // Reached only when the read succeeded, so a failed one never gets here with half a list.
    _recipients = documentEmailRecipients(found);
}

QCoro::Task<> showDocumentPreview(QWidget *context, QUrl reportUrl,
                                  DocumentPreviewDialog::RecipientLoader loadRecipients)
{
    // The dialog is a child of the context and can be destroyed with it during the wait; the
    // QPointer is then null and nothing is deleted twice.
    QPointer<DocumentPreviewDialog> dialog =
        new DocumentPreviewDialog(std::move(reportUrl), std::move(loadRecipients), context);
    co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
}
