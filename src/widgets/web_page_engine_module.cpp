// The module behind WebPageEngine: Qt WebEngine, built as a library of its
// own that uses nothing of the program but the interface.
#include "widgets/web_page_engine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

// Exported by Qt GUI (QtGui/private/qopenglcontext_p.h).
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// Qt WebEngine draws through a context shared with the windows, which the
// application makes at its start only when asked before it: the program
// does not ask, so that no start pays for it, and the module makes it as it
// opens instead. It lives as long as the program.
void _shareContext()
{
    if (qt_gl_global_share_context())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto *context = new QOpenGLContext;
    context->create();
    qt_gl_set_global_share_context(context);
}

// A frame whose address cannot be reached does not fail its page: the
// engine draws its own error page inside the frame and reports the page
// loaded. So once a page has loaded, the address of each of its frames is
// asked for once more (the answer is not read), and a frame whose address
// gives no answer at all fails the page. The outcome comes back as the
// page's title, marked with the number of the page it belongs to.
const QLatin1String _framesMark("brevant-frames:");

QString _framesProbe(int page)
{
    return QStringLiteral("Promise.all(Array.from(document.querySelectorAll('iframe[src]'), function (frame) {"
                          " return fetch(frame.src, {mode: 'no-cors', cache: 'no-store'}); }))"
                          ".then(function () { document.title = '%1%2:reached'; },"
                          " function () { document.title = '%1%2:failed'; });")
        .arg(_framesMark)
        .arg(page);
}

class PageView : public QWebEngineView {
public:
    PageView(QWidget *parent, std::function<void(bool ok)> loaded, std::function<void()> ended)
        : QWebEngineView(parent), _loaded(std::move(loaded))
    {
        // The default profile of Qt 6 is off the record: no cache, cookies
        // or history on disk.
        setContextMenuPolicy(Qt::NoContextMenu);
        connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
            // A load stopped by the next page given is not a failure.
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                _loaded(false);
            else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                page()->runJavaScript(_framesProbe(_page));
        });
        connect(this, &QWebEngineView::titleChanged, this, [this](const QString &title) {
            const QString mark = _framesMark + QString::number(_page) + QLatin1Char(':');
            if (title.startsWith(mark))
                _loaded(QStringView(title).mid(mark.size()) == QLatin1String("reached"));
        });
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [ended = std::move(ended)](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (status != QWebEnginePage::NormalTerminationStatus)
                        ended();
                });
    }

    void showPage(const QString &html, const QUrl &baseUrl)
    {
        ++_page;
        setHtml(html, baseUrl);
    }

private:
    std::function<void(bool ok)> _loaded;
    int _page = 0; // the page given last
};

class QtWebPageEngine : public WebPageEngine {
public:
    QtWebPageEngine() { _shareContext(); }

    QWidget *newView(QWidget *parent, std::function<void(bool ok)> loaded, std::function<void()> ended) override
    {
        return new PageView(parent, std::move(loaded), std::move(ended));
    }

    void showHtml(QWidget *view, const QString &html, const QUrl &baseUrl) override
    {
        static_cast<PageView *>(view)->showPage(html, baseUrl);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT WebPageEngine *brevantWebPageEngine()
{
    static QtWebPageEngine engine;
    return &engine;
}
