#include "widgets/entity_google_map.h"

#include "models/entity_map_address.h"
#include "platform/url_opener.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/toast.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

EntityGoogleMap::EntityGoogleMap(const QString &address, QWidget *parent)
    : QWidget(parent), _pages(new QStackedLayout(this)), _placeholder(new QLabel), _mapPage(new QWidget),
      _addressLabel(new QLabel)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, BvLook::Colour::base);
    setPalette(white);

    _placeholder->setObjectName(QStringLiteral("entity-map-placeholder"));
    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setWordWrap(true);

    _addressLabel->setObjectName(QStringLiteral("entity-map-address"));
    _addressLabel->setTextFormat(Qt::PlainText);
    _addressLabel->setWordWrap(true);
    _addressLabel->setAlignment(Qt::AlignCenter);
    _addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _open = bvButton(QStringLiteral("Abrir no mapa"), [this] { _openMap(); });
    _open->setObjectName(QStringLiteral("entity-map-open"));
    _open->setIcon(QIcon(QStringLiteral(":/assets/icons/search.svg")));
    auto *layout = new QVBoxLayout(_mapPage);
    layout->addStretch();
    layout->addWidget(_addressLabel);
    layout->addSpacing(12);
    layout->addWidget(_open, 0, Qt::AlignHCenter);
    layout->addStretch();

    _pages->addWidget(_placeholder);
    _pages->addWidget(_mapPage);
    FervText::build(this, [this] { _retranslate(); });
    setAddress(address);
}

void EntityGoogleMap::setAddress(const QString &address)
{
    _address = address.trimmed();
    _addressLabel->setText(_address);
    _pages->setCurrentWidget(_address.isEmpty() ? static_cast<QWidget *>(_placeholder) : _mapPage);
}

QUrl EntityGoogleMap::mapUrl() const
{
    return _address.isEmpty() ? QUrl() : entityGoogleMapsUri(_address);
}

void EntityGoogleMap::_openMap()
{
    if (_address.isEmpty())
        return;
    if (!UrlOpener::instance()->open(mapUrl()))
        Toast::show(this, FervText::tr(QStringLiteral("Não foi possível abrir o navegador.")));
}

void EntityGoogleMap::_retranslate()
{
    _placeholder->setText(FervText::tr(QStringLiteral("Preencha a morada da entidade para apresentar o mapa.")));
    _open->setToolTip(FervText::tr(QStringLiteral("Morada da entidade")));
}
