#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class GlobalData;
class RequestAbort;

// Customer records from inside the point of sale: back-office actions
// (Entity.Query, Entity.Read, Entity.Create, Lookup.* ...) sent in the
// back-office BV envelope through the point-of-sale transport, to the
// session's server. Each operation gives the reply text as it came, or none
// when no reply came; the callers tell faults from rows. Nothing is retried
// and nothing is refused before sending; PosSessionExpiredException passes
// through unchanged.
//
// The screens name actions the older way, "Soap_Bv." and a verb and an
// object ("Soap_Bv.Ver_Paises"); _bvAction maps the known names.
class PosBvEntityService {
public:
    // Entity.Query with the text as query.
    // `abort` stops it once nobody waits for it.
    static QCoro::Task<std::optional<QString>> searchEntities(GlobalData session, QString text,
                                                              std::shared_ptr<RequestAbort> abort = {});
    // Entity.Read of one customer.
    static QCoro::Task<std::optional<QString>> readEntityDetail(GlobalData session, QString entityCode);
    // A value list. "ReadCountry", "ReadActivity", "ReadState" and "ReadCity"
    // stand for their Soap_Bv names; the city list of a state is asked with
    // the query "<query>|<state>" (both trimmed).
    static QCoro::Task<std::optional<QString>> readLookup(QString lookupName, GlobalData session, QString query = {},
                                                          std::optional<QString> state = std::nullopt);
    // Entity.Create (empty query) or Entity.Update (query: the trimmed
    // Entidade, else Codigo) with the fields in an EntidadeFicha element,
    // which is sent even when no field is usable. The `cleared` fields of an
    // update travel even when blank, as empty elements, so that a value the
    // user removed is removed on the server too.
    static QCoro::Task<std::optional<QString>> saveEntityValues(bool isNew, GlobalData session, Row fields,
                                                                QStringList cleared = {});
    // Any action with a query and, when some field is usable, the fields in
    // an EntidadeFicha element.
    static QCoro::Task<std::optional<QString>> execute(QString actionName, GlobalData session, QString query,
                                                       Row fields = {});

    // The back-office action of a name: trimmed, "Soap_Bv." dropped, then
    // the known older names mapped; any other name as it is.
    static QString _bvAction(const QString &name);
    // The fields an EntidadeFicha carries: names of ASCII letters, digits
    // and "_" not beginning with a digit, with a value not blank (or named
    // in `cleared`, then empty); trimmed.
    static Row _usableFields(const Row &fields, const QStringList &cleared = {});
    // The whole BV envelope: Session, then job / xml (ComId) with Action,
    // Version "1.0", the trimmed Query, Page "0" and, when given, the
    // EntidadeFicha of the usable fields. A null text when a name is refused.
    static QString _envelope(const QString &sessionId, const QString &comId, const QString &action,
                             const QString &query, const std::optional<Row> &fields, const QStringList &cleared = {});
    // Writes the request for the mapped action and posts it to the session's
    // server (its address override, else the configured server).
    static QCoro::Task<std::optional<QString>> _request(QString name, GlobalData session, QString query,
                                                        std::optional<Row> fields = std::nullopt,
                                                        QStringList cleared = {},
                                                        std::shared_ptr<RequestAbort> abort = {});
};
