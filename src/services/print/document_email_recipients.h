#pragma once

#include "services/print/document_print.h"
#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// E-mail addresses offered for a printed document: the customer's record,
// its contacts' contact methods and the signed-in user's own address.

// Reads the document's entity when none is given ("Document.Read"), then
// "Entity.Read" and "Entity.Contact.Query" side by side, then every
// contact's "Entity.ContactMethod.Query" side by side; the addresses come
// in that order, the user's last, cleaned. A failing query fails it all;
// a document without an entity throws FormatException "O servidor não
// devolveu a entidade do documento.".
QCoro::Task<QStringList> loadDocumentEmailRecipients(QString documentId, QString entityCode, PrintQuery query,
                                                     QString userEmail);

// Trimmed, one acceptable address each, the first of the same address in
// any letter case kept in its own case, in order.
QStringList documentEmailRecipients(const QStringList &texts);

// One address: at most 254 characters; a local part, "@" and a domain, both
// without white space, "@", ",", ";", "<" or ">", the domain with a dot
// between two of its characters. Looser than the point of sale's check for
// typed addresses: server records may hold addresses outside ASCII.
bool isSingleDocumentEmail(const QString &text);

// Addresses under the keys that name an e-mail ("email" in the key lower-
// cased without underscores, or exactly "mail" or "numero"), split at
// commas, semicolons and white space, cleaned.
QStringList emailsInRows(const RowList &rows);
