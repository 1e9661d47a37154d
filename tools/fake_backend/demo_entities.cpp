/*
 * Serves the value lists and the sub-records of customers and suppliers from memory, starting from
 * a JSON config. One shared State holds it all: the lists fill the editor's choices and also
 * supply the descriptions written into stored rows, and the records sit under their entity and
 * kind. A table of kinds drives a common set of query, create, update and delete responders, so a
 * new kind mostly needs an entry there and its own branch in _stored. A create or update passes
 * from _fields, which strips the envelope, through _stored, which shapes the row, into the owner's
 * list.
 */
#include "demo_entities.h"

#include "fake_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>
#include <memory>

namespace {

// How one kind of sub-record is addressed. The two keys differ where a write can change the
// identifying field itself: the request then carries the old value under requestKey and the new
// one among its ordinary fields.
struct Kind {
    QString name; // as in the actions
    QString key; // the field a stored row is found by
    QString requestKey; // the field of a write that names it
};

// Price and ContactMethod have no code of their own and are found by their Data stamp, so stamps
// must stay distinct within a list; _stamp sees to that.
const QList<Kind> &_kinds()
{
    static const QList<Kind> kinds{
        {"Contact", "Contacto", "Contacto"},
        {"Address", "Codigo_Morada", "Codigo_Morada"},
        {"BrandModel", "Codigo_MM", "Original_Codigo_MM"},
        {"Related", "Entidade_Relacionado", "Original_Relacionado"},
        {"Variable", "Variavel", "Variavel"},
        {"Access", "User", "User"},
        {"Price", "Data", "Data"},
        {"File", "Ficheiro", "Ficheiro"},
        {"ContactMethod", "Data", "Data"},
    };
    return kinds;
}

// Shared by the responders through a shared_ptr, so it lives as long as any of them and a write by
// one is seen by the next query.
struct State {
    QHash<QString, RowList> lookups; // action → rows
    QHash<QString, RowList> byQuery; // "action|query" → rows
    QHash<QString, QHash<QString, RowList>> records; // entity (or entity|contact) → kind → rows
    // Raised before use, so the first number handed out is 101. All kinds and entities draw from
    // this one counter.
    int next = 100;
};

RowList _rows(const QJsonValue &value)
{
    RowList rows;
    for (const QJsonValue &row : value.toArray())
        rows.append(Row::fromJson(row.toObject()));
    return rows;
}

FakeBackend::Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

FakeBackend::Reply _confirmed()
{
    return _reply({Row{{"Confirmado", "1"}}});
}

// The record's own fields: the children of the xml element without the four names that describe
// the call. What is left would otherwise be stored as columns of the row.
Row _fields(const FakeBackend::Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

// The moment a row is written, as the server writes it: a date and a time
// to the second. Prices and contact methods are found again by it, so a
// row written in a second one of its list already holds takes the latest
// free second before it, never one after now.
QString _stamp(const RowList &siblings)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Rebuilt without milliseconds, so that the steps below move by whole seconds and match the
    // stored text.
    QDateTime when(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const auto taken = [&siblings](const QString &stamp) {
        return std::any_of(siblings.cbegin(), siblings.cend(),
                           [&stamp](const Row &row) { return row.value(u"Data") == stamp; });
    };
    QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // With rows at 10:00:05 and 10:00:04 already in the list, a third written at 10:00:05 gets
    // 10:00:03. The loop ends because the list is finite.
    while (taken(stamp)) {
        when = when.addSecs(-1);
        stamp = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return stamp;
}

// Looks the code up in a list loaded from the config. A code that is not there stands as its own
// description, so the column is still filled.
QString _description(const State &state, const QString &action, const QString &code, const QString &codeKey)
{
    for (const Row &row : state.lookups.value(action)) {
        if (row.value(codeKey) == code)
            return row.value(u"Descricao");
    }
    return code;
}

// A stored row from the fields of a create or update, with what the tables
// read besides them; `siblings` are the rows of its list.
Row _stored(State &state, const Kind &kind, Row fields, const RowList &siblings)
{
    // The owner is already the key of the records map, so the row does not repeat it.
    fields.remove(u"Entidade");
    if (kind.name == u"Address") {
        fields.insert(QStringLiteral("Morada1"), fields.value(u"Morada"));
        fields.insert(
            QStringLiteral("Pais_Descricao"),
            _description(state, QStringLiteral("Lookup.Country"), fields.value(u"Pais"), QStringLiteral("Pais")));
    } else if (kind.name == u"BrandModel") {
        // The table shows brand and model in one column: brand "X" with a model named "Y" is
        // stored as "X : Y". The name comes from the list "Lookup.Model|X"; a model that is not
        // listed shows its code. Original_Codigo_MM has served to find the row and is dropped.
        const QString brand = fields.value(u"Marca");
        QString model = fields.value(u"Codigo_MM");
        for (const Row &row : state.byQuery.value(QStringLiteral("Lookup.Model|") + brand)) {
            if (row.value(u"Codigo_MM") == model)
                model = row.value(u"Modelo");
        }
        fields.insert(QStringLiteral("Marca"), brand + QStringLiteral(" : ") + model);
        fields.remove(u"Original_Codigo_MM");
    } else if (kind.name == u"Related") {
        // The write names the related entity Relacionado, but stored rows are found by
        // Entidade_Relacionado. Without this copy a later update or delete would not find the row.
        fields.insert(QStringLiteral("Entidade_Relacionado"), fields.value(u"Relacionado"));
        fields.insert(QStringLiteral("Nome"), fields.value(u"Descricao"));
        fields.remove(u"Original_Relacionado");
    } else if (kind.name == u"Variable") {
        fields.insert(QStringLiteral("Descricao"),
                      _description(state, QStringLiteral("Lookup.Variable"), fields.value(u"Variavel"),
                                   QStringLiteral("Variavel")));
    } else if (kind.name == u"Access") {
        // Neither password field is kept in the stored row, so a query cannot return them.
        fields.remove(u"Password");
        fields.remove(u"ConfirmPassword");
        fields.insert(QStringLiteral("Activo"), QStringLiteral("1"));
    } else if (kind.name == u"ContactMethod") {
        fields.insert(QStringLiteral("Descricao"),
                      _description(state, QStringLiteral("Lookup.EntityContactType"), fields.value(u"Tipo_Contacto"),
                                   QStringLiteral("Tipo_Contacto")));
    }
    // A blank key gets the next number, such as "101", so the row can be addressed later. Kinds
    // keyed by Data are left out, as their key is the stamp set next.
    if (kind.key != u"Data" && fields.value(kind.key).trimmed().isEmpty())
        fields.insert(kind.key, QString::number(++state.next));
    // Set last, over any Data the request sent. An update has matched its row by the old stamp
    // before it comes here, and from then on the row answers to the new one.
    fields.insert(QStringLiteral("Data"), _stamp(siblings));
    return fields;
}

// Registers the four actions of one kind. The lambdas copy the kind and share the state, so they
// stay valid after this call returns.
void _installKind(FakeBackend &backend, std::shared_ptr<State> state, const Kind &kind)
{
    const QString prefix = QStringLiteral("Entity.") + kind.name + u'.';
    // Contact methods belong to a contact: their owner is "entity|contact".
    const bool methods = kind.name == u"ContactMethod";
    // For writes, entity "C1" and contact "7" give the owner "C1|7". The query below uses its
    // Query text as it comes, so for contact methods it must already have that joined form.
    auto owner = [methods](const FakeBackend::Request &request, const Row &fields) {
        const QString entity = request.elementText(QStringLiteral("Query"));
        return methods ? entity + u'|' + fields.value(u"Contacto") : entity;
    };
    // Reads through value(), so asking for an unknown entity gives an empty list and adds nothing
    // to the records.
    backend.setResponder(prefix + QStringLiteral("Query"), [state, kind](const FakeBackend::Request &request) {
        return _reply(state->records.value(request.elementText(QStringLiteral("Query"))).value(kind.name));
    });
    // A file arrives by its own Upload action; the other three actions follow the common naming.
    const QString createAction = kind.name == u"File" ? QStringLiteral("Entity.File.Upload") : prefix + "Create";
    backend.setResponder(createAction, [state, kind, owner](const FakeBackend::Request &request) {
        Row fields = _fields(request);
        if (kind.name == u"File") {
            // The row is rebuilt from a few fields, so whatever else the upload carries is not
            // stored. The id is set here because the link needs it, and _stored then finds the key
            // filled and draws no second number.
            const QString id = QString::number(++state->next);
            fields = Row{{"Ficheiro", id},
                         {"Nome_Ficheiro", fields.value(u"Nome_Ficheiro")},
                         {"NOME", fields.value(u"Descricao", fields.value(u"Nome_Ficheiro"))},
                         {"HL", QStringLiteral("files.example.com/demo/") + id}};
        }
        // The reference creates the list when it is the owner's first row. It stays valid through
        // _stored, which changes the counter but not the records.
        RowList &rows = state->records[owner(request, fields)][kind.name];
        rows.append(_stored(*state, kind, fields, rows));
        return _confirmed();
    });
    backend.setResponder(prefix + QStringLiteral("Update"), [state, kind, owner](const FakeBackend::Request &request) {
        const Row fields = _fields(request);
        RowList &rows = state->records[owner(request, fields)][kind.name];
        for (Row &row : rows) {
            if (row.value(kind.key) == fields.value(kind.requestKey)) {
                // The new fields are laid over the old row, so a column the request does not
                // mention keeps its value. The first match is changed and the search stops there.
                Row updated = row;
                for (const auto &[name, value] : _stored(*state, kind, fields, rows))
                    updated.insert(name, value);
                row = updated;
                return _confirmed();
            }
        }
        return _reply({Row{{"Confirmado", "0"}}});
    });
    backend.setResponder(prefix + QStringLiteral("Delete"), [state, kind, owner](const FakeBackend::Request &request) {
        const Row fields = _fields(request);
        RowList &rows = state->records[owner(request, fields)][kind.name];
        // Rows marked Sistema "1" stay. When nothing else matches, removeIf counts 0 and the
        // answer is not confirmed.
        const auto removed = rows.removeIf([&](const Row &row) {
            return row.value(kind.key) == fields.value(kind.requestKey) && row.value(u"Sistema") != u"1";
        });
        return removed ? _confirmed() : _reply({Row{{"Confirmado", "0"}}});
    });
}

} // namespace

// The config has three parts: "lookups" (action to rows), "lookupsByQuery" ("action|query" to
// rows) and "subRecords" (entity to kind to rows).
void installDemoEntities(FakeBackend &backend, const QJsonObject &config)
{
    auto state = std::make_shared<State>();
    const QJsonObject lookups = config.value(QStringLiteral("lookups")).toObject();
    for (auto it = lookups.begin(); it != lookups.end(); ++it) {
        // Kept in the state as well as in the responder, since _description reads these lists when
        // a row is written.
        state->lookups.insert(it.key(), _rows(it.value()));
        const RowList rows = state->lookups.value(it.key());
        backend.setResponder(it.key(), [rows](const FakeBackend::Request &) { return _reply(rows); });
    }
    // Lists that depend on the query: "<action>|<query>".
    const QJsonObject byQuery = config.value(QStringLiteral("lookupsByQuery")).toObject();
    for (auto it = byQuery.begin(); it != byQuery.end(); ++it) {
        state->byQuery.insert(it.key(), _rows(it.value()));
        // Several keys may share an action, one per query. Each pass registers an equivalent
        // responder, which searches the whole state when called and so also sees lists loaded
        // after it.
        const QString action = it.key().section(u'|', 0, 0);
        backend.setResponder(action, [state, action](const FakeBackend::Request &request) {
            // Whatever the case a record writes its codes in ("pt").
            const QString asked = action + u'|' + request.elementText(QStringLiteral("Query"));
            for (auto list = state->byQuery.cbegin(); list != state->byQuery.cend(); ++list) {
                if (list.key().compare(asked, Qt::CaseInsensitive) == 0)
                    return _reply(list.value());
            }
            return _reply({});
        });
    }
    const QJsonObject records = config.value(QStringLiteral("subRecords")).toObject();
    for (auto entity = records.begin(); entity != records.end(); ++entity) {
        const QJsonObject kinds = entity.value().toObject();
        // The kind names must match those of _kinds, and contact methods belong under
        // "entity|contact", or the queries will not find the rows.
        for (auto kind = kinds.begin(); kind != kinds.end(); ++kind)
            state->records[entity.key()][kind.key()] = _rows(kind.value());
    }
    for (const Kind &kind : _kinds())
        _installKind(backend, state, kind);
    // Only where no customer store answers: one installed before keeps what
    // the editor sends, and an echo over it would lose every change.
    for (const QString &action : QStringList{"Entity.Create", "Entity.Update"}) {
        if (backend.responder(action))
            continue;
        backend.setResponder(action, [](const FakeBackend::Request &request) {
            // Echoes the entity's code so the editor can go on with it; a record sent without one
            // is answered as C9001. Nothing is stored.
            const Row ficha = request.children(QStringLiteral("EntidadeFicha"));
            return _reply({Row{{"Entidade", ficha.value(u"Entidade", QStringLiteral("C9001"))}, {"Saved", "1"}}});
        });
    }
}
