#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

// The map of an address: the map page (entityMapPage) in an embedded web
// view that fills the control, made the first time the control shows an
// address; a blank address shows a request to fill it in. Where the web
// engine cannot start, or the map does not load (no network), a line that
// says so, the address and a button that opens the address search in the
// browser stand in its place; another address tries the map again.
class EntityGoogleMap : public QWidget {
    Q_OBJECT
public:
    explicit EntityGoogleMap(const QString &address = {}, QWidget *parent = nullptr);

    void setAddress(const QString &address);
    // The trimmed address.
    const QString &address() const { return _address; }
    // The map service's page for it; empty for a blank address.
    QUrl mapUrl() const;
    // The address search the browser button opens; empty for a blank address.
    QUrl searchUrl() const;

    QLabel *placeholder() const { return _placeholder; }
    // The web view; null until a map was first shown, and where the engine
    // cannot start.
    QWidget *webView() const { return _view; }
    // The browser button stands in for the web view.
    bool showsFallback() const;
    QLabel *failureLabel() const { return _failure; }
    QLabel *addressLabel() const { return _addressLabel; }
    QPushButton *openButton() const { return _open; }

Q_SIGNALS:
    // The web view loaded the map page (true) or failed to (false).
    void pageLoaded(bool ok);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _show();
    void _startView();
    void _useFallback();
    void _pageLoaded(bool ok);
    void _openMap();
    void _retranslate();

    QString _address;
    QString _shownPage; // the page the web view was given
    bool _viewTried = false;
    bool _pageFailed = false; // the page given last did not load
    QStackedLayout *_pages;
    QLabel *_placeholder;
    QWidget *_view = nullptr;
    QWidget *_fallback;
    QLabel *_failure;
    QLabel *_addressLabel;
    QPushButton *_open;
};
