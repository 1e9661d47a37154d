#pragma once

#include "demo_pos.h"

#include <QDate>
#include <memory>
#include <optional>

class FakeBackend;

// The repair workshop for running the client by hand: about 25 repairs of
// phones, laptops and printers for the demo customers, in every state
// (open, in diagnosis, awaiting parts, ready, delivered), with their
// checklists, lab lines, variables, documents, history and files, kept in
// memory so that every repair operation the screens send changes them.
// Documents print through the demo's report page; files are served by
// this back end over HTTPS. A repair's e-mail goes to its address through
// `mail`, the shop's SMTP server; without one it is refused. Its invoices
// and quotes are documents of the company (DemoCompany), in every list of
// documents; its parts and labour are articles of the company.
void installDemoRepairs(FakeBackend &backend, QDate today = QDate::currentDate(),
                        std::optional<DemoPos::MailServer> mail = std::nullopt);
// The repairs of the workshop not yet delivered; 0 without a workshop.
int demoOpenRepairCount(const FakeBackend &backend);
