/*
 * Serves a task board held in memory: columns, cards with their lists, and permissions by card and
 * user. installDemoKanban seeds one Kanban, keeps it in DemoStore and registers a responder for
 * each "Kanban." operation; the responders and demoKanbanTasks share that same object, so a write
 * shows in the next read. A request about a card names it in the element "Query" and carries its
 * fields under "xml". Reads answer rows; writes answer a row whose Confirmado tells whether they
 * were accepted.
 */
#include "demo_kanban.h"

#include "demo_sign_in.h"
#include "demo_store.h"
#include "fake_backend.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace {

// dragTo holds the ids of the columns a card may go to from this one; Move refuses others. The
// capacity goes to the client as "max".
struct Column {
    QString id;
    QString title;
    QString color;
    int capacity = 0;
    QStringList dragTo;
};

// The values are keyed by the binds of _cardFields, and stamps counts the saves of each of them.
// The users list must begin with the row of "All", since demoKanbanTasks takes the card's creation
// date from the first row.
struct Card {
    QString id;
    QString column;
    QHash<QString, QString> values; // by field bind
    QHash<QString, int> stamps;
    bool wait = false;
    bool canceled = false;
    RowList users;
    RowList notes;
    RowList files;
    RowList history;
    Row map;
    RowList links;
};

// permissions starts empty, and _permissionRow fills it from states when a user is first asked
// about on a card. The counter next numbers new notes, files and links together, so two of them
// never share a number.
struct Kanban {
    QList<Column> columns;
    QList<Card> cards;
    QHash<QString, Row> permissions; // "card|user"
    QHash<QString, Row> states; // state code → permission columns
    QHash<QString, QString> stateNames;
    int next = 1;
};

// These are the keys of the permission rows, spelled as they are sent, "Permisson" included. The
// ending ".View" matters as well: it decides what the operator state and the "ver" shortcut allow.
const QStringList _permissionColumns{
    "Change", "State.Change", "History.View", "User.View", "User.Insert", "User.Delete", "Permisson.View",
    "Permisson.Change", "Maps.View", "Maps.Change", "File.View", "File.Insert", "File.Delete", "Agenda.Insert",
    "Agenda.Delete", "Note.View", "Note.Insert", "Note.Delete", "Link.View", "Link.Insert", "Link.Delete"};

// Turns the id a client sends into its column: "Note_Insert" becomes "Note.Insert" by replacing
// the underscores, while three ids don't follow that pattern and are looked up first.
QString _columnOf(const QString &permissionId)
{
    static const QHash<QString, QString> columns{{"Move", "State.Change"},
                                                 {"Permission_View", "Permisson.View"},
                                                 {"Permission_Change", "Permisson.Change"}};
    if (columns.contains(permissionId))
        return columns.value(permissionId);
    QString column = permissionId;
    column.replace(u'_', u'.');
    return column;
}

FakeBackend::Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

FakeBackend::Reply _confirmed(bool yes = true)
{
    return _reply({Row{{"Confirmado", yes ? "1" : "0"}}});
}

// The date comes first in ISO form, so the first ten characters can be read back as a date, as
// demoKanbanTasks does.
QString _now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

struct CardField {
    const char *bind;
    const char *label;
    const char *type;
    bool readOnly = false;
    bool required = false;
    bool object = false;
};

const QList<CardField> &_cardFields()
{
    static const QList<CardField> fields{
        {"titulo", "Título", "text", false, true},
        {"descricao", "Descrição", "textarea"},
        {"prioridade", "Prioridade", "lov"},
        {"cor", "Cor", "color"},
        {"inicio", "Início", "date"},
        {"fim", "Fim", "date"},
        {"progresso", "Progresso", "progress"},
        {"horas", "Horas previstas", "number"},
        {"orcamento", "Orçamento", "money"},
        {"desconto", "Desconto", "percent"},
        {"codigo_acesso", "Código de acesso", "password"},
        {"referencia", "Referência", "text", true},
        {"cabecalho", "Dados do pedido", "text", false, false, true},
    };
    return fields;
}

// The board as the shop left it by `now`: cards started over the last
// four weeks, the newest today, so the month's and the default period's
// tasks are on it, and nothing recorded later than now.
Kanban _seed(const QDateTime &now)
{
    Kanban kanban;
    kanban.columns = {
        {"10", "Pedidos novos", "Navy", 12, {"20", "50"}},
        {"20", "Em análise", "teal", 10, {"10", "30", "50"}},
        {"30", "Em curso", "#FF9800", 8, {"20", "40"}},
        {"40", "Para entrega", "purple", 8, {"30", "50"}},
        {"50", "<b>Concluído</b>", "green", 40, {}},
    };
    const QStringList titles{
        "Montra de Natal", "Inventário do armazém", "Encomenda Papelaria Central", "Reparação da balança",
        "Campanha de saldos", "Formação de caixa", "Etiquetas de preço", "Contrato de limpeza",
        "Revisão do extintor", "Novo terminal POS", "Catálogo de primavera", "Devolução Sapataria Lima",
        "Pedido de amostras", "Cartões de cliente", "Auditoria de stock", "Fatura em atraso",
        "Vitrine da entrada", "Mudança de fornecedor", "Horário de verão", "Arquivo de 2025",
        "Orçamento para hotel", "Prateleiras novas", "Cliente Café Ribeira", "Site da loja",
        "Fotografias de produto", "Entrega em Braga", "Pintura da fachada", "Seguro da loja",
        "Registo de garantias", "Caixa registadora 2", "Promoção de vinhos", "Feira de Aveiro",
        "Sinalética interior", "Recolha de embalagens", "Manual de procedimentos", "Renovação de licença",
        "Encomenda de sacos", "Inquérito a clientes", "Limpeza do armazém", "Fecho do trimestre"};
    const QStringList priorities{"High", "Medium", "Low"};
    const QStringList colours{"Blue", "Green", "Orange", "Red", "Teal", "Purple", "Yellow", "Gray"};
    const QStringList users{"ana", "rui", "marta", "joao"};
    const QStringList places{"Rua Augusta 120, Lisboa", "Avenida dos Aliados 45, Porto", "Rua Direita 8, Aveiro",
                             "Praça da República 3, Coimbra", "-"};
    const QDate today = now.date();
    // A moment of a card's day, no later than now.
    const auto at = [&now](const QDate &day, int hour, int minute) {
        // Times still to come today are cut back to now: a card started today shows its 10:15 note
        // at 09:30 if the board is seeded then.
        return std::min(QDateTime(day, QTime(hour, minute)), now).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    for (int i = 0; i < titles.size(); ++i) {
        Card card;
        card.id = QStringLiteral("K-%1").arg(1001 + i);
        // Cards are dealt to the five columns in turn, eight to each for the forty titles; i % 5
        // relies on there being five columns.
        card.column = kanban.columns.at(i % 5).id;
        // Integer arithmetic spreads the starts: the first card gets 39 * 3 / 4 = 29 days ago, the
        // last two get 0, that is today.
        const QDate start = today.addDays(-((titles.size() - 1 - i) * 3 / 4));
        // The last column is the finished one. The card at index 4 starts 26 days ago and ends 11
        // days later, while the one at index 39 starts today and has its end cut to today.
        const bool done = card.column == kanban.columns.last().id;
        // A finished task ended by today; the others end when planned.
        const QDate end = done ? std::min(start.addDays(7 + i % 5), today) : start.addDays(7 + i % 5);
        // The figures come from the index, so a seed on the same day gives the same values.
        // Progress stays within 0 to 100 because of the modulo: index 5 gives 85 and index 6 gives
        // 102 % 101 = 1. "cabecalho" has no value here, being an object field.
        card.values = {
            {"titulo", titles.at(i)},
            {"descricao", QStringLiteral("Tarefa %1 da loja: %2.").arg(i + 1).arg(titles.at(i).toLower())},
            {"prioridade", priorities.at(i % 3)},
            {"cor", colours.at(i % colours.size())},
            {"inicio", start.toString(Qt::ISODate)},
            {"fim", end.toString(Qt::ISODate)},
            {"progresso", QString::number((i * 17) % 101)},
            {"horas", QString::number(2 + i % 9)},
            {"orcamento", QStringLiteral("%1.50").arg(100 + i * 35)},
            {"desconto", QString::number(i % 4 * 5)},
            {"codigo_acesso", QStringLiteral("sem-acesso")},
            {"referencia", QStringLiteral("PED/%1/%2").arg(start.year()).arg(300 + i)},
        };
        // K-1008 waits and K-1013 is cancelled, so the board has one card of each kind that Save
        // refuses.
        card.wait = i == 7;
        card.canceled = i == 12;
        card.users = {Row{{"UserID", "All"}, {"Data_Criacao", start.toString(Qt::ISODate)}, {"Views", "0"}},
                      Row{{"UserID", users.at(i % 4)}, {"Data_Criacao", start.toString(Qt::ISODate)},
                          {"Views", QString::number(i % 6)}}};
        // Seeded ids run from N0 to N39 and added ones start at N1001, so they don't meet; the
        // same holds for the F and L ids below.
        card.notes = {Row{{"From", users.at((i + 1) % 4)}, {"To", users.at(i % 4)},
                          {"Message", QStringLiteral("Ver &amp; confirmar com o cliente")},
                          {"Data", at(start, 10, 15)}, {"IDMessage", QStringLiteral("N%1").arg(i)},
                          {"Like", i % 2 ? "1" : "0"}, {"Dislike", "0"}}};
        card.files = {Row{{"Nome_Ficheiro", "orcamento.pdf"}, {"Nome", "Orçamento enviado"},
                          {"Data", start.toString(Qt::ISODate)}, {"Ficheiro", QStringLiteral("F%1").arg(i)},
                          {"HL", "https://ficheiros.example.pt/orcamento.pdf"}}};
        card.history = {Row{{"Utilizador", users.at(i % 4)}, {"Descricao", "Criou o cartão"},
                            {"Data", at(start, 9, 0)}}};
        card.map = Row{{"Morada", places.at(i % places.size())}, {"X", "38.7101"}, {"Y", "-9.1366"}};
        card.links = {Row{{"URL", "loja.example.pt/campanhas"}, {"Observacao", "Página da campanha"},
                          {"Data", start.toString(Qt::ISODate)}, {"Link", QStringLiteral("L%1").arg(i)}}};
        kanban.cards.append(card);
    }
    Row manager;
    Row operator_;
    for (const QString &column : _permissionColumns) {
        manager.insert(column, "1");
        operator_.insert(column, column.endsWith(u".View") ? "1" : "0");
    }
    kanban.states = {{"GER", manager}, {"OPE", operator_}};
    kanban.stateNames = {{"GER", "Gerente"}, {"OPE", "Operador"}};
    return kanban;
}

// The pointer leads into the cards list, so it must not be kept across an append to it. An unknown
// id gives null, which callers must test for.
Card *_card(Kanban &kanban, const QString &id)
{
    for (Card &card : kanban.cards) {
        if (card.id == id)
            return &card;
    }
    return nullptr;
}

QJsonObject _cardJson(const Card &card)
{
    return QJsonObject{
        {"id", card.id},
        {"label", card.values.value("titulo")},
        {"description", card.values.value("descricao")},
        {"start_date", card.values.value("inicio")},
        {"end_date", card.values.value("fim")},
        {"color", card.values.value("cor")},
        {"priority", card.values.value("prioridade")},
        {"progress", card.values.value("progresso")},
        {"Wait", card.wait ? "yes" : "no"},
        {"Canceled", card.canceled ? "yes" : "no"},
    };
}

QString _fieldPayload(const CardField &entry, const Card &card)
{
    QJsonObject field{{"bind", entry.bind}, {"label", entry.label}, {"type", entry.type}};
    if (!entry.object)
        field.insert("value", card.values.value(entry.bind));
    if (entry.readOnly)
        field.insert("ReadOnly", "1");
    if (entry.required)
        field.insert("required", "true");
    if (entry.object)
        field.insert("object", "true");
    // The type is a char pointer and needs a QString to be compared by its text. The options pair
    // the value kept on the card with the Portuguese name shown for it.
    if (QString::fromLatin1(entry.type) == u"lov")
        field.insert("options", QJsonArray{QJsonObject{{"value", "High"}, {"Name", "Alta"}},
                                           QJsonObject{{"value", "Medium"}, {"Name", "Média"}},
                                           QJsonObject{{"value", "Low"}, {"Name", "Baixa"}}});
    return QString::fromUtf8(QJsonDocument(field).toJson(QJsonDocument::Compact));
}

// Gives a copy of the user's row on a card, made at the first request from the "GER" state for
// "ana" and from "OPE" for others. Changes to the copy count only once it is inserted under the
// same key, and a state changed later leaves rows already made as they are.
Row _permissionRow(Kanban &kanban, const QString &card, const QString &user)
{
    // The user's part is in small letters, the card's part as given; Permissions.Update and
    // Permissions.State.Copy build the same key by hand and must stay in step.
    const QString key = card + u'|' + user.toLower();
    if (!kanban.permissions.contains(key))
        kanban.permissions.insert(key, kanban.states.value(user.toLower() == u"ana" ? "GER" : "OPE"));
    return kanban.permissions.value(key);
}

} // namespace

DemoKanbanTasks demoKanbanTasks(const FakeBackend &backend, const QDate &today)
{
    DemoKanbanTasks tasks;
    const std::shared_ptr<Kanban> kanban = DemoStore<Kanban>::of(backend);
    if (!kanban)
        return tasks;
    for (const Card &card : kanban->cards) {
        ++tasks.cards;
        // A card is made with its first user, everyone ("All").
        const QDate made =
            QDate::fromString(card.users.value(0).value(u"Data_Criacao").left(10), Qt::ISODate);
        // A date that can't be read is invalid, has year 0 and so matches no month; the card still
        // counts in the total.
        if (made.year() == today.year() && made.month() == today.month())
            ++tasks.thisMonth;
    }
    return tasks;
}

void installDemoKanban(FakeBackend &backend)
{
    auto kanban = std::make_shared<Kanban>(_seed(QDateTime::currentDateTime()));
    DemoStore<Kanban>::keep(backend, kanban);
    using Request = FakeBackend::Request;
    // Wraps a responder: adds the "Kanban." prefix, captures the shared board so that it lives as
    // long as the responder does, and hands the answer the board, the request and the children of
    // "xml" as fields.
    auto on = [&backend, kanban](const QString &operation, std::function<FakeBackend::Reply(Kanban &, const Request &, const Row &)> answer) {
        backend.setResponder(QStringLiteral("Kanban.") + operation, [kanban, answer](const Request &request) {
            return answer(*kanban, request, request.children(QStringLiteral("xml")));
        });
    };
    // Whoever is signed in on the request's session, as the server knows it.
    auto author = [&backend](const Request &request) {
        // The back end is held by reference, so it has to outlive the responders. A session
        // without a user writes as "demo".
        const QString user = demoSessionUser(backend, request.session);
        return user.isEmpty() ? QStringLiteral("demo") : user;
    };
    // Each write on a card leaves a line in its history.
    auto logged = [author](Card &card, const Request &request, const QString &what) {
        card.history.append(Row{{"Utilizador", author(request)}, {"Descricao", what}, {"Data", _now()}});
    };

    on("Lookup", [](Kanban &, const Request &, const Row &) {
        return _reply({Row{{"Kind", "Template"}, {"Code", "LOJA"}, {"Label", "Tarefas da loja"}},
                       Row{{"Kind", "Template"}, {"Code", "OBRAS"}, {"Label", "Obras e manutenção"}},
                       Row{{"Kind", "User"}, {"Code", "ana"}, {"Label", "Ana Silva"}},
                       Row{{"Kind", "User"}, {"Code", "rui"}, {"Label", "Rui Costa"}},
                       Row{{"Kind", "User"}, {"Code", "marta"}, {"Label", "Marta Sousa"}},
                       Row{{"Kind", "User"}, {"Code", "joao"}, {"Label", "João Pereira"}}});
    });
    // Answers one row for each column, in board order, with its cards nested in a JSON payload.
    // Open hides cancelled cards only; waiting and finished ones stay. The "OBRAS" template keeps
    // the columns but has no cards, and any other code gives the shop's cards.
    on("Query", [](Kanban &k, const Request &, const Row &fields) {
        const bool openOnly = fields.value(u"Open") == u"1";
        const bool works = fields.value(u"Cards") == u"OBRAS";
        RowList rows;
        for (const Column &column : std::as_const(k.columns)) {
            QJsonArray items;
            if (!works) {
                for (const Card &card : std::as_const(k.cards)) {
                    if (card.column == column.id && !(openOnly && card.canceled))
                        items.append(_cardJson(card));
                }
            }
            QJsonObject board{{"id", column.id}, {"title", column.title}, {"color", column.color},
                              {"max", column.capacity ? QString::number(column.capacity) : QString()},
                              {"dragTo", QJsonArray::fromStringList(column.dragTo)}, {"item", items}};
            rows.append(Row{{"Payload", QString::fromUtf8(QJsonDocument(board).toJson(QJsonDocument::Compact))}});
        }
        return _reply(rows);
    });
    // The client chooses the id. Asking again for an id that exists changes nothing and is still
    // confirmed, so a repeated request makes no second card.
    on("Create", [logged](Kanban &k, const Request &request, const Row &) {
        const QString id = request.elementText("Query");
        if (!_card(k, id)) {
            Card card;
            card.id = id;
            card.column = k.columns.first().id;
            card.values = {{"titulo", "Novo cartão"}, {"prioridade", "Medium"}, {"cor", "Blue"},
                           {"inicio", QDate::currentDate().toString(Qt::ISODate)}, {"progresso", "0"}};
            card.users = {Row{{"UserID", "All"}, {"Data_Criacao", QDate::currentDate().toString(Qt::ISODate)}, {"Views", "0"}}};
            // Logged before the append, because the list takes a copy of the card.
            logged(card, request, "Criou o cartão");
            k.cards.append(card);
        }
        return _confirmed();
    });
    // Checks the target against the current column's dragTo: from "10" a card may go to "20" or
    // "50", but not straight to "30". Nothing leaves "50", whose list is empty, and an unknown
    // column or the card's own is refused since no list allows it.
    on("Move", [logged](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        const QString target = fields.value(u"State");
        for (const Column &column : std::as_const(k.columns)) {
            if (column.id == card->column && !column.dragTo.contains(target))
                return _confirmed(false);
        }
        card->column = target;
        logged(*card, request, "Moveu o cartão");
        return _confirmed();
    });
    on("Column.Color", [](Kanban &k, const Request &request, const Row &fields) {
        for (Column &column : k.columns) {
            if (column.id == request.elementText("Query")) {
                column.color = fields.value(u"Color");
                return _confirmed();
            }
        }
        return _confirmed(false);
    });
    // One row for each field, with the number of times it was saved, 0 for a field never saved. An
    // unknown card gives an empty list, not an error.
    on("Read", [](Kanban &k, const Request &request, const Row &) {
        Card *card = _card(k, request.elementText("Query"));
        RowList rows;
        if (card) {
            for (const CardField &entry : _cardFields())
                rows.append(Row{{"Payload", _fieldPayload(entry, *card)}, {"Descricao", ""},
                                {"Stamp", QString::number(card->stamps.value(entry.bind))}});
        }
        return _reply(rows);
    });
    on("Save", [logged](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card || card->wait || card->canceled)
            return _confirmed(false);
        QXmlStreamReader reader(fields.value(u"Values"));
        // The first round meets the root element "fields" and goes into it; the next ones meet its
        // children, one to a field. readElementText leaves the reader at the end of the child, so
        // the next round finds its sibling, and the loop ends when the root closes.
        while (reader.readNextStartElement()) {
            if (reader.name() == u"fields")
                continue;
            // The id has to be read first, as readElementText moves on from the start element and
            // its attributes are gone.
            const QString bind = reader.attributes().value(QStringLiteral("id")).toString();
            const QString text = reader.readElementText();
            card->values.insert(bind, text);
            card->stamps[bind] += 1;
        }
        // Malformed or empty XML, or an element nested inside a field, ends here as a refusal.
        if (reader.hasError())
            return _confirmed(false);
        logged(*card, request, "Alterou os dados");
        return _confirmed();
    });
    on("Wait", [logged](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        // Any value but "1" takes the card off wait. The flag is set first because the history
        // text is chosen from it.
        card->wait = fields.value(u"Wait") == u"1";
        logged(*card, request, card->wait ? "Pôs em espera" : "Retirou da espera");
        return _confirmed();
    });
    // Lists of a card and their writes.
    const QList<std::pair<QString, RowList Card::*>> lists{
        {"Users", &Card::users}, {"Notes", &Card::notes}, {"Files", &Card::files},
        {"History", &Card::history}, {"Links", &Card::links}};
    for (const auto &[operation, member] : lists) {
        // A structured binding can't be captured by a lambda before C++20, hence the plain copy.
        const auto field = member;
        on(operation, [field](Kanban &k, const Request &request, const Row &) {
            Card *card = _card(k, request.elementText("Query"));
            return _reply(card ? card->*field : RowList());
        });
    }
    on("User.Add", [logged](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        // New rows go after the existing ones, which keeps "All" first on a card; a user added
        // twice has two rows, which User.Delete removes together.
        card->users.append(Row{{"UserID", fields.value(u"User")}, {"Data_Criacao", _now()}, {"Views", "0"}});
        logged(*card, request, "Adicionou " + fields.value(u"User"));
        return _confirmed();
    });
    on("User.Delete", [](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        card->users.removeIf([&](const Row &row) { return row.value(u"UserID") == fields.value(u"User"); });
        return _confirmed();
    });
    on("Note.Add", [author](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        // On a fresh board the counter gives the first new note N1001; a file added next is F1002.
        card->notes.append(Row{{"From", author(request)}, {"To", fields.value(u"To")}, {"Message", fields.value(u"Message")},
                               {"Data", _now()}, {"IDMessage", QStringLiteral("N%1").arg(1000 + k.next++)},
                               {"Like", "0"}, {"Dislike", "0"}});
        return _confirmed();
    });
    on("Note.React", [](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        // Both marks are overwritten with what was sent, not added up. A note id that isn't found
        // still gets a confirmation.
        for (Row &note : card->notes) {
            if (note.value(u"IDMessage") == fields.value(u"IDMessage")) {
                note.insert("Like", fields.value(u"Like"));
                note.insert("Dislike", fields.value(u"Dislike"));
            }
        }
        return _confirmed();
    });
    on("File.Add", [logged](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        // The content must not be empty but is not kept; the row holds the name, the description
        // and a link made from the name.
        if (!card || fields.value(u"Conteudo").isEmpty())
            return _confirmed(false);
        card->files.append(Row{{"Nome_Ficheiro", fields.value(u"Nome_Ficheiro")}, {"Nome", fields.value(u"Descricao")},
                               {"Data", _now()}, {"Ficheiro", QStringLiteral("F%1").arg(1000 + k.next++)},
                               {"HL", "https://ficheiros.example.pt/" + fields.value(u"Nome_Ficheiro")}});
        logged(*card, request, "Anexou " + fields.value(u"Nome_Ficheiro"));
        return _confirmed();
    });
    on("File.Delete", [](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        // Matched by the id and not by the name, since nothing stops two files from having the
        // same name.
        card->files.removeIf([&](const Row &row) { return row.value(u"Ficheiro") == fields.value(u"Ficheiro"); });
        return _confirmed();
    });
    on("Maps", [](Kanban &k, const Request &request, const Row &) {
        Card *card = _card(k, request.elementText("Query"));
        return _reply(card ? RowList{card->map} : RowList());
    });
    on("Maps.Save", [](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        card->map = Row{{"Morada", fields.value(u"Morada")}, {"X", fields.value(u"X")}, {"Y", fields.value(u"Y")}};
        return _confirmed();
    });
    on("Link.Add", [](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        card->links.append(Row{{"URL", fields.value(u"URL")}, {"Observacao", fields.value(u"Observacao")},
                               {"Data", _now()}, {"Link", QStringLiteral("L%1").arg(1000 + k.next++)}});
        return _confirmed();
    });
    on("Link.Delete", [](Kanban &k, const Request &request, const Row &fields) {
        Card *card = _card(k, request.elementText("Query"));
        if (!card)
            return _confirmed(false);
        card->links.removeIf([&](const Row &row) { return row.value(u"Link") == fields.value(u"Link"); });
        return _confirmed();
    });

    // Permissions: the reply carries the whole row and echoes what was asked.
    auto echo = [](Kanban &k, const Request &request, const Row &fields, const QStringList &echoed) {
        const QString card = request.elementText("Query");
        const QString user = fields.value(u"User");
        // Read after the write, so callers must store their change first. The extra keys go into
        // this copy and never reach the stored permissions.
        Row row = _permissionRow(k, card, user);
        row.insert("Confirmado", "1");
        row.insert("IDRequest", card);
        row.insert("User", user);
        for (const QString &key : echoed)
            row.insert(key, fields.value(key));
        return _reply({row});
    };
    on("Permissions", [](Kanban &k, const Request &request, const Row &fields) {
        return _reply({_permissionRow(k, request.elementText("Query"), fields.value(u"User"))});
    });
    on("Permissions.Update", [echo](Kanban &k, const Request &request, const Row &fields) {
        const QString key = request.elementText("Query") + u'|' + fields.value(u"User").toLower();
        Row row = _permissionRow(k, request.elementText("Query"), fields.value(u"User"));
        const QString permission = fields.value(u"Permission");
        const QString value = fields.value(u"Value") == u"1" ? "1" : "0";
        for (const QString &column : _permissionColumns) {
            if (permission == u"todos")
                row.insert(column, value);
            else if (permission == u"ver")
                row.insert(column, column.endsWith(u".View") ? "1" : "0");
        }
        if (permission != u"todos" && permission != u"ver")
            row.insert(_columnOf(permission), value);
        k.permissions.insert(key, row);
        return echo(k, request, fields, {"Permission", "Value"});
    });
    on("Permissions.States", [](Kanban &k, const Request &, const Row &) {
        RowList rows;
        for (auto it = k.stateNames.cbegin(); it != k.stateNames.cend(); ++it)
            rows.append(Row{{"State", it.key()}, {"Label", it.value()}});
        // A hash has no fixed order; sorting by code keeps the list the same at each read, GER
        // before OPE.
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.value(u"State") < b.value(u"State"); });
        return _reply(rows);
    });
    on("Permissions.State.Save", [echo](Kanban &k, const Request &request, const Row &fields) {
        const QString state = fields.value(u"State");
        if (!k.states.contains(state))
            return _confirmed(false);
        // The user's row on the card becomes the state's new content. Users first asked about
        // later start from it if it is their default state; rows that exist already keep their
        // own.
        k.states.insert(state, _permissionRow(k, request.elementText("Query"), fields.value(u"User")));
        return echo(k, request, fields, {"State"});
    });
    on("Permissions.State.Copy", [echo](Kanban &k, const Request &request, const Row &fields) {
        const QString state = fields.value(u"State");
        if (!k.states.contains(state))
            return _confirmed(false);
        // The other way round: the state's columns replace whatever the user had on this card.
        k.permissions.insert(request.elementText("Query") + u'|' + fields.value(u"User").toLower(), k.states.value(state));
        return echo(k, request, fields, {"State"});
    });
}
