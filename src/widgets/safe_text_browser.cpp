/*
 * Renders foreign HTML in a read-only view that grows with its content. Text enters through
 * setAnswer, or through setServerHtml, which shows it at once and, when there are images to fetch,
 * starts a task that later hands them to the document and renders the same HTML again. Whatever
 * else the document asks for ends in loadResource. Link clicks arrive at follow, which passes
 * https addresses on to a question before the browser is opened.
 */
#include "widgets/safe_text_browser.h"

#include "platform/url_opener.h"
#include "services/client/server_images.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QRegularExpression>

namespace {

// The widget may be destroyed while the question is open, hence the QPointer; the address is held
// by value because the caller's reference may be gone by then.
QCoro::Task<> _confirmAndOpen(QPointer<QWidget> parent, QUrl url)
{
    QStringList values;
    values.append(url.toDisplayString());
    const QString question = FervText::format(QStringLiteral("Abrir este endereço no navegador?\n{p0}"), values);
    const QString title = FervText::tr(QStringLiteral("Abrir ligação"));
    const QString open = FervText::tr(QStringLiteral("Abrir"));
    const QString cancel = FervText::tr(QStringLiteral("Cancelar"));
    const std::shared_ptr<Dialogs> dialogs = Dialogs::instance();
    QCoro::Task<bool> asking = dialogs->confirm(parent, title, question, open, cancel);
    const bool confirmed = co_await std::move(asking);
    if (confirmed && parent)
        UrlOpener::instance()->open(url);
}

} // namespace

SafeTextBrowser::SafeTextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // With both switched off, a click only emits anchorClicked, and follow alone decides what
    // happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                            | Qt::LinksAccessibleByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QTextBrowser::anchorClicked, this, &SafeTextBrowser::follow);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { _fitHeight(); });
}

void SafeTextBrowser::setAnswer(const QString &html)
{
    // The back reference pairs each opening tag with its own closing tag; without one, the match
    // runs to the end of the text. "a<style>x</style>b" becomes "ab", and "a<script>x" becomes
    // "a".
    static const QRegularExpression blocks(QStringLiteral("<(script|style)\\b[^>]*>.*?(</\\1\\s*>|$)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    QString cleaned = html;
    cleaned.remove(blocks);
    setHtml(cleaned);
}

void SafeTextBrowser::setServerHtml(const QString &html, const QUrl &server, const QSize &imageBox)
{
    _serverHtml = html;
    // Set before the HTML, so that relative addresses already resolve when the document asks for
    // them.
    document()->setBaseUrl(server);
    setAnswer(html);
    const QList<QUrl> addresses = ServerImages::addresses(html, server);
    if (!addresses.isEmpty())
        TaskStarter::start(this, _showServerImages(html, addresses, imageBox));
}

QCoro::Task<> SafeTextBrowser::_showServerImages(QString html, QList<QUrl> addresses, QSize imageBox)
{
    const QHash<QUrl, QImage> images = co_await whileAlive(this, ServerImages::fetch(std::move(addresses)));
    // Dropped when the page shows other HTML by now.
    if (_serverHtml != html)
        co_return;
    // The document looks among its added resources before it calls loadResource, so the images
    // must be in place before the HTML is set again. An empty result still renders again and emits
    // the signal.
    for (auto it = images.begin(); it != images.end(); ++it)
        document()->addResource(QTextDocument::ImageResource, it.key(), ServerImages::fitted(it.value(), imageBox));
    setAnswer(html);
    Q_EMIT serverImagesShown();
}

QVariant SafeTextBrowser::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(type);
    Q_EMIT resourceRefused(name);
    // Empty data, not an empty value: given nothing, the document would read
    // file: and data: addresses itself.
    return QVariant(QByteArray());
}

void SafeTextBrowser::follow(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return;
    TaskStarter::start(this, _confirmAndOpen(this, url));
}

void SafeTextBrowser::_fitHeight()
{
    // The fraction is cut and 4 pixels are added: 103.6 gives 107, while 15.2 gives 19 and is
    // raised to 24.
    const int height = int(document()->size().height()) + 4;
    setFixedHeight(std::max(height, 24));
}
