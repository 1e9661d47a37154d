// The module behind WebPageEngine: Qt WebEngine, built as a library of its
// own that uses nothing of the program but the interface.
#include "widgets/web_page_engine.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QUrl>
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

class QtWebPageEngine : public WebPageEngine {
public:
    QtWebPageEngine() { _shareContext(); }

    QWidget *newView(QWidget *parent, std::function<void(bool ok)> loaded, std::function<void()> ended) override
    {
        // The default profile of Qt 6 is off the record: no cache, cookies
        // or history on disk.
        auto *view = new QWebEngineView(parent);
        view->setContextMenuPolicy(Qt::NoContextMenu);
        QObject::connect(view, &QWebEngineView::loadFinished, view, std::move(loaded));
        QObject::connect(view->page(), &QWebEnginePage::renderProcessTerminated, view,
                         [ended = std::move(ended)](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status != QWebEnginePage::NormalTerminationStatus)
                                 ended();
                         });
        return view;
    }

    void showHtml(QWidget *view, const QString &html, const QUrl &baseUrl) override
    {
        static_cast<QWebEngineView *>(view)->setHtml(html, baseUrl);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT WebPageEngine *brevantWebPageEngine()
{
    static QtWebPageEngine engine;
    return &engine;
}
