#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringList>

// A code and its description; value lists show the description and keep the
// code.
struct LookupEntry {
    QString code;
    QString description;

    bool operator==(const LookupEntry &other) const = default;
};

// Lookup replies as value lists, and the record's current code kept in them.
namespace LookupValues {

// "Sem descrição" in the interface language: what an entry of a value list
// read from a reply shows when the reply gives no description.
QString noDescription();
// "Sem descrição" as the back end writes it: what a code the list lacks
// shows when the list keeps the record's current code, and what the
// customer and supplier editor's own lists show, in every language.
QString untranslatedNoDescription();

// Per row, in reply order: the first non-blank code key and description key,
// trimmed; `blank` when no description is given (noDescription() unless the
// caller shows it otherwise), the code itself when `blank` is empty. Rows
// without a code are left out; repeats stay.
QList<LookupEntry> parse(const RowList &rows, const QStringList &codeKeys, const QStringList &descriptionKeys,
                         const QString &blank = noDescription());

// The list with the current code in it: put first (described by
// `description`, else untranslatedNoDescription()) when no entry has it,
// ignoring case; when one has it and a description is given, that entry
// takes the description. A blank current code leaves the list as it is.
QList<LookupEntry> withCurrent(const QList<LookupEntry> &values, const QString &current,
                               const QString &description = {});

// What a value-list field offers: the entries with repeated codes left out
// (trimmed, ignoring case; the first kept; blank codes dropped), and the
// current code added at the end as untranslatedNoDescription() when missing,
// so a stored code always shows.
QList<LookupEntry> offered(const QList<LookupEntry> &values, const QString &current);

// The description of a code (trimmed, ignoring case), or the trimmed code
// itself when no entry has it; empty for a blank code.
QString description(const QList<LookupEntry> &values, const QString &code);

// The keys of the state ("Lookup.State") and municipality ("Lookup.City")
// replies, and the plain description keys of the other lists, in the order
// they are tried.
const QStringList &plainDescriptionKeys();
const QStringList &stateCodeKeys();
const QStringList &stateDescriptionKeys();
const QStringList &cityCodeKeys();
const QStringList &cityDescriptionKeys();

} // namespace LookupValues
