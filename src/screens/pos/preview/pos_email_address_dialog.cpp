#include "screens/pos/preview/pos_email_address_dialog.h"

#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"
#include "widgets/shipped_icon.h"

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
constexpr int _markSize = 20;
constexpr int _listMaxHeight = 190;

QString _ui(const QString &key)
{
    return PosText::of().ui(key);
}

// The mark beside the address, in bold on one line cut with an ellipsis,
// with where it was found below it. The mark is the row's own: an item's
// icon would be drawn under the row and overlap the address.
QWidget *_candidateRow(const PosEmailCandidate &candidate)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    auto *mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("email-mark"));
    mark->setFixedSize(_markSize, _markSize);
    layout->addWidget(mark, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *address = new ElidedLabel(candidate.email, 1, row);
    address->setObjectName(QStringLiteral("email-address"));
    QFont bold = address->font();
    bold.setBold(true);
    address->setFont(bold);
    auto *source = new QLabel(FervText::tr(candidate.source), row);
    source->setTextFormat(Qt::PlainText);
    source->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    source->setMinimumWidth(0);
    source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(address);
    texts->addWidget(source);
    layout->addLayout(texts, 1);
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

    _list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; }")
                             .arg(BvLook::css(BvLook::Colour::lineRule)));
    int rowsHeight = 0;
    for (const PosEmailCandidate &candidate : _suggestions.candidates) {
        auto *item = new QListWidgetItem(_list);
        QWidget *row = _candidateRow(candidate);
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        _list->setItemWidget(item, row);
        rowsHeight += row->sizeHint().height() + 1;
    }
    // As tall as its rows, up to 190: a short list leaves no empty box.
    _list->setFixedHeight(qMin(_listMaxHeight, rowsHeight + 2 * _list->frameWidth()));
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
    // The line keeps its place while hidden, so the buttons never move as
    // the message comes and goes.
    QSizePolicy keptPlace = _error->sizePolicy();
    keptPlace.setRetainSizeWhenHidden(true);
    _error->setSizePolicy(keptPlace);
    _error->setMinimumHeight(_error->fontMetrics().lineSpacing());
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

    // With a suggestion in the field the send button takes the focus, so
    // Enter sends it and no on-screen keyboard rises; without, the field.
    if (!_suggestions.candidates.isEmpty()) {
        _field->setText(_suggestions.candidates.first().email);
        send->setFocus();
    } else {
        _field->setFocus();
    }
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

QLabel *PosEmailAddressDialog::rowMark(int row) const
{
    QWidget *widget = row >= 0 && row < _list->count() ? _list->itemWidget(_list->item(row)) : nullptr;
    return widget ? widget->findChild<QLabel *>(QStringLiteral("email-mark")) : nullptr;
}

ElidedLabel *PosEmailAddressDialog::rowAddress(int row) const
{
    QWidget *widget = row >= 0 && row < _list->count() ? _list->itemWidget(_list->item(row)) : nullptr;
    return widget ? widget->findChild<ElidedLabel *>(QStringLiteral("email-address")) : nullptr;
}

void PosEmailAddressDialog::_refreshMarks()
{
    const qreal scale = devicePixelRatioF();
    const QPixmap check =
        ShippedIcon::icon(QStringLiteral("check")).pixmap(QSize(_markSize, _markSize), scale);
    const QPixmap envelope =
        ShippedIcon::icon(QStringLiteral("mail")).pixmap(QSize(_markSize, _markSize), scale);
    const int marked = markedRow();
    for (int i = 0; i < _list->count(); ++i) {
        if (QLabel *mark = rowMark(i))
            mark->setPixmap(i == marked ? check : envelope);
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
