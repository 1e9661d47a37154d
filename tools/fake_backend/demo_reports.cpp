#include "demo_reports.h"

#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QUrlQuery>
#include <memory>

namespace {

struct Customer {
    QString code;
    QString name;
};

struct Line {
    QString description;
    int quantity;
    qint64 cents;
};

struct Shop {
    QList<Customer> customers;
    RowList submissions;
    QHash<QString, QString> lastPrepared; // documents of the last print, by session
    RowList entityRecords;
};

const QList<Customer> &_customers()
{
    static const QList<Customer> customers{
        {QStringLiteral("C0001"), QStringLiteral("Padaria Central, Lda.")},
        {QStringLiteral("C0002"), QStringLiteral("Café Avenida")},
        {QStringLiteral("C0003"), QStringLiteral("Maria Fernandes")},
        {QStringLiteral("C0004"), QStringLiteral("Oficina Rápida Auto")},
        {QStringLiteral("C0005"), QStringLiteral("Restaurante O Farol")},
    };
    return customers;
}

// Three lines per document, chosen by its number.
QList<Line> _lines(int document)
{
    static const QList<Line> articles{
        {QStringLiteral("Café expresso"), 1, 70},        {QStringLiteral("Pastel de nata"), 1, 120},
        {QStringLiteral("Água 0,5 L"), 1, 90},            {QStringLiteral("Tosta mista"), 1, 350},
        {QStringLiteral("Sumo de laranja natural"), 1, 280}, {QStringLiteral("Bolo de arroz"), 1, 130},
    };
    QList<Line> lines;
    for (int i = 0; i < 3; ++i) {
        Line line = articles[(document + i * 2) % articles.size()];
        line.quantity = 1 + (document + i) % 4;
        lines.append(line);
    }
    return lines;
}

QString _money(qint64 cents)
{
    return QStringLiteral("%1,%2 €").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

void _makeSubmissions(Shop &shop)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        const Customer &customer = _customers()[i % 5];
        const QDateTime registered = now.addSecs(-qint64(i) * 4 * 3600 - 600);
        const bool error = i % 7 == 3;
        const bool mailed = !error && i % 3 == 0;
        const bool sent = !error && i % 5 != 4;
        shop.submissions.append(Row{
            {QStringLiteral("Documento"), QString::number(9001 + i)},
            {QStringLiteral("Numero_Documento"), QStringLiteral("FT 2026A/%1").arg(140 - i)},
            {QStringLiteral("Nome"), customer.name},
            {QStringLiteral("Entidade"), customer.code},
            {QStringLiteral("Descricao"), error ? QStringLiteral("Rejeitada") : sent ? QStringLiteral("Aceite")
                                                                                  : QStringLiteral("Pendente")},
            {QStringLiteral("Data_Registo"), registered.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
            {QStringLiteral("Data_Envio"),
             sent ? registered.addSecs(180).toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString()},
            {QStringLiteral("Erro"), error ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Erro_"), error ? QStringLiteral("NIF do adquirente inválido") : QString()},
            {QStringLiteral("Email"), mailed ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Nfe"), sent ? QStringLiteral("ATCUD JJ37KX-%1").arg(140 - i) : QString()},
        });
    }
}

const Row *_submission(const Shop &shop, const QString &document)
{
    for (const Row &row : shop.submissions) {
        if (row.value(u"Documento") == document.trimmed())
            return &row;
    }
    return nullptr;
}

FakeBackend::Reply _rows(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

// What every report row carries: the report server is this back end.
Row _printBase(const FakeBackend &backend, const FakeBackend::Request &request)
{
    return Row{{QStringLiteral("Servidor"), QStringLiteral("127.0.0.1:%1").arg(backend.port())},
               {QStringLiteral("Sessao"), request.session},
               {QStringLiteral("Empresa"), QStringLiteral("1")},
               {QStringLiteral("Utilizador"), QStringLiteral("demo")},
               {QStringLiteral("Pais"), QStringLiteral("PT")},
               {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")},
               {QStringLiteral("E_Mail_Utilizador"), QStringLiteral("demo@ombrel.pt")}};
}

// A small PDF written by hand: the back end runs without a display, so
// no font machinery is at hand; the standard Helvetica needs none.
class SimplePdf {
public:
    struct Text {
        double x;
        double y;
        double size;
        bool bold;
        QString text;
    };

    void newPage() { _pages.append(QList<Text>()); }
    void text(double x, double y, double size, bool bold, const QString &text)
    {
        if (_pages.isEmpty())
            newPage();
        _pages.last().append({x, y, size, bold, text});
    }

    QByteArray bytes() const
    {
        QList<QByteArray> objects;
        objects.append("<< /Type /Catalog /Pages 2 0 R >>");
        QByteArray kids;
        const int firstPage = 5;
        for (qsizetype i = 0; i < _pages.size(); ++i)
            kids += QByteArray::number(firstPage + 2 * i) + " 0 R ";
        objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(_pages.size()) + " >>");
        objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
        for (qsizetype i = 0; i < _pages.size(); ++i) {
            QByteArray stream;
            for (const Text &text : _pages[i]) {
                stream += "BT /" + QByteArray(text.bold ? "F2 " : "F1 ") + QByteArray::number(text.size) + " Tf "
                    + QByteArray::number(text.x) + ' ' + QByteArray::number(842 - text.y) + " Td (" + _escape(text.text)
                    + ") Tj ET\n";
            }
            objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R "
                           "/F2 4 0 R >> >> /Contents "
                           + QByteArray::number(firstPage + 2 * i + 1) + " 0 R >>");
            objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream");
        }
        QByteArray out = "%PDF-1.4\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < objects.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    // WinAnsi: Latin-1 as it is, the euro sign at 0x80.
    static QByteArray _escape(const QString &text)
    {
        QByteArray out;
        for (QChar c : text) {
            const char16_t code = c.unicode();
            char byte = '?';
            if (code == u'€')
                byte = char(0x80);
            else if (code < 256)
                byte = char(code);
            if (byte == '(' || byte == ')' || byte == '\\')
                out += '\\';
            out += byte;
        }
        return out;
    }

    QList<QList<Text>> _pages;
};

// One A4 page per document: header, customer and lines.
void _drawDocument(SimplePdf &pdf, const Shop &shop, const QString &document, const QString &type)
{
    const Row *submission = _submission(shop, document);
    const QString number = submission ? submission->value(u"Numero_Documento")
                                      : QStringLiteral("%1 2026A/%2").arg(type.isEmpty() ? "FT" : type, document);
    const QString customer = submission ? submission->value(u"Nome") : _customers()[document.toInt() % 5].name;
    pdf.newPage();
    pdf.text(50, 70, 18, true, QStringLiteral("Fatura %1").arg(number));
    pdf.text(50, 100, 11, false, QStringLiteral("Cliente: %1").arg(customer));
    pdf.text(50, 118, 11, false, QStringLiteral("Documento interno: %1").arg(document));
    int y = 160;
    qint64 total = 0;
    for (const Line &line : _lines(document.toInt())) {
        const qint64 amount = line.cents * line.quantity;
        total += amount;
        pdf.text(50, y, 11, false, line.description);
        pdf.text(330, y, 11, false, QStringLiteral("%1 x %2").arg(line.quantity).arg(_money(line.cents)));
        pdf.text(470, y, 11, false, _money(amount));
        y += 20;
    }
    pdf.text(400, y + 22, 12, true, QStringLiteral("Total %1").arg(_money(total)));
}

QByteArray _report(const Shop &shop, const QUrlQuery &query, const QString &session)
{
    const QString mode = query.queryItemValue(QStringLiteral("m"));
    QStringList documents;
    if (mode == u"fiscal")
        documents = shop.lastPrepared.value(session).split(u',', Qt::SkipEmptyParts);
    else
        documents = {query.queryItemValue(QStringLiteral("d"))};
    SimplePdf pdf;
    for (const QString &document : std::as_const(documents))
        _drawDocument(pdf, shop, document, query.queryItemValue(QStringLiteral("t")));
    if (documents.isEmpty())
        pdf.text(50, 70, 14, false, QStringLiteral("Sem documentos."));
    return pdf.bytes();
}

} // namespace

void installDemoReports(FakeBackend &backend, RowList entityRecords)
{
    auto shop = std::make_shared<Shop>();
    shop->entityRecords = std::move(entityRecords);
    _makeSubmissions(*shop);
    FakeBackend *server = &backend;

    backend.setResponder(QStringLiteral("Fiscal.Entity.Query"), [](const FakeBackend::Request &) {
        RowList rows{Row{{QStringLiteral("Entidade"), QStringLiteral("0")}, {QStringLiteral("Nome"), QStringLiteral("Todos")}}};
        for (const Customer &customer : _customers())
            rows.append(Row{{QStringLiteral("Entidade"), customer.code}, {QStringLiteral("Nome"), customer.name}});
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("Fiscal.Query"), [shop](const FakeBackend::Request &request) {
        const QString entity = request.elementText(QStringLiteral("Entidade")).trimmed();
        const QString start = request.elementText(QStringLiteral("Inicio")).trimmed();
        const QString end = request.elementText(QStringLiteral("Fim")).trimmed();
        RowList rows;
        for (const Row &row : shop->submissions) {
            const QString day = row.value(u"Data_Registo").left(10);
            if ((entity.isEmpty() || entity == u"0" || row.value(u"Entidade") == entity) && day >= start && day <= end)
                rows.append(row);
        }
        return _rows(rows);
    });
    backend.setResponder(QStringLiteral("Fiscal.Print.Prepare"), [shop, server](const FakeBackend::Request &request) {
        shop->lastPrepared.insert(request.session, request.elementText(QStringLiteral("Documentos")));
        Row row = _printBase(*server, request);
        row.insert(QStringLiteral("Relatorio"), QStringLiteral("EFATURA"));
        return _rows({row});
    });
    backend.setResponder(QStringLiteral("Fiscal.Document.Print.Query"), [shop, server](const FakeBackend::Request &request) {
        const QString document = request.elementText(QStringLiteral("Documento")).trimmed();
        const Row *submission = _submission(*shop, document);
        if (!submission)
            return _rows({});
        Row row = _printBase(*server, request);
        row.insert(QStringLiteral("Relatorio"), QStringLiteral("EFATURA"));
        row.insert(QStringLiteral("Documento"), document);
        row.insert(QStringLiteral("Entidade"), submission->value(u"Entidade"));
        return _rows({row});
    });
    backend.setResponder(QStringLiteral("Fiscal.Email.Select"), [shop](const FakeBackend::Request &request) {
        const QStringList documents = request.elementText(QStringLiteral("Documentos")).split(u',', Qt::SkipEmptyParts);
        for (Row &row : shop->submissions) {
            if (documents.contains(row.value(u"Documento")))
                row.insert(QStringLiteral("Email"), QStringLiteral("1"));
        }
        return _rows({Row{{QStringLiteral("Enviados"), QString::number(documents.size())}}});
    });
    backend.setResponder(QStringLiteral("Document.Print.Query"), [server](const FakeBackend::Request &request) {
        const QString document = request.elementText(QStringLiteral("Documento")).trimmed();
        Row row = _printBase(*server, request);
        // The A4 report is served by this back end's report page.
        row.insert(QStringLiteral("Servidor"), QStringLiteral("127.0.0.1:%1/login.aspx").arg(server->port()));
        row.insert(QStringLiteral("Relatorio"), QStringLiteral("FT_A4"));
        row.insert(QStringLiteral("Documento"), document);
        row.insert(QStringLiteral("Tipo_Documento"), QStringLiteral("FT"));
        row.insert(QStringLiteral("Entidade"), _customers()[document.toInt() % 5].code);
        return _rows({row});
    });
    // A read that names a known customer gets that record alone.
    backend.setResponder(QStringLiteral("Entity.Read"), [shop](const FakeBackend::Request &request) {
        const QString code = request.elementText(QStringLiteral("Query")).trimmed();
        RowList matching;
        for (const Row &row : shop->entityRecords) {
            if (row.value(u"Entidade") == code)
                matching.append(row);
        }
        return _rows(matching.isEmpty() ? shop->entityRecords : matching);
    });

    const auto report = [shop](const FakeBackend::Request &request) {
        const QString target = QString::fromUtf8(request.path);
        const QUrlQuery query(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
        FakeBackend::Reply reply = FakeBackend::ok(_report(*shop, query, query.queryItemValue(QStringLiteral("s"))));
        reply.contentType = QByteArrayLiteral("application/pdf");
        return reply;
    };
    backend.setGetResponder(QStringLiteral("/login.aspx"), report);
}
