#pragma once

#include "demo_pos.h"

#include "platform/mail_sender.h"

class QObject;

// Hands a message the demo back end sends (an e-invoice, a repair's
// e-mail) to the shop's SMTP server, while `owner` lives; a failure is
// written to the log, as a real server's mailer would.
void sendDemoMail(QObject *owner, const DemoPos::MailServer &server, MailMessage message);
