#pragma once

#include <QTextBrowser>
#include <QUrl>

// Shows HTML from outside (an assistant answer) without letting it reach
// anything: no image or style sheet is loaded, from the network or from
// disk; nothing runs; links do not navigate. A click on an https link asks
// first, showing the address, and then opens it in the browser; every other
// link is ignored. The text stays selectable.
class SafeTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit SafeTextBrowser(QWidget *parent = nullptr);

    // Shows the HTML without its script and style blocks.
    void setAnswer(const QString &html);
    QVariant loadResource(int type, const QUrl &name) override;
    // What a click on the link does; a test calls it as a click would.
    void follow(const QUrl &url);

Q_SIGNALS:
    // A resource the document asked for and did not get (tests).
    void resourceRefused(const QUrl &name);

private:
    void _fitHeight();
};
