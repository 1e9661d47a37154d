/*
 * Builds a white band with two centred text buttons, one opening the privacy page and one a mail
 * to the contact address. Both hand a URL to UrlOpener. The privacy button's label and its page
 * both start from _language(), which prefers the configured language over the code given at
 * construction; uri() then turns that code into a page address.
 */
#include "widgets/brevant_privacy_footer.h"

#include "platform/url_opener.h"
#include "support/brevant_config.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>

BrevantPrivacyFooter::BrevantPrivacyFooter(QString languageCode, QWidget *parent)
    : QWidget(parent), _languageCode(std::move(languageCode)), _privacy(new QPushButton), _contact(new QPushButton)
{
    // A plain child widget does not paint its palette's Window colour unless this is on.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, BvLook::Colour::base);
    setPalette(white);
    for (QPushButton *button : {_privacy, _contact})
        BvLook::setButtonKind(button, BvLook::ButtonKind::text);
    _privacy->setObjectName(QStringLiteral("privacy"));
    _contact->setObjectName(QStringLiteral("contact"));
    _contact->setText(BrevantConfig::contactEmail());
    // The language is read at the click, so the page follows a change made after the footer was
    // built.
    connect(_privacy, &QPushButton::clicked, this, [this] { UrlOpener::instance()->open(uri(_language())); });
    connect(_contact, &QPushButton::clicked, this,
            [] { UrlOpener::instance()->open(QUrl(QStringLiteral("mailto:") + BrevantConfig::contactEmail())); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addStretch();
    // The buttons were created without a parent; adding them to this layout makes the footer their
    // owner.
    layout->addWidget(_privacy);
    layout->addWidget(_contact);
    layout->addStretch();
    FervText::build(this, [this] { _retranslate(); });
}

QString BrevantPrivacyFooter::_language() const
{
    // A configured code that is missing or blank falls back to _languageCode.
    const auto configured = PosLocaleController::configuredCode();
    return configured && !configured->trimmed().isEmpty() ? *configured : _languageCode;
}

void BrevantPrivacyFooter::_retranslate()
{
    _privacy->setText(PosText::fromCode(_language()).privacyTitle());
}

QUrl BrevantPrivacyFooter::uri(const QString &languageCode)
{
    static const QHash<QString, QString> pages{
        {"pt", "pt-pt"}, {"br", "pt-br"}, {"gb", "en-uk"}, {"us", "en-us"},    {"es", "es-es"},
        {"gl", "es-ga"}, {"ga", "es-ga"}, {"ca", "es-ca"}, {"eu", "eu-es"},    {"fr", "fr-fr"},
        {"it", "it-it"}, {"de", "de-de"}, {"nl", "nl-nl"}, {"en-gb", "en-uk"},
    };
    static const QStringList pageCodes{"pt-pt", "pt-br", "es-es", "es-ga", "es-ca", "eu-es",
                                       "fr-fr", "it-it", "de-de", "en-uk", "en-us", "nl-nl"};
    // Short codes are looked up first, then full page codes pass as they are, and the rest get
    // "pt-pt": " GB " gives "en-uk", "fr-fr" stays, "en" ends at "pt-pt".
    const QString code = languageCode.trimmed().toLower();
    QString page = pages.value(code);
    if (page.isEmpty())
        page = pageCodes.contains(code) ? code : QStringLiteral("pt-pt");
    return QUrl(BrevantConfig::privacyBaseUrl() + page + u'/');
}
