#include "widgets/unavailable_page.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _title->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    layout->addWidget(_title);

    _text->setObjectName(QStringLiteral("text"));
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    _text->setStyleSheet(QStringLiteral("color: #5f6b72;"));
    layout->addWidget(_text);

    auto *back = bvButton(
        QStringLiteral("Voltar"), [this] { Q_EMIT this->back(); }, true);
    back->setObjectName(QStringLiteral("back"));
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch();

    FervText::build(this, [this] { _retranslate(); });
}

void UnavailablePage::_retranslate()
{
    _title->setText(FervText::tr(_moduleTitle));
    _text->setText(FervText::tr(QStringLiteral("Este módulo ainda não está disponível nesta versão.")));
}
