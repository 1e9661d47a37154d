#include "demo_documents.h"

#include "demo_pos_customers.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_store.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <memory>

namespace {

using Request = FakeBackend::Request;

struct Article {
    QString reference;
    QString description;
    qint64 cents;
    QString vat; // company VAT code
    int rate;
    bool service = false;
};

struct Customer {
    QString code;
    QString name;
    QString vatNumber;
    QString address;
};

struct Document {
    Row header;
    RowList lines;
    RowList payments;
    RowList seals;
    RowList files;
    RowList duplicates;
    RowList imports;
};

// Documents are kept by their key, a number of the order they were made
// (the list's "Nr.", which a delete needs to be a number); each is numbered
// apart in its type and series ("FT A/12"), as its report names it.
struct State {
    std::shared_ptr<DemoSeriesBook> book;
    QList<Article> articles;
    QList<Customer> customers;
    QMap<int, Document> documents; // by key
    int nextDocument = 1;
    int nextLine = 1;
};

// The seeded document that shows every complementary panel.
constexpr int _showcase = 16;

const QList<std::pair<QString, QString>> _types{{"FT", "Fatura"},
                                                {"FS", "Fatura simplificada"},
                                                {"FR", "Fatura-recibo"},
                                                {"NC", "Nota de crédito"},
                                                {"GR", "Guia de remessa"}};

QList<Article> _articles()
{
    const QList<std::tuple<const char *, const char *, int>> groups{
        {"PAN", "Pão", 35}, {"PAS", "Pastelaria", 120}, {"CAF", "Café", 80}, {"BEB", "Bebida", 150},
        {"MER", "Mercearia", 240}, {"LAT", "Lacticínio", 110}, {"CON", "Congelado", 390}, {"SER", "Serviço", 2500}};
    const QStringList variants{"clássico", "integral", "regional", "biológico", "familiar"};
    QList<Article> articles;
    for (const auto &[code, name, base] : groups) {
        for (int v = 0; v < variants.size(); ++v) {
            const bool service = QString::fromUtf8(code) == u"SER";
            const bool reduced = QString::fromUtf8(code) == u"PAN" || QString::fromUtf8(code) == u"LAT";
            articles.append(Article{QStringLiteral("%1%2").arg(QString::fromUtf8(code)).arg(v + 1, 3, 10, QChar(u'0')),
                                    QString::fromUtf8(name) + u' ' + variants[v], qint64(base + v * 25),
                                    reduced ? QStringLiteral("R") : QStringLiteral("N"), reduced ? 6 : 23, service});
        }
    }
    return articles;
}

QList<Customer> _customers()
{
    return {{"C0001", "Padaria Central, Lda.", "508234565", "Rua Augusta, 120, Lisboa"},
            {"C0002", "Café Avenida", "501234560", "Avenida dos Aliados, 45, Porto"},
            {"C0003", "Maria Fernandes", "234567899", "Rua da Sofia, 12, Coimbra"},
            {"C0004", "Oficina Rápida Auto", "514567899", "Rua do Raio, 210, Braga"},
            {"C0005", "Restaurante O Farol", "502345675", "Largo da Sé, 3, Faro"},
            {"C0011", "Mercearia São João", "501987657", "Rua de São João, 7, Porto"}};
}

QString _money(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 value = cents < 0 ? -cents : cents;
    return sign + QStringLiteral("%1,%2").arg(value / 100).arg(value % 100, 2, 10, QChar(u'0'));
}

// Cents of an amount text with a comma or a point.
qint64 _cents(QString text)
{
    text = text.trimmed();
    if (text.contains(u',') && text.contains(u'.'))
        text.remove(u'.');
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qRound64(value * 100) : 0;
}

Row _fields(const Request &request)
{
    Row fields = request.children(QStringLiteral("xml"));
    for (const char16_t *name : {u"Action", u"Version", u"Query", u"Page"})
        fields.remove(name);
    return fields;
}

QString _key(const Request &request)
{
    const QString query = request.elementText(QStringLiteral("Query")).trimmed();
    return query.isEmpty() ? _fields(request).value(u"Documento", "").trimmed() : query;
}

FakeBackend::Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

FakeBackend::Reply _refused(const QString &text)
{
    return FakeBackend::status(500, FakeBackend::fault(text));
}

// A rule of the shop the user can act on: a real server words it in an
// error row, which the client shows as the server's own reason.
FakeBackend::Reply _declined(const QString &text)
{
    return FakeBackend::ok(FakeBackend::rows({Row{{"Erro", "1"}, {"Erro_Texto", text}}}));
}

const Customer *_customer(const State &state, const QString &code)
{
    for (const Customer &customer : state.customers) {
        if (customer.code == code)
            return &customer;
    }
    return nullptr;
}

const Article *_article(const State &state, const QString &reference)
{
    for (const Article &article : state.articles) {
        if (article.reference.compare(reference, Qt::CaseInsensitive) == 0)
            return &article;
    }
    return nullptr;
}

// A line's amounts from its quantity, price, discount and rate.
void _price(Row &line)
{
    const qint64 quantity1000 = qRound64(_cents(line.value(u"Quantidade", "1")) * 10.0);
    const qint64 price = _cents(line.value(u"Preco", "0"));
    const qint64 discount = _cents(line.value(u"Desconto", "0"));
    const qint64 rate = _cents(line.value(u"Taxa_IVA", "0"));
    const qint64 gross = qRound64(double(quantity1000) * double(price) / 1000.0);
    const qint64 net = qRound64(double(gross) * double(10000 - discount) / 10000.0);
    const qint64 tax = qRound64(double(net) * double(rate) / 10000.0);
    line.insert(QStringLiteral("Valor_Total"), _money(net));
    line.insert(QStringLiteral("Valor_Impostos"), _money(tax));
    line.insert(QStringLiteral("Total_Linha"), _money(net + tax));
}

void _total(Document &document)
{
    qint64 net = 0;
    qint64 tax = 0;
    for (const Row &line : std::as_const(document.lines)) {
        net += _cents(line.value(u"Valor_Total"));
        tax += _cents(line.value(u"Valor_Impostos"));
    }
    const bool credit = document.header.value(u"Tipo_Documento") == u"NC";
    document.header.insert(QStringLiteral("Valor_Debito"), _money(credit ? 0 : net));
    document.header.insert(QStringLiteral("Valor_Credito"), _money(credit ? net : 0));
    document.header.insert(QStringLiteral("Valor_Impostos"), _money(tax));
    document.header.insert(QStringLiteral("Valor_Total"), _money(net + tax));
    document.header.insert(QStringLiteral("Debito"), credit ? QStringLiteral("0") : QStringLiteral("1"));
}

Row _line(State &state, const Article &article, const QString &quantity, const QString &discount)
{
    Row line{{"Numero_Linha_Documento", QString::number(state.nextLine++)},
             {"Referencia", article.reference},
             {"Descricao", article.description},
             {"Tipo", article.service ? "S" : "P"},
             {"Servico", article.service ? "1" : "0"},
             {"Quantidade", quantity},
             {"Unidade", article.service ? "H" : "UN"},
             {"Preco", _money(article.cents)},
             {"Desconto", discount},
             {"Codigo_Iva_Empresa", article.vat},
             {"Taxa_IVA", QString::number(article.rate)},
             {"Armazem", "A1"}};
    _price(line);
    return line;
}

void _renumber(Document &document)
{
    for (qsizetype i = 0; i < document.lines.size(); ++i)
        document.lines[i].insert(QStringLiteral("Linha"), QString::number(i + 1));
}

// The number a document takes in its type and series.
void _number(Row &header, int number)
{
    header.insert(QStringLiteral("Numero_Visivel"), QStringLiteral("%1 %2/%3")
                                                        .arg(header.value(u"Tipo_Documento"), header.value(u"Serie"))
                                                        .arg(number));
}

// A new document's head under its key; numbered apart (_number).
Row _header(int key, const QString &type, const Customer &customer, const QDate &date,
            const QString &series = QStringLiteral("A"))
{
    QString description;
    for (const auto &[code, text] : _types) {
        if (code == type)
            description = text;
    }
    return Row{{"Documento", QString::number(key)},
               {"Numero", QString::number(key)},
               {"Tipo_Documento", type},
               {"Tipo", type},
               {"Descricao_Tipo_Documento", description},
               {"Serie", series},
               {"Data_Documento", date.toString(QStringLiteral("yyyy-MM-dd"))},
               {"Data_Vencimento", date.addDays(30).toString(QStringLiteral("yyyy-MM-dd"))},
               {"Entidade", customer.code},
               {"Nome", customer.name},
               {"Contribuinte", customer.vatNumber},
               {"Morada", "1"},
               {"Moeda", "EUR"},
               {"Vendedor", "demo"},
               {"Referencia_Externa", ""},
               {"Observacoes", ""},
               {"Estado", "Aberto"},
               {"Fechado", "0"},
               {"Anulado", "0"}};
}

void _seedSections(State &state);

// A new document of today or a given day, numbered now.
Row _newHeader(State &state, int key, const QString &type, const Customer &customer, const QDate &date,
               const QString &series = QStringLiteral("A"))
{
    Row header = _header(key, type, customer, date, series);
    _number(header, state.book->take(type, series));
    return header;
}

DemoPrintedDocument _printed(const Document &document)
{
    const Row &header = document.header;
    DemoPrintedDocument printed;
    printed.type = header.value(u"Tipo_Documento");
    printed.title = header.value(u"Descricao_Tipo_Documento") + u' ' + header.value(u"Numero_Visivel");
    printed.entity = header.value(u"Entidade");
    printed.customer = header.value(u"Nome");
    printed.vatNumber = header.value(u"Contribuinte");
    printed.date = header.value(u"Data_Documento");
    // Each line on one basis, without VAT, with its rate; the VAT is the
    // line's own, as the document's total adds it.
    for (const Row &line : document.lines)
        printed.lines.append({line.value(u"Descricao"), line.value(u"Quantidade"), _cents(line.value(u"Preco")),
                              line.value(u"Desconto"), line.value(u"Taxa_IVA").toInt(),
                              _cents(line.value(u"Valor_Total")), _cents(line.value(u"Valor_Impostos"))});
    if (header.value(u"Anulado") == u"1")
        printed.notes.append(QStringLiteral("ANULADO"));
    return printed;
}

// The customers of the customer list who buy on account, as the list has
// them; the list above when none is installed.
QList<Customer> _customersOf(const FakeBackend &backend)
{
    QList<Customer> customers;
    for (const QString &code : demoShopProfile(backend).documentCustomers) {
        const Row row = demoCustomer(backend, code);
        if (row.isEmpty())
            continue;
        customers.append({row.value(u"Entidade"), row.value(u"Nome"), row.value(u"Contribuinte"),
                          demoCustomerAddress(row)});
    }
    return customers.isEmpty() ? _customers() : customers;
}

// A seeded document, numbered when the book settles.
void _reserve(const std::shared_ptr<State> &state, int key, const QDate &date)
{
    const Row &header = state->documents[key].header;
    state->book->reserve(header.value(u"Tipo_Documento"), header.value(u"Serie"), QDateTime(date, QTime(0, 0)),
                         [state, key](int number) {
                             const auto found = state->documents.find(key);
                             if (found != state->documents.end())
                                 _number(found->header, number);
                         });
}

void _seed(const std::shared_ptr<State> &shared, QList<Customer> customers, int count)
{
    State &state = *shared;
    state.articles = _articles();
    state.customers = std::move(customers);
    const QDate start = QDate::currentDate().addDays(-90);
    for (int i = 0; i < count; ++i) {
        const int number = state.nextDocument++;
        const QString type = _types[i % _types.size()].first;
        const Customer &customer = state.customers[i % state.customers.size()];
        Document document;
        document.header = _header(number, type, customer, start.addDays(i * 3));
        const int count = 1 + (i * 7) % 5;
        for (int l = 0; l < count; ++l) {
            const Article &article = state.articles[(i * 5 + l * 3) % state.articles.size()];
            document.lines.append(_line(state, article, QString::number(1 + (i + l) % 4), l == 2 ? "5" : "0"));
        }
        _renumber(document);
        _total(document);
        if (i % 4 == 1) {
            document.header.insert(QStringLiteral("Fechado"), QStringLiteral("1"));
            document.header.insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
        }
        if (i == 9 || i == 22) {
            document.header.insert(QStringLiteral("Anulado"), QStringLiteral("1"));
            document.header.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
        }
        state.documents.insert(number, document);
        _reserve(shared, number, start.addDays(i * 3));
    }
    // Two drafts without lines, which the back end lets the user delete.
    for (int i = 0; i < 2; ++i) {
        const int number = state.nextDocument++;
        Document draft;
        draft.header = _header(number, QStringLiteral("FT"), state.customers[i], QDate::currentDate());
        _total(draft);
        state.documents.insert(number, draft);
        _reserve(shared, number, QDate::currentDate());
    }
    _seedSections(state);
    state.book->settle();
}

Document *_document(State &state, const QString &key)
{
    for (Document &document : state.documents) {
        if (!key.isEmpty() && document.header.value(u"Documento").compare(key, Qt::CaseInsensitive) == 0)
            return &document;
    }
    return nullptr;
}

Document *_document(State &state, const Request &request)
{
    return _document(state, _key(request));
}

FakeBackend::Reply _list(State &state, const Request &request)
{
    const Row fields = _fields(request);
    const QString customer = fields.value(u"Entidade", "").trimmed();
    const QString type = fields.value(u"Tipo_Documento", "").trimmed();
    const QString search = request.elementText(QStringLiteral("Query")).trimmed().toLower();
    RowList rows;
    for (auto it = state.documents.cbegin(); it != state.documents.cend(); ++it) {
        const Row &header = it->header;
        if (!customer.isEmpty() && header.value(u"Entidade") != customer)
            continue;
        if (!type.isEmpty() && header.value(u"Tipo_Documento").compare(type, Qt::CaseInsensitive) != 0)
            continue;
        if (!search.isEmpty() && !header.value(u"Numero_Visivel").toLower().contains(search)
            && !header.value(u"Nome").toLower().contains(search))
            continue;
        rows.append(Row{{"Documento", header.value(u"Documento")},
                        {"Cliente", header.value(u"Nome")},
                        {"Entidade", header.value(u"Entidade")},
                        {"Tipo", header.value(u"Tipo_Documento")},
                        {"Tipo_Documento", header.value(u"Tipo_Documento")},
                        {"Descricao", header.value(u"Descricao_Tipo_Documento")},
                        {"Serie", header.value(u"Serie")},
                        {"Data", header.value(u"Data_Documento")},
                        {"Vencimento", header.value(u"Data_Vencimento")},
                        {"Valor_Total", header.value(u"Valor_Total")},
                        {"Estado", header.value(u"Estado")}});
    }
    std::reverse(rows.begin(), rows.end());
    return _reply(rows);
}

// The header fields a save sends, laid over the document.
// The series stays the one the document was numbered in.
void _write(State &state, Document &document, const Row &fields)
{
    static const QStringList kept{
        "Data_Documento", "Data_Vencimento", "Vendedor", "Referencia_Externa", "Observacoes", "Morada",
        "Moeda", "Motivo", "Codigo_Morada_Carga", "Data_Carga", "Hora_Carga", "Codigo_Morada_Entrega", "Data_Entrega",
        "Hora_Entrega", "Armazem_Saida", "Armazem_Entrada", "Modalidade_Frete", "Estado_Expedicao",
        "Estado_Transportador", "Estado_Viatura", "Expedicao", "Nome_Expeditor", "Chave", "Chave_Relacionada", "Vagao",
        "Balsa", "Navio", "Peso_Liquido", "Peso_Bruto", "Volumes", "Numeracao_Volumes", "Especie", "Marca", "CODENT",
        "NATTRA", "Via", "Duplicata_Emissao"};
    for (const QString &key : kept) {
        if (fields.contains(key) && !fields.value(key).trimmed().isEmpty())
            document.header.insert(key, fields.value(key).trimmed());
    }
    if (const Customer *customer = _customer(state, fields.value(u"Entidade", "").trimmed())) {
        document.header.insert(QStringLiteral("Entidade"), customer->code);
        document.header.insert(QStringLiteral("Nome"), customer->name);
        document.header.insert(QStringLiteral("Contribuinte"), customer->vatNumber);
    }
}

FakeBackend::Reply _create(State &state, const Request &request)
{
    const Row fields = _fields(request);
    const Customer *customer = _customer(state, fields.value(u"Entidade", "").trimmed());
    if (!customer)
        return _refused(QStringLiteral("Cliente desconhecido."));
    QString type = fields.value(u"Tipo_Documento", "").trimmed();
    if (type.isEmpty())
        type = QStringLiteral("FT");
    const QDate date = QDate::fromString(fields.value(u"Data_Documento", ""), QStringLiteral("yyyy-MM-dd"));
    const QString series = fields.value(u"Serie", "A").trimmed().isEmpty() ? QStringLiteral("A")
                                                                           : fields.value(u"Serie", "A").trimmed();
    if (!state.book->knows(series))
        return _refused(QStringLiteral("Série inexistente: %1").arg(series));
    const int number = state.nextDocument++;
    Document document;
    document.header =
        _newHeader(state, number, type, *customer, date.isValid() ? date : QDate::currentDate(), series);
    _write(state, document, fields);
    const int count = fields.value(u"Total_Linhas", "0").toInt();
    for (int n = 1; n <= count; ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n);
        if (const Article *article = _article(state, fields.value(QStringLiteral("Referencia") + suffix, "")))
            document.lines.append(_line(state, *article, fields.value(QStringLiteral("Quantidade") + suffix, "1"),
                                        fields.value(QStringLiteral("Desconto") + suffix, "0")));
    }
    _renumber(document);
    _total(document);
    state.documents.insert(number, document);
    return _reply({Row{{"Documento", document.header.value(u"Documento")}}});
}

FakeBackend::Reply _lineWrite(State &state, const Request &request, bool create)
{
    Document *document = _document(state, request);
    if (!document)
        return _declined(QStringLiteral("Documento inexistente."));
    if (document->header.value(u"Estado") != u"Aberto")
        return _declined(QStringLiteral("O documento já não está aberto: não aceita alterações às linhas."));
    const Row fields = _fields(request);
    const QString reference = fields.value(u"Referencia", "").trimmed();
    const Article *article = _article(state, reference);
    Row line;
    qsizetype at = -1;
    if (create) {
        line = article ? _line(state, *article, "1", "0")
                       : Row{{"Numero_Linha_Documento", QString::number(state.nextLine++)},
                             {"Referencia", reference},
                             {"Tipo", "P"}};
    } else {
        const QString id = fields.value(u"Numero_Linha_Documento", "");
        for (qsizetype i = 0; i < document->lines.size(); ++i) {
            if (document->lines[i].value(u"Numero_Linha_Documento") == id)
                at = i;
        }
        if (at < 0)
            return _declined(QStringLiteral("Linha inexistente."));
        line = document->lines[at];
    }
    for (const char16_t *key : {u"Descricao", u"Quantidade", u"Preco", u"Desconto", u"Unidade", u"Armazem",
                                u"Observacoes"}) {
        const QString value = fields.value(key, "").trimmed();
        if (!value.isEmpty())
            line.insert(QString::fromUtf16(key), value);
    }
    // The company's VAT codes (Lookup.Vat); a line never goes without one.
    static const QHash<QString, QString> rates{{"N", "23"}, {"I", "13"}, {"R", "6"}, {"E", "0"}};
    const QString vat = fields.value(u"IVA", "").trimmed();
    if (!vat.isEmpty()) {
        if (!rates.contains(vat))
            return _declined(QStringLiteral("Código de IVA desconhecido: %1.").arg(vat));
        line.insert(QStringLiteral("Codigo_Iva_Empresa"), vat);
        line.insert(QStringLiteral("Taxa_IVA"), rates.value(vat));
    } else if (line.value(u"Codigo_Iva_Empresa").isEmpty()) {
        return _declined(QStringLiteral("Indique o IVA da linha."));
    }
    _price(line);
    if (create)
        document->lines.append(line);
    else
        document->lines[at] = line;
    _renumber(*document);
    _total(*document);
    return _reply({Row{{"Numero_Linha_Documento", line.value(u"Numero_Linha_Documento")}}});
}

Row _listItem(const QString &codeKey, const QString &code, const QString &description)
{
    Row row;
    row.insert(codeKey, code);
    row.insert(QStringLiteral("Descricao"), description);
    return row;
}


// Complementary data: payments, seals, attached files, installment bills and
// import records kept per document; taxes worked out from the lines.

QString _today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

Row _payment(const QString &method, const QString &value, const QString &account, const QString &deposit,
             const QString &date)
{
    return Row{{"Tipo_Pagamento", method}, {"Valor", value},          {"Banco", account},
               {"Numero", ""},             {"Numero_Deposito", deposit}, {"Data_Pagamento", date}};
}

// Bills of `quantity` parts of `cents`, the first due on `start`.
RowList _bills(int quantity, qint64 cents, const QDate &start, int spacing, int protest)
{
    RowList bills;
    qint64 left = cents;
    for (int i = 0; i < quantity; ++i) {
        const qint64 part = i == quantity - 1 ? left : cents / quantity;
        left -= part;
        const QDate due = start.addDays(qint64(i) * spacing);
        bills.append(Row{{"Sequencia", QString::number(i + 1)},
                         {"Valor", _money(part)},
                         {"Data_Vencimento", due.toString(QStringLiteral("yyyy-MM-dd"))},
                         {"Data_Protesto", due.addDays(protest).toString(QStringLiteral("yyyy-MM-dd"))},
                         {"Dia", QString::number(due.day())},
                         {"Data", _today()}});
    }
    return bills;
}

void _seedSections(State &state)
{
    int n = 0;
    for (auto it = state.documents.begin(); it != state.documents.end(); ++it, ++n) {
        Document &document = *it;
        const Row &header = document.header;
        const QString date = header.value(u"Data_Documento");
        const qint64 total = _cents(header.value(u"Valor_Total"));
        // Document 16, a service invoice, shows every panel: a deposit paid,
        // a seal, a file, bills, an import record and a withholding.
        const bool showcase = it.key() == _showcase;
        if (header.value(u"Fechado") == u"1" && total > 0)
            document.payments.append(_payment(n % 2 ? "MB" : "NU", _money(total), n % 2 ? "CGD" : "", "", date));
        if (showcase)
            document.payments.append(_payment("TR", _money(total / 2), "CGD", "TRF-20431", date));
        if (showcase || header.value(u"Tipo_Documento") == u"GR") {
            document.seals.append(Row{{"Lacres", QStringLiteral("LC-%1").arg(7100 + n)},
                                      {"Peso_Liquido", "18,400"},
                                      {"Peso_Bruto", "19,900"},
                                      {"Altura", "0,60"},
                                      {"Comprimento", "1,20"},
                                      {"Largura", "0,80"},
                                      {"Data", date},
                                      {"UserID", "demo"}});
        }
        if (showcase || n % 3 == 0) {
            document.files.append(Row{{"Ficheiro", QString::number(500 + n)},
                                      {"Nome_Ficheiro", QStringLiteral("encomenda-%1.pdf").arg(it.key())},
                                      {"Descricao", "Nota de encomenda do cliente"},
                                      {"Tipo_Ficheiro", "application/pdf"},
                                      {"Tamanho_Ficheiro", QString::number(48213 + n * 311)},
                                      {"Data", date},
                                      {"UserID", "demo"}});
        }
        if (header.value(u"Tipo_Documento") == u"FT" && total > 0) {
            const QDate start = QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).addDays(30);
            document.duplicates = _bills(2, total, start, 15, 4);
        }
        if (showcase || n % 5 == 2) {
            document.imports.append(Row{{"DI", QStringLiteral("24PT%1").arg(310000000 + n * 977)},
                                        {"DI_Data", date},
                                        {"Data_Desembaraco", date},
                                        {"Estado_Desembaraco", "Desalfandegado"},
                                        {"Valor_Aduaneiro", _money(total * 8 / 10)}});
        }
    }
}

RowList _taxes(const Document &document)
{
    QMap<QString, std::pair<qint64, qint64>> byRate;
    qint64 services = 0;
    for (const Row &line : document.lines) {
        auto &[net, tax] = byRate[line.value(u"Taxa_IVA", "0")];
        net += _cents(line.value(u"Valor_Total"));
        tax += _cents(line.value(u"Valor_Impostos"));
        if (line.value(u"Servico") == u"1")
            services += _cents(line.value(u"Valor_Total"));
    }
    const auto precise = [](qint64 cents, int rate) {
        return QString::number(double(cents) * rate / 10000.0, 'f', 4).replace(u'.', u',');
    };
    RowList rows;
    for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
        const int rate = it.key().toInt();
        rows.append(Row{{"Descricao", QStringLiteral("IVA %1%").arg(rate)},
                        {"Incidencia", _money(it->first)},
                        {"Taxa", it.key()},
                        {"Lei", rate ? "CIVA, art. 18.º" : "CIVA, art. 9.º"},
                        {"Valor", precise(it->first, rate)},
                        {"Valor_Arredondado", _money(it->second)},
                        {"Interno", "0"}});
    }
    if (services > 0) {
        rows.append(Row{{"Descricao", "Retenção na fonte IRS"},
                        {"Incidencia", _money(services)},
                        {"Taxa", "25"},
                        {"Lei", "CIRS, art. 101.º"},
                        {"Valor", precise(services, 25)},
                        {"Valor_Arredondado", _money(qRound64(services * 0.25))},
                        {"Interno", "1"}});
    }
    return rows;
}

// A new open document with another's lines, for the copy commands; gives
// its number.
QString _copyDocument(State &state, const Document &source, const Customer &customer)
{
    const int number = state.nextDocument++;
    Document copy;
    copy.header = _newHeader(state, number, source.header.value(u"Tipo_Documento"), customer, QDate::currentDate());
    for (Row line : source.lines) {
        line.insert(QStringLiteral("Numero_Linha_Documento"), QString::number(state.nextLine++));
        copy.lines.append(line);
    }
    _renumber(copy);
    _total(copy);
    state.documents.insert(number, copy);
    return copy.header.value(u"Documento");
}

FakeBackend::Reply _command(State &state, const Request &request, const QString &action)
{
    Document *document = _document(state, request);
    if (!document)
        return _refused(QStringLiteral("Documento inexistente."));
    const Row fields = _fields(request);
    const bool open = document->header.value(u"Estado") == u"Aberto";
    const QString id = document->header.value(u"Documento");
    if (action == u"Document.Duplicate") {
        const Customer *customer = _customer(state, document->header.value(u"Entidade"));
        return _reply({Row{{"Documento",
                            _copyDocument(state, *document, customer ? *customer : state.customers.first())}}});
    }
    if (action == u"Document.Copy" || action == u"Document.Move") {
        const Customer *customer = _customer(state, fields.value(u"ComandoEntidadeDestino", "").trimmed());
        if (!customer)
            return _refused(QStringLiteral("Entidade de destino desconhecida."));
        if (action == u"Document.Copy")
            return _reply({Row{{"Documento", _copyDocument(state, *document, *customer)}}});
        if (!open)
            return _refused(QStringLiteral("O documento não está aberto."));
        document->header.insert(QStringLiteral("Entidade"), customer->code);
        document->header.insert(QStringLiteral("Nome"), customer->name);
        document->header.insert(QStringLiteral("Contribuinte"), customer->vatNumber);
        return _reply({Row{{"Documento", id}}});
    }
    if (!open)
        return _refused(QStringLiteral("O documento não está aberto."));
    if (action == u"Document.Lines.Delete") {
        document->lines.clear();
    } else if (action == u"Document.Discount.Save") {
        const QString percent = fields.value(u"ComandoDesconto", "").trimmed();
        for (Row &line : document->lines) {
            line.insert(QStringLiteral("Desconto"), percent.isEmpty() ? QStringLiteral("0") : percent);
            _price(line);
        }
    } else if (action == u"Document.Line.Copy") {
        const QString type = fields.value(u"ComandoTipoDocumentoCopiar", "").trimmed();
        const QString series = fields.value(u"ComandoSerieCopiar", "").trimmed();
        const QString number = fields.value(u"ComandoNumeroCopiar", "").trimmed();
        const Document *source = nullptr;
        for (const Document &candidate : std::as_const(state.documents)) {
            const Row &h = candidate.header;
            if (h.value(u"Tipo_Documento").compare(type, Qt::CaseInsensitive) == 0 && h.value(u"Serie") == series
                && h.value(u"Numero_Visivel").section(u'/', -1) == number)
                source = &candidate;
        }
        if (!source)
            return _refused(QStringLiteral("Documento de origem inexistente."));
        // A copy first: the source may be this very document.
        const RowList copied = source->lines;
        for (Row line : copied) {
            line.insert(QStringLiteral("Numero_Linha_Documento"), QString::number(state.nextLine++));
            document->lines.append(line);
        }
    }
    _renumber(*document);
    _total(*document);
    return _reply({Row{{"Documento", id}}});
}

void _installSections(FakeBackend &backend, const std::shared_ptr<State> &state)
{
    const auto list = [state](RowList Document::*store) {
        return [state, store](const Request &request) {
            const Document *document = _document(*state, request);
            return _reply(document ? document->*store : RowList{});
        };
    };
    backend.setResponder(QStringLiteral("Document.Payment.Query"), list(&Document::payments));
    backend.setResponder(QStringLiteral("Document.Seal.Query"), list(&Document::seals));
    backend.setResponder(QStringLiteral("Document.File.Query"), list(&Document::files));
    backend.setResponder(QStringLiteral("Document.Duplicate.Query"), list(&Document::duplicates));
    backend.setResponder(QStringLiteral("Document.Import.Query"), list(&Document::imports));
    backend.setResponder(QStringLiteral("Document.Tax.Query"), [state](const Request &request) {
        const Document *document = _document(*state, request);
        return _reply(document ? _taxes(*document) : RowList{});
    });
    backend.setResponder(QStringLiteral("Document.Payment.Save"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const Row fields = _fields(request);
        document->payments.append(_payment(fields.value(u"Pagamento_Forma", ""), fields.value(u"Pagamento_Valor", ""),
                                           fields.value(u"Pagamento_Conta", ""),
                                           fields.value(u"Pagamento_Numero_Deposito", ""),
                                           fields.value(u"Pagamento_Data", "")));
        return _reply({Row{{"Gravado", "1"}, {"Documento", document->header.value(u"Documento")}}});
    });
    backend.setResponder(QStringLiteral("Document.Seal.Save"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        document->seals.append(Row{{"Lacres", _fields(request).value(u"Lacres", "")}, {"Data", _today()},
                                   {"UserID", "demo"}});
        return _reply({});
    });
    backend.setResponder(QStringLiteral("Document.File.Save"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const Row fields = _fields(request);
        const QString id = QString::number(900 + document->files.size());
        document->files.append(Row{{"Ficheiro", id},
                                   {"Nome_Ficheiro", fields.value(u"Ficheiro_Nome", "")},
                                   {"Descricao", fields.value(u"Ficheiro_Descricao", "")},
                                   {"Tipo_Ficheiro", fields.value(u"Ficheiro_Tipo", "")},
                                   {"Tamanho_Ficheiro", fields.value(u"Ficheiro_Tamanho", "")},
                                   {"Data", _today()},
                                   {"UserID", "demo"}});
        return _reply({Row{{"Ficheiro", id}}});
    });
    backend.setResponder(QStringLiteral("Document.Duplicate.Create"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const Row fields = _fields(request);
        const int quantity = fields.value(u"Duplicata_Quantidade", "0").toInt();
        QDate start = QDate::fromString(fields.value(u"Duplicata_Inicio", ""), QStringLiteral("yyyy-MM-dd"));
        if (!start.isValid())
            start = QDate::currentDate();
        document->duplicates = _bills(quantity, _cents(fields.value(u"Duplicata_Valor", "0").remove(u' ')), start,
                                      fields.value(u"Duplicata_Espacamento", "15").toInt(),
                                      fields.value(u"Duplicata_Protesto", "0").toInt());
        return _reply({Row{{"Documento", document->header.value(u"Documento")},
                           {"Quantidade_Criada", QString::number(quantity)}}});
    });
    for (const char *action : {"Document.Line.Copy", "Document.Discount.Save", "Document.Lines.Delete",
                               "Document.Move", "Document.Copy", "Document.Duplicate"}) {
        const QString name = QString::fromUtf8(action);
        backend.setResponder(name, [state, name](const Request &request) { return _command(*state, request, name); });
    }
    RowList destinations;
    for (const Customer &customer : std::as_const(state->customers))
        destinations.append(Row{{"Entidade", customer.code}, {"Nome", customer.name}});
    backend.setReply(QStringLiteral("Lookup.DocumentDestination"), _reply(destinations));
}
} // namespace

// Only an open document without lines may go; the back end answers with
// its refusal codes otherwise.
FakeBackend::Reply _delete(State &state, const Request &request)
{
    Document *document = _document(state, request);
    if (!document)
        return _refused(QStringLiteral("DOCUMENT_DELETE_NOT_FOUND"));
    const Row &header = document->header;
    if (header.value(u"Fechado") == u"1" || header.value(u"Anulado") == u"1")
        return _refused(QStringLiteral("DOCUMENT_DELETE_CLOSED"));
    const QString stamp = _fields(request).value(u"Data_Alteracao", "");
    if (!stamp.isEmpty() && !header.value(u"Data_Alteracao", "").isEmpty() && stamp != header.value(u"Data_Alteracao"))
        return _refused(QStringLiteral("DOCUMENT_DELETE_CHANGED"));
    if (!document->lines.isEmpty())
        return _refused(QStringLiteral("DOCUMENT_DELETE_HAS_LINES"));
    const QString id = header.value(u"Documento");
    state.documents.removeIf([&id](const std::pair<const int &, Document &> &kept) {
        return kept.second.header.value(u"Documento") == id;
    });
    return _reply({Row{{"Documento", id}, {"Eliminado", "1"}}});
}

QList<std::pair<QDate, qint64>> demoFinalisedSales(const FakeBackend &backend)
{
    QList<std::pair<QDate, qint64>> sales;
    const std::shared_ptr<State> state = DemoStore<State>::of(backend);
    if (!state)
        return sales;
    for (const Document &document : std::as_const(state->documents)) {
        const Row &header = document.header;
        const QString type = header.value(u"Tipo_Documento");
        if (header.value(u"Fechado") != u"1" || header.value(u"Anulado") == u"1" || type == u"GR")
            continue;
        const qint64 total = _cents(header.value(u"Valor_Total"));
        sales.append({QDate::fromString(header.value(u"Data_Documento"), Qt::ISODate), type == u"NC" ? -total : total});
    }
    return sales;
}

void installDemoDocuments(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book)
{
    auto state = std::make_shared<State>();
    DemoStore<State>::keep(backend, state);
    state->book = book ? std::move(book) : std::make_shared<DemoSeriesBook>();
    _seed(state, _customersOf(backend), demoShopProfile(backend).documents);

    backend.setResponder(QStringLiteral("Document.Query"), [state](const Request &r) { return _list(*state, r); });
    backend.setResponder(QStringLiteral("Document.OpenEntity.Query"), [state](const Request &request) {
        const QString search = request.elementText(QStringLiteral("Query")).trimmed().toLower();
        RowList rows;
        for (const Customer &customer : std::as_const(state->customers)) {
            if (search.isEmpty() || customer.name.toLower().contains(search) || customer.code.toLower().contains(search)
                || customer.vatNumber.contains(search))
                rows.append(Row{{"Entidade", customer.code}, {"Nome", customer.name},
                                {"Contribuinte", customer.vatNumber}});
        }
        return _reply(rows);
    });
    backend.setResponder(QStringLiteral("Document.Read"), [state](const Request &request) {
        const Document *document = _document(*state, request);
        return _reply(document ? RowList{document->header} : RowList{});
    });
    backend.setResponder(QStringLiteral("Document.Line.Query"), [state](const Request &request) {
        const Document *document = _document(*state, request);
        return _reply(document ? document->lines : RowList{});
    });
    backend.setResponder(QStringLiteral("Document.Create"), [state](const Request &r) { return _create(*state, r); });
    backend.setResponder(QStringLiteral("Document.Update"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        if (document->header.value(u"Estado") != u"Aberto")
            return _refused(QStringLiteral("O documento não está aberto."));
        _write(*state, *document, _fields(request));
        return _reply({Row{{"Documento", document->header.value(u"Documento")}}});
    });
    backend.setResponder(QStringLiteral("Document.Close"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document || document->header.value(u"Anulado") == u"1")
            return _reply({Row{{"Fechado", "0"}}});
        document->header.insert(QStringLiteral("Fechado"), QStringLiteral("1"));
        document->header.insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
        return _reply({Row{{"Fechado", "1"}, {"Documento", document->header.value(u"Documento")}}});
    });
    backend.setResponder(QStringLiteral("Document.Cancel"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        if (document->header.value(u"Anulado") == u"1")
            return _reply({Row{{"Erro", "1"}, {"Erro_Texto", "O documento já está anulado."}}});
        document->header.insert(QStringLiteral("Anulado"), QStringLiteral("1"));
        document->header.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
        document->header.insert(QStringLiteral("Motivo"), _fields(request).value(u"Motivo", ""));
        return _reply({});
    });
    backend.setResponder(QStringLiteral("Document.Delete"), [state](const Request &r) { return _delete(*state, r); });
    backend.setResponder(QStringLiteral("Document.Line.Create"),
                         [state](const Request &r) { return _lineWrite(*state, r, true); });
    backend.setResponder(QStringLiteral("Document.Line.Update"),
                         [state](const Request &r) { return _lineWrite(*state, r, false); });
    backend.setResponder(QStringLiteral("Document.Line.Delete"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _refused(QStringLiteral("Documento inexistente."));
        const QString id = _fields(request).value(u"Numero_Linha_Documento", "");
        document->lines.removeIf([&id](const Row &line) { return line.value(u"Numero_Linha_Documento") == id; });
        _renumber(*document);
        _total(*document);
        return _reply({});
    });
    _installSections(backend, state);
    // Articles of the documents' lines; others are the catalog's.
    const auto catalogRead = backend.responder(QStringLiteral("Catalog.Read"));
    backend.setResponder(QStringLiteral("Catalog.Read"), [state, catalogRead](const Request &request) {
        // The catalog's own screens name the article in a field and read
        // its whole record; the document editor asks by query text.
        if (catalogRead && !request.elementText(QStringLiteral("Referencia")).isNull())
            return catalogRead(request);
        const QString reference = request.elementText(QStringLiteral("Query")).trimmed();
        if (const Article *article = _article(*state, reference))
            return _reply({Row{{"Referencia", article->reference},
                               {"Descricao", article->description},
                               {"Preco_Venda", _money(article->cents)},
                               {"Codigo_Iva_Empresa", article->vat},
                               {"Servico", article->service ? "1" : "0"},
                               {"Stock", article->service ? "0" : "1"}}});
        return catalogRead ? catalogRead(request) : _reply({});
    });

    // Its documents' A4 report, drawn from the document as it stands.
    DemoReportPage::addDocuments(backend, [state](const QString &key) -> std::optional<DemoPrintedDocument> {
        const Document *found = _document(*state, key.trimmed());
        if (!found)
            return std::nullopt;
        return _printed(*found);
    });

    RowList types;
    for (const auto &[code, description] : _types)
        types.append(Row{{"Tipo", code}, {"Descricao", description}, {"Cliente", "1"}, {"Activo", "1"}, {"Recibo", "0"}});
    backend.setReply(QStringLiteral("Lookup.DocumentType"), _reply(types));
    DemoSeriesBook::install(backend, state->book);
    backend.setReply(QStringLiteral("Lookup.DocumentLineType"),
                     _reply({_listItem("Tipo", "P", "Produto"), _listItem("Tipo", "S", "Serviço")}));
    backend.setReply(QStringLiteral("Lookup.PaymentMethod"),
                     _reply({_listItem("Codigo", "NU", "Numerário"), _listItem("Codigo", "MB", "Multibanco"),
                             _listItem("Codigo", "TR", "Transferência bancária")}));
    backend.setReply(QStringLiteral("Lookup.Currency"), _reply({_listItem("Moeda", "EUR", "Euro")}));
    backend.setReply(QStringLiteral("Lookup.Warehouse"),
                     _reply({_listItem("Armazem", "A1", "Armazém principal"), _listItem("Armazem", "A2", "Loja")}));
}
