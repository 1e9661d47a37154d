/*
 * Centres a title, a fixed message and a back button between two stretches. The constructor leaves
 * both labels empty and hands _retranslate to FervText::build to fill them. The button only emits
 * back, so leaving the page is up to whoever listens.
 */
#include "widgets/unavailable_page.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The labels start without a parent; adding them to the page's layout makes the page their owner.
UnavailablePage::UnavailablePage(QString moduleTitle, QWidget *parent)
    : QWidget(parent), _moduleTitle(std::move(moduleTitle)), _title(new QLabel), _text(new QLabel)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addStretch();

    _title->setObjectName(QStringLiteral("title"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::pageTitle, true));
    _title->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::title)));
    layout->addWidget(_title);

    _text->setObjectName(QStringLiteral("text"));
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    layout->addWidget(_text);

    // The explicit this-> is needed because the local variable being declared hides the signal of
    // the same name.
    auto *back = bvButton(
        QStringLiteral("Voltar"), [this] { Q_EMIT this->back(); }, true);
    back->setObjectName(QStringLiteral("back"));
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch();

    FervText::build(this, [this] { _retranslate(); });
}

void UnavailablePage::_retranslate()
{
    // Translated from the stored original each time, not from the text on display.
    _title->setText(FervText::tr(_moduleTitle));
    _text->setText(FervText::tr(QStringLiteral("Este módulo ainda não está disponível nesta versão.")));
}
