#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <functional>

// Saving one section of an article. The back end keeps an article in two
// sections, Base and Extended, each with a stamp of its own that every save
// sends back; a save counts only when the reply confirms the reference, the
// section and a new stamp.

// The fields of one section that a save sends: with `create`, every
// non-empty field; otherwise those that differ from their saved values (a
// cleared field goes as an empty text). Never Referencia or Extenso.
Row catalogSectionChanges(const Row &values, const Row &saved, const QString &section, bool create = false);

namespace CatalogSaveDetail {
// Whether a field still equals its saved value: the same text, or for a
// number the same value in either form (10 equals 10,00).
bool sameValue(const QString &key, const QString &value, const std::optional<QString> &saved);
} // namespace CatalogSaveDetail

// Sends one request (the fields, then the control keys) and gives the
// reply's rows.
using CatalogSender = std::function<QCoro::Task<RowList>(Row)>;

struct CatalogSaveRequest {
    Row fields;
    bool create = false;
    QString baseStamp; // Data
    QString extendedCode; // Extenso_Codigo
    QString extendedStamp; // Data_Extenso
    QString reference;
    QString section; // "Base" or "Extended"
    bool noExtended = false; // a service article
};

// The editor's values split into the control keys (Referencia, Section,
// Create, Data, Data_Extenso, Extenso_Codigo, Extenso) and the fields, every
// other key in its order.
CatalogSaveRequest catalogSaveRequest(const Row &values);

// Refuses before sending anything a save that cannot be right (no
// reference, an unknown section, an Extended create, a missing stamp, a
// field of the other section), then sends it and gives the confirming row.
// Every refusal and every unconfirmed reply is the BrevantException "Não foi
// possível confirmar a operação. Atualize a lista antes de repetir." (an
// unconfirmed reply with the code UNCONFIRMED: it may have been written); the
// sender's own failures pass unchanged.
QCoro::Task<Row> saveBvCatalog(CatalogSaveRequest request, CatalogSender sender);
