#include "demo_finance.h"

#include "demo_pos_customers.h"
#include "demo_report_page.h"
#include "demo_shop_profile.h"
#include "demo_sign_in.h"
#include "demo_store.h"
#include "fake_backend.h"

#include <QHash>
#include <algorithm>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <memory>

namespace {

using Request = FakeBackend::Request;

struct Customer {
    QString code;
    QString name;
    QString street;
};

// The customers of the customer list who buy on credit.
QList<Customer> _customersOf(const RowList &list, const QStringList &codes)
{
    QList<Customer> customers;
    for (const QString &code : codes) {
        for (const Row &row : list) {
            if (row.value(u"Entidade") != code)
                continue;
            customers.append({code, row.value(u"Nome"), demoCustomerAddress(row)});
        }
    }
    return customers;
}

// One open item of a customer: what is still owed on a document.
struct Item {
    int document = 0;
    int sequence = 0;
    QString type; // "FT", "NC", "FS"
    QDate date;
    QDate due;
    qint64 total = 0; // cents, signed
    qint64 owed = 0;
    QString kind = QStringLiteral("documentos");
    QString classCode = QStringLiteral("A");
};

struct Movement {
    int document = 0;
    QDate date;
    QString type; // "FT", "NC", "RC"
    qint64 debit = 0;
    qint64 credit = 0;
    bool cancelled = false;
    bool settled = false;
    QString reason;
    // The receipt that settles the document, wholly or in part: a real
    // server refuses to cancel it while the receipt stands.
    int receipt = 0;
    // A receipt's: the documents it settles and how much of each.
    QList<std::pair<int, qint64>> settles;
};

struct Receipt {
    QString entity;
    int document = 0;
    qint64 total = 0;
};

struct Finance {
    QList<Customer> customers;
    QHash<QString, QList<Item>> items;
    QHash<QString, QList<Movement>> movements;
    QHash<QString, RowList> payments; // by session
    QHash<QString, QList<std::pair<QString, qint64>>> prepared; // by session: "document|sequence", cents
    QList<Receipt> receipts;
    int nextReceipt = 7001;
    // The number each document (by its internal key) takes in its type's
    // series A of the company's book.
    std::shared_ptr<DemoSeriesBook> book;
    QHash<int, int> numbers;
};

QString _money(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

qint64 _cents(const QString &text)
{
    QString compact = text.trimmed();
    if (compact.contains(u',')) {
        compact.remove(u'.');
        compact.replace(u',', u'.');
    }
    const bool negative = compact.startsWith(u'-');
    if (negative)
        compact.remove(0, 1);
    const QString whole = compact.section(u'.', 0, 0);
    const QString fraction = (compact.section(u'.', 1, 1) + QStringLiteral("00")).left(2);
    const qint64 value = whole.toLongLong() * 100 + fraction.toLongLong();
    return negative ? -value : value;
}

QString _day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// A deterministic spread of amounts and days for the demo.
quint32 _next(quint32 &seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffff;
}

// "Fatura FT A/12": a document of the ledger as every screen names it.
QString _describe(const Finance &finance, const QString &type, int document)
{
    const QString name = type == u"NC"   ? QStringLiteral("Nota de crédito")
                         : type == u"RC" ? QStringLiteral("Recibo")
                                         : QStringLiteral("Fatura");
    return QStringLiteral("%1 %2 A/%3").arg(name, type).arg(finance.numbers.value(document));
}

QString _itemDescription(const Finance &finance, const Item &item)
{
    return _describe(finance, item.type, item.document);
}

QString _description(const Finance &finance, const Movement &movement)
{
    return _describe(finance, movement.type, movement.document);
}

// A document of the sample ledger: numbered in the company's book, by its
// date, when the book settles.
void _reserve(const std::shared_ptr<Finance> &finance, const QString &type, int document, const QDate &date)
{
    finance->book->reserve(type, QStringLiteral("A"), QDateTime(date, QTime(0, 0)),
                           [finance, document](int number) { finance->numbers.insert(document, number); });
}

// One ledger per customer: every invoice, credit note and receipt is a
// movement of the current account, and what is still owed on them is the
// debt list, so both screens add up to the same balance.
void _seed(const std::shared_ptr<Finance> &shared, const QDate &today)
{
    Finance &finance = *shared;
    int document = 5000;
    for (int c = 0; c < finance.customers.size(); ++c) {
        const Customer &customer = finance.customers[c];
        quint32 seed = 7919u * quint32(c + 1);
        QList<Movement> &movements = finance.movements[customer.code];
        QList<Item> &items = finance.items[customer.code];
        // A receipt of the given documents.
        const auto receipt = [&](const QDate &day, const QList<std::pair<int, qint64>> &paid) {
            ++document;
            qint64 cents = 0;
            for (const auto &[settled, part] : paid)
                cents += part;
            Movement made{document, day, QStringLiteral("RC"), 0, cents, false, true, {}};
            made.settles = paid;
            movements.append(made);
            _reserve(shared, QStringLiteral("RC"), document, day);
            for (Movement &movement : movements) {
                for (const auto &[settled, part] : paid) {
                    if (movement.document == settled)
                        movement.receipt = document;
                }
            }
        };
        // The months before the open items: two invoices a month, settled
        // by a receipt of both.
        for (int month = 12; month >= 7; --month) {
            QList<std::pair<int, qint64>> invoices;
            for (int half = 0; half < 2; ++half) {
                const QDate day = today.addMonths(-month).addDays(-int(_next(seed) % 12) - half * 14);
                const qint64 amount = 2000 + qint64(_next(seed) % 60000);
                ++document;
                movements.append({document, day, QStringLiteral("FT"), amount, 0, false, true, {}});
                _reserve(shared, QStringLiteral("FT"), document, day);
                invoices.append({document, amount});
            }
            receipt(today.addMonths(-month).addDays(5), invoices);
        }

        // 15 to 25 open items over the last 200 days: mostly invoices, some
        // credit notes, some paid in part; one invoice in two instalments
        // within the month.
        const int count = 15 + int(_next(seed) % 11);
        for (int i = 0; i < count; ++i) {
            Item item;
            item.document = ++document;
            const bool credit = i % 7 == 3;
            item.type = credit ? QStringLiteral("NC") : QStringLiteral("FT");
            item.date = today.addDays(-int(_next(seed) % 200) - 1);
            item.due = item.date.addDays(30);
            item.total = (credit ? -1 : 1) * (1500 + qint64(_next(seed) % 45000));
            item.owed = i % 4 == 1 && !credit ? item.total / 2 : item.total;
            item.classCode = QString(QChar(u'A' + int(_next(seed) % 4)));
            items.append(item);
            movements.append({item.document, item.date, item.type, credit ? 0 : item.total, credit ? -item.total : 0,
                              false, false, {}});
            _reserve(shared, item.type, item.document, item.date);
            if (item.owed != item.total)
                receipt(std::min(item.date.addDays(10), today), {{item.document, item.total - item.owed}});
        }
        Item first{++document, 1, QStringLiteral("FT"), today.addDays(-12), today.addDays(-2), 36000, 18000};
        Item second = first;
        second.sequence = 2;
        second.due = today.addDays(28);
        items << first << second;
        movements.append({first.document, first.date, first.type, first.total, 0, false, false, {}});
        _reserve(shared, first.type, first.document, first.date);
        // The other kinds of list, a trade bill and a sale, are views of the
        // newest whole invoice: paying one settles the invoice.
        const Item newest = *std::max_element(items.cbegin(), items.cend(), [](const Item &a, const Item &b) {
            const bool aWhole = a.type == u"FT" && a.sequence == 0;
            const bool bWhole = b.type == u"FT" && b.sequence == 0;
            return aWhole != bWhole ? bWhole : a.date < b.date;
        });
        for (const char *kind : {"duplicatas", "vendas"}) {
            Item other = newest;
            other.kind = QString::fromLatin1(kind);
            items << other;
        }
        std::stable_sort(movements.begin(), movements.end(),
                         [](const Movement &a, const Movement &b) { return a.date < b.date; });
        std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
            return a.date != b.date ? a.date < b.date : a.sequence < b.sequence;
        });
    }
}

// A description in the session's language, as a real server writes its
// captions: the Portuguese one, or its English words.
QString _inLanguage(QString description, bool english)
{
    static const QList<std::pair<QString, QString>> words{
        {"Nota de crédito ", "Credit note "}, {"Fatura ", "Invoice "}, {"Recibo ", "Receipt "},
        {" (prestação ", " (instalment "},   {" (anulado)", " (cancelled)"}, {"Saldo anterior", "Previous balance"}};
    if (english) {
        for (const auto &[portuguese, inEnglish] : words)
            description.replace(portuguese, inEnglish);
    }
    return description;
}

bool _english(const FakeBackend &backend, const Request &request)
{
    const QString language = demoSessionLanguage(backend, request.session).trimmed().toUpper();
    return language == u"GB" || language == u"US" || language.startsWith(u"EN");
}

Row _itemRow(const Finance &finance, const Item &item, const QString &kind, bool english)
{
    QString description = _itemDescription(finance, item);
    if (item.sequence > 0)
        description += QStringLiteral(" (prestação %1)").arg(item.sequence);
    return Row{{"Documento", QString::number(item.document)},
               {"Sequencia", QString::number(item.sequence)},
               {"Sistema", "0"},
               {"Data", _day(item.date)},
               {"Data_Documento", _day(item.date)},
               {"Data_Vencimento", _day(item.due)},
               {"Data_Protesto", kind == u"duplicatas" ? _day(item.due.addDays(15)) : QString()},
               {"Descricao", _inLanguage(description, english)},
               {"Valor_Total", _money(item.total)},
               {"Valor_Divida", _money(item.owed)},
               {"Classe", item.classCode}};
}

// The open items of a period; with "documentos", items before the start
// make one opening-balance row at the top.
RowList _debtRows(const Finance &finance, const Request &request, bool english)
{
    const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
    const QString kind = request.elementText(QStringLiteral("Ver")).trimmed();
    const QDate start = QDate::fromString(request.elementText(QStringLiteral("Data_Inicio")).left(10), Qt::ISODate);
    const QDate end = QDate::fromString(request.elementText(QStringLiteral("Data_Fim")).left(10), Qt::ISODate);
    RowList rows;
    qint64 before = 0;
    for (const Item &item : finance.items.value(entity)) {
        if (item.kind != kind || item.owed == 0 || item.date > end)
            continue;
        if (item.date < start)
            before += item.owed;
        else
            rows.append(_itemRow(finance, item, kind, english));
    }
    if (before != 0 && kind == u"documentos") {
        rows.prepend(Row{{"Documento", "-1"},
                         {"Sequencia", "0"},
                         {"Sistema", "1"},
                         {"Data", _day(start.addDays(-1))},
                         {"Descricao", _inLanguage(QStringLiteral("Saldo anterior"), english)},
                         {"Valor_Divida", _money(before)}});
    }
    return rows;
}

Row _printRow(const FakeBackend &backend, const Request &request, const QString &path)
{
    return Row{{"Servidor", QStringLiteral("127.0.0.1:%1%2").arg(backend.port()).arg(path)},
               {"Sessao", request.session},
               {"Empresa", demoSessionCompany(backend, request.session, QStringLiteral("1"))},
               {"Pais", "PT"},
               {"Utilizador", "demo"},
               {"Codigo_Lingua", "PT"},
               {"Entidade", request.elementText(QStringLiteral("Entidade"))},
               {"Data_Inicio", request.elementText(QStringLiteral("Data_Inicio"))},
               {"Data_Fim", request.elementText(QStringLiteral("Data_Fim"))},
               {"Moeda", request.elementText(QStringLiteral("Moeda"))},
               {"Morada", request.elementText(QStringLiteral("Morada"))}};
}

QString _customerName(const Finance &finance, const QString &code)
{
    for (const Customer &customer : finance.customers) {
        if (customer.code == code)
            return customer.name;
    }
    return code;
}

FakeBackend::Reply _pdfReply(const QStringList &lines)
{
    return DemoReportPage::pdfReply(DemoReportPage::textPdf(lines));
}

QUrlQuery _query(const Request &request)
{
    const QString target = QString::fromUtf8(request.path);
    return QUrlQuery(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
}

void _installDebts(FakeBackend &backend, std::shared_ptr<Finance> finance)
{
    FakeBackend *server = &backend;
    backend.setResponder(QStringLiteral("DebtReceipt.Entity.Query"), [finance](const Request &) {
        RowList rows;
        for (const Customer &customer : finance->customers)
            rows.append(Row{{"Entidade", customer.code}, {"Nome", customer.name}});
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Query"), [finance, server](const Request &request) {
        return _rows(_debtRows(*finance, request, _english(*server, request)));
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Print.Query"), [server](const Request &request) {
        return _rows({_printRow(*server, request, QStringLiteral("/debt.aspx"))});
    });
    backend.setGetResponder(QStringLiteral("/debt.aspx"), [finance](const Request &request) {
        const QUrlQuery query = _query(request);
        const QString entity = query.queryItemValue(QStringLiteral("ent"));
        QStringList lines{QStringLiteral("Extrato de dívida"), _customerName(*finance, entity),
                          QStringLiteral("Período: %1 a %2")
                              .arg(query.queryItemValue(QStringLiteral("i")), query.queryItemValue(QStringLiteral("f"))),
                          QString()};
        qint64 total = 0;
        for (const Item &item : finance->items.value(entity)) {
            if (item.kind != u"documentos" || item.owed == 0)
                continue;
            lines << QStringLiteral("%1  %2 A/%3  %4")
                         .arg(_day(item.date), item.type)
                         .arg(finance->numbers.value(item.document))
                         .arg(DemoReportPage::money(item.owed));
            total += item.owed;
        }
        lines << QString() << QStringLiteral("Total em dívida: %1").arg(DemoReportPage::money(total));
        return _pdfReply(lines);
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Class.Save"), [finance](const Request &request) {
        const int document = request.elementText(QStringLiteral("Documento")).toInt();
        const int sequence = request.elementText(QStringLiteral("Sequencia")).toInt();
        const QString code = request.elementText(QStringLiteral("Classe"));
        for (auto &items : finance->items) {
            for (Item &item : items) {
                if (item.document == document && item.sequence == sequence)
                    item.classCode = code;
            }
        }
        return _rows({Row{{"Classe", code}}});
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Prepare"), [finance](const Request &request) {
        QList<std::pair<QString, qint64>> chosen;
        QXmlStreamReader reader(request.elementText(QStringLiteral("Selections")));
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"row") {
                const auto attributes = reader.attributes();
                chosen.append({attributes.value(QStringLiteral("Documento")).toString() + u'|' + attributes.value(QStringLiteral("Sequencia")).toString(),
                               _cents(attributes.value(QStringLiteral("Valor")).toString())});
            }
        }
        if (reader.hasError() || chosen.isEmpty())
            return _rows({Row{{"Success", "0"}}});
        finance->prepared.insert(request.session, chosen);
        finance->payments.remove(request.session);
        return _rows({Row{{"Success", "1"}}});
    });
}

void _installReceipts(FakeBackend &backend, std::shared_ptr<Finance> finance)
{
    backend.setResponder(QStringLiteral("DebtReceipt.Lookup"), [](const Request &) {
        return _rows({Row{{"Kind", "Type"}, {"Codigo", "RC"}, {"Descricao", "Recibo"}},
                      Row{{"Kind", "Type"}, {"Codigo", "RE"}, {"Descricao", "Recibo de adiantamento"}},
                      Row{{"Kind", "Series"}, {"Codigo", "A"}, {"Descricao", "Série A"}, {"Tipo_Documento", "RC"}},
                      Row{{"Kind", "Series"}, {"Codigo", "B"}, {"Descricao", "Série B"}, {"Tipo_Documento", "RC"}},
                      Row{{"Kind", "Series"}, {"Codigo", "A"}, {"Descricao", "Série A"}, {"Tipo_Documento", "RE"}},
                      Row{{"Kind", "Payment"}, {"Codigo", "NU"}, {"Descricao", "Numerário"}},
                      Row{{"Kind", "Payment"}, {"Codigo", "MB"}, {"Descricao", "Multibanco"}},
                      Row{{"Kind", "Payment"}, {"Codigo", "TB"}, {"Descricao", "Transferência bancária"}},
                      Row{{"Kind", "Account"}, {"Codigo", "CX"}, {"Descricao", "Caixa"}},
                      Row{{"Kind", "Account"}, {"Codigo", "BCP"}, {"Descricao", "Conta à ordem BCP"}}});
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Payment.Query"),
                         [finance](const Request &request) { return _rows(finance->payments.value(request.session)); });
    backend.setResponder(QStringLiteral("DebtReceipt.Payment.Add"), [finance](const Request &request) {
        static const QHash<QString, QString> names{
            {"NU", "Numerário"}, {"MB", "Multibanco"}, {"TB", "Transferência bancária"}};
        const QString type = request.elementText(QStringLiteral("Tipo_Pagamento"));
        finance->payments[request.session].append(Row{{"Valor", request.elementText(QStringLiteral("Valor"))},
                                                      {"Descricao", names.value(type, type)},
                                                      {"Banco", request.elementText(QStringLiteral("Banco"))},
                                                      {"Conta", request.elementText(QStringLiteral("Conta"))},
                                                      {"Numero", request.elementText(QStringLiteral("Numero"))},
                                                      {"Numero_Deposito",
                                                       request.elementText(QStringLiteral("Numero_Deposito"))}});
        return _rows({Row{{"Success", "1"}}});
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Created.Query"), [finance](const Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        RowList rows{Row{{"Confirmed", "1"}, {"Documento", "0"}}};
        for (const Receipt &receipt : finance->receipts) {
            if (receipt.entity == entity)
                rows.append(Row{{"Documento", QString::number(receipt.document)},
                                {"Sistema", "0"},
                                {"Valor_Total", _money(receipt.total)}});
        }
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("DebtReceipt.Create"), [finance](const Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        const auto chosen = finance->prepared.take(request.session);
        qint64 total = 0;
        for (const Row &payment : finance->payments.take(request.session))
            total += _cents(payment.value(u"Valor"));
        if (chosen.isEmpty() || total == 0)
            return _rows({Row{{"Erro", "1"}, {"Erro_Texto", "Não há documentos preparados para o recibo."}}});
        const int number = finance->nextReceipt++;
        finance->numbers.insert(number, finance->book->take(QStringLiteral("RC"), QStringLiteral("A")));
        Movement made{number, QDate::currentDate(), QStringLiteral("RC"), 0, total, false, true, {}};
        for (const auto &[key, cents] : chosen) {
            for (Item &item : finance->items[entity]) {
                if (QStringLiteral("%1|%2").arg(item.document).arg(item.sequence) == key)
                    item.owed -= cents;
            }
            for (Movement &movement : finance->movements[entity]) {
                if (QString::number(movement.document) == key.section(u'|', 0, 0))
                    movement.receipt = number;
            }
            made.settles.append({key.section(u'|', 0, 0).toInt(), cents});
        }
        finance->receipts.append({entity, number, total});
        finance->movements[entity].append(made);
        return _rows({Row{{"Success", "1"}, {"Documento", QString::number(number)}}});
    });
}

void _installAccounts(FakeBackend &backend, std::shared_ptr<Finance> finance)
{
    FakeBackend *server = &backend;
    backend.setResponder(QStringLiteral("CurrentAccount.Entity.Query"), [finance](const Request &) {
        RowList rows;
        for (const Customer &customer : finance->customers)
            rows.append(Row{{"Entidade", customer.code}, {"Nome", customer.name}});
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("CurrentAccount.Query"), [finance, server](const Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        const QDate start = QDate::fromString(request.elementText(QStringLiteral("Data_Inicio")).left(10), Qt::ISODate);
        const QDate end = QDate::fromString(request.elementText(QStringLiteral("Data_Fim")).left(10), Qt::ISODate);
        const bool english = _english(*server, request);
        RowList rows;
        qint64 before = 0;
        for (const Movement &movement : finance->movements.value(entity)) {
            const qint64 signedValue = movement.cancelled ? 0 : movement.debit - movement.credit;
            if (movement.date < start) {
                before += signedValue;
                continue;
            }
            if (movement.date > end)
                continue;
            rows.append(Row{{"Documento", QString::number(movement.document)},
                            {"Data_Movimento", _day(movement.date)},
                            {"Data", _day(movement.date)},
                            {"Descricao", _inLanguage(_description(*finance, movement)
                                                              + (movement.cancelled ? QStringLiteral(" (anulado)")
                                                                                    : QString()),
                                                          english)},
                            {"Valor_Debito", movement.cancelled ? QStringLiteral("0") : _money(movement.debit)},
                            {"Valor_Credito", movement.cancelled ? QStringLiteral("0") : _money(movement.credit)},
                            {"Anulado", movement.cancelled ? "1" : "0"},
                            {"Abatido", movement.settled || movement.receipt != 0 ? "1" : "0"},
                            {"Sistema", "0"},
                            {"Motivo_Estado", movement.reason}});
        }
        rows.prepend(Row{{"Documento", "0"},
                         {"Data", _day(start)},
                         {"Descricao", _inLanguage(QStringLiteral("Saldo anterior"), english)},
                         {"Valor_Debito", before > 0 ? _money(before) : QStringLiteral("0")},
                         {"Valor_Credito", before < 0 ? _money(-before) : QStringLiteral("0")},
                         {"Sistema", "1"}});
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("CurrentAccount.Print.Query"), [server](const Request &request) {
        return _rows({_printRow(*server, request, QString())});
    });
    backend.setGetResponder(QStringLiteral("/current-account.aspx"), [finance](const Request &request) {
        const QUrlQuery query = _query(request);
        const QString entity = query.queryItemValue(QStringLiteral("Entidade"));
        const QString start = query.queryItemValue(QStringLiteral("Inicio")).left(10);
        const QString end = query.queryItemValue(QStringLiteral("Fim")).left(10);
        QStringList lines{QStringLiteral("Extrato de conta corrente"), _customerName(*finance, entity),
                          QStringLiteral("Período: %1 a %2").arg(start, end), QString()};
        qint64 balance = 0;
        for (const Movement &movement : finance->movements.value(entity)) {
            if (movement.cancelled)
                continue;
            balance += movement.debit - movement.credit;
            if (_day(movement.date) < start || _day(movement.date) > end)
                continue;
            lines << QStringLiteral("%1  %2  %3  %4  saldo %5")
                         .arg(_day(movement.date), _description(*finance, movement), DemoReportPage::money(movement.debit),
                              DemoReportPage::money(movement.credit), DemoReportPage::money(balance));
        }
        return _pdfReply(lines);
    });
    // Documents of the current accounts; any other is the documents' own.
    const auto earlierCancel = backend.responder(QStringLiteral("Document.Cancel"));
    backend.setResponder(QStringLiteral("Document.Cancel"), [finance, earlierCancel](const Request &request) {
        const int document = request.elementText(QStringLiteral("Documento")).toInt();
        for (auto it = finance->movements.begin(); it != finance->movements.end(); ++it) {
            for (Movement &movement : *it) {
                if (movement.document != document)
                    continue;
                if (movement.receipt != 0 && movement.receipt != document)
                    return _rows({Row{{"Erro", "1"},
                                      {"Erro_Texto", QStringLiteral("O documento está associado ao recibo RC A/%1 e "
                                                                    "não pode ser anulado.")
                                                         .arg(finance->numbers.value(movement.receipt))}}});
                if (movement.settled)
                    return _rows({Row{{"Erro", "1"},
                                      {"Erro_Texto", "O documento já foi pago e não pode ser anulado."}}});
                movement.cancelled = true;
                movement.reason = request.elementText(QStringLiteral("Motivo"));
                for (Item &item : finance->items[it.key()]) {
                    if (item.document == document)
                        item.owed = 0;
                }
                return _rows({Row{{"Documento", QString::number(document)}, {"Anulado", "1"}}});
            }
        }
        if (earlierCancel)
            return earlierCancel(request);
        return _rows({Row{{"Erro", "1"}, {"Erro_Texto", "Documento não encontrado."}}});
    });
}

// A document of the ledger as the A4 report draws it. The ledger keeps an
// invoice's or a credit note's total alone: one line of goods at the
// normal rate. A receipt carries no VAT: a line for each document it
// settles, with what it paid of it.
DemoPrintedDocument _printed(const Finance &finance, const QString &entity, const Movement &movement)
{
    DemoPrintedDocument printed;
    printed.type = movement.type;
    printed.title = _description(finance, movement);
    printed.entity = entity;
    printed.customer = _customerName(finance, entity);
    printed.date = _day(movement.date);
    if (movement.type == u"RC") {
        for (const auto &[settled, cents] : movement.settles) {
            QString type = QStringLiteral("FT");
            for (const Movement &other : finance.movements.value(entity)) {
                if (other.document == settled)
                    type = other.type;
            }
            printed.lines.append({_describe(finance, type, settled), QString(), 0, QString(), -1, cents, 0});
        }
    } else {
        printed.lines.append(DemoPrintedDocument::totalLine(movement.type == u"NC"
                                                                ? QStringLiteral("Devolução de mercadorias")
                                                                : QStringLiteral("Fornecimento de mercadorias"),
                                                            movement.debit ? movement.debit : movement.credit, 23));
    }
    if (movement.cancelled)
        printed.notes.append(QStringLiteral("ANULADO: %1").arg(movement.reason));
    return printed;
}

} // namespace

qint64 demoOpenDebtCents(const FakeBackend &backend)
{
    const std::shared_ptr<Finance> finance = DemoStore<Finance>::of(backend);
    qint64 owed = 0;
    if (!finance)
        return owed;
    for (const QList<Item> &items : std::as_const(finance->items)) {
        for (const Item &item : items) {
            if (item.kind == u"documentos")
                owed += item.owed;
        }
    }
    return owed;
}

void installDemoFinance(FakeBackend &backend, QDate today, std::shared_ptr<DemoSeriesBook> book)
{
    auto finance = std::make_shared<Finance>();
    DemoStore<Finance>::keep(backend, finance);
    finance->book = book ? std::move(book) : std::make_shared<DemoSeriesBook>();
    finance->customers = _customersOf(demoCustomerList(backend), demoShopProfile(backend).accountCustomers);
    _seed(finance, today);
    finance->book->settle();
    _installDebts(backend, finance);
    _installReceipts(backend, finance);
    _installAccounts(backend, finance);
    // The ledger's documents and receipts in the A4 report.
    DemoReportPage::addDocuments(backend, [finance](const QString &key) -> std::optional<DemoPrintedDocument> {
        const int document = key.toInt();
        for (auto it = finance->movements.cbegin(); it != finance->movements.cend(); ++it) {
            for (const Movement &movement : *it) {
                if (movement.document != document || document == 0)
                    continue;
                return _printed(*finance, it.key(), movement);
            }
        }
        return std::nullopt;
    });

    if (!backend.responder(QStringLiteral("Lookup.Currency")))
        backend.setResponder(QStringLiteral("Lookup.Currency"), [](const Request &) {
            return _rows({Row{{"Moeda", "EUR"}, {"Descricao", "Euro"}}, Row{{"Moeda", "USD"}, {"Descricao", "Dólar"}},
                          Row{{"Moeda", "GBP"}, {"Descricao", "Libra"}}});
        });
    if (!backend.responder(QStringLiteral("Company.Header")))
        backend.setResponder(QStringLiteral("Company.Header"), [](const Request &) {
            return _rows({Row{{"Cabecalho", "<strong>Padaria Central, Lda.</strong>"}}});
        });
}
