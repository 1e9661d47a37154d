/*
 * Asks for confirmation in a modal card, then runs the removal its caller passed in and stays open
 * until the outcome is settled. ask() opens the dialog and waits for it; the delete button starts
 * runDelete(), which hands a failed removal to WriteOutcomes::settle() together with the caller's
 * re-read. The state of an attempt lives in _busy and _errorText, and _refresh() copies both to
 * the widgets, so a change to either shows only after that call.
 */
#include "screens/documents/document_delete_dialog.h"

#include "services/documents/document_delete_text.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

DocumentDeleteDialog::DocumentDeleteDialog(QString document, QString languageCode, Remove remove, Reread reread,
                                           QWidget *parent)
    : QDialog(parent), _document(std::move(document)), _languageCode(std::move(languageCode)),
      _remove(std::move(remove)), _reread(std::move(reread))
{
    setModal(true);
    setObjectName(QStringLiteral("documentDeleteDialog"));
    setMinimumWidth(380);
    setWindowTitle(_text(QStringLiteral("delete")));
    // A white card with rounded corners; its title heads the content, as
    // the window's own title bar is gone.
    drawDialogAsCard(this);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("title"));
    // Plain text shows a character such as < as it stands, where a label would otherwise guess at
    // rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    auto *question = new QLabel(_text(QStringLiteral("question")), this);
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    _progress = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into Qt's moving busy indicator, as a deletion has no
    // measurable progress.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(4);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    // The progress line and two lines of message keep their space while
    // empty: the buttons stay under the pointer when a refusal comes.
    for (QWidget *kept : std::initializer_list<QWidget *>{_progress, _error}) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
        QSizePolicy policy = kept->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(policy);
    }
    _error->setMinimumHeight(2 * _error->fontMetrics().lineSpacing());
    layout->addWidget(title);
    layout->addWidget(question);
    layout->addWidget(_progress);
    layout->addWidget(_error);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    _back = new QPushButton(_text(QStringLiteral("back")), this);
    _back->setObjectName(QStringLiteral("back"));
    BvLook::setButtonKind(_back, BvLook::ButtonKind::text);
    _delete = new QPushButton(_text(QStringLiteral("delete")), this);
    _delete->setObjectName(QStringLiteral("delete"));
    // As the default button, it is also what the Enter key presses.
    _delete->setDefault(true);
    _delete->setStyleSheet(BvLook::buttonSheet());
    _delete->setMinimumHeight(36);
    actions->addWidget(_back);
    actions->addWidget(_delete);
    layout->addLayout(actions);
    connect(_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(_delete, &QPushButton::clicked, this, [this] { TaskStarter::start(this, runDelete()); });
    // Needs the progress bar, the error label and both buttons created above, as it uses them
    // unchecked.
    _refresh();
}

QCoro::Task<bool> DocumentDeleteDialog::ask(QWidget *parent, QString document, QString languageCode, Remove remove,
                                            Reread reread)
{
    // The parent may destroy the dialog during the wait, so the pointer is tested before the
    // dialog is released. Deletion is deferred because accept() is called from runDelete(), which
    // may still be running.
    QPointer<DocumentDeleteDialog> dialog = new DocumentDeleteDialog(
        std::move(document), std::move(languageCode), std::move(remove), std::move(reread), parent);
    const int result = co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

QString DocumentDeleteDialog::_text(const QString &key) const
{
    return documentDeleteText(key, documentDeleteLanguage(_languageCode), _document);
}

void DocumentDeleteDialog::_refresh()
{
    _progress->setVisible(_busy);
    _error->setVisible(_errorText.has_value());
    _error->setText(_errorText.value_or(QString()));
    _back->setEnabled(!_busy);
    _delete->setEnabled(!_busy);
}

QCoro::Task<> DocumentDeleteDialog::runDelete()
{
    if (_busy || !_remove)
        co_return;
    QPointer<DocumentDeleteDialog> self = this;
    _busy = true;
    _errorText.reset();
    _refresh();
    std::exception_ptr failure;
    try {
        // A handler cannot contain co_await, so the exception is only stored here and settled
        // after the block.
        co_await _remove();
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed meanwhile by back navigation: nothing more to show.
    if (!self || !isVisible())
        co_return;
    if (failure) {
        // Unknown: said while the document is read again, which stays busy so
        // nothing is sent meanwhile.
        const QString failureText =
            FervText::tr(documentDeleteFailureText(failure, documentDeleteLanguage(_languageCode), _document));
        // The callback shows the interim text while _busy still holds, so message and progress bar
        // are visible together until the final text arrives.
        const WriteOutcomes::Settlement settled = co_await whileAlive(
            this, WriteOutcomes::settle(
                      failure, failureText,
                      [this](const QString &text) {
                          _errorText = text;
                          _refresh();
                      },
                      _reread));
        if (!isVisible())
            co_return;
        _errorText = settled.text;
        // A deletion the re-read shows done counts as done.
        if (settled.done())
            failure = nullptr;
    }
    // From here the dialog either closes as accepted or, with a failure left, enables its buttons
    // again for another attempt.
    _busy = false;
    if (!failure) {
        accept();
        co_return;
    }
    _refresh();
}
