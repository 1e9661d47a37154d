#include "demo_report_page.h"

#include "demo_sign_in.h"

#include <QUrlQuery>

namespace {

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

QUrlQuery _query(const FakeBackend::Request &request)
{
    const QString target = QString::fromUtf8(request.path);
    return QUrlQuery(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
}

} // namespace

namespace DemoReportPage {

QString money(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString whole = QString::number(magnitude / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u' ');
    return QStringLiteral("%1%2,%3 €")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), whole)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QByteArray pdf(const QList<DemoPrintedDocument> &documents)
{
    SimplePdf pdf;
    for (const DemoPrintedDocument &document : documents) {
        pdf.newPage();
        pdf.text(50, 70, 18, true, document.title);
        pdf.text(50, 100, 11, false, QStringLiteral("Cliente: %1").arg(document.customer));
        if (!document.vatNumber.isEmpty())
            pdf.text(50, 118, 11, false, QStringLiteral("NIF: %1").arg(document.vatNumber));
        if (!document.date.isEmpty())
            pdf.text(350, 100, 11, false, QStringLiteral("Data: %1").arg(document.date));
        int y = 160;
        for (const DemoPrintedDocument::Line &line : document.lines) {
            pdf.text(50, y, 11, false, line.description);
            if (!line.quantity.isEmpty())
                pdf.text(330, y, 11, false, QStringLiteral("%1 x %2").arg(line.quantity, money(line.unitCents)));
            pdf.text(470, y, 11, false, money(line.cents));
            y += 20;
        }
        pdf.text(400, y + 22, 12, true, QStringLiteral("Total %1").arg(money(document.totalCents)));
        y += 60;
        for (const QString &note : document.notes) {
            pdf.text(50, y, 10, false, note);
            y += 16;
        }
    }
    return pdf.bytes();
}

QByteArray textPdf(const QStringList &lines)
{
    SimplePdf pdf;
    pdf.newPage();
    int y = 70;
    for (const QString &line : lines) {
        pdf.text(50, y, 12, false, line);
        y += 18;
    }
    return pdf.bytes();
}

FakeBackend::Reply pdfReply(QByteArray pdf)
{
    FakeBackend::Reply reply = FakeBackend::ok(std::move(pdf));
    reply.contentType = QByteArrayLiteral("application/pdf");
    return reply;
}

void addDocuments(FakeBackend &backend, Lookup lookup)
{
    const QString action = QStringLiteral("Document.Print.Query");
    const auto earlierQuery = backend.responder(action);
    FakeBackend *server = &backend;
    backend.setResponder(action, [lookup, earlierQuery, server](const FakeBackend::Request &request) {
        QString document = request.elementText(QStringLiteral("Documento")).trimmed();
        if (document.isEmpty())
            document = request.elementText(QStringLiteral("Query")).trimmed();
        if (const std::optional<DemoPrintedDocument> found = lookup(document)) {
            const Row row{{"Servidor", QStringLiteral("127.0.0.1:%1/login.aspx").arg(server->port())},
                          {"Sessao", request.session},
                          {"Empresa", demoSessionCompany(*server, request.session, QStringLiteral("1"))},
                          {"Utilizador", "demo"},
                          {"Pais", "PT"},
                          {"Codigo_Lingua", "PT"},
                          {"E_Mail_Utilizador", "demo@ombrel.pt"},
                          {"Relatorio", "FT_A4"},
                          {"Documento", document},
                          {"Tipo_Documento", found->type},
                          {"Entidade", found->entity}};
            return FakeBackend::ok(FakeBackend::rows({row}));
        }
        return earlierQuery ? earlierQuery(request) : FakeBackend::ok(FakeBackend::rows({}));
    });
    const QString path = QStringLiteral("/login.aspx");
    const auto earlier = backend.responder(FakeBackend::getKey(path));
    backend.setGetResponder(path, [lookup, earlier](const FakeBackend::Request &request) {
        const QUrlQuery query = _query(request);
        const QString document = query.queryItemValue(QStringLiteral("d")).trimmed();
        if (query.queryItemValue(QStringLiteral("m")).isEmpty()) {
            if (const std::optional<DemoPrintedDocument> found = lookup(document))
                return pdfReply(pdf({*found}));
        }
        if (earlier)
            return earlier(request);
        return pdfReply(textPdf({QStringLiteral("Documento %1 não encontrado.").arg(document)}));
    });
}

} // namespace DemoReportPage
