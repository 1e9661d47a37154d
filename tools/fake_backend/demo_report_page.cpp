/*
 * Draws documents as A4 PDF pages and serves them through the fake back end, as a print row and as
 * the report page. A request's document name goes to a part's lookup; what it finds is laid out
 * line by line, with a VAT summary and a total, and then turned into PDF bytes in one go. Parts
 * chain: each addDocuments call wraps the responders already set, so the part added last is asked
 * first. Amounts are whole cents throughout, and the page and the document's own total both take
 * their VAT from vatSummary().
 */
#include "demo_report_page.h"

#include "demo_sign_in.h"

#include <QDate>
#include <QMap>
#include <QUrlQuery>
#include <algorithm>

namespace {

// The characters of a line's description that fit before its quantity.
constexpr qsizetype _descriptionWidth = 44;

// Texts are only collected while drawing; bytes() writes the whole file at the end, since page
// numbers, stream lengths and offsets depend on everything collected.
class SimplePdf {
public:
    // Positions are in points from the top left corner of the page; bytes() flips y, because PDF
    // measures from the bottom.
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
        // Text goes to the newest page, so one must exist before last() is called.
        if (_pages.isEmpty())
            newPage();
        _pages.last().append({x, y, size, bold, text});
    }

    QByteArray bytes() const
    {
        // An object's number is its place in this list plus one, and the references are written
        // out as fixed numbers: 1 catalog, 2 page tree, 3 and 4 the fonts, then a page and its
        // content in turn from 5. The second page is thus object 7 and its content object 8. An
        // object added before the pages has to move firstPage along with it.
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
                // 842 is the page height of the MediaBox: a text at y 70 from the top is written
                // at 772 from the bottom.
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
            // The offset is taken before the object is appended, so it points at the first byte of
            // "N 0 obj", where a reader looks for it.
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        // The table has one entry more than there are objects, for the free entry 0. Each entry
        // must be exactly 20 bytes, which is why the offset is padded to ten digits and a blank
        // stands before the line break.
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
            // A character outside the encoding prints as a question mark.
            char byte = '?';
            if (code == u'€')
                byte = char(0x80);
            else if (code < 256)
                byte = char(code);
            // Brackets delimit a PDF string and the backslash escapes within it, so all three need
            // a backslash before them.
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
    // A plus sign means a blank in a query but QUrlQuery leaves it alone, so it is replaced here,
    // before percent-decoding; an encoded %2B therefore still comes out as a plus.
    const QString target = QString::fromUtf8(request.path);
    return QUrlQuery(target.mid(target.indexOf(u'?') + 1).replace(u'+', u' '));
}

// The width of a text in Helvetica at `size`, near enough to set amounts
// flush right: digits, blanks and marks at their widths, letters at an
// average.
double _width(const QString &text, double size)
{
    // "1,50 €" at size 10 has three digits, a comma, a blank and the euro sign: 2.78 em, so 27.8
    // points. Set flush right at 545 it starts at 517.2.
    double em = 0;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'€')
            em += 0.556;
        else if (c == u' ' || c == u',' || c == u'.' || c == u'/')
            em += 0.278;
        else if (c == u'%')
            em += 0.889;
        else
            em += 0.55;
    }
    return em * size;
}

void _right(SimplePdf &pdf, double right, double y, double size, bool bold, const QString &text)
{
    pdf.text(right - _width(text, size), y, size, bold, text);
}

QString _rate(int rate)
{
    return QStringLiteral("%1%").arg(rate);
}

// Begins on a new page, so two documents never share one. `y` runs down the page, and every block
// leaves it where the next one starts.
void _page(SimplePdf &pdf, const DemoPrintedDocument &document)
{
    using DemoReportPage::money;
    pdf.newPage();
    pdf.text(50, 70, 18, true, document.title);
    pdf.text(50, 100, 11, false, QStringLiteral("Cliente: %1").arg(document.customer));
    if (!document.vatNumber.isEmpty())
        pdf.text(50, 118, 11, false, QStringLiteral("NIF: %1").arg(document.vatNumber));
    // Dates as a Portuguese report server writes them.
    const QDate date = QDate::fromString(document.date.left(10), Qt::ISODate);
    // Only the first ten characters are read, so a time after the date does no harm; a date that
    // does not parse leaves the line out.
    if (date.isValid())
        pdf.text(350, 100, 11, false, QStringLiteral("Data: %1").arg(date.toString(QStringLiteral("dd/MM/yyyy"))));
    // One line with a rate, even 0 %, gives the whole document the invoice columns; with none it
    // gets the two columns of a receipt.
    const bool taxed = std::any_of(document.lines.cbegin(), document.lines.cend(),
                                   [](const DemoPrintedDocument::Line &line) { return line.vatRate >= 0; });
    const auto heads = [&pdf, taxed](double y) {
        pdf.text(50, y, 9, true, taxed ? QStringLiteral("Descrição") : QStringLiteral("Documento"));
        if (taxed) {
            _right(pdf, 300, y, 9, true, QStringLiteral("Qtd."));
            _right(pdf, 370, y, 9, true, QStringLiteral("Preço unit."));
            _right(pdf, 410, y, 9, true, QStringLiteral("Desc."));
            _right(pdf, 450, y, 9, true, QStringLiteral("IVA"));
        }
        _right(pdf, 545, y, 9, true, QStringLiteral("Valor"));
    };
    double y = 150;
    heads(y);
    y += 18;
    const QMap<int, std::pair<qint64, qint64>> byRate = document.vatSummary(); // rate → amount, VAT
    qint64 untaxed = 0;
    for (const DemoPrintedDocument::Line &line : document.lines) {
        // Checked once per line, before any of it is drawn, so the rows of a wrapped description
        // stay on the page of their amounts.
        if (y > 770) {
            pdf.newPage();
            pdf.text(50, 70, 11, true, document.title);
            y = 100;
            heads(y);
            y += 18;
        }
        // A description too long for its column goes on under it.
        QStringList rows;
        QString left = line.description;
        while (left.size() > _descriptionWidth) {
            // Searching back from position 44 also finds a blank right after 44 full characters.
            // With no blank to break at, the word itself is cut at 44, so every round shortens the
            // text and the loop ends.
            qsizetype cut = left.lastIndexOf(u' ', _descriptionWidth);
            if (cut <= 0)
                cut = _descriptionWidth;
            rows << left.left(cut).trimmed();
            left = left.mid(cut).trimmed();
        }
        rows << left;
        for (qsizetype i = 0; i < rows.size(); ++i)
            pdf.text(50, y + double(i) * 12, 10, false, rows[i]);
        if (!line.quantity.isEmpty())
            _right(pdf, 300, y, 10, false, line.quantity);
        if (line.vatRate >= 0) {
            _right(pdf, 370, y, 10, false, money(line.unitCents));
            if (!line.discount.isEmpty() && line.discount != u"0")
                _right(pdf, 410, y, 10, false, line.discount + u'%');
            _right(pdf, 450, y, 10, false, _rate(line.vatRate));
        } else {
            // vatSummary() leaves out lines without a rate, so their amounts are gathered here for
            // the total.
            untaxed += line.cents;
        }
        _right(pdf, 545, y, 10, false, money(line.cents));
        // The first row shares its height with the amounts and each further one adds 12: three
        // rows take 40 points.
        y += 16 + 12 * double(rows.size() - 1);
    }
    y += 14;
    // Keeps the summary and the total together: with one rate, a summary starting at 700 puts the
    // total at 776, still on the page.
    if (y > 700) {
        pdf.newPage();
        y = 70;
    }
    qint64 amounts = untaxed;
    qint64 taxes = 0;
    if (!byRate.isEmpty()) {
        pdf.text(50, y, 10, true, QStringLiteral("Resumo do IVA"));
        _right(pdf, 180, y, 9, true, QStringLiteral("Taxa"));
        _right(pdf, 270, y, 9, true, QStringLiteral("Incidência"));
        _right(pdf, 350, y, 9, true, QStringLiteral("IVA"));
        y += 16;
        for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
            _right(pdf, 180, y, 10, false, _rate(it.key()));
            _right(pdf, 270, y, 10, false, money(it->first));
            _right(pdf, 350, y, 10, false, money(it->second));
            // The total adds up the very figures printed in the summary, already rounded per rate,
            // so the page agrees with itself and with totalCents().
            amounts += it->first;
            taxes += it->second;
            y += 16;
        }
        y += 8;
        pdf.text(380, y, 11, false, QStringLiteral("Total sem IVA"));
        _right(pdf, 545, y, 11, false, money(amounts));
        y += 16;
        pdf.text(380, y, 11, false, QStringLiteral("IVA"));
        _right(pdf, 545, y, 11, false, money(taxes));
        y += 20;
    }
    pdf.text(380, y, 12, true, QStringLiteral("Total"));
    _right(pdf, 545, y, 12, true, money(amounts + taxes));
    y += 40;
    for (const QString &note : document.notes) {
        pdf.text(50, y, 10, false, note);
        y += 16;
    }
}

} // namespace

namespace DemoReportPage {

QString money(qint64 cents)
{
    // The sign is set apart first, so that division and remainder work on a positive number and -5
    // cents still shows its minus: "-0,05 €".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString whole = QString::number(magnitude / 100);
    // Blanks go in from the right, so the places still to come do not shift: 1234567 becomes "1234
    // 567", then "1 234 567".
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u' ');
    return QStringLiteral("%1%2,%3 €")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), whole)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QByteArray pdf(const QList<DemoPrintedDocument> &documents)
{
    SimplePdf pdf;
    for (const DemoPrintedDocument &document : documents)
        _page(pdf, document);
    return pdf.bytes();
}

// The lines go down a single page without wrapping, which suits a few short ones.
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
    // The responder in place must be fetched before it is replaced below; it is the only link to
    // the parts added before.
    const auto earlierQuery = backend.responder(action);
    // The responders use this pointer when a request comes in, so the port is the one the server
    // has by then, and the back end must still exist.
    FakeBackend *server = &backend;
    backend.setResponder(action, [lookup, earlierQuery, server](const FakeBackend::Request &request) {
        QString document = request.elementText(QStringLiteral("Documento")).trimmed();
        if (document.isEmpty())
            document = request.elementText(QStringLiteral("Query")).trimmed();
        if (const std::optional<DemoPrintedDocument> found = lookup(document)) {
            // `Servidor` names this same server's report page, which is set up below.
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
        const QString document = query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded).trimmed();
        // A request with a non-empty `m` skips this part's lookup and goes straight on to the
        // earlier responder.
        if (query.queryItemValue(QStringLiteral("m")).isEmpty()) {
            if (const std::optional<DemoPrintedDocument> found = lookup(document))
                return pdfReply(pdf({*found}));
        }
        if (earlier)
            return earlier(request);
        // Reached only in the part at the end of the chain, which has no earlier responder.
        return pdfReply(textPdf({QStringLiteral("Documento %1 não encontrado.").arg(document)}));
    });
}

} // namespace DemoReportPage

QMap<int, std::pair<qint64, qint64>> DemoPrintedDocument::vatSummary() const
{
    QMap<int, std::pair<qint64, qint64>> byRate;
    for (const Line &line : lines) {
        if (line.vatRate >= 0)
            byRate[line.vatRate].first += line.cents;
    }
    // Each rate is rounded once on its summed base: two lines of 102 cents at 23 % give 204 and 47
    // of VAT, where rounding each line would give 46. Integer division drops the fraction, so half
    // is added on the positive side and the sign put back: 1050 at 23 % is 241.5, hence 242, and
    // -1050 gives -242.
    for (auto it = byRate.begin(); it != byRate.end(); ++it) {
        // Half away from zero, as the documents round their VAT.
        const qint64 scaled = it->first * it.key();
        const qint64 onBase = scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
        // VAT stated by the document wins over the computed one, even when it is 0; a stated rate
        // that no line uses is left out.
        it->second = vat.value(it.key(), onBase);
    }
    return byRate;
}

qint64 DemoPrintedDocument::totalCents() const
{
    qint64 total = 0;
    for (const Line &line : lines)
        total += line.cents;
    // Going through a QMap this way yields its values, not its keys, so each pair is a base and
    // its VAT. The base is not added, as the loop above has already counted the lines.
    for (const auto &[base, tax] : vatSummary())
        total += tax;
    return total;
}
