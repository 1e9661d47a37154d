#include "platform/url_opener.h"

#include <QDesktopServices>

namespace {

std::shared_ptr<UrlOpener> &_instance()
{
    static std::shared_ptr<UrlOpener> opener;
    return opener;
}

} // namespace

std::shared_ptr<UrlOpener> UrlOpener::instance()
{
    if (!_instance())
        _instance() = std::make_shared<DesktopUrlOpener>();
    return _instance();
}

void UrlOpener::setInstance(std::shared_ptr<UrlOpener> opener)
{
    _instance() = std::move(opener);
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
