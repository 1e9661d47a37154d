/*
 * Shows a centred column with the title, an error icon, the reason and a retry button, whose click
 * is passed on as the retry signal. The texts that depend on the language are written in
 * _retranslate(), which is handed to FervText::build().
 */
#include "screens/sign_in/app_startup_failure.h"

#include "screens/sign_in/ferv_app_controller.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The message and button start without a parent; the column's layout adopts them, and the outer
// layout adopts the column.
AppStartupFailure::AppStartupFailure(QString title, QWidget *parent)
    : QWidget(parent), _message(new QLabel), _retry(new QPushButton)
{
    auto *column = new QWidget;
    // Limits the line length, so a long reason wraps instead of running across a wide window.
    column->setMaximumWidth(420);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(16);

    auto *heading = new QLabel(title);
    heading->setFont(BvLook::scaled(heading->font(), BvLook::FontSize::failureTitle));
    heading->setAlignment(Qt::AlignCenter);

    auto *icon = new QLabel;
    icon->setPixmap(ShippedIcon::icon(QStringLiteral("error")).pixmap(36, 36));
    icon->setAlignment(Qt::AlignCenter);

    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    _retry->setObjectName(QStringLiteral("retry"));
    // Filled, its arrow white on teal.
    _retry->setIcon(ShippedIcon::icon(QStringLiteral("refresh-white")));
    _retry->setStyleSheet(BvLook::buttonSheet());
    _retry->setMinimumHeight(BvLook::Space::buttonHeight);
    connect(_retry, &QPushButton::clicked, this, &AppStartupFailure::retry);

    layout->addWidget(heading);
    layout->addWidget(icon);
    layout->addWidget(_message);
    layout->addWidget(_retry, 0, Qt::AlignCenter);

    auto *outer = new QVBoxLayout(this);
    // The stretches above and below share the spare height, which keeps the column in the vertical
    // middle.
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    FervText::build(this, [this] { _retranslate(); });
}

void AppStartupFailure::_retranslate()
{
    // The reason is fetched on each run, not stored, so the widget holds no text that could go
    // stale.
    _message->setText(FervAppController::failureText());
    _retry->setText(PosText::of().ui(QStringLiteral("retry")));
}
