#pragma once

#include <QList>
#include <QUrl>
#include <memory>

// Opens web addresses in the external browser and mail links in the mail
// program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl &url) = 0;

    static std::shared_ptr<UrlOpener> instance();
    static void setInstance(std::shared_ptr<UrlOpener> opener);
};

// Through QDesktopServices.
class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};

// Keeps what was asked, for tests.
class RecordingUrlOpener : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};
