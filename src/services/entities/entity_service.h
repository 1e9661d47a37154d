#pragma once

#include "models/brevant_session.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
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
    // Creates or updates the record (`values` as the editor hands them on;
    // `opened`, the same of the record as the editor read it; without it an
    // update never reads as not applied). Confirmed: the outcome says so
    // and nothing else is set. A save whose reply was lost is settled by
    // reading the data again (`announce` hears that it is), as
    // WriteOutcomes::settle does: an update by the record read again, which
    // must hold every field sent, emptied ones included; a create by the
    // entities of its tax number (else of its name), searched just before it
    // went and again after, each new one read whole for what the search
    // leaves out, so a namesake that was there before never passes for it;
    // `created` is the record made when it counts as done.
    QCoro::Task<WriteOutcomes::CreateSettlement> save(Row values, bool isNew, Row opened = {},
                                                      std::function<void(const QString &)> announce = {}) const;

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
    // One write from a sub-record dialog: `values` as it sends them,
    // `opened` the values it opened with (for a removal, what it sends). A
    // create or an update first reads the kind's rows, so that a write whose
    // outcome is unknown is judged against the rows as they were when it
    // went: shown there, it counts as done and the re-read's words come back;
    // otherwise it throws, with the re-read's words when the outcome is
    // unknown. Empty for a write the reply confirmed. An update that moves
    // the row to another key (a new brand and model, a price or contact
    // method, which the server stamps anew) is done only when the row under
    // the old key is gone.
    QCoro::Task<QString> writeSubRecord(EntitySubRecord kind, EntityWrite write, QString entityCode, Row values,
                                        Row opened) const;

    // The contact methods of a contact, and their writes (always confirmed),
    // settled as writeSubRecord's.
    QCoro::Task<RowList> contactMethods(QString entityCode, QString contact) const;
    QCoro::Task<QString> writeContactMethod(EntityWrite write, QString entityCode, QString contact, Row values,
                                            Row opened) const;

    // Sends a file (EntityFiles::uploadFields), settled as a create of
    // writeSubRecord: a reply without the confirmation reads the files again.
    QCoro::Task<QString> uploadFile(QString entityCode, Row fields) const;

private:
    // The requests, written in entity_service.cpp only.
    friend class EntityServiceCalls;

    std::shared_ptr<BrevantService> _client;
    BrevantSession _session;
};
