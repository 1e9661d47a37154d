#include "demo_pos.h"

#include "support/money_text.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

// a / b rounded half away from zero; b > 0.
qint64 _roundDiv(qint64 a, qint64 b)
{
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

QString _text(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
        if (value.isDouble())
            return QString::number(value.toDouble(), 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        if (value.isBool())
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

bool _isOn(const QString &flag)
{
    const QString lower = flag.trimmed().toLower();
    return lower == u"1" || lower == u"true" || lower == u"sim" || lower == u"yes" || lower == u"s";
}

// Letters and digits, upper case: tax numbers compared as the server would.
QString _vatKey(const QString &vat)
{
    QString key;
    for (const QChar c : vat) {
        if (c.isLetterOrNumber())
            key += c.toUpper();
    }
    return key;
}

RowList _rowsOf(const QJsonValue &value)
{
    RowList rows;
    for (const QJsonValue &entry : value.toArray())
        rows.append(Row::fromJson(entry.toObject()));
    return rows;
}

// The articles of a catalogue of the data file, in whichever of its shapes.
QJsonArray _catalogueArticles(const QJsonObject &root)
{
    for (const char *key : {"catalogue", "catalog", "posCatalogue", "posCatalog"}) {
        const QJsonValue value = root.value(QLatin1String(key));
        if (value.isArray())
            return value.toArray();
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            // The shop catalogue: articles inside their categories.
            if (object.value(QStringLiteral("categories")).isArray()) {
                QJsonArray articles;
                for (const QJsonValue &category : object.value(QStringLiteral("categories")).toArray()) {
                    const QString name = category.toObject().value(QStringLiteral("description")).toString();
                    for (const QJsonValue &article : category.toObject().value(QStringLiteral("articles")).toArray()) {
                        QJsonObject withCategory = article.toObject();
                        withCategory.insert(QStringLiteral("category"), name);
                        articles.append(withCategory);
                    }
                }
                return articles;
            }
            for (const char *inner : {"articles", "Articles", "produtos", "rows"}) {
                if (object.value(QLatin1String(inner)).isArray())
                    return object.value(QLatin1String(inner)).toArray();
            }
        }
    }
    // Catalogue rows served as a scripted reply, as objects or by columns.
    const QJsonObject reply =
        root.value(QStringLiteral("replies")).toObject().value(QStringLiteral("Mob/POS.Catalog")).toObject();
    const QJsonArray columns = reply.value(QStringLiteral("columns")).toArray();
    QJsonArray articles;
    for (const QJsonValue &row : reply.value(QStringLiteral("rows")).toArray()) {
        if (row.isObject()) {
            articles.append(row);
            continue;
        }
        QJsonObject object;
        const QJsonArray cells = row.toArray();
        for (qsizetype i = 0; i < columns.size() && i < cells.size(); ++i)
            object.insert(columns[i].toString(), cells[i]);
        articles.append(object);
    }
    return articles;
}

QString _paymentLabel(const QString &type)
{
    const QString code = type.trimmed().toUpper();
    if (code == u"N")
        return QStringLiteral("Dinheiro");
    if (code == u"M")
        return QStringLiteral("Multibanco");
    if (code == u"V")
        return QStringLiteral("Visa");
    if (code == u"C")
        return QStringLiteral("Cheque");
    return code.isEmpty() ? QStringLiteral("Pagamento") : code;
}

} // namespace

qint64 DemoPos::Line::grossCents() const
{
    return _roundDiv(quantityThousandths * unitCents, 1000);
}

qint64 DemoPos::Line::netCents() const
{
    return _roundDiv(totalCents() * 100, 100 + vatRate);
}

qint64 DemoPos::Ticket::totalCents() const
{
    qint64 total = 0;
    for (const Line &line : lines)
        total += line.totalCents();
    return total;
}

qint64 DemoPos::Document::totalCents() const
{
    qint64 total = 0;
    for (const Line &line : lines)
        total += line.totalCents();
    return total;
}

qint64 DemoPos::Document::netCents() const
{
    qint64 net = 0;
    for (const Line &line : lines)
        net += line.netCents();
    return net;
}

qint64 DemoPos::Document::taxCents() const
{
    return totalCents() - netCents();
}

qint64 DemoPos::Document::discountCents() const
{
    qint64 discount = 0;
    for (const Line &line : lines)
        discount += line.discountCents;
    return discount;
}

DemoPos::DemoPos() = default;

void DemoPos::useSeriesBook(std::shared_ptr<DemoSeriesBook> book)
{
    _book = std::move(book);
    _book->add({_series, QStringLiteral("Série ") + _series, QString(), QDate::currentDate().toString(Qt::ISODate)});
}

std::shared_ptr<DemoPos> DemoPos::fromJson(const QJsonObject &root)
{
    auto pos = std::make_shared<DemoPos>();
    const QJsonObject data = root.value(QStringLiteral("pos")).toObject();
    pos->_company = Row::fromJson(data.value(QStringLiteral("company")).toObject());
    if (const QString type = _text(data, {"documentType"}); !type.isEmpty())
        pos->_documentType = type.toUpper();
    if (const QString series = _text(data, {"series"}); !series.isEmpty())
        pos->_series = series;
    pos->useSeriesBook(pos->_book);
    pos->_tableCount = qBound(1, data.value(QStringLiteral("tables")).toInt(12), 999);
    pos->_nextTicketNumber = qMax<qint64>(1, data.value(QStringLiteral("firstTicket")).toInteger(101));
    pos->addArticles(articlesFromJson(_catalogueArticles(root)));
    pos->addArticles(articlesFromJson(data.value(QStringLiteral("articles")).toArray()));
    pos->_customers = _rowsOf(data.value(QStringLiteral("customers")));
    pos->_suppliers = _rowsOf(data.value(QStringLiteral("suppliers")));
    const QJsonObject lookups = data.value(QStringLiteral("lookups")).toObject();
    for (auto it = lookups.begin(); it != lookups.end(); ++it)
        pos->_lookups.insert(it.key(), _rowsOf(it.value()));
    return pos;
}

QList<DemoPos::Article> DemoPos::articlesFromJson(const QJsonArray &array)
{
    QList<Article> articles;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Article article;
        article.reference = _text(object, {"Referencia", "reference", "code", "Codigo_Produto", "Codigo"});
        if (article.reference.isEmpty())
            continue;
        article.description = _text(object, {"Descricao", "description", "name", "Descricao_Produto"});
        if (article.description.isEmpty())
            article.description = article.reference;
        article.barcode = _text(object, {"EAN", "barcode", "Codigo_Barras"});
        article.category = _text(object, {"Categoria", "category", "Descricao_Categoria", "Familia"});
        if (const QString unit = _text(object, {"Unidade", "unit"}); !unit.isEmpty())
            article.unit = unit;
        article.priceCents = MoneyText::readCentsOr0(_text(object, {"Preco_Venda", "price", "Preco", "PVP"}));
        const QString vat = _text(object, {"Iva", "vat", "Taxa", "Taxa_Iva"});
        if (!vat.isEmpty())
            article.vatRate = int(MoneyText::readNumber(vat));
        article.law = _text(object, {"Lei", "law"});
        const QString stock = _text(object, {"Existencias", "stock"});
        article.stockThousandths = MoneyText::readScaled(stock, 3).value_or(0);
        article.stockTracked = _isOn(_text(object, {"Stock"})) || !stock.isEmpty();
        article.service = _isOn(_text(object, {"Servico", "service"}));
        articles.append(article);
    }
    return articles;
}

void DemoPos::addArticles(const QList<Article> &articles)
{
    for (const Article &article : articles) {
        bool replaced = false;
        for (Article &known : _articles) {
            if (known.reference.compare(article.reference, Qt::CaseInsensitive) == 0) {
                known = article;
                replaced = true;
            }
        }
        if (!replaced)
            _articles.append(article);
    }
}

const DemoPos::Article *DemoPos::article(const QString &reference) const
{
    for (const Article &article : _articles) {
        if (article.reference.compare(reference.trimmed(), Qt::CaseInsensitive) == 0)
            return &article;
    }
    return nullptr;
}

const DemoPos::Article *DemoPos::articleByCode(const QString &code) const
{
    if (const Article *known = article(code))
        return known;
    const QString barcode = code.trimmed();
    for (const Article &article : _articles) {
        if (!barcode.isEmpty() && article.barcode == barcode)
            return &article;
    }
    return nullptr;
}

const DemoPos::Ticket *DemoPos::openTicket(const QString &table) const
{
    for (const Ticket &ticket : _tickets) {
        if (ticket.table == table)
            return &ticket;
    }
    return nullptr;
}

const DemoPos::Ticket *DemoPos::ticket(const QString &number) const
{
    return const_cast<DemoPos *>(this)->_ticket(number);
}

DemoPos::Ticket *DemoPos::_ticket(const QString &number)
{
    for (Ticket &ticket : _tickets) {
        if (ticket.number == number.trimmed())
            return &ticket;
    }
    return nullptr;
}

const DemoPos::Document *DemoPos::document(const QString &ticket) const
{
    for (const Document &document : _documents) {
        if (document.ticket == ticket.trimmed())
            return &document;
    }
    return nullptr;
}

QStringList DemoPos::tables() const
{
    QStringList tables;
    for (int table = 0; table <= _tableCount; ++table)
        tables.append(QString::number(table));
    return tables;
}

QString DemoPos::_nextTicket()
{
    return QString::number(_nextTicketNumber++);
}

DemoPos::Ticket &DemoPos::_openTicketFor(const QString &table)
{
    for (Ticket &ticket : _tickets) {
        if (ticket.table == table)
            return ticket;
    }
    Ticket ticket;
    ticket.number = _nextTicket();
    ticket.table = table;
    ticket.opened = now();
    _tickets.append(ticket);
    return _tickets.last();
}

void DemoPos::_dropIfEmpty(const QString &ticketNumber)
{
    _tickets.removeIf([&](const Ticket &ticket) { return ticket.number == ticketNumber && ticket.lines.isEmpty(); });
}

QString DemoPos::insert(const QString &command, const QString &table, const QString &typed, qint64 quantity,
                        const QString &price, const QString &discount)
{
    // A barcode stands for its article's reference.
    const Article *named = articleByCode(typed);
    const QString reference = named ? named->reference : typed;
    const QString code = command.trimmed().toUpper();
    if (code == u"R") {
        if (const Ticket *open = openTicket(table)) {
            const QString number = open->number;
            _tickets.removeIf([&](const Ticket &ticket) { return ticket.number == number; });
        }
        return {};
    }
    if (quantity <= 0)
        return QStringLiteral("Quantidade inválida.");
    if (code == u"E") {
        Ticket *open = const_cast<Ticket *>(openTicket(table));
        qint64 left = quantity * 1000;
        for (qsizetype i = open ? open->lines.size() - 1 : -1; i >= 0 && left > 0; --i) {
            Line &line = open->lines[i];
            if (line.reference.compare(reference.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            const qint64 taken = qMin(left, line.quantityThousandths);
            line.discountCents -= _roundDiv(line.discountCents * taken, line.quantityThousandths);
            line.quantityThousandths -= taken;
            left -= taken;
            if (line.quantityThousandths == 0)
                open->lines.removeAt(i);
        }
        if (left == quantity * 1000)
            return QStringLiteral("O artigo %1 não está no talão.").arg(reference.trimmed());
        _dropIfEmpty(open->number);
        return {};
    }
    if (code != u"I")
        return QStringLiteral("Comando desconhecido: %1").arg(code);

    const std::optional<qint64> given = MoneyText::readCents(price);
    const std::optional<qint64> percent = MoneyText::readScaled(discount, 2); // hundredths of a percent
    if (!given || *given < 0)
        return QStringLiteral("Preço inválido: %1").arg(price);
    if (!percent || *percent < 0 || *percent > 10000)
        return QStringLiteral("Desconto inválido: %1").arg(discount);
    const Article *known = named;
    if (!known && *given == 0)
        return QStringLiteral("Artigo desconhecido: %1").arg(reference.trimmed());

    Ticket &ticket = _openTicketFor(table);
    Line line;
    line.number = ticket.nextLine++;
    line.reference = known ? known->reference : reference.trimmed();
    line.description = known ? known->description : reference.trimmed();
    line.category = known ? known->category : QString();
    line.vatRate = known ? known->vatRate : 23;
    line.law = known ? known->law : QString();
    line.quantityThousandths = quantity * 1000;
    line.unitCents = *given > 0 ? *given : known->priceCents;
    line.discountCents = _roundDiv(line.grossCents() * *percent, 10000);
    ticket.lines.append(line);
    return {};
}

const DemoPos::Ticket *DemoPos::entry(const QString &table) const
{
    for (const Ticket &entry : _entries) {
        if (entry.table == table)
            return &entry;
    }
    return nullptr;
}

QString DemoPos::insertEntry(const QString &command, const QString &table, const QString &reference, qint64 quantity,
                             const QString &price, const QString &discount)
{
    // An entry is built as a ticket is, in a list of its own; it takes no
    // ticket number.
    const qint64 nextTicket = _nextTicketNumber;
    _tickets.swap(_entries);
    const QString error = insert(command, table, reference, quantity, price, discount);
    _tickets.swap(_entries);
    _nextTicketNumber = nextTicket;
    return error;
}

QString DemoPos::commitEntry(const QString &table, QList<Line> *committed)
{
    const Ticket *pending = entry(table);
    if (!pending || pending->lines.isEmpty())
        return QStringLiteral("A mesa %1 não tem entrada por registar.").arg(table);
    const QList<Line> lines = pending->lines;
    _entries.removeIf([&](const Ticket &entry) { return entry.table == table; });
    Ticket &ticket = _openTicketFor(table);
    for (Line line : lines) {
        line.number = ticket.nextLine++;
        ticket.lines.append(line);
    }
    if (committed)
        *committed = lines;
    return {};
}

QString DemoPos::copy(const QString &ticket, const QString &table, const QString &type, const QString &series,
                      const QString &number, QString *resultTicket)
{
    const Document *source = nullptr;
    for (const Document &document : _documents) {
        if (document.type.compare(type.trimmed(), Qt::CaseInsensitive) == 0
            && document.series.compare(series.trimmed(), Qt::CaseInsensitive) == 0
            && document.number == number.trimmed())
            source = &document;
    }
    if (!source)
        return QStringLiteral("Documento não encontrado: %1 %2/%3").arg(type, series, number);
    Ticket *target = ticket.trimmed() == u"0" ? &_openTicketFor(table) : _ticket(ticket);
    if (!target)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    for (Line line : source->lines) {
        line.number = target->nextLine++;
        target->lines.append(line);
    }
    *resultTicket = target->number;
    return {};
}

QString DemoPos::discount(const QString &ticket, qint64 percentScaled, qint64 amountCents)
{
    Ticket *open = _ticket(ticket);
    if (!open)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    qint64 gross = 0;
    for (const Line &line : open->lines)
        gross += line.grossCents();
    if (percentScaled < 0 || percentScaled > 100 * 100000 || amountCents < 0 || amountCents > gross)
        return QStringLiteral("Desconto inválido.");
    // A discount replaces the ticket's earlier one. A percentage is of the
    // ticket's total, rounded once (10 % of 7,40 is 0,74 however many
    // lines make it), and shared out as an amount is.
    const qint64 discount = percentScaled > 0 ? _roundDiv(gross * percentScaled, 100 * 100000) : amountCents;
    qint64 left = discount;
    qsizetype last = -1;
    for (qsizetype i = 0; i < open->lines.size(); ++i) {
        Line &line = open->lines[i];
        line.discountCents = gross > 0 ? _roundDiv(discount * line.grossCents(), gross) : 0;
        left -= line.discountCents;
        if (line.grossCents() > 0)
            last = i;
    }
    // The cents lost to rounding go to the last line that can take them.
    if (last >= 0)
        open->lines[last].discountCents += left;
    return {};
}

QString DemoPos::join(const QString &destination, const QStringList &sources)
{
    Ticket *target = _ticket(destination);
    if (!target)
        return QStringLiteral("Talão não encontrado: %1").arg(destination);
    for (const QString &source : sources) {
        if (source == destination || !_ticket(source))
            return QStringLiteral("Talão não encontrado: %1").arg(source);
    }
    for (const QString &source : sources) {
        for (Line line : _ticket(source)->lines) {
            line.number = target->nextLine++;
            target->lines.append(line);
        }
        _tickets.removeIf([&](const Ticket &ticket) { return ticket.number == source; });
        target = _ticket(destination); // the list moved
    }
    return {};
}

QString DemoPos::setCustomer(const QString &ticket, const QString &entity, const QString &vat)
{
    Ticket *open = _ticket(ticket);
    if (!open)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    Customer customer{entity.trimmed(), vat.trimmed(), {}};
    if (customer.entity == u"0")
        customer.entity.clear();
    if (const std::optional<Row> known = this->customer(customer.entity, customer.vat)) {
        customer.name = known->value(u"Nome");
        if (customer.vat.isEmpty())
            customer.vat = known->value(u"Contribuinte");
    } else if (!customer.vat.isEmpty()) {
        customer.name = QStringLiteral("Consumidor final");
    }
    open->customer = customer;
    return {};
}

QString DemoPos::clearPayments(const QString &ticket)
{
    Ticket *open = _ticket(ticket);
    if (!open)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    open->payments.clear();
    return {};
}

QString DemoPos::addPayment(const QString &ticket, const Payment &payment)
{
    Ticket *open = _ticket(ticket);
    if (!open)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    if (payment.type.trimmed().isEmpty() || payment.cents < 0)
        return QStringLiteral("Pagamento inválido.");
    open->payments.append(payment);
    return {};
}

DemoPos::CloseResult DemoPos::closeTicket(const QString &number, const CloseRequest &request)
{
    CloseResult result;
    Ticket *open = _ticket(number);
    if (!open || open->lines.isEmpty()) {
        result.error = QStringLiteral("Talão sem linhas: %1").arg(number);
        return result;
    }
    Document document;
    document.type = request.documentType.trimmed().isEmpty() ? _documentType : request.documentType.trimmed().toUpper();
    document.series = request.series.trimmed().isEmpty() ? _series : request.series.trimmed();
    if (!_book->knows(document.series)) {
        result.error = QStringLiteral("Série inexistente: %1").arg(document.series);
        return result;
    }
    document.paymentType = request.paymentType.trimmed().isEmpty() ? QStringLiteral("N")
                                                                   : request.paymentType.trimmed();
    document.table = open->table;
    document.customer = request.customer.entity.trimmed().isEmpty() && request.customer.vat.trimmed().isEmpty()
        ? open->customer
        : request.customer;
    if (!request.customerName.trimmed().isEmpty())
        document.customer.name = request.customerName.trimmed();
    if (document.customer.name.isEmpty() && !(document.customer.entity + document.customer.vat).trimmed().isEmpty()) {
        const std::optional<Row> known = customer(document.customer.entity, document.customer.vat);
        document.customer.name = known ? known->value(u"Nome") : QStringLiteral("Consumidor final");
    }
    document.email = request.email.trimmed();
    document.originalDocument = request.originalDocument;
    document.reason = request.reason;

    if (request.partialLines.isEmpty()) {
        document.lines = open->lines;
        document.payments = open->payments;
        open->lines.clear();
    } else {
        for (auto it = request.partialLines.begin(); it != request.partialLines.end(); ++it) {
            const auto line = std::find_if(open->lines.begin(), open->lines.end(),
                                           [&](const Line &candidate) { return candidate.number == it.key(); });
            if (line == open->lines.end() || it.value() <= 0 || it.value() > line->quantityThousandths) {
                result.error = QStringLiteral("Linha %1 inválida no fecho parcial.").arg(it.key());
                return result;
            }
        }
        for (auto it = request.partialLines.begin(); it != request.partialLines.end(); ++it) {
            Line &line = *std::find_if(open->lines.begin(), open->lines.end(),
                                       [&](const Line &candidate) { return candidate.number == it.key(); });
            Line taken = line;
            taken.quantityThousandths = it.value();
            taken.discountCents = _roundDiv(line.discountCents * it.value(), line.quantityThousandths);
            line.quantityThousandths -= taken.quantityThousandths;
            line.discountCents -= taken.discountCents;
            document.lines.append(taken);
        }
        open->lines.removeIf([](const Line &line) { return line.quantityThousandths == 0; });
        document.payments = request.payments;
    }
    if (document.payments.isEmpty())
        document.payments = {{document.paymentType, _paymentLabel(document.paymentType), document.totalCents()}};
    qint64 paid = 0;
    for (const Payment &payment : std::as_const(document.payments))
        paid += payment.cents;
    for (qsizetype i = document.payments.size() - 1; i >= 0 && paid > document.totalCents(); --i) {
        Payment &payment = document.payments[i];
        if (payment.type.trimmed().toUpper() != u"N")
            continue;
        const qint64 change = std::min(payment.cents, paid - document.totalCents());
        payment.cents -= change;
        document.changeCents += change;
        paid -= change;
    }

    const bool whole = open->lines.isEmpty();
    result.remainingTicket = whole ? QString() : open->number;
    document.ticket = whole ? open->number : _nextTicket();
    _dropIfEmpty(number);

    document.number = QString::number(_book->take(document.type, document.series));
    document.internalId = QString::number(_nextInternalId++);
    document.date = now();
    document.atcud = QStringLiteral("DEMO%1-%2").arg(document.series, document.number);
    const QByteArray signed_ = (document.date.toString(Qt::ISODate) + u';' + document.type + u' ' + document.series
                                + u'/' + document.number + u';'
                                + MoneyText::formatCentsWithPoint(document.totalCents()))
                                   .toUtf8();
    document.hash = QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Sha256).toBase64());
    _documents.append(document);

    result.document = document;
    result.issuedTicket = document.ticket;
    return result;
}

std::optional<Row> DemoPos::customer(const QString &entity, const QString &vat) const
{
    const QString code = entity.trimmed();
    const QString key = _vatKey(vat);
    for (const Row &row : _customers) {
        if (!code.isEmpty() && row.value(u"Entidade") == code)
            return row;
    }
    for (const Row &row : _customers) {
        if (!key.isEmpty() && _vatKey(row.value(u"Contribuinte")) == key)
            return row;
    }
    return std::nullopt;
}

QString DemoPos::saveCustomer(const Row &fields)
{
    QString code = fields.value(u"Entidade").trimmed();
    if (code.isEmpty() || code == u"0") {
        qint64 highest = 0;
        for (const Row &row : std::as_const(_customers))
            highest = qMax(highest, row.value(u"Entidade").toLongLong());
        code = QString::number(highest + 1);
    }
    Row saved = fields;
    saved.insert(QStringLiteral("Entidade"), code);
    for (Row &row : _customers) {
        if (row.value(u"Entidade") == code) {
            for (const auto &[name, value] : saved)
                row.insert(name, value);
            return code;
        }
    }
    _customers.append(saved);
    return code;
}

QString DemoPos::saveStock(const QString &reference, const QString &quantity, const QString &operation)
{
    const std::optional<qint64> amount = MoneyText::readScaled(quantity, 3);
    if (!amount)
        return QStringLiteral("Quantidade inválida: %1").arg(quantity);
    for (Article &article : _articles) {
        if (article.reference.compare(reference.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        // A goods receipt adds to the stock; a count sets it.
        if (operation.trimmed().compare(u"Entrance", Qt::CaseInsensitive) == 0)
            article.stockThousandths += *amount;
        else
            article.stockThousandths = *amount;
        article.stockTracked = true;
        return {};
    }
    return QStringLiteral("Artigo desconhecido: %1").arg(reference.trimmed());
}

QString DemoPos::addOrderLine(const Row &line)
{
    if (!article(line.value(u"Product")))
        return QStringLiteral("Artigo desconhecido: %1").arg(line.value(u"Product"));
    if (!customer(line.value(u"Entity")))
        return QStringLiteral("Cliente desconhecido: %1").arg(line.value(u"Entity"));
    if (MoneyText::readNumber(line.value(u"Qty")) <= 0)
        return QStringLiteral("Quantidade inválida.");
    _orderLines.append(line);
    return {};
}

std::optional<Row> DemoPos::closeOrder(const QString &entity, const QString &address)
{
    qint64 total = 0;
    int lines = 0;
    _orderLines.removeIf([&](const Row &line) {
        if (line.value(u"Entity") != entity.trimmed() || line.value(u"Address") != address.trimmed())
            return false;
        const qint64 gross = _roundDiv(MoneyText::readScaled(line.value(u"Qty"), 3).value_or(0)
                                           * MoneyText::readCentsOr0(line.value(u"Price")),
                                       1000);
        const qint64 discount = MoneyText::readScaled(line.value(u"Discount"), 2).value_or(0);
        total += gross - _roundDiv(gross * discount, 10000);
        ++lines;
        return true;
    });
    if (lines == 0)
        return std::nullopt;
    return Row{{"Documento", QStringLiteral("ENC %1").arg(_nextOrderNumber++)},
               {"Tipo_Documento", "ENC"},
               {"Total", MoneyText::formatCents(total)}};
}
