#pragma once

#include "pos/models/produto_pos.h"
#include "pos/services/vendedor/vendedor_records.h"
#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// How the salesperson terminal reads the replies of its requests.
namespace VendedorReplies {

inline constexpr int maxEntities = 30;
inline constexpr int maxAddresses = 30;
inline constexpr int maxProducts = 40;
inline constexpr int maxLookups = 250;

// The rows of a reply: every Table element; else every Empresa element
// with a child element; else the rows of the first document carried as the
// text of a leaf (beginning with "<", holding "<Table" or "<Empresa") that
// gives any, three such levels deep at most. Each row is its children in
// order, repeats kept. Throws XmlParseException when the reply is not XML.
RowList rows(const QString &reply);

// The trimmed text of the row's first child, in the row's order, whose name
// (without a prefix) is one of `names` in any case; empty when none is.
QString first(const Row &row, const QStringList &names);

// No reply, or one that reports a failure when read: a SOAP fault, a
// refusing Status, an error element or an exception in place of the
// result. Data that merely mentions an exception is no failure.
bool isFault(const std::optional<QString> &reply);

// The trimmed text of the first Entidade, Entity or Numero element (any
// case), in the reply or a document it carries; empty when there is none or
// the reply is not XML.
QString firstResponseValue(const QString &reply);

// The customers of a search or detail reply (entitySearchRows), without
// those lacking a code or a name, at most 30, in reply order.
QList<VendedorEntity> parseEntities(const QString &reply);
// The same of rows read already.
QList<VendedorEntity> parseEntities(const RowList &rows);

// A lookup list: code from `codeNames`, description from `descriptionNames`
// (the code when blank); entries without a code dropped; at most
// `maxItems`, all when none.
QList<VendedorLookup> parseLookups(const QString &reply, const QStringList &codeNames,
                                 const QStringList &descriptionNames, std::optional<int> maxItems = maxLookups);
QList<VendedorLookup> parseLookups(const RowList &rows, const QStringList &codeNames,
                                 const QStringList &descriptionNames, std::optional<int> maxItems = maxLookups);
// The description names every lookup list shares.
const QStringList &lookupDescriptionNames();

// Each also of rows read already (by `rows`).
QList<VendedorAddress> parseAddresses(const QString &reply);
QList<VendedorAddress> parseAddresses(const RowList &rows);
QList<ProdutoPos> parseProducts(const QString &reply);
QList<ProdutoPos> parseProducts(const RowList &rows);

// The document a reply row names, as the server numbered it: its type,
// series and number ("ENC A/1"); empty when the row has no number.
QString documentLabel(const Row &row);
// "Talão/Documento gerado · FT · 123 · Total 10.00" from the first row of a
// close reply, parts without a value left out; with a series, the document
// as "ENC A/1" ("· ENC A/1 · Total 3,10"); "Talão/Documento gerado."
// when the reply has no rows or does not read.
QString summarizeClose(const QString &reply);
QString summarizeClose(const RowList &rows);

// The list with an entry for `code` (upper case) put in front when no entry
// has that code, compared trimmed and in upper case; unchanged for a blank
// code.
QList<VendedorLookup> withCurrent(QList<VendedorLookup> list, const QString &code);
// The first entry whose code or description equals the text, compared
// trimmed and in lower case.
std::optional<VendedorLookup> byValue(const QList<VendedorLookup> &list, const QString &value);
// The first entry whose code equals `code`, compared trimmed and in lower case.
std::optional<VendedorLookup> byCode(const QList<VendedorLookup> &list, const QString &code);

// What a list field offers: entries with a code, the first of each trimmed
// code, each with its visible label (its trimmed description) as the
// description; entries whose description is blank or only repeats the code
// (in any case) have no label and are not offered.
QList<VendedorLookup> offered(const QList<VendedorLookup> &list);

// The words that follow a write's failure: why it was not sent (the
// transport's, translated) when it was not, what the server said when it
// refused; empty otherwise.
QString failureWords(const std::exception_ptr &error);
// Why a read failed, for the user: the failure's text in the interface
// language, followed by what the server said when it said something.
QString readFailureText(const std::exception_ptr &error);

// "BR", "BRA" or "BRASIL" in any case.
bool isBrazil(const QString &country);

} // namespace VendedorReplies
