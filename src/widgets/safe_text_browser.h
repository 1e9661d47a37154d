#pragma once

#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QUrl>
#include <QTextBrowser>

// Shows HTML from outside (an assistant answer) without letting it reach
// anything: no image or style sheet is loaded, from the network, from disk
// or inline (only setServerHtml fetches the back-office server's own
// images); nothing runs; links do not navigate. A click on an https link asks
// first, showing the address, and then opens it in the browser; every other
// link is ignored. The text stays selectable.
class SafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeTextBrowser(QWidget *parent = nullptr);

    // Shows the HTML without its script and style blocks.
    void setAnswer(const QString &html);
    // The same for HTML from the back-office server at `server`: relative
    // addresses are read against it, and the images it holds itself (https,
    // same host and port) are fetched and shown, each scaled down to fit
    // `imageBox`. Nothing else is loaded.
    void setServerHtml(const QString &html, const QUrl &server, const QSize &imageBox);
    QVariant loadResource(int type, const QUrl &name) override;
    // What a click on the link does; a test calls it as a click would.
    void follow(const QUrl &url);

Q_SIGNALS:
    // A resource the document asked for and did not get (tests).
    void resourceRefused(const QUrl &name);

    // The images of the last server HTML have been fetched and shown (tests).
    void serverImagesShown();

private:
    void _fitHeight();
    QCoro::Task<> _showServerImages(QString html, QList<QUrl> addresses, QSize imageBox);

    QString _serverHtml;
};
