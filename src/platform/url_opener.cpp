/*
 * Sends instance() and setInstance() to the same PlatformSlot, so both work on one opener, and
 * hands desktop addresses to QDesktopServices.
 */
#include "platform/url_opener.h"

#include "platform/platform_slot.h"

#include <QDesktopServices>

std::shared_ptr<UrlOpener> UrlOpener::instance()
{
    return PlatformSlot<UrlOpener, DesktopUrlOpener>::get();
}

void UrlOpener::setInstance(std::shared_ptr<UrlOpener> opener)
{
    PlatformSlot<UrlOpener, DesktopUrlOpener>::set(std::move(opener));
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
