/*
 * Answers the FERV/ operations of a repair workshop on the fake back end from state held in
 * memory. One Workshop is shared by the operation handlers; `_handle` looks up the repair a
 * request names and passes it, or null, to the handler, which answers with rows. Repairs keep
 * codes, and their labels are worked out again in the session's language when they are read.
 * Billing documents live in DemoCompany, and a repair holds their keys. Installing seeds sample
 * repairs when the shop's profile has them, and the company settles after that, once all the
 * samples are in.
 */
#include "demo_repairs.h"

#include "demo_company.h"
#include "demo_company_print.h"
#include "demo_home.h"
#include "demo_kanban.h"
#include "demo_mail.h"
#include "demo_pos_customers.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "demo_store.h"
#include "fake_backend.h"
#include "support/money_text.h"

#include <algorithm>
#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QUrlQuery>
#include <memory>

namespace {

// What happened to a repair, kept as codes so that the history reads in
// the language of whoever asks.
enum class EventKind { created, diagnosed, delivered, quoteSent, orderSaved, stateChanged, changed, issued, moved,
                       transferred, mailed, fileAttached };

// `state` is read from the record when the event is written, so code that changes a repair's state
// does so first and adds the event afterwards. What `value` means depends on `kind`: a code is
// given its label on reading, a name, address or file name is shown as it was stored.
struct Event {
    QString state; // the repair's state code when it happened
    EventKind kind;
    QString value; // a state or document type code, or a name, address or file
    QString stamp;
};

// `record` holds codes and also texts derived from them: the state, SLA and condition labels,
// brand, model and customer name. `_label` fills these in, so any change to Estado, SLA,
// Condicao_Equipamento, Codigo_MM or Entidade must be followed by a call to it, or the lists show
// the old words. `order` is kept apart from the record and is laid over it by `_order`.
struct Repair {
    Row record;
    Row order; // what the service order's save stores
    RowList actions;
    RowList products;
    RowList services;
    RowList variables;
    QStringList documents; // the company's documents that bill it, by key
    QList<Event> history; // newest first
    RowList files;
    // Empty for a repair without a contract, and File.Query then lists the uploaded files alone.
    QString contractPath; // a signed contract served by this back end
};

struct Customer {
    QString code;
    QString name;
    QString phone;
    QString email;
    QString nif;
    QString address;
};

// The state behind one back end. DemoStore keeps it for `demoOpenRepairCount`, and the responders
// hold it through shared pointers. `backend` is a borrowed pointer to the very back end whose
// responders hold the workshop. `today` is the day given at installation and does not move on,
// while the stamps of new events come from the running clock.
struct Workshop {
    QDate today;
    // When samples are seeded the order matters: `_seed` picks its customers from this list by
    // position, 0 to 6.
    QList<Customer> customers;
    QList<Repair> repairs;
    QHash<QString, QByteArray> fileContents; // by path
    // One counter serves both products and services, so a line number is unique within the
    // workshop and Line.Delete can look for it in both lists.
    int nextLine = 500;
    int nextDocument = 1200; // the samples' keys
    // Goes into the path of each upload, which keeps two files of the same name on one repair
    // apart.
    int nextFile = 1;
    quint16 port = 0;
    // The company, whose documents the workshop's invoices and quotes are.
    std::shared_ptr<DemoCompany> company;
    // The back end, which knows each session's language.
    const FakeBackend *backend = nullptr;
};

// The workshop's customers, as its seeded repairs know them when the back
// end has no customer list.
const QList<Customer> &_workshopCustomers()
{
    // The seeds refer to these entries by position, not by code: customer 2 of a seed is the third
    // entry, code 3. A new entry belongs at the end, since one put in between would hand the
    // sample repairs to other people.
    static const QList<Customer> customers{
        {"1", "Pastelaria Estrela, Lda.", "213456789", "geral@pastelariaestrela.pt", "508234565", "Rua Augusta 120, Lisboa"},
        {"2", "Café Avenida", "223344556", "cafe.avenida@mail.pt", "501234560", "Avenida dos Aliados 45, Porto"},
        {"3", "Maria Fernandes", "912345678", "maria.fernandes@mail.pt", "234567899", "Rua da Sofia 12, Coimbra"},
        {"4", "Oficina Rápida Auto", "253123456", "oficina@rapidaauto.pt", "514567899", "Rua do Raio 210, Braga"},
        {"5", "Restaurante O Farol", "289765432", "reservas@ofarol.pt", "502345675", "Largo da Sé 3, Faro"},
        {"11", "Mercearia São João", "222087654", "mercearia.sj@mail.pt", "501987657", "Rua de São João, Porto"},
        {"12", "Hotel Mar Azul, S.A.", "214680000", "reservas@hotelmarazul.pt", "502123451", "Avenida Marginal, Cascais"},
    };
    return customers;
}

// The customers of the customer list as the workshop knows them, with the
// address the customer search gives, so that a new service order shows
// the address a saved one shows.
QList<Customer> _listedCustomers(const FakeBackend &backend)
{
    // The braces below fill Customer by position: code, name, phone, email, tax number, address.
    // Reordering the struct's fields would mix them up without a compile error, since all of them
    // are strings.
    QList<Customer> customers;
    for (const Row &row : demoCustomerList(backend))
        customers.append({row.value(u"Entidade"), row.value(u"Nome"), row.value(u"Telefone"), row.value(u"Email"),
                          row.value(u"Contribuinte"), demoCustomerAddress(row)});
    return customers;
}

// The seeded repairs' customers: those of the customer list when it has
// them, else the workshop's own.
QList<Customer> _seededCustomers(const FakeBackend &backend)
{
    // The result has the same customers in the same order as `_workshopCustomers`, whatever the
    // customer list holds, because `_seed` depends on the positions. If the list knows code 11 but
    // not 12, position 5 comes from the list and position 6 from the workshop's own entry.
    const QList<Customer> listed = _listedCustomers(backend);
    QList<Customer> customers;
    for (const Customer &known : _workshopCustomers()) {
        const auto found = std::find_if(listed.cbegin(), listed.cend(),
                                        [&known](const Customer &customer) { return customer.code == known.code; });
        customers.append(found == listed.cend() ? known : *found);
    }
    return customers;
}

// A code of the workshop's lists with its label in each language the
// server speaks.
struct Label {
    QString code;
    QString portuguese;
    QString english;
};
using Labels = QList<Label>;

// The code E stands for a closed repair and is compared literally in several places: the
// dashboard's figures, the count of open repairs, Read and Order.Read. R is counted apart as
// pending. A state added here counts as work in progress until those places learn about it.
const Labels _states{{"A", "Aberta", "Open"},
                     {"D", "Em diagnóstico", "Diagnosing"},
                     {"P", "A aguardar peças", "Waiting for parts"},
                     {"R", "Pronta", "Ready"},
                     {"E", "Entregue", "Delivered"}};
const Labels _slas{{"24H", "Urgente (24 horas)", "Urgent (24 hours)"},
                   {"72H", "Normal (72 horas)", "Normal (72 hours)"},
                   {"7D", "Uma semana", "One week"}};
const Labels _conditions{{"NOVO", "Como novo", "As new"},
                         {"USO", "Sinais de uso", "Signs of use"},
                         {"RISC", "Riscado", "Scratched"},
                         {"DANIF", "Danificado", "Damaged"}};
struct Model {
    const char *code;
    const char *brand;
    const char *model;
};
// The seeds pick a model by its position here. The code's prefix matters too: `_kind` and
// `_actionsFor` tell phones, laptops and printers apart by it, so a model with a new prefix needs
// a look at both.
const Model _models[] = {{"SAM-A54", "Samsung", "Galaxy A54"},     {"APL-IP13", "Apple", "iPhone 13"},
                         {"XIA-RN12", "Xiaomi", "Redmi Note 12"}, {"LEN-T14", "Lenovo", "ThinkPad T14"},
                         {"HP-M15", "HP", "LaserJet Pro M15"},    {"APL-MBA", "Apple", "MacBook Air M1"}};
// These labels are sent in Portuguese to every session, but a word sent back is understood in both
// languages: "Shop" and "Loja" are each stored as L.
const Labels _warrantyClaims{{"N", "Não", "No"}, {"F", "Fabricante", "Manufacturer"}, {"L", "Loja", "Shop"}};
const Labels _variableKinds{{"COR", "Cor", "Colour"},
                            {"CAP", "Capacidade", "Capacity"},
                            {"ACESS", "Acessórios entregues", "Accessories left"},
                            {"PIN", "Código PIN", "PIN code"}};
// The company's type names, as its other screens name them.
const Labels _documentTypes{{"FT", "Fatura", "Invoice"}, {"FR", "Fatura-recibo", "Invoice-receipt"},
                            {"ORC", "Orçamento", "Quote"}};
// The series of the company's book, as every other screen numbers in.
const QHash<QString, QStringList> _series{{"FT", {"A", "B"}}, {"FR", {"A"}}, {"ORC", {"A"}}};
// A company of the workshop's network, as its papers name it.
struct NetworkCompany {
    QString code;
    QString name;
    QString header; // simple HTML, as the server keeps it
    QString vat;
};

// `price` is text with a decimal point and without VAT, which is how repair lines are billed; the
// company's article gets the price with VAT when the workshop is installed. `service` decides
// which of a repair's two line lists an entry goes to.
struct Article {
    const char *reference;
    const char *description;
    const char *price;
    bool service;
};
// Service references start with MO-, and `_billedLine` goes by that prefix when it sets the unit
// and the service mark. A service entered here without the prefix would be listed among the
// services of a repair but billed as a piece.
const Article _catalog[] = {
    {"ECR-A54", "Ecrã Samsung Galaxy A54", "89.90", false},
    {"ECR-IP13", "Ecrã iPhone 13 (OLED)", "149.00", false},
    {"BAT-IP13", "Bateria iPhone 13", "59.90", false},
    {"BAT-RN12", "Bateria Xiaomi Redmi Note 12", "34.50", false},
    {"CON-USBC", "Conector de carga USB-C", "14.90", false},
    {"TEC-T14", "Teclado Lenovo ThinkPad T14 (PT)", "64.00", false},
    {"TON-M15", "Toner HP 44A", "52.00", false},
    {"SSD-512", "Disco SSD 512 GB NVMe", "69.00", false},
    {"MO-DIAG", "Diagnóstico", "15.00", true},
    {"MO-HORA", "Mão de obra (hora)", "35.00", true},
    {"MO-SOFT", "Reinstalação de sistema", "45.00", true},
};

// An unknown code gives an empty text, and callers build on that: Document.Create refuses a type
// without a label, and Variable.Query then leaves the stored description alone. Codes are compared
// exactly, so "a" does not find A.
QString _label(const Labels &list, const QString &code, bool english = false)
{
    for (const Label &label : list) {
        if (label.code == code)
            return english ? label.english : label.portuguese;
    }
    return {};
}

// The code a text names: a code of the list, or one of its labels in
// either language, as a client that sends a word back may; else the text.
QString _code(const Labels &list, const QString &text)
{
    // " pronta " and "READY" both give R. A text that matches nothing comes back as it was given,
    // spaces included; `_query` relies on this for its "%", which means any state and has to pass
    // through unchanged.
    const QString given = text.trimmed();
    for (const Label &label : list) {
        if (label.code == given || label.portuguese.compare(given, Qt::CaseInsensitive) == 0
            || label.english.compare(given, Qt::CaseInsensitive) == 0)
            return label.code;
    }
    return text;
}

// Whether the request's session speaks English; else the server answers in
// Portuguese.
bool _english(const Workshop &shop, const FakeBackend::Request &request)
{
    // "en-gb" becomes EN-GB and counts by its start, while GB and US count as whole words. An
    // empty answer, such as when there is no back end to ask, means Portuguese.
    const QString language =
        shop.backend ? demoSessionLanguage(*shop.backend, request.session).trimmed().toUpper() : QString();
    return language == u"GB" || language == u"US" || language.startsWith(u"EN");
}

// The network a repair may move to: first the company whose workshop it
// is (the session's, "1", named as its header names it), then the
// network's two other shops.
QList<NetworkCompany> _network(const Workshop &shop)
{
    const Row own = shop.company ? shop.company->header() : Row();
    // These values stand as a block when the company has no name. Once it has one, name, header
    // and tax number are all taken from the company, so a blank tax number stays blank there and
    // the built-in one is not mixed in.
    NetworkCompany company{QStringLiteral("1"), QStringLiteral("Ombrel Lisboa"),
                           QStringLiteral("Assistência técnica<br/>Rua Augusta 200,&nbsp;1100-053 "
                                          "Lisboa<br>Tel. 213 000 111 &amp; oficina@ombrel.pt"),
                           QStringLiteral("509000118")};
    if (!own.value(u"Empresa_Nome").trimmed().isEmpty()) {
        company.name = own.value(u"Empresa_Nome").trimmed();
        company.header = QStringLiteral("Assistência técnica");
        // The header is HTML, so the company's plain texts are escaped on their way in: an address
        // with "A & B" is stored as "A &amp; B". Blank parts are left out together with their line
        // break.
        if (const QString address = own.value(u"Morada").trimmed(); !address.isEmpty())
            company.header += QStringLiteral("<br>") + address.toHtmlEscaped();
        if (const QString phone = own.value(u"Telefone").trimmed(); !phone.isEmpty())
            company.header += QStringLiteral("<br>Tel. ") + phone.toHtmlEscaped();
        company.vat = own.value(u"NIF_Empresa").trimmed();
    }
    // The session's company has to stay first: `_owner` falls back to the first entry when a
    // repair names a company that is not in the network.
    return {company,
            {QStringLiteral("2"), QStringLiteral("Ombrel Porto"),
             QStringLiteral("Assistência técnica<br>Rua de Cedofeita 210,&nbsp;4050-174 Porto<br>Tel. 222 000 333 "
                            "&amp; porto@ombrel.example"),
             QStringLiteral("509111211")},
            {QStringLiteral("3"), QStringLiteral("Ombrel Coimbra"),
             QStringLiteral("Assistência técnica<br>Rua Ferreira Borges 55,&nbsp;3000-180 Coimbra<br>Tel. 239 000 111 "
                            "&amp; assistencia@ombrel.example"),
             QStringLiteral("509111220")}};
}

// The company of the network with this code; none when unknown.
std::optional<NetworkCompany> _networkCompany(const Workshop &shop, const QString &code)
{
    // `_network` builds its list anew on each call, so the match is handed back as a copy; a
    // pointer into the list would dangle as soon as this returns.
    for (const NetworkCompany &company : _network(shop)) {
        if (company.code == code.trimmed())
            return company;
    }
    return std::nullopt;
}

// The company that holds a repair: its own, else the session's.
NetworkCompany _owner(const Workshop &shop, const Repair &repair)
{
    // A repair that has not been transferred has no Empresa_Reparacao and counts as company 1. The
    // result signs the receipt, the notes on printed documents and the sender's name of e-mails.
    return _networkCompany(shop, repair.record.value(u"Empresa_Reparacao", QStringLiteral("1")))
        .value_or(_network(shop).first());
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

FakeBackend::Reply _error(const QString &text)
{
    // An error travels as an ordinary successful reply with one row; the client tells it from data
    // by the Erro column.
    return _rows({Row{{"Erro", "1"}, {"Erro_Texto", text}}});
}

FakeBackend::Reply _confirmed(const QString &repair = {})
{
    // Without a repair number the row carries Confirmado alone, as the file upload and the
    // variable update answer.
    Row row{{"Confirmado", "1"}};
    if (!repair.isEmpty())
        row.insert(QStringLiteral("Reparacao"), repair);
    return _rows({row});
}

// "Reparação n.º 1001 - Samsung Galaxy A54"; a repair without a device
// named stops at its number.
QString _repairTitle(const Row &record)
{
    const QString device =
        (record.value(u"Marca").trimmed() + u' ' + record.value(u"Modelo").trimmed()).trimmed();
    const QString title = QStringLiteral("Reparação n.º ") + record.value(u"Reparacao");
    return device.isEmpty() ? title : title + QStringLiteral(" - ") + device;
}

QString _stamp(const QDateTime &when)
{
    // Year first and fixed in width, so that stamps sort by time when compared as text, which
    // `_activities` does. The first ten characters are the ISO date, and the dashboard and the
    // receipt cut them out to get the day.
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// A sample's moment: a day and time of the workshop's past, today's no
// later than now.
QDateTime _past(const QDate &day, const QTime &time)
{
    // At 09:00, a sample meant for today at 10:15 is stamped 09:00; one meant for yesterday keeps
    // its 10:15.
    return std::min(QDateTime(day, time), QDateTime::currentDateTime());
}

// The display labels the list and the editor read beside the codes.
void _label(const Workshop &shop, Row &record)
{
    // The stored labels are the Portuguese ones; `_inLanguage` puts the English ones into a copy
    // when a session asks for them. A code outside its list leaves an empty label.
    record.insert(QStringLiteral("Descricao_Estado"), _label(_states, record.value(u"Estado")));
    record.insert(QStringLiteral("Descricao_SLA"), _label(_slas, record.value(u"SLA")));
    record.insert(QStringLiteral("Descricao_Condicao_Equipamento"),
                  _label(_conditions, record.value(u"Condicao_Equipamento")));
    // Both are written back even if no model matches, so that changing a repair to an unknown
    // model code clears the old brand and model.
    QString brand, model;
    for (const Model &m : _models) {
        if (record.value(u"Codigo_MM") == QLatin1String(m.code)) {
            brand = QString::fromUtf8(m.brand);
            model = QString::fromUtf8(m.model);
        }
    }
    record.insert(QStringLiteral("Marca"), brand);
    record.insert(QStringLiteral("Modelo"), model);
    // Unlike brand and model, the name is written when the customer is found and is otherwise left
    // as it was.
    for (const Customer &customer : shop.customers) {
        if (record.value(u"Entidade") == customer.code)
            record.insert(QStringLiteral("Nome"), customer.name);
    }
}

Repair *_find(Workshop &shop, const FakeBackend::Request &request)
{
    // The number comes from the request's own fields. The pointer leads into the list of repairs
    // and is good for the current request, as long as nothing is added to the list; Repair.Create
    // adds one and therefore does not use it. Null means that no repair was named or that the
    // number is unknown.
    const QString number = request.children(QStringLiteral("xml")).value(u"Reparacao").trimmed();
    for (Repair &repair : shop.repairs) {
        if (repair.record.value(u"Reparacao") == number)
            return &repair;
    }
    return nullptr;
}

void _event(Repair &repair, EventKind kind, const QString &value = {},
            const QDateTime &when = QDateTime::currentDateTime())
{
    // Prepending keeps the history newest first, provided that events are added in the order they
    // happened, which the seeding takes care of too. The state is the record's at this moment. The
    // default time is evaluated afresh on each call.
    repair.history.prepend(Event{repair.record.value(u"Estado"), kind, value, _stamp(when)});
}

// What an event says, in the language asked.
QString _eventText(const Event &event, bool english)
{
    const auto said = [english](const char *portuguese, const char *inEnglish) {
        return QString::fromUtf8(english ? inEnglish : portuguese);
    };
    // There is no default branch, so a compiler that warns about unhandled enumerators will point
    // here when a kind is added. The empty text after the switch is for values outside the enum.
    switch (event.kind) {
    case EventKind::created:
        return said("Reparação criada", "Repair created");
    case EventKind::diagnosed:
        return said("Diagnóstico feito", "Diagnosis done");
    case EventKind::delivered:
        return said("Entregue ao cliente", "Delivered to the customer");
    case EventKind::quoteSent:
        return said("Orçamento enviado ao cliente", "Quote sent to the customer");
    case EventKind::orderSaved:
        return said("Ordem de serviço guardada", "Service order saved");
    case EventKind::stateChanged:
        return said("Estado alterado para ", "State changed to ") + _label(_states, event.value, english);
    case EventKind::changed:
        return said("Reparação alterada", "Repair changed");
    case EventKind::issued:
        // The Portuguese participle agrees with the noun: "Fatura emitida" and "Fatura-recibo
        // emitida", but "Orçamento emitido". A new masculine document type needs its own case
        // here.
        return english ? _label(_documentTypes, event.value, true) + QStringLiteral(" issued")
                       : _label(_documentTypes, event.value) + (event.value == u"ORC" ? QStringLiteral(" emitido")
                                                                                      : QStringLiteral(" emitida"));
    case EventKind::moved:
        return said("Movida para ", "Moved to ") + event.value;
    case EventKind::transferred:
        return said("Transferida para ", "Transferred to ") + event.value;
    case EventKind::mailed:
        return said("E-mail enviado para ", "E-mail sent to ") + event.value;
    case EventKind::fileAttached:
        return said("Ficheiro anexado: ", "File attached: ") + event.value;
    }
    return {};
}

// The history as the server reads it out.
RowList _historyRows(const Repair &repair, bool english)
{
    RowList rows;
    for (const Event &event : repair.history)
        rows.append(Row{{"Estado_Descricao", _label(_states, event.state, english)},
                        {"Evento", _eventText(event, english)},
                        {"Data", event.stamp}});
    return rows;
}

// A repair row with its labels in the language asked.
Row _inLanguage(Row row, bool english)
{
    // The row is a copy, so the stored record keeps its Portuguese labels whatever the session
    // speaks. A label is replaced if its code column is there; a row without SLA does not gain an
    // SLA label.
    if (row.contains(u"Estado"))
        row.insert(QStringLiteral("Descricao_Estado"), _label(_states, row.value(u"Estado"), english));
    if (row.contains(u"SLA"))
        row.insert(QStringLiteral("Descricao_SLA"), _label(_slas, row.value(u"SLA"), english));
    if (row.contains(u"Condicao_Equipamento"))
        row.insert(QStringLiteral("Descricao_Condicao_Equipamento"),
                   _label(_conditions, row.value(u"Condicao_Equipamento"), english));
    return row;
}

RowList _actionsFor(const QString &model)
{
    // The test asks for APL-IP and not just APL, because APL-MBA is a laptop: an iPhone gets four
    // questions, the MacBook three. An empty or unknown model code counts as no phone and gets
    // three as well.
    const bool phone = model.startsWith(u"SAM") || model.startsWith(u"APL-IP") || model.startsWith(u"XIA");
    RowList rows{Row{{"Facilidade", "LIGA"}, {"Descricao", "O equipamento liga?"}, {"Obrigatorio", "1"}},
                 Row{{"Facilidade", "DADOS"}, {"Descricao", "Cliente autoriza perda de dados?"}, {"Obrigatorio", "1"}},
                 Row{{"Facilidade", "ACESS"}, {"Descricao", "Deixou acessórios?"}, {"Obrigatorio", "0"}}};
    if (phone)
        rows.append(Row{{"Facilidade", "SIM"}, {"Descricao", "Cartão SIM retirado?"}, {"Obrigatorio", "0"}});
    // Sim and Nao are two separate marks. Both at 0 means that the question has not been answered
    // yet, which a single yes-or-no field could not tell from a no.
    for (Row &row : rows) {
        row.insert(QStringLiteral("Sim"), QStringLiteral("0"));
        row.insert(QStringLiteral("Nao"), QStringLiteral("0"));
        row.insert(QStringLiteral("Observacoes"), QString());
    }
    return rows;
}

// The kind of device of a model; none when no model was given.
QString _kind(const QString &model)
{
    // Codes are tested from the special to the general, and what is left is a phone: HP-M15 is a
    // printer, LEN-T14 and APL-MBA are laptops, and a code with an unknown prefix ends up as
    // "Telemóvel".
    if (model.trimmed().isEmpty())
        return {};
    if (model.startsWith(u"HP"))
        return QStringLiteral("Impressora");
    if (model.startsWith(u"LEN") || model == u"APL-MBA")
        return QStringLiteral("Portátil");
    return QStringLiteral("Telemóvel");
}

// A lab line as a document of the company bills it: its quantity (a
// service line's is one) at its price, without VAT, at the normal rate.
DemoCompany::Line _billedLine(const Row &line)
{
    // Amounts are whole numbers: a quantity of 2 is 2000 thousandths and a price of 35.00 is 3500
    // cents. Service lines store no quantity and take the default of one; a quantity that cannot
    // be read counts as one too.
    DemoCompany::Line billed;
    billed.number = line.value(u"Linha").toInt();
    billed.reference = line.value(u"Referencia");
    billed.description = line.value(u"Descricao");
    billed.quantityThousandths =
        MoneyText::readScaled(line.value(u"Quantidade", QStringLiteral("1")), 3).value_or(1000);
    billed.unitCents = MoneyText::readCentsOr0(line.value(u"Valor"));
    billed.taxIncluded = false;
    billed.vatRate = 23;
    billed.vatCode = QStringLiteral("N");
    billed.service = billed.reference.startsWith(u"MO-");
    billed.unit = billed.service ? QStringLiteral("H") : QStringLiteral("UN");
    return billed;
}

// Issues a document of the repair's lines (an invoice those no invoice
// billed yet, a quote all of them) into the company: now, numbered the
// next of its series, or, a sample, under the workshop's own keys,
// numbered by its day when the company settles. Gives its key; none when
// it has no line.
QString _issue(const std::shared_ptr<Workshop> &shop, Repair &repair, const QString &type, const QString &serie,
               const QDate &day, bool sample = true)
{
    // A quote neither skips billed lines nor marks any, so quoting a repair leaves it just as
    // billable as before. With lines A and B invoiced and C added later, the next invoice bills C
    // alone, while a quote lists all three.
    const bool quote = type == u"ORC";
    DemoCompany::Document document;
    // Pointers to the repair's own lines, kept so that they can be marked once the document has
    // its key. They stay good because neither list grows or shrinks between here and the marking.
    QList<Row *> billed;
    for (RowList *lines : {&repair.products, &repair.services}) {
        for (Row &line : *lines) {
            if (!quote && !line.value(u"Documento").isEmpty())
                continue;
            document.lines.append(_billedLine(line));
            billed.append(&line);
        }
    }
    // An empty key tells Document.Create to refuse the request. Returning here also means that no
    // number and no sample key is used up.
    if (document.lines.isEmpty())
        return {};
    // The tax number comes from the company's customer record, but the name from the repair, so
    // `_label` must have filled in Nome before a document is issued.
    const Row customer = shop->company->customer(repair.record.value(u"Entidade"));
    document.origin = QStringLiteral("repair");
    document.repair = repair.record.value(u"Reparacao");
    document.type = type;
    document.series = serie;
    // A sample is dated 17:40 on its day, the hour at which the seeds have the device handed over.
    // A real document takes the workshop's day with the current time.
    document.date = sample ? _past(day, QTime(17, 40)) : QDateTime(day, QTime::currentTime());
    document.due = day.addDays(30);
    document.customer = {repair.record.value(u"Entidade"), customer.value(u"Contribuinte"),
                         repair.record.value(u"Nome")};
    // The samples were paid on delivery.
    if (sample && type == u"FT")
        document.payments = {{QStringLiteral("NU"), QStringLiteral("Numerário"), document.totalCents()}};
    // The document is moved away in either branch and must not be read after this line. The sample
    // counter advances for samples alone; a document issued on request gets its key from the
    // company.
    const QString key = sample ? shop->company->add(std::move(document), shop->nextDocument++).internalId
                               : shop->company->issue(std::move(document)).internalId;
    repair.documents.append(key);
    // The mark is what keeps a line from being billed twice: the loop above passes over lines
    // whose Documento is set when the next invoice is made.
    if (!quote) {
        for (Row *line : std::as_const(billed))
            line->insert(QStringLiteral("Documento"), key);
    }
    return key;
}

// A document of the repair as its billing tab lists it.
Row _documentRow(const DemoCompany &company, const DemoCompany::Document &document)
{
    // Amounts go out as text with a decimal point. A single diagnosis line of 15.00 at 23 per cent
    // shows 15.00 as the debit, 3.45 as tax and 18.45 as the total.
    return Row{{"Documento", document.internalId},
               {"Doc", document.type},
               {"Serie", document.series},
               {"Descricao", company.typeName(document.type)},
               {"Valor_Debito", MoneyText::formatCentsWithPoint(document.netCents())},
               {"Valor_Credito", "0.00"},
               {"Valor_Impostos", MoneyText::formatCentsWithPoint(document.taxCents())},
               {"Valor_Total", MoneyText::formatCentsWithPoint(document.totalCents())},
               {"Data", document.date.date().toString(Qt::ISODate)},
               {"Numero_Documento", document.numberText()}};
}

void _seed(const std::shared_ptr<Workshop> &shared)
{
    Workshop &shop = *shared;
    // `customer` and `model` are positions in their lists. `daysAgo` counts back from today to the
    // intake, but `dueIn` also counts from today and not from the intake: 9 and -5 describe a
    // repair that came in nine days ago and was due five days ago, four days after its intake.
    struct Seed {
        int customer;
        int model;
        const char *fault;
        const char *state;
        const char *sla;
        const char *condition;
        int daysAgo;
        int dueIn;
        const char *budget;
    };
    // The position decides the number, from 1001 up, and the number in turn decides several
    // details of the record. Two entries are relied on by number or place: the first must be Maria
    // Fernandes', whose signature is on the sample contract, and the twenty-second is 1022, which
    // is held by the Coimbra shop. New seeds belong at the end.
    const Seed seeds[] = {
        {2, 0, "Ecrã partido após queda", "A", "24H", "DANIF", 0, 1, "89.90"},
        {0, 4, "Impressora não puxa papel", "D", "72H", "USO", 1, 3, "0"},
        {1, 3, "Teclado com teclas a falhar", "P", "72H", "USO", 2, 5, "64.00"},
        {3, 1, "Bateria descarrega muito depressa", "R", "24H", "NOVO", 3, 0, "59.90"},
        {4, 2, "Não carrega", "E", "72H", "RISC", 9, -5, "14.90"},
        {5, 5, "Sistema muito lento, reinstalar", "D", "7D", "USO", 1, 6, "45.00"},
        {6, 4, "Manchas na impressão", "A", "72H", "USO", 0, 3, "52.00"},
        {2, 1, "Câmara traseira desfocada", "P", "7D", "NOVO", 4, 4, "0"},
        {0, 3, "Ventoinha ruidosa", "R", "72H", "USO", 6, -1, "35.00"},
        {1, 0, "Sem som nas chamadas", "E", "24H", "RISC", 12, -10, "35.00"},
        {3, 2, "Ecrã com linhas verticais", "A", "24H", "DANIF", 0, 1, "0"},
        {4, 5, "Não liga após derrame de café", "D", "24H", "DANIF", 2, 1, "0"},
        {5, 0, "Conector de carga solto", "P", "72H", "USO", 5, 2, "14.90"},
        {6, 3, "Disco cheio de erros, trocar por SSD", "R", "7D", "USO", 8, -2, "69.00"},
        {2, 2, "Bateria inchada", "E", "24H", "DANIF", 15, -12, "34.50"},
        {0, 1, "Face ID não funciona", "D", "7D", "NOVO", 3, 7, "0"},
        {1, 4, "Encravamentos frequentes", "A", "72H", "USO", 1, 3, "0"},
        {3, 5, "Trackpad não responde", "P", "72H", "RISC", 7, 1, "0"},
        {4, 0, "Vidro traseiro partido", "R", "72H", "DANIF", 4, 0, "49.00"},
        {5, 3, "Dobradiça partida", "E", "7D", "DANIF", 20, -14, "55.00"},
        {6, 2, "Não reconhece cartão SIM", "A", "24H", "USO", 0, 2, "0"},
        {2, 5, "Teclado derramado", "D", "72H", "DANIF", 2, 4, "0"},
        {0, 0, "Atualização falhada, fica no logótipo", "E", "24H", "NOVO", 25, -20, "45.00"},
        {1, 1, "Altifalante com ruído", "P", "72H", "USO", 6, 3, "0"},
        {3, 4, "Wi-Fi não liga à rede", "R", "7D", "NOVO", 5, 0, "15.00"},
    };
    int number = 1001;
    // What was done today, after the day's first repair came in.
    const QDateTime now = _past(shop.today, QTime(10, 40));
    for (const Seed &seed : seeds) {
        const Customer &customer = shop.customers[seed.customer];
        const Model &model = _models[seed.model];
        const QDate start = shop.today.addDays(-seed.daysAgo);
        Repair repair;
        // Variety comes from the number, so that each start gives the same samples: numbers
        // divisible by 5 are warranty cases, those divisible by 3 have an unlock code, odd ones
        // came with cover and charger. The serial is the number times 7919, filled with zeros to
        // 13 digits after "35": 1001 gives 7926919 and so 350000007926919.
        repair.record = Row{{"Reparacao", QString::number(number)},
                            {"Activo", "1"},
                            {"Estado", seed.state},
                            {"Telefone", customer.phone},
                            {"Email", customer.email},
                            {"Entidade", customer.code},
                            {"Contacto", customer.name.section(u' ', 0, 0)},
                            {"SLA", seed.sla},
                            {"Anonimo", "0"},
                            {"Codigo_MM", model.code},
                            {"Condicao_Equipamento", seed.condition},
                            {"Serie", QStringLiteral("35%1").arg(number * 7919LL % 10000000000LL, 13, 10, QChar(u'0'))},
                            {"Descricao", QString::fromUtf8(seed.fault)},
                            {"Desbloqueio", number % 3 == 0 ? "1234" : ""},
                            {"Data_Inicio", _stamp(_past(start, QTime(10, 15)))},
                            {"Data_Fim", shop.today.addDays(seed.dueIn).toString(Qt::ISODate)},
                            {"Deixou", number % 2 ? "Capa e carregador" : "Só o equipamento"},
                            {"Reparacao_Relacionada", ""},
                            {"Garantia", number % 5 == 0 ? "1" : "0"},
                            {"GarantiaAcionada", number % 5 == 0 ? "F" : "N"},
                            {"GarantiaProva", number % 5 == 0 ? "1" : "0"},
                            {"GarantiaData", number % 5 == 0 ? start.addMonths(-8).toString(Qt::ISODate) : ""},
                            {"GarantiaSerie", ""},
                            {"Observacoes", ""},
                            {"Comentarios", ""},
                            {"Orcamentado", seed.budget},
                            {"Caucao", "0"},
                            {"Actual", "0"},
                            {"Data", _stamp(_past(start, QTime(10, 15)))}};
        // Has to come before `_issue` further down, which copies the customer's name that this
        // call puts into the record.
        _label(shop, repair.record);
        // What the intake form of each sample order recorded.
        const bool phone = _kind(QString::fromLatin1(model.code)) == u"Telemóvel";
        // Phones get an IMEI and, by number, either a SIM PIN (odd) or an unlock pattern (even);
        // other devices leave all three blank. Numbers divisible by 4, such as 1004, arrived by
        // carrier and the others over the counter.
        repair.order = Row{{"IMEI", phone ? QStringLiteral("35%1").arg(number * 104729LL % 10000000000000LL, 13, 10,
                                                                        QChar(u'0'))
                                          : QString()},
                           {"PinSIM", phone && number % 2 ? QStringLiteral("1234") : QString()},
                           {"EntradaBalcao", number % 4 ? "1" : "0"},
                           {"EntradaTransportadora", number % 4 ? "0" : "1"},
                           {"PadraoDesbloqueio", phone && number % 2 == 0 ? "1-2-3-5-7-8-9" : ""}};
        repair.actions = _actionsFor(QString::fromLatin1(model.code));
        // Written out by hand, not through `_event`, which would take the record's state: the
        // record already holds the sample's final state, whereas a repair is open when it is
        // created.
        repair.history.append(Event{QStringLiteral("A"), EventKind::created, {}, _stamp(_past(start, QTime(10, 15)))});
        // Whatever has gone past the open state has been diagnosed, so it has a line to bill and a
        // second event. The diagnosis falls on the day after intake, but not later than now.
        if (QString::fromLatin1(seed.state) != u"A") {
            repair.products.append(Row{{"Linha", QString::number(shop.nextLine++)},
                                       {"Referencia", "MO-DIAG"},
                                       {"Descricao", "Diagnóstico"},
                                       {"Quantidade", "1"},
                                       {"Valor", "15.00"},
                                       {"Data", _stamp(_past(start.addDays(1), QTime(11, 0)))}});
            _event(repair, EventKind::diagnosed, {}, _past(start.addDays(1), QTime(11, 0)));
        }
        // Follows the diagnosis line, since an invoice without lines is not issued, and precedes
        // the copy into the list of repairs, so that the key and the mark on the line go along
        // with it.
        if (QString::fromLatin1(seed.state) == u"E") {
            // The invoice billed the diagnosis, numbered in the company's
            // book by its day.
            _issue(shared, repair, QStringLiteral("FT"), QStringLiteral("A"), start.addDays(3));
            _event(repair, EventKind::delivered, {}, _past(start.addDays(3), QTime(17, 40)));
        }
        // The code and the date together identify a variable later on, when it is updated or
        // deleted. The fraction at the end is part of the date that a deletion has to repeat.
        repair.variables.append(Row{{"Variavel", "COR"},
                                    {"Descricao", "Cor"},
                                    {"Valor", number % 2 ? "Preto" : "Branco"},
                                    {"Visivel", "1"},
                                    {"Substitui", "0"},
                                    {"Ordem", "1"},
                                    {"Data", _stamp(_past(start, QTime(10, 20))) + QStringLiteral(".000")}});
        shop.repairs.append(repair);
        ++number;
    }
    // One of Maria Fernandes' repairs is held by the Coimbra shop of the network.
    for (Repair &repair : shop.repairs) {
        if (repair.record.value(u"Reparacao") == u"1022") {
            // Empresa_Reparacao is the column that decides who holds the repair: `_owner` and the
            // order's header go by it. The other two are passed on to the client in the list rows.
            repair.record.insert(QStringLiteral("Empresa"), QStringLiteral("3"));
            repair.record.insert(QStringLiteral("Empresa_Reparacao"), QStringLiteral("3"));
            repair.record.insert(QStringLiteral("Empresa_Afiliada"), QStringLiteral("1"));
        }
    }
    // Today's work shows on the dashboard.
    _event(shop.repairs[0], EventKind::quoteSent, {}, now);
}

Row _listRow(const Repair &repair)
{
    Row row;
    // The columns of this first group are in the row for each repair, empty when the record lacks
    // them. The company columns below are sent if the record has them, so an ordinary repair's row
    // does not mention a company at all.
    for (const char *key : {"Reparacao", "Descricao", "Contacto", "Estado", "Descricao_Estado", "Data_Inicio",
                            "Data_Fim", "SLA", "Serie", "Condicao_Equipamento", "Descricao_Condicao_Equipamento",
                            "Entidade", "Nome", "Telefone", "Email", "Codigo_MM", "Marca", "Modelo"})
        row.insert(QString::fromLatin1(key), repair.record.value(QString::fromLatin1(key), QString()));
    for (const char *key : {"Empresa", "Empresa_Reparacao", "Empresa_Afiliada"}) {
        if (repair.record.contains(QString::fromLatin1(key)))
            row.insert(QString::fromLatin1(key), repair.record.value(QString::fromLatin1(key)));
    }
    return row;
}

const Customer *_customer(const Workshop &shop, const QString &code)
{
    // Null for a customer the workshop does not know; the order and the receipt then leave address
    // and tax number blank, and Move refuses the target.
    for (const Customer &customer : shop.customers) {
        if (code == customer.code)
            return &customer;
    }
    return nullptr;
}


// A repair's service order as Order.Read gives it: the repair's record and
// what the order's save stored, nothing else. Every third order leaves its
// state to Read; the Coimbra repairs bring a header and footer of their
// own, the others fall back to the signed-in company's.
Row _order(const Workshop &shop, const Repair &repair, bool english)
{
    const Row &r = repair.record;
    const int number = r.value(u"Reparacao").toInt();
    const Customer *customer = _customer(shop, r.value(u"Entidade"));
    // These are the defaults: what the record can tell, and blanks or zeros for what comes from
    // the order form alone. The expected diagnosis date is the repair's due date until an order is
    // saved with its own.
    Row order{{"Reparacao", r.value(u"Reparacao")},
              {"Empresa_Reparacao", r.value(u"Empresa_Reparacao", QStringLiteral("1"))},
              {"NumeroOrdem", r.value(u"Reparacao")},
              {"DataAbertura", r.value(u"Data_Inicio")},
              {"PrevisaoDiagnostico", r.value(u"Data_Fim")},
              {"NIF", customer ? customer->nif : QString()},
              {"Nome", r.value(u"Nome")},
              {"Morada", customer ? customer->address : QString()},
              {"Contacto", r.value(u"Telefone")},
              {"Email", r.value(u"Email")},
              {"Tipo", _kind(r.value(u"Codigo_MM"))},
              {"Marca", r.value(u"Marca")},
              {"Modelo", r.value(u"Modelo")},
              {"NumeroSerie", r.value(u"Serie")},
              {"IMEI", QString()},
              {"Senha", r.value(u"Desbloqueio")},
              {"PinSIM", QString()},
              {"Acessorios", r.value(u"Deixou")},
              {"EstadoGeral", _label(_conditions, r.value(u"Condicao_Equipamento"), english)},
              {"DescricaoCliente", r.value(u"Descricao")},
              {"EntradaBalcao", "0"},
              {"EntradaTransportadora", "0"},
              {"PadraoDesbloqueio", QString()}};
    // 1001 leaves a remainder of 2 and carries Fechado; 1002 divides evenly and goes without it.
    // The words are "true" and "false" here, whereas Read answers with 1 and 0.
    if (number % 3 != 0)
        order.insert(QStringLiteral("Fechado"), r.value(u"Estado") == u"E" ? "true" : "false");
    // The logo's path in this header is answered by a GET responder that `installDemoRepairs` sets
    // up, so the two have to be changed together.
    if (r.value(u"Empresa_Reparacao") == u"3") {
        order.insert(QStringLiteral("CabecalhoEmpresa"),
                     QStringLiteral("<p><img src=\"imagens/ombrel-coimbra.png\"><br><b>Ombrel Coimbra</b><br>Rua "
                                    "Ferreira Borges 55&nbsp;&middot;&nbsp;3000-180 "
                                    "Coimbra<br>Tel. 239 000 111 &amp; assistencia@ombrel.example</p>"));
        order.insert(QStringLiteral("RodapeEmpresa"),
                     QStringLiteral("<span>Ombrel Coimbra, Lda. &middot; NIF 509111220</span>"));
    }
    // Must stay last: the values saved with the order replace the defaults of the same name above.
    // Placed earlier, the blanks would wipe out a saved IMEI or PIN.
    for (const auto &[key, value] : repair.order)
        order.insert(key, value);
    return order;
}

void _write(const Workshop &shop, Repair &repair, const Row &fields)
{
    // A column of this list changes if the request carries it and otherwise keeps its value. The
    // repair's number is left out on purpose of the rule that it is given once, in Repair.Create;
    // a number in the fields serves to find the repair.
    for (const char *key : {"Activo", "Estado", "Telefone", "Entidade", "Contacto", "SLA", "Anonimo", "Codigo_MM",
                            "Serie", "Descricao", "Desbloqueio", "Data_Inicio", "Data_Fim", "Deixou",
                            "Reparacao_Relacionada", "Garantia", "GarantiaAcionada", "GarantiaProva",
                            "GarantiaData", "GarantiaSerie", "Observacoes", "Comentarios", "Orcamentado", "Caucao",
                            "Actual"}) {
        const QString name = QString::fromLatin1(key);
        if (fields.contains(name))
            repair.record.insert(name, fields.value(name));
    }
    // The form calls these two by other names than the record does. Both are set on each call, so
    // a request without Forma_Contacto or Condicao leaves them blank, unlike the columns above.
    repair.record.insert(QStringLiteral("Email"), fields.value(u"Forma_Contacto", QString()));
    repair.record.insert(QStringLiteral("Condicao_Equipamento"), _code(_conditions, fields.value(u"Condicao", QString())));
    // Codes are kept, whichever language the client sent a word in.
    for (const auto &[key, list] : {std::pair{u"Estado", &_states}, std::pair{u"SLA", &_slas},
                                    std::pair{u"GarantiaAcionada", &_warrantyClaims}}) {
        // "Ready" is stored as R and "72H" stays as it is. A word that is in no list is stored as
        // sent, and its label then comes out empty.
        if (repair.record.contains(key))
            repair.record.insert(QString::fromUtf16(key), _code(*list, repair.record.value(key)));
    }
    // The form sends "true" where the record keeps 1. Anything else becomes 0, a missing flag
    // included, so after this the four flags are there with one of the two values.
    for (const char *flag : {"Activo", "Garantia", "GarantiaProva", "Anonimo"}) {
        const QString name = QString::fromLatin1(flag);
        const QString value = repair.record.value(name);
        repair.record.insert(name, value == u"true" || value == u"1" ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Comes after the codes have been put in order, because the labels are looked up by code and a
    // word such as "Ready" would find none.
    _label(shop, repair.record);
}

RowList _lookup(const Workshop &shop, const QString &list, const QString &documentType, const Repair *repair,
                bool english)
{
    // Turns a code list into rows. `inLanguage` set to false keeps the Portuguese words even in an
    // English session, which the warranty claims need.
    auto pairs = [english](const Labels &items, bool inLanguage = true) {
        RowList rows;
        for (const Label &label : items)
            rows.append(Row{{"Codigo", label.code},
                            {"Descricao", english && inLanguage ? label.english : label.portuguese}});
        return rows;
    };
    if (list == u"Estado")
        return pairs(_states);
    if (list == u"SLA")
        return pairs(_slas);
    if (list == u"Condicao")
        return pairs(_conditions);
    // The warranty claims keep their Portuguese words: the program
    // translates them itself.
    if (list == u"GarantiaAcionada")
        return pairs(_warrantyClaims, false);
    if (list == u"Variavel")
        return pairs(_variableKinds);
    if (list == u"Codigo_MM") {
        RowList rows;
        for (const Model &m : _models)
            rows.append(Row{{"Codigo", m.code},
                            {"Descricao", QString::fromUtf8(m.brand) + QStringLiteral(" : ") + QString::fromUtf8(m.model)}});
        return rows;
    }
    if (list == u"Tipo_Documento") {
        RowList rows;
        for (const Label &type : _documentTypes)
            rows.append(Row{{"Tipo_Documento", type.code}, {"Descricao", type.portuguese}});
        return rows;
    }
    if (list == u"Serie") {
        RowList rows;
        // An unknown document type has no series, so the answer is an empty list; FT gives A and
        // B.
        for (const QString &serie : _series.value(documentType))
            rows.append(Row{{"Codigo", serie}, {"Descricao", serie}});
        return rows;
    }
    if (list == u"Rede") {
        RowList rows;
        for (const NetworkCompany &company : _network(shop))
            rows.append(Row{{"Empresa", company.code}, {"Nome", company.name}});
        return rows;
    }
    if (list == u"Email") {
        RowList rows;
        // The customer's address comes first and the workshop's own follows. `repair` is null when
        // the request names none, and the list then consists of the workshop's address.
        if (repair && !repair->record.value(u"Email").isEmpty())
            rows.append(Row{{"Email", repair->record.value(u"Email")}});
        rows.append(Row{{"Email", "oficina@ombrel.pt"}});
        return rows;
    }
    Q_UNUSED(shop);
    return {};
}

// The dashboard's figures, from the company's records: its customers (and
// those new this month), its articles (and those created this month, while
// the back end runs), the workshop's repairs and the board's tasks.
Row _dashboard(const Workshop &shop, const FakeBackend &backend)
{
    // Delivered repairs count as done, ready ones as pending and all other states as work in
    // progress. The 25 samples, untouched, give 5 done, 5 pending and 15 in progress.
    int done = 0, working = 0, pending = 0, thisMonth = 0;
    for (const Repair &repair : shop.repairs) {
        const QString state = repair.record.value(u"Estado");
        if (state == u"E")
            ++done;
        else if (state == u"R")
            ++pending;
        else
            ++working;
        // A start that cannot be read as a date gives an invalid QDate, whose year is 0, so such a
        // repair is left out of the month's count but stays in the total.
        const QDate start = QDate::fromString(repair.record.value(u"Data_Inicio").left(10), Qt::ISODate);
        if (start.year() == shop.today.year() && start.month() == shop.today.month())
            ++thisMonth;
    }
    const int total = int(shop.repairs.size());
    // 5 done of 25 gives 20.0. The 100.0 makes this a division of floating-point numbers, and a
    // workshop without repairs reports 0 and avoids dividing by zero.
    const double rate = total ? 100.0 * done / total : 0;
    const DemoKanbanTasks tasks = demoKanbanTasks(backend, shop.today);
    return Row{{"Clientes", QString::number(demoCustomerList(backend).size())},
               {"ClientesMes", QString::number(demoNewCustomers(backend).value(2))},
               {"Catalogo", QString::number(shop.company->articles().size())},
               {"CatalogoMes", QString::number(shop.company->createdArticles().size())},
               {"Ordens", QString::number(total)},
               {"OrdensMes", QString::number(thisMonth)},
               {"Tarefas", QString::number(tasks.cards)},
               {"TarefasMes", QString::number(tasks.thisMonth)},
               {"Concluidas", QString::number(done)},
               {"Andamento", QString::number(working)},
               {"Pendentes", QString::number(pending)},
               {"TaxaConclusao", QString::number(rate, 'f', 1)}};
}

RowList _activities(const Workshop &shop, bool english)
{
    RowList events;
    for (const Repair &repair : shop.repairs) {
        for (const Event &event : repair.history)
            events.append(Row{{"Tipo", "ordem"},
                              {"Referencia", repair.record.value(u"Reparacao")},
                              {"Descricao", _eventText(event, english) + QStringLiteral(" — ") + repair.record.value(u"Nome")},
                              {"DataEvento", event.stamp}});
    }
    // Comparing the stamps as text is enough, as they are written year first. The sort is stable
    // because several events can carry the same second: those of one repair then keep the order of
    // its history, newest first.
    std::stable_sort(events.begin(), events.end(), [](const Row &a, const Row &b) {
        return a.value(u"DataEvento") > b.value(u"DataEvento");
    });
    // The minimum matters for a workshop with few events, as a plain resize to 7 would fill the
    // list up with blank rows.
    events.resize(qMin<qsizetype>(events.size(), 7));
    // The two fixed entries are added after the sort and the cut, so they stand at the end
    // whatever their date and the list has at most nine rows.
    events.append(Row{{"Tipo", "cliente"},
                      {"Referencia", "12"},
                      {"Descricao", english ? "Hotel Mar Azul, S.A. — record updated"
                                            : "Hotel Mar Azul, S.A. — ficha atualizada"},
                      {"DataEvento", _stamp(_past(shop.today.addDays(-1), QTime(16, 5)))}});
    events.append(Row{{"Tipo", "artigo"},
                      {"Referencia", "ECR-IP13"},
                      {"Descricao", english ? "Ecrã iPhone 13 (OLED) — stock replenished"
                                            : "Ecrã iPhone 13 (OLED) — stock reposto"},
                      {"DataEvento", _stamp(_past(shop.today.addDays(-2), QTime(12, 30)))}});
    return events;
}

RowList _query(const Workshop &shop, const Row &fields, bool english)
{
    // A state may come as a code or as a word in either language; a request without one gets "%",
    // which stands for all states.
    const QString state = _code(_states, fields.value(u"Estado", QStringLiteral("%")));
    QString filter = fields.value(u"Filtro", QStringLiteral("%"));
    // The client wraps its search text in SQL-like wildcards: "%sam%" becomes "sam", and a lone
    // "%" becomes empty and so matches each repair. Wildcards inside the text are compared as
    // ordinary characters.
    if (filter.startsWith(u'%'))
        filter.remove(0, 1);
    if (filter.endsWith(u'%'))
        filter.chop(1);
    filter = filter.toLower();
    // A limit that is no number reads as 0, and 0 or less means no limit. Without the field, 100
    // rows are the most that is sent.
    const int limit = fields.value(u"Limite", QStringLiteral("100")).toInt();
    RowList rows;
    const QString customer = fields.value(u"Entidade", QStringLiteral("-1"));
    for (const Repair &repair : shop.repairs) {
        if (state != u"%" && repair.record.value(u"Estado") != state)
            continue;
        if (customer != u"-1" && repair.record.value(u"Entidade") != customer)
            continue;
        // One hit in any of the columns is enough. The name searched is the stored label, so
        // customers are found by name although the repair refers to them by code.
        bool matches = filter.isEmpty();
        for (const char *key : {"Reparacao", "Descricao", "Nome", "Contacto", "Serie", "Telefone"})
            matches = matches || repair.record.value(QString::fromLatin1(key)).toLower().contains(filter);
        if (matches)
            rows.append(_inLanguage(_listRow(repair), english));
        if (limit > 0 && rows.size() >= limit)
            break;
    }
    return rows;
}

void _handle(std::shared_ptr<Workshop> shop, FakeBackend *backend, const QString &operation,
             std::function<FakeBackend::Reply(Workshop &, Repair *, const Row &, const FakeBackend::Request &)> answer)
{
    // The lookup runs anew for each request, so the handler gets a pointer that is current, or
    // null. Handlers deal with null in their own way: some answer with no rows, others with an
    // error, and some do not need a repair. The captured shared pointer keeps the workshop alive
    // for as long as the responder exists.
    backend->setResponder(QStringLiteral("FERV/") + operation, [shop, answer](const FakeBackend::Request &request) {
        return answer(*shop, _find(*shop, request), request.children(QStringLiteral("xml")), request);
    });
}

FakeBackend::Reply _notFound()
{
    return _error(QStringLiteral("Reparação não encontrada."));
}

// The page of a repair's document on the demo's report address, drawn as
// every document of the company is: its lines, the VAT summary and the
// total.
QByteArray _documentPdf(const Workshop &shop, const QString &key)
{
    // A document is printed if a repair lists its key, so other documents of the company do not
    // come out at this address. An unknown key still gives a PDF, with a sentence that says so,
    // and the client's viewer has something to show.
    for (const Repair &repair : shop.repairs) {
        if (!repair.documents.contains(key.trimmed()))
            continue;
        const DemoCompany::Document *document = shop.company->document(key.trimmed());
        if (!document)
            break;
        DemoPrintedDocument printed = demoPrintedDocument(*shop.company, *document);
        printed.notes << _repairTitle(repair.record) << _owner(shop, repair).name + QStringLiteral(" - Assistência técnica");
        return DemoReportPage::pdf({printed});
    }
    return DemoReportPage::textPdf({QStringLiteral("Documento desconhecido.")});
}

// The Coimbra shop's logo for its order header, drawn here: a teal plate
// with a white gear-like ring and bar. Shapes only, so no fonts are needed.
QByteArray _logoPng()
{
    QImage image(360, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the corners outside the rounded plate are not painted
    // over, so they have to be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x00, 0x6b, 0x79));
    painter.drawRoundedRect(QRectF(0, 0, 360, 96), 18, 18);
    // The ring is a white disc of radius 30 with a disc of the plate's colour and radius 14 on
    // top, so the order of the two ellipses matters.
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(56, 48), 30, 30);
    painter.setBrush(QColor(0x00, 0x6b, 0x79));
    painter.drawEllipse(QPointF(56, 48), 14, 14);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(104, 30, 220, 14), 7, 7);
    painter.drawRoundedRect(QRectF(104, 54, 150, 12), 6, 6);
    // Painting is ended before the image is saved, so that the painter no longer holds the image
    // as its device.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The delivery receipt's row for a repair, as the server prepares it.
Row _receipt(const Workshop &shop, const Repair &repair, bool english)
{
    const Row &r = repair.record;
    const Customer *customer = _customer(shop, r.value(u"Entidade"));
    // The company that holds the repair: the session's own, unless it
    // moved to another shop of the network.
    const NetworkCompany company = _owner(shop, repair);
    // The time is cut off and the day written the Portuguese way, day first. A date that cannot be
    // read prints as an empty text.
    const QDate start = QDate::fromString(r.value(u"Data_Inicio").left(10), Qt::ISODate);
    const QDate due = QDate::fromString(r.value(u"Data_Fim").left(10), Qt::ISODate);
    return Row{{"Empresa", company.name},
               {"Cabecalho", company.header},
               {"Contribuinte_Empresa", company.vat},
               {"Reparacao", r.value(u"Reparacao")},
               {"Data_Inicio", start.toString(QStringLiteral("dd/MM/yyyy"))},
               {"Nome", r.value(u"Nome")},
               {"Morada", customer ? customer->address : QString()},
               {"Contribuinte", customer ? customer->nif : QString()},
               {"Atendente", "Ana Sousa"},
               {"Descricao_Reparacao", ""},
               {"Descricao", r.value(u"Descricao")},
               {"Data_Fim", due.toString(QStringLiteral("dd/MM/yyyy"))},
               {"Marca", r.value(u"Marca")},
               {"Modelo", r.value(u"Modelo")},
               {"Serie", r.value(u"Serie")},
               {"Condicao_Equipamento", _label(_conditions, r.value(u"Condicao_Equipamento"), english)},
               {"Deixou", r.value(u"Deixou")},
               {"Observacoes", r.value(u"Observacoes")}};
}

RowList *_lineList(Repair &repair, const QString &reference)
{
    // A reference that is not in the catalogue is treated as a product, so a line with free text
    // can be entered as well. Line.Create compares the returned pointer with the services list to
    // decide which columns the line gets.
    for (const Article &article : _catalog) {
        if (reference == QLatin1String(article.reference) && article.service)
            return &repair.services;
    }
    return &repair.products;
}

// The contract a customer signed for a repair, served on this back end.
void _addSignedContract(FakeBackend &server, const Workshop &shop, Repair &signedRepair)
{
    signedRepair.contractPath = QStringLiteral("/ficheiros-reparacao/%1/contrato.pdf")
                                    .arg(signedRepair.record.value(u"Reparacao"));
    // The text is put together once, at installation, and the responder keeps that copy: later
    // changes to the repair do not show in the signed contract. The signature is a fixed name, so
    // this has to be given one of Maria Fernandes' repairs.
    const QByteArray contract = DemoReportPage::textPdf(
        {_owner(shop, signedRepair).name + QStringLiteral(" - Contrato de reparacao"), QString(),
         QStringLiteral("Reparacao n. ") + signedRepair.record.value(u"Reparacao"),
         QStringLiteral("Cliente: ") + signedRepair.record.value(u"Nome"),
         QStringLiteral("Equipamento: ") + signedRepair.record.value(u"Marca") + u' '
             + signedRepair.record.value(u"Modelo"),
         QString(), QStringLiteral("O cliente aceita as condicoes gerais de reparacao."), QString(),
         QStringLiteral("Assinatura: Maria Fernandes")});
    server.setGetResponder(signedRepair.contractPath, [contract](const FakeBackend::Request &) {
        FakeBackend::Reply reply = FakeBackend::ok(contract);
        reply.contentType = "application/pdf";
        return reply;
    });
}

} // namespace

int demoOpenRepairCount(const FakeBackend &backend)
{
    // Looks the workshop up through the store, since callers know the back end and not the
    // workshop. A back end on which no workshop was installed has 0 open repairs; the untouched
    // samples give 20.
    const std::shared_ptr<Workshop> shop = DemoStore<Workshop>::of(backend);
    if (!shop)
        return 0;
    return int(std::count_if(shop->repairs.cbegin(), shop->repairs.cend(),
                             [](const Repair &repair) { return repair.record.value(u"Estado") != u"E"; }));
}

void installDemoRepairs(FakeBackend &backend, QDate today, std::optional<DemoPos::MailServer> mail)
{
    // The order of the steps counts: the company and the back end must be set before the seeding,
    // which issues invoices into the company, and the parts are added before the seeding as well.
    // Handlers are registered last, when the state is complete.
    auto shop = std::make_shared<Workshop>();
    DemoStore<Workshop>::keep(backend, shop);
    shop->today = today;
    shop->company = DemoCompany::on(backend);
    shop->backend = &backend;
    if (demoShopProfile(backend).repairs) {
        // The workshop's parts and labour are articles of the company.
        QList<DemoCompany::Article> parts;
        for (const Article &part : _catalog) {
            DemoCompany::Article article;
            article.reference = QString::fromUtf8(part.reference);
            article.description = QString::fromUtf8(part.description);
            article.category = QStringLiteral("Oficina");
            article.categoryCode = QStringLiteral("OFI");
            article.unit = part.service ? QStringLiteral("H") : QStringLiteral("Un");
            // Adds 23 per cent VAT and rounds to the nearest cent in whole numbers: 89.90 is 8990,
            // times 123 plus 50 is 1105820, and dividing by 100 gives 11058, that is 110.58.
            article.priceCents = (MoneyText::readCentsOr0(QString::fromUtf8(part.price)) * 123 + 50) / 100;
            article.service = part.service;
            // An article the company already has is kept as it is, with its own price and
            // description.
            if (!shop->company->article(article.reference))
                parts.append(article);
        }
        shop->company->addArticles(parts);
        shop->customers = _seededCustomers(backend);
        _seed(shop);
        // Called once all the sample invoices are in, since they are numbered by their day and not
        // in the order in which they were seeded.
        shop->company->settle();
    } else {
        // Without samples the workshop starts with no repairs, but new ones can be created for the
        // customers of the list, so their names and addresses have to be known.
        shop->customers = _listedCustomers(backend);
    }
    FakeBackend *server = &backend;

    // The answer has two result sets: one row of figures, then the latest activities. The back end
    // is captured as a pointer because the figures also draw on its customers and tasks.
    _handle(shop, server, "Dashboard", [server](Workshop &s, Repair *, const Row &, const FakeBackend::Request &request) {
        return FakeBackend::ok(FakeBackend::resultSets(
            {{"Empresa", {_dashboard(s, *server)}}, {"Empresa1", _activities(s, _english(s, request))}}));
    });
    _handle(shop, server, "Repair.Lookup",
            [](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &request) {
                return _rows(_lookup(s, f.value(u"Lookup"), f.value(u"Tipo_Documento", QString()), r,
                                     _english(s, request)));
            });
    _handle(shop, server, "Query", [](Workshop &s, Repair *, const Row &f, const FakeBackend::Request &request) {
        return _rows(_query(s, f, _english(s, request)));
    });
    _handle(shop, server, "Read", [](Workshop &s, Repair *r, const Row &, const FakeBackend::Request &request) {
        // An unknown repair gives an empty result here and in Order.Read, where the operations
        // that change something answer with an error.
        if (!r)
            return _rows({});
        Row record = _inLanguage(r->record, _english(s, request));
        // Worked out on each read and not stored, so it cannot disagree with the state.
        record.insert(QStringLiteral("Fechado"), record.value(u"Estado") == u"E" ? "1" : "0");
        return _rows({record});
    });
    _handle(shop, server, "Order.Read", [](Workshop &s, Repair *r, const Row &, const FakeBackend::Request &request) {
        return r ? _rows({_order(s, *r, _english(s, request))}) : _rows({});
    });
    _handle(shop, server, "Order.Save", [](Workshop &, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        // Stored beside the record, not in it, and a field the request lacks keeps its earlier
        // value. CondicoesVersao has no default in `_order`, so it appears in an order once it has
        // been saved.
        for (const char *key : {"PrevisaoDiagnostico", "IMEI", "EntradaBalcao", "EntradaTransportadora", "PinSIM",
                                "PadraoDesbloqueio", "CondicoesVersao"}) {
            const QString name = QString::fromLatin1(key);
            if (f.contains(name))
                r->order.insert(name, f.value(name));
        }
        _event(*r, EventKind::orderSaved);
        return _confirmed(r->record.value(u"Reparacao"));
    });
    _handle(shop, server, "Repair.Save", [](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        // The state is compared after `_write` has turned words into codes: saving "Pronta" on a
        // repair in state R counts as a plain change and not as a change of state.
        const QString before = r->record.value(u"Estado");
        _write(s, *r, f);
        if (before != r->record.value(u"Estado"))
            _event(*r, EventKind::stateChanged, r->record.value(u"Estado"));
        else
            _event(*r, EventKind::changed);
        return _confirmed(r->record.value(u"Reparacao"));
    });
    _handle(shop, server, "Repair.Create", [](Workshop &s, Repair *, const Row &f, const FakeBackend::Request &) {
        if (f.value(u"Entidade").trimmed().isEmpty())
            return _error(QStringLiteral("Indique a entidade."));
        // The highest number in use plus one, starting from 1000: an empty workshop gives 1001,
        // the samples lead to 1026.
        int number = 1000;
        for (const Repair &existing : s.repairs)
            number = qMax(number, existing.record.value(u"Reparacao").toInt());
        Repair repair;
        repair.record.insert(QStringLiteral("Reparacao"), QString::number(number + 1));
        repair.record.insert(QStringLiteral("Data"), _stamp(QDateTime::currentDateTime()));
        _write(s, repair, f);
        // A new repair without a state is open. `_write` has already set the labels, with an empty
        // one for the missing state, so they are set again.
        if (repair.record.value(u"Estado").isEmpty()) {
            repair.record.insert(QStringLiteral("Estado"), QStringLiteral("A"));
            _label(s, repair.record);
        }
        // The questions depend on the model and the event on the state, so both come after the
        // record is complete. The repair is copied into the list last, with both in place.
        repair.actions = _actionsFor(repair.record.value(u"Codigo_MM"));
        _event(repair, EventKind::created);
        s.repairs.append(repair);
        return _confirmed(repair.record.value(u"Reparacao"));
    });
    _handle(shop, server, "Action.Query", [](Workshop &, Repair *r, const Row &, const FakeBackend::Request &) {
        return r ? _rows(r->actions) : _notFound();
    });
    _handle(shop, server, "Action.Save", [](Workshop &, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        for (Row &action : r->actions) {
            if (action.value(u"Facilidade") != f.value(u"Facilidade"))
                continue;
            // The marks arrive as "true" and are kept as 1; anything else, or nothing, is 0. The
            // remarks are replaced as well, so a request without them clears what was there.
            action.insert(QStringLiteral("Sim"), f.value(u"Sim") == u"true" ? QStringLiteral("1") : QStringLiteral("0"));
            action.insert(QStringLiteral("Nao"), f.value(u"Nao") == u"true" ? QStringLiteral("1") : QStringLiteral("0"));
            action.insert(QStringLiteral("Observacoes"), f.value(u"Observacoes", QString()));
        }
        return _rows({});
    });
    _handle(shop, server, "Product.Query", [](Workshop &, Repair *r, const Row &, const FakeBackend::Request &) {
        return r ? _rows(r->products) : _notFound();
    });
    _handle(shop, server, "Service.Query", [](Workshop &, Repair *r, const Row &, const FakeBackend::Request &) {
        return r ? _rows(r->services) : _notFound();
    });
    _handle(shop, server, "Repair.Catalog.Query", [](Workshop &, Repair *, const Row &f, const FakeBackend::Request &) {
        const QString filter = f.value(u"Filtro", QString()).trimmed().toLower();
        RowList rows;
        for (const Article &article : _catalog) {
            const QString reference = QString::fromLatin1(article.reference);
            const QString description = QString::fromUtf8(article.description);
            // Looks in both the reference and the description, ignoring case; an empty filter
            // lists the whole catalogue.
            if (filter.isEmpty() || reference.toLower().contains(filter) || description.toLower().contains(filter))
                rows.append(Row{{"Referencia", reference},
                                {"Descricao", description},
                                {"Preco_Venda", article.price},
                                {"Servico", article.service ? "1" : "0"}});
        }
        return _rows(rows);
    });
    _handle(shop, server, "Line.Create", [](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        if (f.value(u"Referencia").trimmed().isEmpty())
            return _error(QStringLiteral("Indique a referência do artigo."));
        bool quantityOk = false, valueOk = false;
        f.value(u"Quantidade").toDouble(&quantityOk);
        f.value(u"Valor").toDouble(&valueOk);
        if (!quantityOk || !valueOk)
            return _error(QStringLiteral("Quantidade ou valor inválido."));
        RowList *lines = _lineList(*r, f.value(u"Referencia"));
        Row line{{"Linha", QString::number(s.nextLine++)},
                 {"Referencia", f.value(u"Referencia")},
                 {"Descricao", f.value(u"Descricao")},
                 {"Valor", f.value(u"Valor")},
                 {"Data", _stamp(QDateTime::currentDateTime())}};
        // A service is recorded by its start and end and carries no quantity, so `_billedLine`
        // bills it as one unit at the price given; a product carries its quantity.
        if (lines == &r->services) {
            line.insert(QStringLiteral("Inicio"), f.value(u"Inicio"));
            line.insert(QStringLiteral("Fim"), f.value(u"Fim"));
        } else {
            line.insert(QStringLiteral("Quantidade"), f.value(u"Quantidade"));
        }
        lines->append(line);
        return _rows({});
    });
    _handle(shop, server, "Line.Delete", [](Workshop &, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        // The number is unique across both lists, so at most one line goes. A number that is not
        // found changes nothing and gets the same answer. Documents already issued have copies of
        // their lines and are not affected.
        for (RowList *lines : {&r->products, &r->services})
            lines->removeIf([&](const Row &line) { return line.value(u"Linha") == f.value(u"Linha"); });
        return _rows({});
    });
    _handle(shop, server, "Variable.Query", [](Workshop &s, Repair *r, const Row &, const FakeBackend::Request &request) {
        if (!r)
            return _notFound();
        const bool english = _english(s, request);
        // A copy, so that the translated descriptions do not get into the stored variables. A kind
        // without a label keeps the description it was saved with.
        RowList variables = r->variables;
        for (Row &variable : variables) {
            if (const QString label = _label(_variableKinds, variable.value(u"Variavel"), english); !label.isEmpty())
                variable.insert(QStringLiteral("Descricao"), label);
        }
        return _rows(variables);
    });
    // Shared by the two operations registered below; `request.operation` tells them apart. Both
    // build the same row, which is then either added or put in place of an old one.
    const auto saveVariable = [](Workshop &, Repair *r, const Row &f, const FakeBackend::Request &request) {
        if (!r)
            return _notFound();
        const bool update = request.operation == u"Repair.Variable.Update";
        Row variable{{"Variavel", f.value(u"Variavel")},
                     {"Descricao", _label(_variableKinds, f.value(u"Variavel"))},
                     {"Valor", f.value(u"Valor")},
                     {"Visivel", f.value(u"Visivel") == u"true" ? "1" : "0"},
                     {"Substitui", f.value(u"Substitui") == u"true" ? "1" : "0"},
                     {"Ordem", f.value(u"Ordem")},
                     {"Data", _stamp(QDateTime::currentDateTime()) + QStringLiteral(".000")}};
        if (variable.value(u"Variavel").isEmpty())
            return _error(QStringLiteral("Escolha a variável."));
        if (update) {
            for (Row &row : r->variables) {
                // A variable is identified by its code and date, as one kind may occur more than
                // once. The stored T is replaced by a space and the start alone compared, so a
                // date sent as day, space and time without the fraction still finds its row.
                if (row.value(u"Variavel") == f.value(u"Variavel")
                    && row.value(u"Data").replace(u'T', u' ').startsWith(f.value(u"Data"))) {
                    // The whole row is replaced, its date included, so the client has to read the
                    // variables again before it can address this one another time.
                    row = variable;
                    return _confirmed();
                }
            }
            // Tells the client that there was no such variable, without treating it as an error.
            return _rows({Row{{"Confirmado", "0"}}});
        }
        r->variables.append(variable);
        return _rows({});
    };
    _handle(shop, server, "Variable.Create", saveVariable);
    _handle(shop, server, "Repair.Variable.Update", saveVariable);
    _handle(shop, server, "Variable.Delete", [](Workshop &, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        // Here the date must be exactly as Variable.Query gave it, with the T and the fraction;
        // the looser comparison of the update does not apply.
        r->variables.removeIf([&](const Row &row) {
            return row.value(u"Variavel") == f.value(u"Variavel") && row.value(u"Data") == f.value(u"Data");
        });
        return _rows({});
    });
    _handle(shop, server, "Repair.Document.Query", [](Workshop &s, Repair *r, const Row &, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        RowList rows;
        for (const QString &key : std::as_const(r->documents)) {
            // A key the company does not know is passed over, so the list shows just the documents
            // that can be opened.
            if (const DemoCompany::Document *document = s.company->document(key))
                rows.append(_documentRow(*s.company, *document));
        }
        return _rows(rows);
    });
    // As the server issues it: an invoice bills the repair's lines that no
    // invoice billed yet, a quote covers them all, and a document with no
    // line is refused rather than issued at 0,00.
    _handle(shop, server, "Document.Create", [shop](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        const QString type = f.value(u"Tipo_Documento").trimmed();
        if (type.isEmpty())
            return _error(QStringLiteral("Indique o tipo de documento."));
        // The type must be one of the list, written exactly as its code: "FT" passes, "ft" is
        // refused.
        if (_label(_documentTypes, type).isEmpty())
            return _error(QStringLiteral("Tipo de documento desconhecido."));
        const bool quote = type == u"ORC";
        // Without a series the first of the type is taken, which is A for FT although B exists as
        // well.
        const QString serie = f.value(u"Serie").isEmpty() ? _series.value(type).value(0) : f.value(u"Serie");
        if (_issue(shop, *r, type, serie, s.today, false).isEmpty())
            return _error(quote ? QStringLiteral("A reparação não tem linhas para orçamentar.")
                                : QStringLiteral("A reparação não tem linhas por faturar."));
        // Closing with the document hands the device over. The state is changed before the event
        // is added, so the history shows the document as issued in the delivered state.
        if (f.value(u"Fecha") == u"1") {
            r->record.insert(QStringLiteral("Estado"), QStringLiteral("E"));
            _label(s, r->record);
        }
        _event(*r, EventKind::issued, type);
        return _rows({});
    });
    _handle(shop, server, "Repair.Document.Print.Query",
            [server](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &request) {
                if (!r)
                    return _notFound();
                for (const QString &key : std::as_const(r->documents)) {
                    const DemoCompany::Document *document = s.company->document(key);
                    // The key has to belong to this repair and be known to the company. If none
                    // fits, the answer is an empty result.
                    if (key != f.value(u"Documento") || !document)
                        continue;
                    // Describes to the client where and how to fetch the report; the page itself
                    // comes from the GET responder below. The port is asked for at each request,
                    // not fixed at installation.
                    return _rows({Row{{"Servidor", QStringLiteral("127.0.0.1:%1/relatorio-reparacao").arg(server->port())},
                                      {"Sessao", request.session},
                                      {"Empresa", "1"},
                                      {"Utilizador", "demo"},
                                      {"Pais", "PT"},
                                      {"Codigo_Lingua", "PT"},
                                      {"Relatorio", "FT_A4"},
                                      {"Documento", key},
                                      {"Tipo_Documento", document->type}}});
                }
                return _rows({});
            });
    backend.setGetResponder(QStringLiteral("/relatorio-reparacao"), [shop](const FakeBackend::Request &request) {
        const QString target = QString::fromUtf8(request.path);
        // The responder gets the path with its query, so the part after the question mark is cut
        // out. Without one, indexOf gives -1 and the whole path is parsed; no key is found in it,
        // and the page for an unknown document comes back.
        const QUrlQuery query(target.mid(target.indexOf(u'?') + 1));
        FakeBackend::Reply reply = FakeBackend::ok(_documentPdf(*shop, query.queryItemValue(QStringLiteral("d"))));
        reply.contentType = QByteArrayLiteral("application/pdf");
        return reply;
    });
    _handle(shop, server, "Move", [](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        if (!_customer(s, f.value(u"Entidade_")))
            return _error(QStringLiteral("Entidade de destino desconhecida."));
        // Changes whose repair it is. The new name has to be in the record before the event is
        // added, because the event says where the repair went by that name. The contact, telephone
        // and e-mail of the record stay as they are.
        r->record.insert(QStringLiteral("Entidade"), f.value(u"Entidade_"));
        _label(s, r->record);
        _event(*r, EventKind::moved, r->record.value(u"Nome"));
        return _rows({});
    });
    _handle(shop, server, "Transfer", [](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        const std::optional<NetworkCompany> target = _networkCompany(s, f.value(u"Empresa_"));
        if (!target)
            return _error(QStringLiteral("Empresa de destino desconhecida."));
        const QString company = target->name;
        // From here on the receipt, the document notes and the e-mails name the new company. The
        // repair itself stays in this workshop's list, with its state unchanged.
        r->record.insert(QStringLiteral("Empresa_Reparacao"), f.value(u"Empresa_"));
        _event(*r, EventKind::transferred, company);
        return _rows({});
    });
    _handle(shop, server, "Repair.History.Query",
            [](Workshop &s, Repair *r, const Row &, const FakeBackend::Request &request) {
                return r ? _rows(_historyRows(*r, _english(s, request))) : _notFound();
            });
    // The message goes out through the shop's SMTP server, as the e-invoices
    // do; the history says so only once it was handed over.
    _handle(shop, server, "Email.Send",
            [server, mail](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
                if (!r)
                    return _notFound();
                const QString to = f.value(u"Endereco").trimmed();
                if (!to.contains(u'@'))
                    return _error(QStringLiteral("Indique um endereço de e-mail."));
                if (f.value(u"Texto").trimmed().isEmpty())
                    return _error(QStringLiteral("Escreva a mensagem."));
                // Asked after the checks of the form, so a missing address or text is reported
                // first even where no mail server is set up.
                if (!mail)
                    return _error(QStringLiteral("O envio de e-mail não está configurado neste servidor."));
                MailMessage message;
                message.fromAddress = mail->from;
                // The sender's name follows the company that holds the repair, while the address
                // is the one configured for the mail server.
                message.fromName = _owner(s, *r).name + QStringLiteral(" - Assistência técnica");
                message.to = to;
                message.subject = _repairTitle(r->record);
                message.plainBody = f.value(u"Texto");
                sendDemoMail(server, *mail, std::move(message));
                _event(*r, EventKind::mailed, to);
                return _rows({});
            });
    _handle(shop, server, "File.Query", [server](Workshop &, Repair *r, const Row &, const FakeBackend::Request &) {
        if (!r)
            return _notFound();
        // A copy, so that the contract can be put in front without being added to the repair's
        // files on each query. Its link is built with the port in use at that moment.
        RowList files = r->files;
        if (!r->contractPath.isEmpty())
            files.prepend(Row{{"Nome_Ficheiro", "CONTRATO_" + r->record.value(u"Reparacao") + ".pdf"},
                              {"NOME", "Contrato de reparação assinado"},
                              {"Data", r->record.value(u"Data_Inicio")},
                              {"HL", QStringLiteral("https://127.0.0.1:%1%2").arg(server->port()).arg(r->contractPath)}});
        return _rows(files);
    });
    _handle(shop, server, "Repair.Receipt.Read",
            [](Workshop &s, Repair *r, const Row &, const FakeBackend::Request &request) {
                return r ? _rows({_receipt(s, *r, _english(s, request))}) : _rows({});
            });
    server->setGetResponder(QStringLiteral("/imagens/ombrel-coimbra.png"), [](const FakeBackend::Request &) {
        FakeBackend::Reply reply = FakeBackend::ok(_logoPng());
        reply.contentType = "image/png";
        return reply;
    });
    // Maria Fernandes signed a repair contract for her first repair.
    if (!shop->repairs.isEmpty())
        _addSignedContract(*server, *shop, shop->repairs.first());
    _handle(shop, server, "Repair.File.Upload",
            [server](Workshop &s, Repair *r, const Row &f, const FakeBackend::Request &) {
                if (!r)
                    return _notFound();
                const QByteArray content = QByteArray::fromBase64(f.value(u"Conteudo").toLatin1());
                QString name = f.value(u"Nome_Ficheiro");
                // The name becomes part of an address, so each character outside this set turns
                // into an underscore: "foto 1.jpg" is served as "foto_1.jpg". The list of files
                // and the history keep the name as it was sent.
                name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
                const QString path = QStringLiteral("/ficheiros-reparacao/%1/%2/%3")
                                         .arg(r->record.value(u"Reparacao"))
                                         .arg(s.nextFile++)
                                         .arg(name);
                const QString type = f.value(u"Tipo_Ficheiro");
                // The responder owns copies of the bytes and the type, so the file can be fetched
                // for as long as the responder is registered; the repair itself stores just the
                // link and the description.
                server->setGetResponder(path, [content, type](const FakeBackend::Request &) {
                    FakeBackend::Reply reply = FakeBackend::ok(content);
                    reply.contentType = type.toLatin1();
                    return reply;
                });
                r->files.append(Row{{"Nome_Ficheiro", f.value(u"Nome_Ficheiro")},
                                    {"NOME", f.value(u"Descricao")},
                                    {"Data", _stamp(QDateTime::currentDateTime())},
                                    {"HL", QStringLiteral("https://127.0.0.1:%1%2").arg(server->port()).arg(path)}});
                _event(*r, EventKind::fileAttached, f.value(u"Nome_Ficheiro"));
                return _confirmed();
            });
}
