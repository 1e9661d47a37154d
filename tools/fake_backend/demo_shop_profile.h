#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class FakeBackend;

// What a company's data set holds beyond the replies of its data file:
// which customers of its customer list each part of the back office names,
// and how much it seeds. A data file's "shop" object may set each:
//   {"documentCustomers": [codes], "documents": 30, "searchCustomers": [codes],
//    "searchDocuments": 300, "accountCustomers": [codes], "invoiceCustomers": [codes],
//    "movementCustomers": [codes], "repairs": true, "newCustomers": {code: months}}
// the rest keep the values of the demo's first company, given here. (Its
// "atCodes", the tax authority's codes of its series, are the company's:
// see demo_company.h.)
struct DemoShopProfile {
    // The documents ("Documento") and how many, besides two empty drafts.
    QStringList documentCustomers{"1", "2", "3", "4", "5", "11"};
    int documents = 30;
    // The year's documents of the document search.
    QStringList searchCustomers{"2", "3", "4", "5", "6", "8", "11", "12"};
    int searchDocuments = 300;
    // Who buys on credit: the debts and the current accounts.
    QStringList accountCustomers{"2", "3", "4", "5", "6", "8", "11", "12"};
    // The e-invoice submissions.
    QStringList invoiceCustomers{"1", "2", "3", "4", "5"};
    // The buyers in an article's stock movements.
    QStringList movementCustomers{"1", "2", "5", "11", "12"};
    // The workshop's repairs; a company without a workshop starts with none.
    bool repairs = true;
    // The customers of the list who became customers lately: code → months
    // before this one ("Entidades novas" on the dashboard counts them, and
    // those created while the back end runs, by month).
    QHash<QString, int> newCustomers{{"7", 1}, {"9", 0}};

    static DemoShopProfile fromJson(const QJsonObject &shop);
};

// The profile of the data set a back end serves; the defaults when none was set.
void setDemoShopProfile(FakeBackend &backend, const DemoShopProfile &profile);
DemoShopProfile demoShopProfile(const FakeBackend &backend);

// Those of `codes` that the back end's customer list holds, with their names
// there, in the order given; `fallback` (code, name) when it has no list.
QList<std::pair<QString, QString>> demoNamedCustomers(const FakeBackend &backend, const QStringList &codes,
                                                      const QList<std::pair<QString, QString>> &fallback = {});
