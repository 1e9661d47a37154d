/*
 * Switches a stacked layout between a placeholder, a web view and a fallback with a button.
 * _show() picks the page from the address, whether a view exists and whether its page failed;
 * setAddress() and showEvent() both go through it. The view is created at most once, when the
 * control is visible with an address, and reports back through callbacks. _pageLoaded() keeps a
 * failed view for a later address, while _useFallback() drops it for good.
 */
#include "widgets/entity_google_map.h"

#include "models/entity_map_address.h"
#include "platform/url_opener.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"
#include "widgets/web_page_engine.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

EntityGoogleMap::EntityGoogleMap(const QString &address, QWidget *parent)
    : QWidget(parent), _pages(new QStackedLayout(this)), _placeholder(new QLabel), _fallback(new QWidget),
      _failure(new QLabel), _addressLabel(new QLabel)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, BvLook::Colour::base);
    setPalette(white);

    _placeholder->setObjectName(QStringLiteral("entity-map-placeholder"));
    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setWordWrap(true);

    _failure->setObjectName(QStringLiteral("entity-map-failure"));
    _failure->setAlignment(Qt::AlignCenter);
    _failure->setWordWrap(true);
    QFont bold = _failure->font();
    bold.setBold(true);
    _failure->setFont(bold);

    _addressLabel->setObjectName(QStringLiteral("entity-map-address"));
    _addressLabel->setTextFormat(Qt::PlainText);
    _addressLabel->setWordWrap(true);
    _addressLabel->setAlignment(Qt::AlignCenter);
    _addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Created here rather than in the initialiser list, and needed before _retranslate() sets its
    // tooltip.
    _open = bvButton(QStringLiteral("Abrir no mapa"), [this] { _openMap(); });
    _open->setObjectName(QStringLiteral("entity-map-open"));
    // White on the filled button.
    _open->setIcon(ShippedIcon::icon(QStringLiteral("search-white")));
    auto *layout = new QVBoxLayout(_fallback);
    layout->addStretch();
    layout->addWidget(_failure);
    layout->addSpacing(8);
    layout->addWidget(_addressLabel);
    layout->addSpacing(12);
    layout->addWidget(_open, 0, Qt::AlignHCenter);
    layout->addStretch();

    _pages->addWidget(_placeholder);
    _pages->addWidget(_fallback);
    FervText::build(this, [this] { _retranslate(); });
    setAddress(address);
}

void EntityGoogleMap::setAddress(const QString &address)
{
    // Trimmed first, so an address of spaces counts as blank everywhere below.
    _address = address.trimmed();
    _addressLabel->setText(_address);
    _show();
}

QUrl EntityGoogleMap::mapUrl() const
{
    return _address.isEmpty() ? QUrl() : entityGoogleMapsUri(_address);
}

QUrl EntityGoogleMap::searchUrl() const
{
    return _address.isEmpty() ? QUrl() : entityMapSearchUri(_address);
}

bool EntityGoogleMap::showsFallback() const
{
    return _pages->currentWidget() == _fallback;
}

void EntityGoogleMap::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An address set while the control was hidden has not started the view; this is where it gets
    // its chance.
    _show();
}

void EntityGoogleMap::_show()
{
    if (_address.isEmpty()) {
        _pages->setCurrentWidget(_placeholder);
        return;
    }
    // The engine is opened by the first map on screen, not by one built
    // for a tab nobody opened.
    if (!_viewTried && isVisible())
        _startView();
    // No view after a try means the engine was missing or the page's process died, hence the
    // fallback. Before a try, a hidden control waits on the placeholder.
    if (!_view) {
        _pages->setCurrentWidget(_viewTried ? _fallback : _placeholder);
        return;
    }
    const QString page = entityMapPage(_address);
    // Loads only when the page differs from the last one given. Clearing the address and setting
    // the same one again shows the loaded map, or its earlier failure, without a new request.
    if (page != _shownPage) {
        _shownPage = page;
        _pageFailed = false;
        // The base URL is the map address stripped of path and query, leaving its scheme and host.
        WebPageEngine::instance()->showHtml(_view, page, mapUrl().adjusted(QUrl::RemovePath | QUrl::RemoveQuery));
    }
    _pages->setCurrentWidget(_pageFailed ? _fallback : _view);
}

void EntityGoogleMap::_startView()
{
    // Set before the engine is asked for, so a failed start is not repeated each time the control
    // is shown.
    _viewTried = true;
    WebPageEngine *engine = WebPageEngine::instance();
    if (!engine)
        return;
    // The callbacks may run after this control is gone; the guarded pointer turns them into no-ops
    // then.
    QPointer<EntityGoogleMap> self(this);
    _view = engine->newView(
        this, [self](bool ok) {
            if (self)
                self->_pageLoaded(ok);
        },
        [self] {
            if (self)
                self->_useFallback();
        });
    _view->setObjectName(QStringLiteral("entity-map-view"));
    _pages->addWidget(_view);
}

void EntityGoogleMap::_useFallback()
{
    // The page's process died: the browser button serves from here on.
    QWidget *view = std::exchange(_view, nullptr);
    // _view is already null here, so a later _show() stays on the fallback. The widget itself goes
    // through deleteLater(), as this runs from a callback given to that view.
    _pages->setCurrentWidget(_fallback);
    if (view)
        view->deleteLater();
}

void EntityGoogleMap::_pageLoaded(bool ok)
{
    // A map that cannot load leaves a broken frame: the browser button
    // serves this address instead, and the view stays for the next one.
    _pageFailed = !ok;
    // With the address cleared meanwhile, the placeholder stays up; the result is still recorded
    // and signalled.
    if (_view && !_address.isEmpty())
        _pages->setCurrentWidget(ok ? _view : _fallback);
    Q_EMIT pageLoaded(ok);
}

void EntityGoogleMap::_openMap()
{
    if (_address.isEmpty())
        return;
    if (!UrlOpener::instance()->open(searchUrl()))
        Toast::show(this, FervText::tr(QStringLiteral("Não foi possível abrir o navegador.")));
}

void EntityGoogleMap::_retranslate()
{
    _placeholder->setText(FervText::tr(QStringLiteral("Preencha a morada da entidade para apresentar o mapa.")));
    _failure->setText(FervText::tr(QStringLiteral("Não foi possível carregar o mapa.")));
    _open->setToolTip(FervText::tr(QStringLiteral("Morada da entidade")));
}
