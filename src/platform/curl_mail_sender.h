#pragma once

#include "platform/mail_sender.h"

#include <chrono>
#include <memory>

class CurlMultiDriver;

// MailSender over libcurl's SMTP client and MIME writer. Transfers run in
// one curl multi handle driven by the Qt event loop (socket notifiers and a
// timer), so sending never blocks the interface thread and needs no other
// thread. Certificates are checked against the system's authorities and
// those TlsTrust added.
class CurlMailSender : public MailSender {
public:
    CurlMailSender();
    ~CurlMailSender() override;

    QCoro::Task<> send(MailServer server, MailMessage message) override;

    // Limits of one sending: to reach the server, and for the whole exchange.
    void setTimeLimits(std::chrono::milliseconds connect, std::chrono::milliseconds whole);

private:
    std::shared_ptr<CurlMultiDriver> _driver;
    std::chrono::milliseconds _connectLimit{30000};
    std::chrono::milliseconds _wholeLimit{120000};
};
