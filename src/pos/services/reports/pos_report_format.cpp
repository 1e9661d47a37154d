/*
 * Reads report replies into rows and lays them out, as columns for the screen or as fixed-width
 * text for the printer. parseRows finds the rows whatever shape the reply has, and value picks a
 * field from a row by a list of aliases. documentText and paymentText then turn codes and names
 * into the words of the chosen language. printLines puts the heading around tablePrintLines, whose
 * columns are computed from the line width, so the same report fits different papers.
 */
#include "pos/services/reports/pos_report_format.h"

#include "pos/services/transport/pos_reply_reader.h"
#include "texts/pos_text.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace PosReportFormat {

namespace {

using PosReplyReader::Element;

// Recognizes a row by its form when its element name says nothing: at least two children, none
// with children of its own, and one whose name contains "total" or "documento" in any case. A
// single nested child rules the element out, which keeps containers of rows from being taken for
// rows.
bool _isGenericRow(const Element &element)
{
    if (element.fields.size() < 2)
        return false;
    bool named = false;
    for (const PosReplyReader::Field &field : element.fields) {
        if (!field.leaf)
            return false;
        const QString name = field.name.toLower();
        named = named || name.contains(u"total") || name.contains(u"documento");
    }
    return named;
}

// The rows of the elements `takes` accepts, in document order: each one's
// children by name, the last of a name kept; an element without children
// gives none. Escaped texts stay text.
QList<PosReportRow> _rows(const QString &reply, bool (*takes)(const Element &))
{
    PosReplyReader::Reading reading = PosReplyReader::asWritten();
    reading.row = [takes](const Element &element) -> std::optional<Row> {
        if (!takes(element))
            return std::nullopt;
        Row values;
        for (const PosReplyReader::Field &field : element.fields) {
            const QString key = field.name.trimmed();
            if (!key.isEmpty())
                values.insert(key, field.text.trimmed().toString());
        }
        if (values.isEmpty())
            return std::nullopt;
        return values;
    };
    QList<PosReportRow> rows;
    for (Row &values : PosReplyReader::read(reply, reading).rows)
        rows.append(PosReportRow{std::move(values)});
    return rows;
}

// Gives a cell of exactly `width` characters, aligned left. Cells of a fixed size are what keeps
// the columns below each other; the text is collapsed first, so a line break inside a value cannot
// split the printed line.
QString _fit(const QString &text, int width)
{
    const QString value = collapse(text);
    return value.size() > width ? value.left(width) : value.leftJustified(width);
}

// Like _fit, but padded on the left, so that totals end at the right edge of their column.
QString _fitLeft(const QString &text, int width)
{
    const QString value = collapse(text);
    return value.size() > width ? value.left(width) : value.rightJustified(width);
}

// Pads on the left only, and an odd gap puts the smaller half there: "POS" on 42 characters gets
// (42 - 3) / 2 = 19 blanks. Text as long as the line or longer comes back whole, not cut.
QString _center(const QString &text, int width)
{
    const QString value = collapse(text);
    if (value.size() >= width)
        return value;
    return QString((width - value.size()) / 2, u' ') + value;
}

// The width left for one more column beside `others`, with one blank taken off for each of them,
// since n + 1 cells are joined by n blanks. For 42 and {18, 13} that is 42 - 2 - 31 = 9. The
// result is at least 3, and `width` must be 3 or more for the bounds of std::clamp to hold.
int _remainingWidth(int width, std::initializer_list<int> others)
{
    int rest = width - int(others.size());
    for (const int other : others)
        rest -= other;
    return std::clamp(rest, 3, width);
}

// In each list the order is the preference, because value returns the first alias that has text:
// descriptions stand before codes such as Tipo_Documento, so a readable name wins when the row has
// both.
struct Aliases {
    QStringList screenDocument{"Descricao_Tipo_Documento", "Descricao", "Descrição", "Tipo_Documento", "Documento"};
    QStringList printDocument{"Descricao_Tipo_Documento", "Descricao_Documento", "Descrição_Tipo_Documento",
                              "Descricao", "Descrição", "Tipo_Documento", "TipoDocumento", "Documento"};
    QStringList screenPayment{"Descricao_Tipo_Pagamento", "Descricao_Pagamento", "TP",
                              "Tipo_Pagamento",           "TipoPagamento",       "Payment_Type"};
    QStringList printPayment{"Descricao_Tipo_Pagamento", "Descricao_Pagamento", "Descrição_Tipo_Pagamento",
                             "Descrição_Pagamento",      "TP",                  "Tipo_Pagamento",
                             "TipoPagamento",            "Payment_Type"};
    QStringList category{"Categoria", "Grupo", "Familia"};
    QStringList quantity{"Qtd", "Qtd.", "Quantidade"};
    QStringList description{"Descricao_Produto", "Descricao_Artigo", "Descricao", "Descrição"};
    QStringList reference{"Referencia", "Referência"};
    QStringList total{"Total", "Valor_Total"};
};

const Aliases &_aliases()
{
    static const Aliases aliases;
    return aliases;
}

} // namespace

QList<PosReportRow> parseRows(const QString &reply)
{
    using Shape = bool (*)(const Element &);
    // Tried from the most specific to the loosest, and the first shape that yields rows wins.
    // Shapes are not mixed, so the generic test cannot add elements to a reply already understood
    // by name.
    static const Shape shapes[] = {
        [](const Element &element) { return element.name == u"Empresa"; },
        [](const Element &element) { return element.name == u"Table"; },
        [](const Element &element) { return !element.ancestors.empty() && element.ancestors.back() == u"Message"; },
        _isGenericRow,
    };
    QList<PosReportRow> rows;
    for (const Shape shape : shapes) {
        rows = _rows(reply, shape);
        if (!rows.isEmpty())
            break;
    }
    return rows;
}

QString collapse(const QString &text)
{
    return text.simplified();
}

// The alias order counts more than the spelling: each alias is tried exactly, then in any case,
// before the next one. With aliases Total and Valor_Total, a row holding TOTAL "5" and Valor_Total
// "6" gives "5". Blank values are passed over, and the result is empty when no alias has text.
QString value(const Row &row, const QStringList &aliases)
{
    for (const QString &alias : aliases) {
        const QString exact = row.value(alias).trimmed();
        if (!exact.isEmpty())
            return collapse(exact);
        const QString lower = alias.toLower();
        for (const auto &[key, text] : row) {
            if (key.toLower() == lower && !text.trimmed().isEmpty())
                return collapse(text);
        }
    }
    return {};
}

// Reduces a text to A-Z and 0-9 for comparing: "Fatura-Recibo" becomes "FATURARECIBO" and
// "Numerário" becomes "NUMERARIO". Upper case comes first because the folding table holds only
// capitals. Letters outside the table and the two ranges are dropped, so a text in another script
// can end up empty.
QString normalizeToken(const QString &text)
{
    static const QHash<QChar, QChar> folded{
        {u'Á', u'A'}, {u'À', u'A'}, {u'Â', u'A'}, {u'Ã', u'A'}, {u'Ä', u'A'}, {u'É', u'E'}, {u'È', u'E'},
        {u'Ê', u'E'}, {u'Ë', u'E'}, {u'Í', u'I'}, {u'Ì', u'I'}, {u'Î', u'I'}, {u'Ï', u'I'}, {u'Ó', u'O'},
        {u'Ò', u'O'}, {u'Ô', u'O'}, {u'Õ', u'O'}, {u'Ö', u'O'}, {u'Ú', u'U'}, {u'Ù', u'U'}, {u'Û', u'U'},
        {u'Ü', u'U'}, {u'Ç', u'C'}};
    QString token;
    for (QChar c : text.toUpper()) {
        c = folded.value(c, c);
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            token.append(c);
    }
    return token;
}

namespace {

// `tokens` must equal the whole normalized text, while `contained` may occur anywhere in it. Both
// must be written as normalizeToken returns them, in capitals without accents or blanks, or they
// can never match. `key` names the text to show.
struct WordRule {
    QStringList tokens;
    QStringList contained;
    const char *key;
};

// The first matching rule decides. Short codes are compared whole so that "FT" or "VI" inside a
// longer word does not trigger a rule. A text no rule knows, or one without letters or digits such
// as "--", is shown as it came, only collapsed.
QString _words(const QString &value, const QList<WordRule> &rules, const PosText &texts)
{
    const QString shown = collapse(value);
    const QString token = normalizeToken(shown);
    if (token.isEmpty())
        return shown;
    for (const WordRule &rule : rules) {
        bool match = rule.tokens.contains(token);
        for (qsizetype i = 0; !match && i < rule.contained.size(); ++i)
            match = token.contains(rule.contained.at(i));
        if (match)
            return texts.ui(QString::fromLatin1(rule.key));
    }
    return shown;
}

} // namespace

QString documentText(const QString &value, const PosText &texts)
{
    // Order matters: "Fatura Recibo" and "Fatura Simplificada" are invoices
    // of their own before any "Fatura".
    static const QList<WordRule> rules{
        {{"FS"}, {"FATURASIMPLIFICADA", "FACTURASIMPLIFICADA"}, "simplifiedInvoiceShort"},
        {{"NC"}, {"NOTACREDITO", "CREDITNOTE"}, "creditNoteShort"},
        {{"GT"}, {"GUIATRANSPORTE", "TRANSPORT"}, "transportGuideShort"},
        {{"GE"}, {"GUIAENTRADA", "ENTRY"}, "entryGuideShort"},
        {{"FR"}, {"FATURARECIBO", "FACTURARECIBO", "INVOICERECEIPT"}, "invoiceReceiptShort"},
        {{"FT", "FA", "FAC"}, {"FATURA", "FACTURA"}, "invoice"},
        {{"VB", "VD"}, {"VENDAAOBALCAO", "VENTAENMOSTRADOR", "COUNTERSALE"}, "counterSale"},
    };
    return _words(value, rules, texts);
}

QString paymentText(const QString &value, const PosText &texts)
{
    // "DEBIT" and "CREDIT" also cover the Portuguese words: "Cartão de crédito" becomes
    // "CARTAODECREDITO", which contains "CREDIT". A text with both is a debit card, as that rule
    // comes first.
    static const QList<WordRule> rules{
        {{"NU", "NUM"}, {"NUMERARIO", "DINHEIRO", "EFECTIVO", "CASH"}, "cash"},
        {{"MB"}, {"MULTIBANCO", "DEBIT"}, "debitCard"},
        {{"VI"}, {"VISA", "CREDIT"}, "creditCard"},
        {{"CH"}, {"CHEQUE"}, "cheque"},
    };
    return _words(value, rules, texts);
}

// The ids tested here are also the branches of tablePrintLines, so a new layout needs a change in
// both. Any other id gets document type and total. The column's kind tells cellText whether to
// translate the value.
QList<Column> screenColumns(const QString &reportId, const PosText &texts)
{
    const Aliases &a = _aliases();
    const auto label = [&texts](const char *key) { return texts.ui(QString::fromLatin1(key)); };
    const Column total{label("total"), 1.3, a.total, ValueKind::normal};
    if (reportId == u"2")
        return {{label("documentType"), 3, a.screenDocument, ValueKind::documentType},
                {label("payment"), 2, a.screenPayment, ValueKind::paymentType},
                total};
    if (reportId == u"3")
        return {{label("documentType"), 2.4, a.screenDocument, ValueKind::documentType},
                {label("category"), 2.2, a.category, ValueKind::normal},
                {label("total"), 1.2, a.total, ValueKind::normal}};
    if (reportId == u"4")
        return {{label("quantityShort"), 1.1, a.quantity, ValueKind::normal},
                {label("description"), 2.3, a.description, ValueKind::normal},
                {label("reference"), 1.7, a.reference, ValueKind::normal},
                {label("total"), 1.2, a.total, ValueKind::normal}};
    return {{label("documentType"), 3, a.screenDocument, ValueKind::documentType}, total};
}

QString cellText(const Row &row, const Column &column, const PosText &texts)
{
    const QString text = value(row, column.aliases);
    switch (column.kind) {
    case ValueKind::documentType:
        return documentText(text, texts);
    case ValueKind::paymentType:
        return paymentText(text, texts);
    case ValueKind::normal:
        break;
    }
    return text;
}

// The tax number without its "PT" prefix: "PT 123456789" gives "123456789". A VAT field with any
// text is taken as it is, but the company code may be any sort of code, so it serves only when it
// consists of nine or more digits. Otherwise the result is empty and printLines leaves the line
// out.
QString companyTaxId(const QString &companyVat, const QString &companyCode)
{
    const auto withoutCountry = [](const QString &text) {
        const QString trimmed = text.trimmed();
        return trimmed.startsWith(QStringLiteral("PT")) ? trimmed.mid(2).trimmed() : trimmed;
    };
    const QString vat = withoutCountry(companyVat);
    if (!vat.isEmpty())
        return vat;
    const QString code = withoutCountry(companyCode);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{9,}$"));
    return digits.match(code).hasMatch() ? code : QString();
}

QString companyLine(const QString &companyName, const QString &companyCode)
{
    const QString name = companyName.trimmed();
    return name.isEmpty() ? companyCode.trimmed() : name;
}

QString stamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int proportionalWidth(int width, int share)
{
    const int n = int(std::lround(double(width) * share / 42.0));
    return std::clamp(n, 3, std::max(3, width));
}

// Heading and rows use the same widths, and one column takes what the others leave, so rounding
// never makes a line too long. Report "2" at 42 is 18 + 13 + 9 plus 2 blanks; at 48 it is 21 + 15
// + 10 plus 2.
QStringList tablePrintLines(const QString &reportId, const QList<PosReportRow> &rows, int width,
                            const PosText &texts)
{
    // Without rows the message stands alone, with no column heading.
    if (rows.isEmpty())
        return {texts.ui(QStringLiteral("noResults"))};
    const Aliases &a = _aliases();
    const auto label = [&texts](const char *key) { return texts.ui(QString::fromLatin1(key)); };
    QStringList lines;
    const auto add = [&lines](const QStringList &cells) { lines.append(cells.join(u' ')); };

    if (reportId == u"2") {
        const int document = proportionalWidth(width, 18);
        const int payment = proportionalWidth(width, 13);
        const int total = _remainingWidth(width, {document, payment});
        add({_fit(label("documentType"), document), _fit(label("payment"), payment), _fitLeft(label("total"), total)});
        for (const PosReportRow &row : rows)
            add({_fit(documentText(value(row.values, a.printDocument), texts), document),
                 _fit(paymentText(value(row.values, a.printPayment), texts), payment),
                 _fitLeft(value(row.values, a.total), total)});
    } else if (reportId == u"3") {
        const int document = proportionalWidth(width, 14);
        const int category = proportionalWidth(width, 16);
        const int total = _remainingWidth(width, {document, category});
        add({_fit(label("document"), document), _fit(label("category"), category), _fitLeft(label("total"), total)});
        for (const PosReportRow &row : rows)
            add({_fit(documentText(value(row.values, a.printDocument), texts), document),
                 _fit(value(row.values, a.category), category), _fitLeft(value(row.values, a.total), total)});
    } else if (reportId == u"4") {
        // Here the description takes the rest, being the longest text: 4 and 10 leave 26 at 42
        // characters, 5 and 11 leave 30 at 48.
        const int quantity = proportionalWidth(width, 4);
        const int total = proportionalWidth(width, 10);
        const int description = _remainingWidth(width, {quantity, total});
        add({_fit(label("quantityShort"), quantity),
             _fit(label("description") + u'/' + label("reference"), description), _fitLeft(label("total"), total)});
        for (const PosReportRow &row : rows) {
            // Description and reference share one column on paper, unlike on the screen. The
            // reference comes last, so it is the first to be cut when the pair is too long.
            QString article = value(row.values, a.description);
            const QString reference = value(row.values, a.reference);
            if (!reference.isEmpty())
                article += u' ' + reference;
            add({_fit(value(row.values, a.quantity), quantity), _fit(article, description),
                 _fitLeft(value(row.values, a.total), total)});
        }
    } else {
        // At 42 characters the total takes 10 and the document 42 - 1 - 10 = 31.
        const int total = proportionalWidth(width, 10);
        const int document = _remainingWidth(width, {total});
        add({_fit(label("documentType"), document), _fitLeft(label("total"), total)});
        for (const PosReportRow &row : rows)
            add({_fit(documentText(value(row.values, a.printDocument), texts), document),
                 _fitLeft(value(row.values, a.total), total)});
    }
    return lines;
}

// The title and company line may exceed `width`, since _center does not cut, while the table's
// cells are cut to size. `width` should be the line length of the paper, as both the rules and the
// columns are made from it.
QStringList printLines(const PosReportDefinition &report, const QList<PosReportRow> &rows,
                       const PrintHeader &header, int width, const PosText &texts)
{
    const QString rule(width, u'-');
    QStringList lines{_center(report.title, width), QString(),
                      _center(companyLine(header.companyName, header.companyCode), width), rule};
    const QString taxId = companyTaxId(header.companyVat, header.companyCode);
    if (!taxId.isEmpty())
        lines.append(_center(texts.ui(QStringLiteral("taxId")) + QStringLiteral(" : ") + taxId, width));
    lines << _center(QStringLiteral("POS"), width) << _center(stamp(header.printedAt), width) << rule;
    lines += tablePrintLines(report.id, rows, width, texts);
    lines.append(rule);
    return lines;
}

} // namespace PosReportFormat
