#pragma once

#include <QString>
#include <functional>
#include <optional>

class QUrl;
class QWidget;

// Qt WebEngine, reached only through this interface: it lives in a module of
// its own, opened the first time a web page is shown (an address's map), so
// the program starts without loading it. The module uses Qt alone.
class WebPageEngine {
public:
    virtual ~WebPageEngine() = default;

    // A view of web pages, owned by `parent`, that keeps nothing on disk.
    // `loaded` runs when a page has loaded with the addresses of its frames
    // answering (true), or when the page or one of them failed to (false,
    // as with no network); `ended` when the process drawing its pages ends
    // other than normally.
    virtual QWidget *newView(QWidget *parent, std::function<void(bool ok)> loaded, std::function<void()> ended) = 0;
    // Shows `html` as the page of `baseUrl`.
    virtual void showHtml(QWidget *view, const QString &html, const QUrl &baseUrl) = 0;

    // The module's engine, opened on the first call; null when it cannot
    // start here: the module is missing, or the program runs as root with
    // the engine's sandbox on (the engine would end the whole program).
    static WebPageEngine *instance();
    // Tests put another engine, or none, in the module's place; nullopt
    // gives the module's back.
    static void setInstance(std::optional<WebPageEngine *> engine);
};
