#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class BrevantService;

// The value lists of a customer or supplier record.
enum class EntityList { countries, activities, states, cities, entityTypes, priceTypes, paymentTerms, vatCodes, zones };

// What an entity keeps beside its record, each read and written by actions
// of its own.
enum class EntitySubRecord { contact, address, brandModel, related, variable, file, access, price };

enum class EntityWrite { create, update, remove };

// The back office's customers and suppliers on the back end: the record,
// its value lists, its sub-records, contact methods and files. Requests go
// as the client's query (value lists, reads) or execute (writes, searches),
// blank fields left out. A value: copies share the client.
class EntityService {
public:
    EntityService() = default;
    EntityService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _session; }
    bool isValid() const { return bool(_client); }

    // The record.
    // The record of `code` read again; a BrevantException when the code is
    // empty (nothing is sent) or no row of the reply is that record.
    QCoro::Task<Row> read(QString code) const;
    // Creates or updates the record; completes once the back end accepted it.
    QCoro::Task<> save(Row values, bool isNew) const;
    // A create whose reply was lost: the entity searched by the tax number
    // sent, else by its name. Exactly one match is the record created, put
    // in `found`; two of the same name cannot tell.
    QCoro::Task<WriteOutcomes::Reread> rereadCreated(Row sent, std::shared_ptr<Row> found) const;
    // An update whose reply was lost: the record read again holds the
    // fields that differ from `initial` as they were sent (shown), or all
    // still as in `initial` (not shown); any other mix cannot tell.
    QCoro::Task<WriteOutcomes::Reread> rereadUpdated(QString code, Row sent, Row initial) const;

    // Searches: entities (at most 100) and articles.
    QCoro::Task<RowList> search(QString text) const;
    QCoro::Task<RowList> articles(QString text) const;

    // Value lists; a failure reaches the caller.
    // The seven lists an editor opens with, in the order they are read.
    static const QList<EntityList> &openingLists();
    // One of the opening lists; none for states and cities.
    QCoro::Task<QList<LookupEntry>> list(EntityList which) const;
    QCoro::Task<QList<LookupEntry>> states(QString country) const;
    QCoro::Task<QList<LookupEntry>> cities(QString country, QString state) const;
    QCoro::Task<QList<LookupEntry>> sellers() const;
    QCoro::Task<QList<LookupEntry>> brands() const;
    QCoro::Task<QList<LookupEntry>> models(QString brand) const;
    QCoro::Task<QList<LookupEntry>> variables(QString entityCode) const;
    // The values a variable is known to take.
    QCoro::Task<QStringList> variableValues(QString variable) const;
    QCoro::Task<QList<LookupEntry>> contactTypes() const;

    // Sub-records, as the server gives their rows.
    QCoro::Task<RowList> subRecords(EntitySubRecord kind, QString entityCode) const;
    // Whether a write must be confirmed by a reply row with "Confirmado"
    // "1": every kind but contacts and addresses.
    static bool needsConfirmation(EntitySubRecord kind);
    // One write from a sub-record dialog. One whose outcome is unknown reads
    // the kind's rows again (`before`: as the list showed them): shown
    // there, it counts as done and the re-read's words come back; otherwise
    // it throws, with the re-read's words when the outcome is unknown. Empty
    // for a write the reply confirmed.
    QCoro::Task<QString> writeSubRecord(EntitySubRecord kind, EntityWrite write, QString entityCode, Row values,
                                        RowList before) const;

    // The contact methods of a contact, and their writes (always confirmed),
    // settled as writeSubRecord's.
    QCoro::Task<RowList> contactMethods(QString entityCode, QString contact) const;
    QCoro::Task<QString> writeContactMethod(EntityWrite write, QString entityCode, QString contact, Row values,
                                            RowList before) const;

    // Sends a file (EntityFiles::uploadFields); a reply without the
    // confirmation throws (unconfirmed).
    QCoro::Task<> uploadFile(QString entityCode, Row fields) const;
    // After an upload of unknown outcome: a file `before` did not have, with
    // the name and description `fields` sent.
    QCoro::Task<WriteOutcomes::Reread> rereadFiles(QString entityCode, RowList before, Row fields) const;

private:
    // The requests, written in entity_service.cpp only.
    friend class EntityServiceCalls;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
