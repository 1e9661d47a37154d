#include "widgets/details_dialog.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int _bodyMaximumHeight = 440;

} // namespace

DetailsDialog::DetailsDialog(const QString &title, QList<Entry> entries, QWidget *parent, int bodyWidth)
    : QDialog(parent), _entries(std::move(entries))
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(BvLook::scaled(heading->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(heading);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("entries"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    for (const Entry &entry : _entries) {
        auto *label = new QLabel(entry.first);
        label->setObjectName(QStringLiteral("entryLabel"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(BvLook::scaled(label->font(), BvLook::FontSize::hint));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::labelText)));
        auto *value = new QLabel(entry.second);
        value->setObjectName(QStringLiteral("entryValue"));
        // Server text is never read as markup.
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        auto *pair = new QVBoxLayout;
        pair->setSpacing(2);
        pair->addWidget(label);
        pair->addWidget(value);
        column->addLayout(pair);
    }
    column->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("body"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->setFixedWidth(bodyWidth);
    scroll->setMaximumHeight(_bodyMaximumHeight);
    scroll->setMinimumHeight(qMin(_bodyMaximumHeight, body->sizeHint().height()));
    layout->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox;
    auto *close = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FervText::build(close, [close] { close->setText(FervText::tr(QStringLiteral("Fechar"))); });
}

QCoro::Task<> DetailsDialog::present(QWidget *parent, QString title, QList<Entry> entries, int bodyWidth)
{
    QPointer<DetailsDialog> dialog = new DetailsDialog(title, std::move(entries), parent, bodyWidth);
    co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
}
