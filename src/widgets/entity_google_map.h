#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedLayout;

// The map of an address. No web engine is built in, so it shows the
// address and a button that opens the map service's page for it in the
// browser; a blank address shows a request to fill it in.
class EntityGoogleMap : public QWidget {
    Q_OBJECT
public:
    explicit EntityGoogleMap(const QString &address = {}, QWidget *parent = nullptr);

    void setAddress(const QString &address);
    // The trimmed address.
    const QString &address() const { return _address; }
    // The page the button opens; empty for a blank address.
    QUrl mapUrl() const;

    QLabel *placeholder() const { return _placeholder; }
    QLabel *addressLabel() const { return _addressLabel; }
    QPushButton *openButton() const { return _open; }

private:
    void _openMap();
    void _retranslate();

    QString _address;
    QStackedLayout *_pages;
    QLabel *_placeholder;
    QWidget *_mapPage;
    QLabel *_addressLabel;
    QPushButton *_open;
};
