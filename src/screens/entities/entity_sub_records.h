#pragma once

#include "models/row.h"
#include "services/entities/entity_service.h"
#include "widgets/bv_column.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The sub-records an entity keeps beside its record, by tab of the entity
// editor: names, table columns, and the values a sub-record dialog starts
// from.
namespace EntitySubRecords {

enum Tab { ficha = 0, contacts, addresses, brandModels, related, variables, files, accesses, prices, map, tabCount };
// The contact-method table under the contacts.
inline constexpr int contactMethodsTable = 10;

bool isSubRecordTab(int tab);
// "Ficha", "Contactos" ... "Maps": Portuguese, translated where shown.
QString caption(int tab);
// The sub-record a tab shows (contacts ... prices); only for tabs where
// isSubRecordTab holds.
EntitySubRecord subRecord(int tab);
// The sub-record dialog's title ("Contacto" ...), which also picks its rules.
QString dialogTitle(int tab);
// The caption of the tab's new button; empty for the file tab.
QString newButton(int tab);

// Columns of table 1 to 8, or of the contact methods.
const QList<BvColumn> &columns(int table);
// The tables of the point-of-sale customer card, by tab: the contacts,
// addresses and brands and models as above, its own prices and map
// (`cardPriceColumns`, `cardMapColumns`), none for the others.
const QList<BvColumn> &cardColumns(int tab);
// The card's prices: reference, description, price and date only.
const QList<BvColumn> &cardPriceColumns();
// The card's map: the address and its coordinates.
const QList<BvColumn> &cardMapColumns();
// What a cell shows: passwords never, "Ativo" and "Correspondência" as
// "Sim" or "Não" (translated), any other column its value.
QString cellText(const Row &row, const BvColumn &column);

// The first of the keys whose text is not blank, as written; empty when none.
QString firstGiven(const Row &row, const QStringList &keys);

// The values a sub-record dialog starts from (an empty row for a new one), in
// the order of its fields.
Row dialogFields(int tab, const Row &row, const QString &entityCode);
// Keys kept in the values but not shown.
QSet<QString> hiddenKeys(int tab);
// Whether an existing row may be deleted: it is one, and not a system row.
bool canDelete(const Row &row);

// The code of a contact row: the first non-blank of its contact keys, trimmed.
QString contactCode(const Row &contact);
// The values of the contact-method dialog.
Row contactMethodFields(const QString &entityCode, const Row &contact, const Row &method);

// The brand and the model description of a brand-and-model row's "Marca"
// ("brand : model").
QString brandOf(const QString &marca);
QString modelDescriptionOf(const QString &marca);

} // namespace EntitySubRecords
