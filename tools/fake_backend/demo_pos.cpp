/*
 * Runs the demo shop's till in memory: lines gather on a table's ticket, and closing it, in whole
 * or in part, issues a numbered document through the shared company. Pending entries reuse the
 * ticket code on a second list, and order lines wait in a third until one customer's order is
 * issued. Money is kept in whole cents and quantities in thousandths, so discounts are split by
 * rounding with the remainder kept on a line. Operations that return a string give an empty one on
 * success. Ticket pointers and references point into a list and must be looked up again once it
 * changes.
 */
#include "demo_pos.h"

#include "support/money_text.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

// a / b rounded half away from zero; b > 0.
qint64 _roundDiv(qint64 a, qint64 b)
{
    // Integer division cuts toward zero, so a negative value is negated, rounded and negated back:
    // 5 / 2 gives 3 and -5 / 2 gives -3.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// Names a payment that closeTicket adds by itself. A code without a label here is shown as it is,
// in upper case.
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

qint64 DemoPos::Ticket::totalCents() const
{
    qint64 total = 0;
    for (const Line &line : lines)
        total += line.totalCents();
    return total;
}

// A blank or missing type or series leaves the member's default in place. The series has to be
// settled before it is registered below.
DemoPos::DemoPos(std::shared_ptr<DemoCompany> company, const QJsonObject &data) : _company(std::move(company))
{
    if (const QString type = data.value(QStringLiteral("documentType")).toString().trimmed(); !type.isEmpty())
        _documentType = type.toUpper();
    if (const QString series = data.value(QStringLiteral("series")).toString().trimmed(); !series.isEmpty())
        _series = series;
    // closeTicket refuses a series the book does not know, so the shop's own one is entered before
    // any ticket can be closed.
    _company->seriesBook()->add(
        {_series, QStringLiteral("Série ") + _series, {}, QDate::currentDate().toString(Qt::ISODate)});
    // A missing count means 12 tables, and other values are held between 1 and 999.
    _tableCount = qBound(1, data.value(QStringLiteral("tables")).toInt(12), 999);
    _nextTicketNumber = qMax<qint64>(1, data.value(QStringLiteral("firstTicket")).toInteger(101));
    const QJsonObject lookups = data.value(QStringLiteral("lookups")).toObject();
    // Each key becomes a lookup table of its own; a value that is not an array gives an empty one.
    for (auto it = lookups.begin(); it != lookups.end(); ++it) {
        RowList rows;
        for (const QJsonValue &entry : it.value().toArray())
            rows.append(Row::fromJson(entry.toObject()));
        _lookups.insert(it.key(), rows);
    }
}

std::shared_ptr<DemoPos> DemoPos::fromJson(const QJsonObject &root)
{
    return std::make_shared<DemoPos>(DemoCompany::fromJson(root), root.value(QStringLiteral("pos")).toObject());
}

// The table name must match exactly, without trimming. The pointer is null when the table has no
// ticket, and it goes stale once tickets are added or removed.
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
    // The cast lets the const lookup share the search below; the caller still gets a const
    // pointer.
    return const_cast<DemoPos *>(this)->_ticket(number);
}

// Spaces around the number are ignored here, unlike the table lookup above.
DemoPos::Ticket *DemoPos::_ticket(const QString &number)
{
    for (Ticket &ticket : _tickets) {
        if (ticket.number == number.trimmed())
            return &ticket;
    }
    return nullptr;
}

QStringList DemoPos::tables() const
{
    QStringList tables;
    // Table 0 comes on top of the configured count, so 12 tables give 13 names, from 0 to 12.
    for (int table = 0; table <= _tableCount; ++table)
        tables.append(QString::number(table));
    return tables;
}

QString DemoPos::_nextTicket()
{
    return QString::number(_nextTicketNumber++);
}

// Finds the table's ticket or opens one, which uses up a ticket number. The reference holds until
// the ticket list next changes, so callers finish with it first.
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
            // The number is copied because the pointer leads into the list that the removal
            // rearranges. R on a table without a ticket still counts as success.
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
        // Goes from the newest line back, so the latest additions come off first: with lines of 2
        // and then 3 units, taking 4 removes the second line and leaves 1 unit on the first. The
        // backward walk also keeps the remaining indexes valid after a removal.
        for (qsizetype i = open ? open->lines.size() - 1 : -1; i >= 0 && left > 0; --i) {
            Line &line = open->lines[i];
            if (line.reference.compare(reference.trimmed(), Qt::CaseInsensitive) != 0)
                continue;
            const qint64 taken = qMin(left, line.quantityThousandths);
            // The discount shrinks in proportion and must be worked out before the quantity is
            // reduced. With 100 cents on 3 units, taking 1 removes 33 and leaves 67; taking the
            // whole line removes it all.
            line.discountCents -= _roundDiv(line.discountCents * taken, line.quantityThousandths);
            line.quantityThousandths -= taken;
            left -= taken;
            if (line.quantityThousandths == 0)
                open->lines.removeAt(i);
        }
        // Nothing was taken, either for lack of a ticket or of a matching line, so the ticket
        // pointer is not null past this point. Asking for more than the ticket holds takes what
        // there is and succeeds.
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
    // The upper limit of 10000 hundredths is 100 %.
    if (!percent || *percent < 0 || *percent > 10000)
        return QStringLiteral("Desconto inválido: %1").arg(discount);
    const Article *known = named;
    // An article missing from the list can still be sold if a price is given. A price of 0 asks
    // for the list price, which needs a known article.
    if (!known && *given == 0)
        return QStringLiteral("Artigo desconhecido: %1").arg(reference.trimmed());

    // The ticket is opened after the checks, so a refused line neither leaves an empty ticket nor
    // uses up a number.
    Ticket &ticket = _openTicketFor(table);
    Line line;
    line.number = ticket.nextLine++;
    line.reference = known ? known->reference : reference.trimmed();
    line.description = known ? known->description : reference.trimmed();
    line.category = known ? known->category : QString();
    line.vatRate = known ? known->vatRate : 23;
    line.law = known ? known->law : QString();
    line.quantityThousandths = quantity * 1000;
    // The list price is read just when the given price is 0, and the check above ensures that the
    // article is known then.
    line.unitCents = *given > 0 ? *given : known->priceCents;
    // At 10 % the scaled value is 1000, so a gross of 740 cents gives 740 * 1000 / 10000 = 74
    // cents.
    line.discountCents = _roundDiv(line.grossCents() * *percent, 10000);
    ticket.lines.append(line);
    return {};
}

// Finds the table's pending entry, or null. The pointer is good until the entries change.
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
    // insert and its helpers work on the ticket list, so the entries take its place during the
    // call. Every way out of insert returns here, error or not, and the second swap restores both
    // lists.
    _tickets.swap(_entries);
    const QString error = insert(command, table, reference, quantity, price, discount);
    _tickets.swap(_entries);
    // Opening an entry advances the counter, so it is set back and the next real ticket leaves no
    // gap.
    _nextTicketNumber = nextTicket;
    return error;
}

// Moves the table's pending lines onto its ticket, opening one if needed. The committed list, when
// asked for, holds the lines with their entry numbers and not those they get on the ticket.
QString DemoPos::commitEntry(const QString &table, QList<Line> *committed)
{
    const Ticket *pending = entry(table);
    if (!pending || pending->lines.isEmpty())
        return QStringLiteral("A mesa %1 não tem entrada por registar.").arg(table);
    // Copied before the entry is removed, since the pointer leads into the list being changed.
    const QList<Line> lines = pending->lines;
    _entries.removeIf([&](const Ticket &entry) { return entry.table == table; });
    Ticket &ticket = _openTicketFor(table);
    for (Line line : lines) {
        // Renumbered from the ticket's own counter, because a partial close finds lines by number
        // and they must not clash.
        line.number = ticket.nextLine++;
        ticket.lines.append(line);
    }
    if (committed)
        *committed = lines;
    return {};
}

// Puts a document's lines on a ticket, behind those already there. The result pointer must not be
// null and is written on success alone.
QString DemoPos::copy(const QString &ticket, const QString &table, const QString &type, const QString &series,
                      const QString &number, QString *resultTicket)
{
    const Document *source = _company->documentNumbered(type, series, number);
    if (!source)
        return QStringLiteral("Documento não encontrado: %1 %2/%3").arg(type, series, number);
    // A copy first: opening a ticket may not move the document, but the
    // lines are the ticket's own from here on.
    const QList<Line> lines = source->lines;
    // Ticket 0 means the table's ticket, opened when there is none; another number must belong to
    // an existing ticket.
    Ticket *target = ticket.trimmed() == u"0" ? &_openTicketFor(table) : _ticket(ticket);
    if (!target)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    for (Line line : lines) {
        // A line of the back office, priced without VAT, sells at its
        // price with VAT.
        if (!line.taxIncluded) {
            // The total is read before the flag changes how the line is priced. The unit price is
            // then derived from it and the discount absorbs the rounding: 3 units totalling 1000
            // cents get a unit price of 333, and the difference goes into the discount, which can
            // be negative.
            const qint64 total = line.totalCents();
            line.taxIncluded = true;
            line.unitCents = line.quantityThousandths > 0
                ? (total * 1000 + line.quantityThousandths / 2) / line.quantityThousandths
                : total;
            line.discountCents = line.grossCents() - total;
            // The old percentage is already contained in the total, so it is cleared to keep it
            // from counting twice.
            line.discountHundredths = 0;
        }
        line.number = target->nextLine++;
        target->lines.append(line);
    }
    *resultTicket = target->number;
    return {};
}

// Spreads one discount over the ticket's lines by their gross value. A percentage above 0 takes
// precedence over the amount, and 0 for both removes the discount.
QString DemoPos::discount(const QString &ticket, qint64 percentScaled, qint64 amountCents)
{
    Ticket *open = _ticket(ticket);
    if (!open)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    qint64 gross = 0;
    for (const Line &line : open->lines)
        gross += line.grossCents();
    // The percentage is scaled by 100000, so 10 % arrives as 1000000 and the limit is 100 %. The
    // amount may not exceed the gross.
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
        // Three lines of 100 cents sharing 50 get 17 each, which is 51, so the remainder is -1 and
        // the last line ends with 16. Sharing 100 gives 33 each and leaves 1 over, making the last
        // 34.
        line.discountCents = gross > 0 ? _roundDiv(discount * line.grossCents(), gross) : 0;
        left -= line.discountCents;
        // Lines without value are passed over, so the remainder does not land on one; the index
        // stays -1 when no line has any.
        if (line.grossCents() > 0)
            last = i;
    }
    // The cents lost to rounding go to the last line that can take them.
    if (last >= 0)
        open->lines[last].discountCents += left;
    return {};
}

// Moves the lines of the source tickets to the destination and drops the sources. The destination
// keeps its own customer and payments; those of a source go with it.
QString DemoPos::join(const QString &destination, const QStringList &sources)
{
    Ticket *target = _ticket(destination);
    if (!target)
        return QStringLiteral("Talão não encontrado: %1").arg(destination);
    // All sources are checked before the first line moves, so an unknown number leaves the tickets
    // as they were.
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

// Replaces the ticket's customer. An entity of 0 stands for none, and one missing from the
// customer list is kept without a name unless a tax number came with it.
QString DemoPos::setCustomer(const QString &ticket, const QString &entity, const QString &vat)
{
    Ticket *open = _ticket(ticket);
    if (!open)
        return QStringLiteral("Talão não encontrado: %1").arg(ticket);
    Customer customer{entity.trimmed(), vat.trimmed(), {}};
    if (customer.entity == u"0")
        customer.entity.clear();
    // The local variable hides the lookup of the same name, hence the explicit this. A tax number
    // that was typed is kept over the listed one.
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

// Records a payment without comparing it with the total; closeTicket settles any excess. These
// payments count when the whole ticket is closed, while a partial close takes its payments from
// the request.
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

// Turns all or some of a ticket's lines into an issued document. Each error return comes before
// the ticket is first changed, so a refused close can be tried again.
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
    if (!_company->seriesBook()->knows(document.series)) {
        result.error = QStringLiteral("Série inexistente: %1").arg(document.series);
        return result;
    }
    document.paymentType = request.paymentType.trimmed().isEmpty() ? QStringLiteral("N")
                                                                   : request.paymentType.trimmed();
    document.table = open->table;
    // The request's customer replaces the ticket's as a whole, and just when it carries an entity
    // or a tax number.
    document.customer = request.customer.entity.trimmed().isEmpty() && request.customer.vat.trimmed().isEmpty()
        ? open->customer
        : request.customer;
    // A tax number of the company's list names its customer.
    const std::optional<Row> known = (document.customer.entity + document.customer.vat).trimmed().isEmpty()
        ? std::nullopt
        : customer(document.customer.entity, document.customer.vat);
    // The entity is filled in from the tax number when it is missing, except for 999999990, which
    // stays without one.
    if (known && document.customer.entity.isEmpty() && document.customer.vat != u"999999990") {
        document.customer.entity = known->value(u"Entidade");
        document.customer.vat = known->value(u"Contribuinte");
    }
    if (!request.customerName.trimmed().isEmpty())
        document.customer.name = request.customerName.trimmed();
    // A sale with neither entity nor tax number keeps an empty name.
    if (document.customer.name.isEmpty() && !(document.customer.entity + document.customer.vat).trimmed().isEmpty())
        document.customer.name = known ? known->value(u"Nome") : QStringLiteral("Consumidor final");
    document.email = request.email.trimmed();
    document.originalDocument = request.originalDocument;
    document.reason = request.reason;

    // No chosen lines means the whole ticket. Emptying its line list is what marks it as fully
    // closed further down.
    if (request.partialLines.isEmpty()) {
        document.lines = open->lines;
        document.payments = open->payments;
        open->lines.clear();
    } else {
        // A first pass checks every line number and quantity, so that the second one can split
        // lines without stopping halfway.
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
            // The discount moves in proportion and the rest stays, so the two parts add up to the
            // old one: of 100 cents on 3 units, closing 1 takes 33 and leaves 67. It needs the
            // quantity from before the subtraction below.
            taken.discountCents = _roundDiv(line.discountCents * it.value(), line.quantityThousandths);
            line.quantityThousandths -= taken.quantityThousandths;
            line.discountCents -= taken.discountCents;
            document.lines.append(taken);
        }
        open->lines.removeIf([](const Line &line) { return line.quantityThousandths == 0; });
        document.payments = request.payments;
    }
    // With no payment recorded, the document counts as paid in full by its payment type.
    if (document.payments.isEmpty())
        document.payments = {{document.paymentType, _paymentLabel(document.paymentType), document.totalCents()}};
    qint64 paid = 0;
    for (const Payment &payment : std::as_const(document.payments))
        paid += payment.cents;
    // Change comes out of payments of type N, the last one first. For a total of 740, an N payment
    // of 1000 is stored as 740 with 260 change; an excess from other types stays in their amounts.
    for (qsizetype i = document.payments.size() - 1; i >= 0 && paid > document.totalCents(); --i) {
        Payment &payment = document.payments[i];
        if (payment.type.trimmed().toUpper() != u"N")
            continue;
        const qint64 change = std::min(payment.cents, paid - document.totalCents());
        payment.cents -= change;
        document.changeCents += change;
        paid -= change;
    }

    // A full close passes the ticket's number to the document. After a partial one the ticket
    // keeps its number for the remaining lines and the document takes a new one.
    const bool whole = open->lines.isEmpty();
    result.remainingTicket = whole ? QString() : open->number;
    document.ticket = whole ? open->number : _nextTicket();
    // Both numbers are read above because this can remove the ticket, after which its pointer must
    // not be used.
    _dropIfEmpty(number);

    document.origin = QStringLiteral("pos");
    document.date = now();
    document.due = document.date.date();
    // Issued now: numbered the next of its type and series, its ATCUD the
    // series' code and that number.
    Document &issued = _company->issue(std::move(document));
    const QByteArray signed_ = (issued.date.toString(Qt::ISODate) + u';' + issued.numberText() + u';'
                                + MoneyText::formatCentsWithPoint(issued.totalCents()))
                                   .toUtf8();
    // The digest covers date, document number and total, so it is made after issuing has set the
    // number, and stored in the issued document itself.
    issued.hash = QString::fromLatin1(QCryptographicHash::hash(signed_, QCryptographicHash::Sha256).toBase64());

    result.document = issued;
    result.issuedTicket = issued.ticket;
    return result;
}

// Changes the article's stock in thousandths, so 2.5 units are 2500. An operation other than
// Entrance, even an empty one, sets the stock, and either way the article is tracked from then on.
QString DemoPos::saveStock(const QString &reference, const QString &quantity, const QString &operation)
{
    const std::optional<qint64> amount = MoneyText::readScaled(quantity, 3);
    if (!amount)
        return QStringLiteral("Quantidade inválida: %1").arg(quantity);
    if (Article *article = _company->article(reference)) {
        // A goods receipt adds to the stock; a count sets it.
        if (operation.trimmed().compare(u"Entrance", Qt::CaseInsensitive) == 0)
            article->stockThousandths += *amount;
        else
            article->stockThousandths = *amount;
        article->stockTracked = true;
        return {};
    }
    return QStringLiteral("Artigo desconhecido: %1").arg(reference.trimmed());
}

Row DemoPos::stockDocument(const QString &operation)
{
    const QString type = operation.trimmed().compare(u"Entrance", Qt::CaseInsensitive) == 0 ? QStringLiteral("GRE")
                                                                                             : QStringLiteral("INV");
    // Numbered after the company's documents of its type in the shop's
    // series; it stays open, so later lines go into the same one.
    int &number = _stockDocuments[type];
    // Zero marks a type not numbered yet; later calls reuse the number found now. If the series
    // holds documents 4 and 7 of the type, this one is 8, and without any it is 1. A number that
    // is not numeric reads as 0 and has no effect.
    if (number == 0) {
        number = 1;
        for (const Document &document : _company->documents()) {
            if (document.type == type && document.series == _series)
                number = std::max(number, document.number.toInt() + 1);
        }
    }
    return Row{{"Tipo_Documento", type}, {"Serie", _series}, {"Documento", QString::number(number)}};
}

// Lines for all customers wait in one list, told apart by entity and address when closeOrder
// collects them. The address is not checked here.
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

// Issues the waiting lines of one customer and address as a single order and leaves the others
// waiting.
std::optional<Row> DemoPos::closeOrder(const QString &entity, const QString &address)
{
    Document order;
    order.type = QStringLiteral("ENC");
    order.series = _series;
    order.origin = QStringLiteral("vendedor");
    order.date = now();
    order.due = order.date.date();
    // The predicate does two jobs: a matching line is added to the order, and returning true takes
    // it off the waiting list.
    _orderLines.removeIf([&](const Row &line) {
        if (line.value(u"Entity") != entity.trimmed() || line.value(u"Address") != address.trimmed())
            return false;
        // The article is looked up again for its current details; if it is no longer found, the
        // line falls back on the reference as ordered and a VAT rate of 23.
        const Article *article = _company->article(line.value(u"Product"));
        Line made;
        made.number = int(order.lines.size()) + 1;
        made.reference = article ? article->reference : line.value(u"Product");
        made.description = article ? article->description : line.value(u"Product");
        made.category = article ? article->category : QString();
        made.unit = article ? article->unit : QString();
        made.vatRate = article ? article->vatRate : 23;
        made.law = article ? article->law : QString();
        made.quantityThousandths = MoneyText::readScaled(line.value(u"Qty"), 3).value_or(0);
        made.unitCents = MoneyText::readCentsOr0(line.value(u"Price"));
        const qint64 discount = MoneyText::readScaled(line.value(u"Discount"), 2).value_or(0);
        // The discount is in hundredths of a percent: 5 % is 500, so a gross of 2000 cents gives
        // 100.
        made.discountCents = _roundDiv(made.grossCents() * discount, 10000);
        order.lines.append(made);
        return true;
    });
    // Returning before the issue means that an order without lines creates no document.
    if (order.lines.isEmpty())
        return std::nullopt;
    // A customer missing from the list leaves the order with just the entity, without name or tax
    // number.
    if (const std::optional<Row> known = _company->customer(entity, {}))
        order.customer = {known->value(u"Entidade"), known->value(u"Contribuinte"), known->value(u"Nome")};
    else
        order.customer.entity = entity.trimmed();
    order.header.insert(QStringLiteral("Morada"), address.trimmed());
    const Document &issued = _company->issue(std::move(order));
    return Row{{"Documento", issued.numberText()},
               {"Tipo_Documento", issued.type},
               {"Total", MoneyText::formatCents(issued.totalCents())}};
}
