/*
 * Runs each send as a coroutine tied to its owner and turns a failed send into a line on standard
 * error, so the caller gets no result back.
 */
#include "demo_mail.h"

#include "support/task_starter.h"

#include <cstdio>

namespace {

QCoro::Task<> _deliver(MailServer server, MailMessage message)
{
    // Copied first, because the message is moved away before a failure can be reported.
    const QString to = message.to;
    try {
        co_await MailSender::instance()->send(std::move(server), std::move(message));
    } catch (const MailSendException &failure) {
        std::fprintf(stderr, "fake_backend: e-mail to %s not sent: %s\n", qPrintable(to), qPrintable(failure.detail()));
    }
}

} // namespace

void sendDemoMail(QObject *owner, const DemoPos::MailServer &server, MailMessage message)
{
    TaskStarter::start(owner, _deliver(MailServer{server.host, server.port, server.user, server.password,
                                                  server.implicitTls},
                                       std::move(message)));
}
