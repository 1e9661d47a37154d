/*
 * Builds the filter line, the progress bar, the error line and the grid, and binds them to the
 * controller. Input goes one way, from the widgets to the controller's setters and tasks; the
 * controller's changed() then brings everything back through _refresh(), which copies its state
 * into the widgets. Changes of language enter by _retranslate(), which ends in the same refresh.
 * The view decides nothing about requests itself: it only enables or disables what the controller
 * allows.
 */
#include "screens/finance/fiscal_view.h"

#include "screens/finance/fiscal_grid.h"
#include "screens/finance/fiscal_view_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/date_picker.h"
#include "widgets/shipped_icon.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QLabel *_errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text, so that a message holding markup characters is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    return label;
}

// Opens the date picker on the field's current text and writes the choice back as yyyy-MM-dd. The
// field is held by a guarded pointer because it may be destroyed while the picker is open.
QCoro::Task<> _chooseDate(QPointer<QLineEdit> field, QWidget *parent)
{
    const QString current = field ? field->text() : QString();
    const std::optional<QDate> picked = co_await pickDate(parent, current, QDate(1900, 1, 1), QDate(2200, 1, 1));
    if (picked && field) {
        field->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
        // setText() does not emit textEdited, the signal the controller is fed by, so it is sent
        // by hand. Without it the picked date would stay in the field only, and the next refresh
        // would put the old one back.
        Q_EMIT field->textEdited(field->text());
    }
}

} // namespace

FiscalView::FiscalView(FiscalViewController *controller, QWidget *parent) : QWidget(parent), _controller(controller)
{
    // Parenting gives the view ownership: the controller is destroyed with it.
    _controller->setParent(this);
    setObjectName(QStringLiteral("fiscalView"));
    // Has to run before the two hooks below, whose callbacks use the widgets made here.
    _build();
    connect(_controller, &FiscalViewController::changed, this, &FiscalView::_refresh);
    FervText::build(this, [this] { _retranslate(); });
}

void FiscalView::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(8);

    auto *filters = new QGridLayout;
    filters->setHorizontalSpacing(12);
    _entity = new BvValueList({}, {}, this);
    _entity->setObjectName(QStringLiteral("entity"));
    _entity->setMinimumWidth(260);
    _entity->setInitialValue(QStringLiteral("0"));
    _entity->setOnChanged([this](const QVariant &value) { _controller->setEntityCode(value.toString()); });
    filters->addWidget(_entity, 1, 0);

    // Makes one date column: label in row 0, field and calendar button in row 1, message in row 2.
    // The pointers come in by reference, so that the call fills the view's members.
    const auto dateInput = [this, filters](int column, QLabel *&label, QLineEdit *&field, QToolButton *&calendar,
                                           QLabel *&fieldError, const QString &name) {
        label = new QLabel(this);
        label->setObjectName(name + QStringLiteral("Label"));
        field = new QLineEdit(this);
        field->setObjectName(name);
        field->setMaximumWidth(140);
        calendar = new QToolButton(this);
        calendar->setObjectName(name + QStringLiteral("Calendar"));
        calendar->setIcon(ShippedIcon::icon(QStringLiteral("calendar")));
        QLineEdit *const input = field;
        connect(calendar, &QToolButton::clicked, this, [this, input] { _pickDate(input); });
        // The message keeps its line while hidden: one that comes or goes
        // never moves the grid under the pointer.
        fieldError = _errorLabel(this);
        fieldError->setObjectName(name + QStringLiteral("Error"));
        fieldError->setMinimumHeight(fieldError->fontMetrics().lineSpacing());
        QSizePolicy kept = fieldError->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        fieldError->setSizePolicy(kept);
        auto *box = new QHBoxLayout;
        box->setSpacing(4);
        box->addWidget(field);
        box->addWidget(calendar);
        filters->addWidget(label, 0, column);
        filters->addLayout(box, 1, column);
        filters->addWidget(fieldError, 2, column);
    };
    dateInput(1, _startLabel, _start, _startCalendar, _startError, QStringLiteral("start"));
    dateInput(2, _endLabel, _end, _endCalendar, _endError, QStringLiteral("end"));
    // Takes over the range the controller set in its constructor.
    _start->setText(_controller->startText());
    _end->setText(_controller->endText());
    // textEdited fires for the user's typing and not for setText(), so the texts written by
    // _refresh() do not come back to the controller as edits.
    connect(_start, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setStartText(text); });
    connect(_end, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setEndText(text); });

    _search = new QPushButton(this);
    _search->setObjectName(QStringLiteral("search"));
    _print = new QPushButton(this);
    _print->setObjectName(QStringLiteral("printSelection"));
    _email = new QPushButton(this);
    _email->setObjectName(QStringLiteral("emailSelection"));
    for (QPushButton *button : {_search, _print, _email}) {
        button->setStyleSheet(BvLook::buttonSheet(button != _search));
        button->setMinimumSize(110, 36);
    }
    connect(_search, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->search()); });
    connect(_print, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->printSelection()); });
    connect(_email, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->emailSelection()); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(_search);
    buttons->addWidget(_print);
    buttons->addWidget(_email);
    filters->addLayout(buttons, 1, 3);
    // Column 4 is empty and takes the spare width, which keeps the filters together on the left.
    filters->setColumnStretch(4, 1);
    outer->addLayout(filters);

    _progress = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, as the length of a
    // request is not known.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    outer->addWidget(_progress);
    _error = _errorLabel(this);
    _error->setObjectName(QStringLiteral("error"));
    _error->setWordWrap(true);
    outer->addWidget(_error);

    // The grid alone has a stretch factor, so it receives the height left over.
    _grid = new FiscalGrid(_controller, this);
    _grid->setObjectName(QStringLiteral("grid"));
    outer->addWidget(_grid, 1);
}

void FiscalView::_pickDate(QLineEdit *field)
{
    TaskStarter::start(this, _chooseDate(QPointer<QLineEdit>(field), this));
}

void FiscalView::_retranslate()
{
    const auto text = [this](const char *portuguese) { return _controller->text(QString::fromUtf8(portuguese)); };
    _entity->setDecoration({text("Entidade"), {}, {}});
    _startLabel->setText(text("Início"));
    _endLabel->setText(text("Fim"));
    _search->setText(text("Pesquisar"));
    _print->setText(text("Imprimir"));
    _email->setText(text("Email"));
    _grid->retranslate();
    _refresh();
}

void FiscalView::_refresh()
{
    // Code "0" stands first and the customers follow. Their codes are trimmed, as setEntityCode()
    // trims what it receives.
    QList<BvValueListEntry> entries{{QStringLiteral("0"), _controller->text(QStringLiteral("Todos"))}};
    for (const Row &option : _controller->entityOptions())
        entries.append({option.value(u"Entidade").trimmed(), option.value(u"Nome", QString())});
    // Set again only when they differ (a new list, or "Todos" in another
    // language), so an open choice is not reset on every refresh.
    const QList<BvValueListEntry> shown = _entity->entries();
    // This form of std::equal compares lengths too, so a list that only grew, say from 1 entry to
    // 5, counts as different.
    const bool same = std::equal(entries.cbegin(), entries.cend(), shown.cbegin(), shown.cend(),
                                 [](const BvValueListEntry &a, const BvValueListEntry &b) {
                                     return a.value == b.value && a.label == b.label;
                                 });
    if (!same)
        _entity->setEntries(entries);

    const bool busy = _controller->busy();
    // The filters are locked during a request, so the user cannot change them under it. Print and
    // e-mail follow the controller's own test below.
    for (QWidget *control : std::initializer_list<QWidget *>{_entity, _start, _end, _startCalendar, _endCalendar,
                                                              _search})
        control->setEnabled(!busy);
    _print->setEnabled(_controller->canActOnSelection());
    _email->setEnabled(_controller->canActOnSelection());
    // Written only when different, because setText() moves the cursor to the end. While the user
    // types in the middle of a date, both texts are already equal and the cursor stays.
    if (_start->text() != _controller->startText())
        _start->setText(_controller->startText());
    if (_end->text() != _controller->endText())
        _end->setText(_controller->endText());
    _startError->setText(_controller->startError().value_or(QString()));
    // Visibility follows whether there is a message; the hidden label keeps its room.
    _startError->setVisible(_controller->startError().has_value());
    _endError->setText(_controller->endError().value_or(QString()));
    _endError->setVisible(_controller->endError().has_value());
    _progress->setVisible(busy);
    _error->setText(_controller->error() ? FervText::tr(*_controller->error()) : QString());
    _error->setVisible(_controller->error().has_value());
}
