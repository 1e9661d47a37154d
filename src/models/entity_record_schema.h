#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The customer record as the back-office editor, the point-of-sale card and
// the salesperson's save hold it: the keys each editor keeps, where a key's
// starting text may come from when the record names it otherwise, and the
// English twin the server also reads for a key. One table, so the editors
// cannot drift apart; each editor keeps the keys its own form shows.
namespace EntityRecordSchema {

// The back-office editor's 37 keys, in the order of its fields (its
// Brazilian registrations are IE and Numero_Estadual, beside Suframa,
// Codigo_Regime_Tributario, Data, X and Y).
const QStringList &officeKeys();
// The point-of-sale card's 32 keys (its Brazilian registrations are
// Inscricao_Estadual and Inscricao_Municipal).
const QStringList &posKeys();
// Required by both: Nome, Morada1, Localidade, Codigo_Postal,
// Descricao_Postal.
const QStringList &requiredKeys();

// The starting text of a key in both editors: the record's own value when
// not empty, else the first of its aliases present (even empty), else
// empty; "Green" for a Cor the record has under no name, so the colour an
// editor shows is the one its save writes.
QString startValue(const Row &record, const QString &key);
// What a record read back from the server holds for a key: the same, but a
// Cor it lacks stays empty, so a re-read never takes a colour for one the
// server keeps.
QString heldValue(const Row &record, const QString &key);
// The key a name stands for: the key it is an alias or the twin of, else
// itself (Name: Nome, Type: Tipo_Entidade, Number: Numero).
QString keyOf(const QString &name);
// The names a record read back may give what a save sent as `name`: the
// name itself, then the key it stands for, that key's other names and its
// English twins (Nome: Descricao, Name; Numero: Number).
QStringList readNames(const QString &name);
// A flag of the record: "1", "true", "sim" in any case; missing or empty
// gives the fallback.
bool flag(const Row &record, const QString &key, bool fallback = false);

// Each English twin with the key it copies, in the order a save adds them
// (Codigo and Entity both copy Entidade).
const QList<std::pair<QString, QString>> &twins();
// The English name the server reads for a key (Pais: Country); the key
// itself when it has none.
QString twinOf(const QString &key);

// The record as a save hands it on: `fields` (an editor's keys with their
// texts, in order), then every twin whose key is among them with that
// key's text (a twin that is such a key keeps its place), then Type and
// Tipo_Entidade as `type`, Activo and Privado as "1" or "0".
Row savedValues(const Row &fields, const QString &type, bool active, bool isPrivate);

} // namespace EntityRecordSchema
