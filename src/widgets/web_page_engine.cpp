#include "widgets/web_page_engine.h"

#include "support/module_loader.h"

#include <QByteArray>
#include <unistd.h>

namespace {

std::optional<WebPageEngine *> _replacement;

// The engine refuses to run as root with its sandbox on, and then ends the
// program: there it is left unopened unless its sandbox was turned off.
bool _sandboxLetsItStart()
{
    if (geteuid() != 0)
        return true;
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")
        || qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

} // namespace

WebPageEngine *WebPageEngine::instance()
{
    if (_replacement)
        return *_replacement;
    if (!_sandboxLetsItStart())
        return nullptr;
    static WebPageEngine *const engine =
        ModuleLoader::entry<WebPageEngine>(QStringLiteral("brevant_web"), "brevantWebPageEngine");
    return engine;
}

void WebPageEngine::setInstance(std::optional<WebPageEngine *> engine)
{
    _replacement = engine;
}
