/*
 * Runs the dialog that picks a document to copy, from loading the type list to handing back a
 * request. Loading is a coroutine that may outlast the dialog or be overtaken by a newer load, so
 * its result is applied only if both checks pass. The state and the field errors are the shared
 * data: the methods change them and then call _refresh, which derives what is enabled, visible and
 * written from them. Confirming checks the fields, stores the request and accepts;
 * showCopyDocumentDialog then reads the request before it deletes the dialog.
 */
#include "screens/pos/sales/copy_document_dialog.h"

#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString _ui(const QString &key)
{
    return PosText::of().ui(key);
}

// A validation message as shown: its PosText text, through the translation
// engine.
QString _shown(const std::optional<QString> &key)
{
    return key ? FervText::optional(_ui(*key)).value_or(QString()) : QString();
}

} // namespace

CopyDocumentDialog::CopyDocumentDialog(TypesLoader loadTypes, QWidget *parent)
    : QDialog(parent), _loadTypes(std::move(loadTypes))
{
    setObjectName(QStringLiteral("copy-document"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    // The title heads the dialog as well as its window.
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("copy-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(_title);
    auto *form = new QWidget(this);
    form->setMaximumWidth(320);
    form->setMinimumWidth(280);
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(4);

    _typeLabel = new QLabel(form);
    _typeLabel->setTextFormat(Qt::PlainText);
    fields->addWidget(_typeLabel);
    _type = new QComboBox(form);
    _type->setObjectName(QStringLiteral("copy-type"));
    _typeLabel->setBuddy(_type);
    fields->addWidget(_type);
    _typeError = _message(QStringLiteral("copy-type-error"));
    fields->addWidget(_typeError);

    _busy = new BusyIndicator(BvLook::seed, 24, form);
    _busy->setObjectName(QStringLiteral("copy-loading"));
    // Its room stays when the list has loaded: the fields below never move.
    QSizePolicy busyPolicy = _busy->sizePolicy();
    busyPolicy.setRetainSizeWhenHidden(true);
    _busy->setSizePolicy(busyPolicy);
    fields->addWidget(_busy, 0, Qt::AlignHCenter);
    auto *statusRow = new QHBoxLayout;
    _status = new QLabel(form);
    _status->setObjectName(QStringLiteral("copy-status"));
    _status->setTextFormat(Qt::PlainText);
    _status->setWordWrap(true);
    statusRow->addWidget(_status, 1);
    _retry = new QPushButton(form);
    _retry->setObjectName(QStringLiteral("copy-retry"));
    BvLook::setButtonKind(_retry, BvLook::ButtonKind::text);
    connect(_retry, &QPushButton::clicked, this, &CopyDocumentDialog::retry);
    statusRow->addWidget(_retry);
    fields->addLayout(statusRow);

    _seriesLabel = new QLabel(form);
    _seriesLabel->setTextFormat(Qt::PlainText);
    fields->addWidget(_seriesLabel);
    _series = new QLineEdit(form);
    _series->setObjectName(QStringLiteral("copy-series"));
    _seriesLabel->setBuddy(_series);
    fields->addWidget(_series);
    _seriesError = _message(QStringLiteral("copy-series-error"));
    fields->addWidget(_seriesError);

    _numberLabel = new QLabel(form);
    _numberLabel->setTextFormat(Qt::PlainText);
    fields->addWidget(_numberLabel);
    _number = new QLineEdit(form);
    _number->setObjectName(QStringLiteral("copy-number"));
    _number->setInputMethodHints(Qt::ImhDigitsOnly);
    _numberLabel->setBuddy(_number);
    fields->addWidget(_number);
    _numberError = _message(QStringLiteral("copy-number-error"));
    fields->addWidget(_numberError);
    layout->addWidget(form);
    // A field changed loses its message; the form is checked again only on
    // confirming.
    connect(_type, &QComboBox::currentIndexChanged, this, [this] { _forget(_errors.documentType); });
    connect(_series, &QLineEdit::textEdited, this, [this] { _forget(_errors.series); });
    connect(_number, &QLineEdit::textEdited, this, [this] { _forget(_errors.number); });

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(this);
    _cancel->setObjectName(QStringLiteral("copy-cancel"));
    BvLook::setButtonKind(_cancel, BvLook::ButtonKind::text);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(_cancel);
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("copy-confirm"));
    _confirm->setStyleSheet(BvLook::buttonSheet());
    // Enter in a text field presses this button, and does nothing while the button is disabled.
    _confirm->setDefault(true);
    connect(_confirm, &QPushButton::clicked, this, &CopyDocumentDialog::confirm);
    actions->addWidget(_confirm);
    layout->addLayout(actions);

    FervText::build(this, [this] { _retranslate(); });
    // Started last, because _load runs up to its first wait at once and _refresh touches the
    // widgets built above. The first change to loading is therefore signalled before a caller can
    // connect; state() tells it.
    TaskStarter::start(this, _load());
}

// The label is created under the dialog and moves to the form when the caller adds it to the
// form's layout.
QLabel *CopyDocumentDialog::_message(const QString &name)
{
    auto *label = new QLabel(this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    // Its line is kept while hidden, so that the form never jumps.
    label->setText(QStringLiteral("X"));
    // Measured while the label holds a letter, so the reserved height is that of one line of text.
    label->setMinimumHeight(label->sizeHint().height());
    label->clear();
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->hide();
    return label;
}

std::optional<QString> CopyDocumentDialog::selectedType() const
{
    // The index is -1 while nothing is chosen, which is also when the placeholder shows.
    if (_type->currentIndex() < 0)
        return std::nullopt;
    return _type->currentData().toString();
}

void CopyDocumentDialog::retry()
{
    // Two loads at once would gain nothing, so a second press during a load is ignored.
    if (_state == State::loading)
        return;
    TaskStarter::start(this, _load());
}

QCoro::Task<> CopyDocumentDialog::_load()
{
    QPointer<CopyDocumentDialog> self(this);
    // Taking a ticket makes this the current load; an earlier one still waiting finds its own
    // ticket outdated and drops its result.
    const LatestRequest::Ticket load = _loads.next();
    _setState(State::loading);
    // A copy in the coroutine's own frame: the loader's captures must stay valid through the wait
    // even if the dialog, and its member, are destroyed meanwhile.
    const TypesLoader loader = _loadTypes;
    std::optional<CopyDocumentTypes> types;
    try {
        // With no loader the types stay unset, which ends in the failed state just as an exception
        // does.
        if (loader) {
            CopyDocumentTypes loaded = co_await loader();
            types = std::move(loaded);
        }
    } catch (...) {
        // Any failure of the loader: no reply, a fault, an unreadable reply.
    }
    // The dialog is tested first, since _loads is a member and must not be touched once the dialog
    // is gone.
    if (!self || !_loads.isCurrent(load))
        co_return;
    if (!types) {
        // The list shown before stays as it was.
        _setState(State::failed);
        co_return;
    }
    _types = std::move(*types);
    _fillTypes();
    // The box is filled before the state changes, so whoever hears stateChanged finds the new list
    // in place.
    _setState(_types.isEmpty() ? State::empty : State::ready);
}

// Keeps the user's choice by code, not by position. With B chosen from A, B, a new list B, C
// selects index 0; a list without B gives -1 and the placeholder returns.
void CopyDocumentDialog::_fillTypes()
{
    const std::optional<QString> selected = selectedType();
    // Clearing and refilling would otherwise count as the user changing the type and remove its
    // message.
    const QSignalBlocker blocker(_type);
    _type->clear();
    for (const auto &[code, description] : std::as_const(_types))
        _type->addItem(description, code);
    _type->setCurrentIndex(selected ? _type->findData(*selected) : -1);
}

// The reference points into _errors, so only that field's message goes and the others stay until
// their own field changes or the form is confirmed again.
void CopyDocumentDialog::_forget(std::optional<QString> &error)
{
    if (!error)
        return;
    error.reset();
    _refresh();
}

// The widgets are brought up to date before the signal, so listeners never see a state that the
// dialog does not yet show.
void CopyDocumentDialog::_setState(State state)
{
    _state = state;
    _refresh();
    Q_EMIT stateChanged(state);
}

void CopyDocumentDialog::confirm()
{
    // The button is disabled outside ready, but this method is public and can be called directly.
    if (_state != State::ready)
        return;
    const CopyDocumentForm form{selectedType(), _series->text(), _number->text()};
    // The whole set is replaced, so messages of fields since corrected disappear with the same
    // check that adds new ones.
    _errors = checkCopyDocument(_types, form);
    _refresh();
    if (_errors.any())
        return;
    // Stored before accepting, because accepting ends the wait in showCopyDocumentDialog, which
    // reads it.
    _request = copyDocumentRequest(_types, form);
    accept();
}

void CopyDocumentDialog::_retranslate()
{
    setWindowTitle(_ui(QStringLiteral("copyDocument")));
    _title->setText(windowTitle());
    _typeLabel->setText(_ui(QStringLiteral("documentType")));
    _type->setPlaceholderText(_ui(QStringLiteral("selectDocumentType")));
    _retry->setText(_ui(QStringLiteral("retry")));
    _seriesLabel->setText(_ui(QStringLiteral("series")));
    _numberLabel->setText(_ui(QStringLiteral("number")));
    _cancel->setText(_ui(QStringLiteral("cancel")));
    _confirm->setText(_ui(QStringLiteral("copyDocument")));
    // The status line and field messages are written in _refresh, so they change language only
    // through this call.
    _refresh();
}

void CopyDocumentDialog::_refresh()
{
    const bool loading = _state == State::loading;
    const bool failed = _state == State::failed;
    // An empty list leaves the box enabled; only loading and failure lock it.
    _type->setEnabled(!loading && !failed);
    _busy->setVisible(loading);
    const bool problem = failed || _state == State::empty;
    // Set in every state but visible only for failed and empty, so the text for no documents is
    // harmless while hidden.
    _status->setText(failed ? PosText::of().serverError() : _ui(QStringLiteral("noDocuments")));
    _status->setVisible(problem);
    _retry->setVisible(problem);
    _confirm->setEnabled(_state == State::ready);
    const std::pair<QLabel *, const std::optional<QString> *> messages[] = {
        {_typeError, &_errors.documentType}, {_seriesError, &_errors.series}, {_numberError, &_errors.number}};
    for (const auto &[label, key] : messages) {
        label->setText(_shown(*key));
        label->setVisible(key->has_value());
    }
}

QCoro::Task<std::optional<CopyDocumentRequest>> showCopyDocumentDialog(QWidget *context,
                                                                       CopyDocumentDialog::TypesLoader loadTypes)
{
    // The context owns the dialog and may destroy it during the wait; the guarded pointer then
    // turns null, the answer is none and the delete below does nothing.
    QPointer<CopyDocumentDialog> dialog = new CopyDocumentDialog(std::move(loadTypes), context);
    const int result = co_await openDialog(dialog);
    std::optional<CopyDocumentRequest> request;
    if (dialog && result == QDialog::Accepted)
        request = dialog->request();
    delete dialog.data();
    co_return request;
}
