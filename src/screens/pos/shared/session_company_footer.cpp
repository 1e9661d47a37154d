/*
 * Builds a bordered box with one elided line that describes the session. The text is put together
 * by the static text function, which needs no widget, and _retranslate writes it to the label from
 * the session copy taken at construction.
 */
#include "screens/pos/shared/session_company_footer.h"

#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>

SessionCompanyFooter::SessionCompanyFooter(GlobalData session, QColor textColour, QMargins spacing, QWidget *parent)
    : QWidget(parent), _session(std::move(session)), _label(new ElidedLabel({}, 1, this))
{
    setObjectName(QStringLiteral("sessionCompanyFooter"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(spacing);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("sessionCompanyBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector names the box, so the border and background don't spread to the label inside
    // it.
    box->setStyleSheet(
        QStringLiteral("#sessionCompanyBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(BvLook::css(BvLook::Colour::footerVeil), BvLook::css(BvLook::Colour::cardBorder))
            .arg(BvLook::Radius::card));
    auto *inner = new QHBoxLayout(box);
    inner->setContentsMargins(10, 4, 10, 4);
    QFont font = BvLook::scaled(_label->font(), BvLook::FontSize::small, true);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    _label->setFont(font);
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, textColour);
    _label->setPalette(palette);
    inner->addWidget(_label, 1, Qt::AlignCenter);
    outer->addWidget(box, 1);
    // The label is created empty; its text comes from this callback.
    FervText::build(this, [this] { _retranslate(); });
}

// The company part is present even when blank, with a "not defined" text. Company "1", a blank
// user name, user id "7" and no level give "Empresa 1  •  7".
QString SessionCompanyFooter::text(const GlobalData &session)
{
    QStringList parts;
    const QString company = session.empresa().trimmed();
    parts << FervText::tr(QStringLiteral("Empresa")) + u' '
            + (company.isEmpty() ? FervText::tr(QStringLiteral("Empresa não definida")) : company);
    // The user id stands in when the name is blank; with both blank the part is dropped.
    QString user = session.utilizador().trimmed();
    if (user.isEmpty())
        user = session.userId().trimmed();
    if (!user.isEmpty())
        parts << user;
    const QString level = session.nivel().trimmed();
    if (!level.isEmpty())
        parts << FervText::tr(QStringLiteral("Nível")) + u' ' + level;
    return parts.join(QStringLiteral("  •  "));
}

QString SessionCompanyFooter::shownText() const
{
    return _label->text();
}

void SessionCompanyFooter::_retranslate()
{
    _label->setText(text(_session));
}
