#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"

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
// session's server. Each operation reads and judges its reply here and
// completes with the rows it carries; it throws PosRequestError when no
// reply came (the transport's reason), for a reply that does not read (a
// web page, a cut-off body, rows that do not read), for a SOAP fault or an
// exception in place of the result (kind fault), and, of kind `refused`, for
// a reply that reports a failure (an error element, a refusing Status; for
// the writes also a row with Erro, the server's words as detail). An
// envelope the writer refuses throws FormatException "INVALID_REQUEST"
// before anything leaves. Nothing is retried; PosSessionExpiredException
// passes through unchanged.
//
// The screens name actions the older way, "Soap_Bv." and a verb and an
// object ("Soap_Bv.Ver_Paises"); _bvAction maps the known names.
class PosBvEntityService {
public:
    // How a caller reads rows from a reply that answered; may throw when
    // the reply does not read.
    using RowRule = RowList (*)(const QString &reply);
    // The rows of a reply: every Empresa or Table element with a child
    // element (values trimmed), else those of documents carried as text,
    // three levels deep. entityRows keeps only rows with an entity code
    // (Entidade, Codigo or Entity). Throw XmlParseException when the reply
    // is not XML.
    static RowList entityRows(const QString &reply);
    static RowList valueRows(const QString &reply);

    // Entity.Query with the text as query: the customers found.
    // `abort` stops it once nobody waits for it.
    static QCoro::Task<RowList> searchEntities(GlobalData session, QString text,
                                               std::shared_ptr<RequestAbort> abort = {});
    // Entity.Read of one customer: its record rows.
    static QCoro::Task<RowList> readEntityDetail(GlobalData session, QString entityCode);
    // A value list, its rows as `rows` reads them. "ReadCountry",
    // "ReadActivity", "ReadState" and "ReadCity" stand for their Soap_Bv
    // names; the city list of a state is asked with the query
    // "<query>|<state>" (both trimmed).
    static QCoro::Task<RowList> readLookup(QString lookupName, GlobalData session, QString query = {},
                                           std::optional<QString> state = std::nullopt, RowRule rows = valueRows);
    // Entity.Create (empty query) or Entity.Update (query: the trimmed
    // Entidade, else Codigo) with the fields in an EntidadeFicha element,
    // which is sent even when no field is usable. The `cleared` fields of an
    // update travel even when blank, as empty elements, so that a value the
    // user removed is removed on the server too. Completes with the reply's
    // rows once it reads and reports no failure; what a failure means for
    // the record is PosRequestError::outcomeOf's to say.
    static QCoro::Task<RowList> saveEntityValues(bool isNew, GlobalData session, Row fields,
                                                 QStringList cleared = {});
    // What that save sends, as a record read back holds it: every field of
    // its EntidadeFicha, the emptied ones of an update included, each once
    // under the names the record may give it (an English twin sent beside
    // its key is that key's value).
    static WriteOutcomes::Sent savedValues(bool isNew, const Row &fields, const QStringList &cleared = {});
    // Any action with a query and, when some field is usable, the fields in
    // an EntidadeFicha element; judged as a write.
    static QCoro::Task<RowList> execute(QString actionName, GlobalData session, QString query, Row fields = {});

    // The back-office action of a name: trimmed, "Soap_Bv." dropped, then
    // the known older names mapped; any other name as it is.
    static QString _bvAction(const QString &name);
    // The fields an EntidadeFicha carries: names of ASCII letters, digits
    // and "_" not beginning with a digit, with a value not blank (or named
    // in `cleared`, then empty); trimmed.
    static Row _usableFields(const Row &fields, const QStringList &cleared = {});
    // The EntidadeFicha of a save: the usable fields, with `cleared` only
    // for an update (a new record has nothing to clear).
    static Row _savedFields(bool isNew, const Row &fields, const QStringList &cleared);
    // The whole BV envelope: Session, then job / xml (ComId) with Action,
    // Version "1.0", the trimmed Query, Page "0" and, when given, the
    // EntidadeFicha of the usable fields. A null text when a name is refused.
    static QString _envelope(const QString &sessionId, const QString &comId, const QString &action,
                             const QString &query, const std::optional<Row> &fields, const QStringList &cleared = {});

    // One request as the operations above send and judge it.
    struct Call {
        QString name;
        QString query;
        std::optional<Row> fields;
        QStringList cleared;
        RowRule rows = valueRows;
        bool write = false; // rows carrying Erro refuse it too
        // The caller's word that the action changes nothing: it may go once
        // more on a fresh connection (HttpClient::PostKind). Unmarked, it
        // is never sent twice.
        bool readOnly = false;
        std::shared_ptr<RequestAbort> abort;
    };
    // Writes the request for the mapped action, posts it to the session's
    // server (its address override, else the configured server) and judges
    // the reply.
    static QCoro::Task<RowList> _rows(GlobalData session, Call call);
    // The verdict on a reply that came: its rows, or PosRequestError.
    static RowList _judged(const QString &reply, RowRule rows, bool write);
};
