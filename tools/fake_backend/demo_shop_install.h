#pragma once

#include "demo_pos.h"

#include <QJsonObject>
#include <QList>
#include <optional>

class FakeBackend;

// The whole demo shop on a fake back end, as `scripts/run.sh --demo` serves
// it: the replies and stores of each data file (later files add to earlier
// ones), then the catalog, the documents, the debts and the other areas
// over them, every one reading and writing the company's books
// (demo_company.h: its customers, articles, series and documents). Tests
// install it the same way to walk the demo's roads.
//
// File shape: {"replies": {"<action or body element>": <reply>}, "default": <reply>}
// (read them with readDemoDataFile, demo_data_file.h) where a reply is one of
//   {"rows": [...], "columns": [...], "element": "Empresa"}  rows as objects,
//                                  or as arrays in the order of "columns"
//   {"sets": [{"element": "Empresa1", "columns": [...], "rows": [...]}, ...]}
//   {"fault": "SESSION_INVALID"}
//   {"body": "<raw/>"}
// each with optional "status" and "delayMs"; "signIn": users, companies
// and companies whose switch is not confirmed (see demo_sign_in.h); "pos":
// the shop whose tables and tickets the point of sale sells on, kept in
// memory while the program runs (see demo_pos.h); "catalogue": the point of
// sale's button layout, articles and their drawn images (see
// demo_catalogue.h); "entities": the entity editor's lists and sub-records
// (see demo_entities.h). The customers of "Entity.Initial.Read" are the
// company's customer list, kept in memory so they can be searched and
// changed (see demo_pos_customers.h); "shop" says which of them each part
// of the back office names, how much it seeds, and the codes of its series
// (see demo_shop_profile.h and demo_company.h).
//
// Like a real server of several companies, each company has a data set of
// its own, found by the session a request carries: "companyData" gives a
// company (by code) a data object of its own, laid over the file that names
// it (its keys replace the file's, its replies are added one by one). Such
// a company's documents, numbering, ledgers, point of sale, repairs and
// dashboard are its own, set up the first time one of its sessions asks; a
// company without one, and every request without a session, is answered
// from the first company's data set. Users, companies, their headers and
// the EU VAT register are the server's, the same for all.
// Gives the first company's point-of-sale shop (none when no file has one).
std::shared_ptr<DemoPos> installDemoShop(FakeBackend &backend, const QList<QJsonObject> &dataFiles,
                                         const std::optional<DemoPos::MailServer> &mailServer = std::nullopt);

// The rows of a reply entry of a data file.
RowList demoDataRows(const QJsonObject &entry);
