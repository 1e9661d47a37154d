#include "screens/pos/preview/pos_email_address_dialog.h"

#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What a window manager's title bar takes besides the title: the icon and
// the buttons.
constexpr int _titleBarReserve = 160;

QString _ui(const QString &key)
{
    return PosText::of().ui(key);
}

// The address, in bold on one line, and where it was found below it.
QWidget *_candidateRow(const PosEmailCandidate &candidate)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    auto *address = new QLabel(candidate.email, row);
    address->setTextFormat(Qt::PlainText);
    QFont bold = address->font();
    bold.setBold(true);
    address->setFont(bold);
    address->setMinimumWidth(0);
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    address->setToolTip(candidate.email);
    auto *source = new QLabel(FervText::tr(candidate.source), row);
    source->setTextFormat(Qt::PlainText);
    source->setStyleSheet(QStringLiteral("color: #667;"));
    layout->addWidget(address);
    layout->addWidget(source);
    return row;
}

} // namespace

PosEmailAddressDialog::PosEmailAddressDialog(PosEmailSuggestionResult suggestions, QWidget *parent)
    : QDialog(parent), _suggestions(std::move(suggestions)), _field(new QLineEdit(this)), _list(new QListWidget(this)),
      _error(new QLabel(this))
{
    setModal(true);
    setWindowTitle(_ui(QStringLiteral("sendDocumentEmail")));
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("email-title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);
    // Wide enough for a title bar to show the title whole too; measured in
    // the larger type of the title above.
    setMinimumWidth(qMax(360, title->fontMetrics().horizontalAdvance(windowTitle()) + _titleBarReserve));

    _list->setMaximumHeight(190);
    _list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; }")
                             .arg(BvLook::css(BvLook::Colour::lineRule)));
    _list->setIconSize(QSize(20, 20));
    for (const PosEmailCandidate &candidate : _suggestions.candidates) {
        auto *item = new QListWidgetItem(_list);
        QWidget *row = _candidateRow(candidate);
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        _list->setItemWidget(item, row);
    }
    _list->setVisible(!_suggestions.candidates.isEmpty());
    layout->addWidget(_list);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = _list->row(item);
        if (row >= 0 && row < _suggestions.candidates.size())
            _field->setText(_suggestions.candidates[row].email);
    });

    auto *label = new QLabel(_ui(QStringLiteral("recipientEmail")), this);
    layout->addWidget(label);
    _field->setPlaceholderText(QStringLiteral("cliente@exemplo.pt"));
    _field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    label->setBuddy(_field);
    layout->addWidget(_field);
    _error->setTextFormat(Qt::PlainText);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _error->hide();
    layout->addWidget(_error);
    connect(_field, &QLineEdit::textChanged, this, [this] {
        _error->hide();
        _refreshMarks();
    });
    connect(_field, &QLineEdit::returnPressed, this, &PosEmailAddressDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bvButton(
        _ui(QStringLiteral("cancel")), [this] { reject(); }, true, this));
    QPushButton *send = bvButton(
        _ui(QStringLiteral("send")), [this] { accept(); }, false, this);
    send->setDefault(true);
    buttons->addWidget(send);
    layout->addLayout(buttons);

    if (!_suggestions.candidates.isEmpty())
        _field->setText(_suggestions.candidates.first().email);
    else
        _field->setFocus();
    _refreshMarks();
}

QString PosEmailAddressDialog::email() const
{
    return _field->text().trimmed();
}

int PosEmailAddressDialog::markedRow() const
{
    const QString wanted = email().toLower();
    for (qsizetype i = 0; i < _suggestions.candidates.size(); ++i) {
        if (_suggestions.candidates[i].email.trimmed().toLower() == wanted)
            return int(i);
    }
    return -1;
}

void PosEmailAddressDialog::_refreshMarks()
{
    const QIcon check(QStringLiteral(":/assets/icons/check.svg"));
    const QIcon envelope(QStringLiteral(":/assets/icons/mail.svg"));
    const QString wanted = email().toLower();
    for (int i = 0; i < _list->count() && i < _suggestions.candidates.size(); ++i) {
        const bool marked = _suggestions.candidates[i].email.trimmed().toLower() == wanted;
        _list->item(i)->setIcon(marked ? check : envelope);
    }
}

void PosEmailAddressDialog::accept()
{
    const QString text = email();
    if (text.isEmpty()) {
        _error->setText(FervText::tr(_ui(QStringLiteral("enterEmail"))));
        _error->show();
        return;
    }
    if (!isValidEmailAddress(text)) {
        _error->setText(FervText::tr(_ui(QStringLiteral("invalidEmail"))));
        _error->show();
        return;
    }
    QDialog::accept();
}
