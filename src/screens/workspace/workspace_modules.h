#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One module of the workspace: its number is its place in the table and
// the number every other part of the workspace branches on.
struct WorkspaceModule {
    QString title; // Portuguese, shown translated
    QString action; // the back-end action of its list or of its own screen
    QString icon; // an icon name under ":/assets/icons/"
};

// A drawer section: a title (Portuguese, shown translated) and its modules.
struct WorkspaceMenuSection {
    QString title;
    QList<int> modules;
};

// One column of a module list.
struct WorkspaceColumn {
    QString title; // Portuguese, shown translated; also the column's identity
    QStringList keys; // reply fields that may hold the value, in order
    std::optional<int> width;
    int flex = 1; // a column without a width is flex x 180 wide
    bool numeric = false;

    int pixelWidth() const { return width.value_or(flex * 180); }
};

// The fixed tables of the workspace.
namespace WorkspaceModules {

enum Index {
    home = 0,
    pos = 1,
    documents = 2,
    deliveries = 3,
    entities = 4,
    catalog = 5,
    categories = 6,
    currentAccount = 7,
    debtReceipts = 8,
    documentSearch = 9,
    typesAndSeries = 10,
    user = 11,
    fiscal = 12,
    supplierDocuments = 13,
    repairHome = 14,
    repairs = 15,
    serviceOrder = 16,
};

const QList<WorkspaceModule> &modules();
const WorkspaceModule &module(int index);
const QList<WorkspaceMenuSection> &menuSections();
// The columns of a module's list; modules without their own get the last set.
const QList<WorkspaceColumn> &columns(int index);
// The module whose action is "Fiscal.Query".
int fiscalModuleIndex();

} // namespace WorkspaceModules
