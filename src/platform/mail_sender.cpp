/*
 * Holds the shared access to the mail sender in use, through a platform slot, and the in-memory
 * sender that records messages or fails on demand.
 */
#include "platform/mail_sender.h"

#include "platform/curl_mail_sender.h"
#include "platform/platform_slot.h"

MailSendException::MailSendException(Kind kind, const QString &detail)
    : std::runtime_error(detail.toStdString()), _kind(kind), _detail(detail)
{ }

std::shared_ptr<MailSender> MailSender::instance()
{
    return PlatformSlot<MailSender, CurlMailSender>::get();
}

void MailSender::setInstance(std::shared_ptr<MailSender> sender)
{
    PlatformSlot<MailSender, CurlMailSender>::set(std::move(sender));
}

QCoro::Task<> MemoryMailSender::send(MailServer server, MailMessage message)
{
    if (nextFailure) {
        // Copied before the reset, which destroys the stored one; the reset makes the failure
        // strike a single send.
        const MailSendException failure = *nextFailure;
        nextFailure.reset();
        throw failure;
    }
    sent.append({std::move(server), std::move(message)});
    co_return;
}
