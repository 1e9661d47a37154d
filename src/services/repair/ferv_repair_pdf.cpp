/*
 * Draws one repair row as a PDF receipt in memory and returns its bytes. The row is first turned
 * into a flat list of items (texts, labelled values, rules, gaps), and a flow object then paints
 * them from top to bottom, keeping the current height on the page and breaking pages as it goes.
 * The two font families are loaded once per process and shared by later receipts. Fonts, page
 * layout and painter must be ready in that order before the first item is drawn, and a failure at
 * one of these steps ends in an exception, not in a partial PDF.
 */
#include "services/repair/ferv_repair_pdf.h"

#include "services/client/brevant_exception.h"
#include "support/system_font.h"
#include "texts/ferv_text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <vector>

namespace {

constexpr double _fontSize = 9;
constexpr double _margin = 12;
constexpr double _itemSpace = 3; // above and below a labelled item
constexpr double _ruleSpace = 4;
constexpr double _signatureSpace = 20;

struct Families {
    QString regular;
    QString bold;
};

QString _load(const QString &fileName)
{
    // Debian's fonts-liberation2; fonts-liberation, the older package, in
    // the second folder.
    const QString family = loadSystemFont(
        {QStringLiteral("fonts/truetype/liberation2/"), QStringLiteral("fonts/truetype/liberation/")}, fileName);
    // A missing font stops the receipt here; otherwise Qt would silently draw with a substitute
    // family whose widths differ.
    if (family.isEmpty())
        throw BrevantException(
            QStringLiteral("A fonte %1 não está instalada (pacote fonts-liberation2).").arg(fileName),
            BrevantException::serviceError);
    return family;
}

const Families &_families()
{
    // Filled on the first call and kept until the program ends, so references to it stay valid.
    // When a load throws, the static stays unset and the next call tries again.
    static const Families families{_load(QStringLiteral("LiberationSans-Regular.ttf")),
                                   _load(QStringLiteral("LiberationSans-Bold.ttf"))};
    return families;
}

// One item of the receipt, top to bottom.
struct Item {
    enum class Kind { text, labelled, rule, space };
    Kind kind = Kind::text;
    QString label;
    QString value;
    // Read for plain texts alone; a labelled item has its label drawn bold and its value regular
    // whatever this says.
    bool bold = false;
    double height = 0; // a space
};

Item _text(QString value, bool bold = false)
{
    return {Item::Kind::text, {}, std::move(value), bold, 0};
}

Item _labelled(const QString &label, QString value)
{
    return {Item::Kind::labelled, FervText::tr(label), std::move(value), false, 0};
}

// The order here is the order on paper. A field without a value is not left out: its empty text
// still takes one line, so a receipt without "Marca" shows the label with a blank line under it.
std::vector<Item> _items(const Row &row)
{
    using FervRepairPdf::field;
    const Item rule{Item::Kind::rule, {}, {}, false, 0};
    return {
        _text(field(row, {u"Empresa"}), true),
        _text(FervRepairPdf::headerText(field(row, {u"Cabecalho"}))),
        _labelled(QStringLiteral("NIF"), field(row, {u"Contribuinte_Empresa"})),
        _labelled(QStringLiteral("Talão de Reparação"), field(row, {u"Reparacao"})),
        _labelled(QStringLiteral("Data Início"), field(row, {u"Data_Inicio"})),
        rule,
        _text(field(row, {u"Nome"}), true),
        _text(field(row, {u"Morada"})),
        _labelled(QStringLiteral("Contribuinte"), field(row, {u"Contribuinte"})),
        rule,
        _text(QStringLiteral("*** ") + field(row, {u"Atendente"}) + QStringLiteral(" ***")),
        _labelled(QStringLiteral("Descrição da Avaria"), field(row, {u"Descricao_Reparacao", u"Descricao"})),
        _labelled(QStringLiteral("Data Prevista a Entregar"), field(row, {u"Data_Fim"})),
        rule,
        _labelled(QStringLiteral("Marca"), field(row, {u"Marca"})),
        _labelled(QStringLiteral("Modelo"), field(row, {u"Modelo"})),
        _labelled(QStringLiteral("Nº Série"), field(row, {u"Serie"})),
        _labelled(QStringLiteral("Condição do Equipamento"), field(row, {u"Condicao_Equipamento"})),
        _labelled(QStringLiteral("Observações do equipamento"), field(row, {u"Deixou"})),
        _labelled(QStringLiteral("Observações"), field(row, {u"Observacoes"})),
        Item{Item::Kind::space, {}, {}, false, _signatureSpace},
        _text(FervText::tr(QStringLiteral("Rúbrica do Funcionário"))),
        _text(QString(24, u'_')),
    };
}

// Lays the text out and paints it line by line, starting a new page
// whenever the next line would pass the bottom margin.
class Flow {
public:
    // Width and height are what the margins leave free, so the page layout must be set on the
    // writer before this runs. Height 0 is then the top margin, not the edge of the paper. The
    // writer, painter and families are only pointed to and must outlive the flow.
    Flow(QPdfWriter *writer, QPainter *painter, const Families &families)
        : _writer(writer), _painter(painter), _families(families), _width(writer->width()),
          _bottom(writer->height())
    { }

    void space(double height)
    {
        // Moves first and checks afterwards: a gap that crosses the bottom is used up by the page
        // break, and its remainder is not carried over to the new page.
        _y += height;
        if (_y > _bottom)
            _newPage();
    }

    void rule()
    {
        space(_ruleSpace);
        _room(1);
        _painter->setPen(QPen(Qt::black, 0.5));
        _painter->drawLine(QPointF(0, _y), QPointF(_width, _y));
        space(_ruleSpace);
    }

    void text(const QString &text, bool bold, const QColor &colour = Qt::black)
    {
        QFont font(bold ? _families.bold : _families.regular);
        font.setBold(bold);
        font.setPointSizeF(_fontSize);
        font.setStyleStrategy(QFont::PreferNoShaping);
        // Measured against the writer, as the layout below is, so that heights come out in the
        // PDF's units and not in those of the screen.
        const QFontMetricsF metrics(font, _writer);
        // Each line of the text is a paragraph of its own; an empty one
        // still takes its line.
        for (const QString &paragraph : text.split(u'\n')) {
            QTextLayout layout(paragraph, font, _writer);
            QTextOption option(Qt::AlignLeft);
            // A long run without blanks, such as a serial number, is cut inside the word instead
            // of running off the narrow roll.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            double y = 0;
            while (true) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(_width);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            if (layout.lineCount() == 0) {
                space(metrics.height());
                continue;
            }
            _painter->setPen(colour);
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                _room(line.height());
                // Drawing adds the line's own position in the layout, so that is taken off first.
                // A third line at 20 in its layout, moved to a new page where the height is 0, is
                // drawn with offset -20 and lands at 0.
                line.draw(_painter, QPointF(0, _y - line.y()));
                _y += line.height();
            }
        }
    }

private:
    void _room(double height)
    {
        // Checked before drawing, so a line is not split between pages. At the top of a page no
        // break is made, since a line too tall for a whole page would otherwise only leave a blank
        // one behind.
        if (_y + height > _bottom && _y > 0)
            _newPage();
    }

    void _newPage()
    {
        if (!_writer->newPage())
            throw BrevantException(QStringLiteral("Não foi possível escrever o PDF."),
                                   BrevantException::serviceError);
        _y = 0;
    }

    QPdfWriter *_writer;
    QPainter *_painter;
    const Families &_families;
    double _width;
    double _bottom;
    double _y = 0;
};

} // namespace

namespace FervRepairPdf {

QString headerText(const QString &html)
{
    static const QRegularExpression lineBreak(QStringLiteral("<\\s*br\\s*/?\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // The order matters: line breaks must be replaced before the other tags are removed, or they
    // would vanish with them. "&amp;" comes last, so "&amp;nbsp;" ends as the written text
    // "&nbsp;" and not as a blank.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(tag);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

QString field(const Row &row, std::initializer_list<QStringView> names)
{
    for (QStringView name : names) {
        const QString value = row.value(name);
        if (!value.trimmed().isEmpty())
            return value;
    }
    return QString();
}

void loadFonts()
{
    _families();
}

} // namespace FervRepairPdf

QByteArray fervRepairReceiptPdf(const Row &row)
{
    const Families &families = _families();
    // Declared in the order bytes, buffer, writer, painter, because each one writes into the one
    // before. They are destroyed in reverse, which also holds when an exception leaves halfway.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One device unit is one point.
    writer.setResolution(72);
    writer.setTitle(FervText::tr(QStringLiteral("Talão Entrega")));
    // ExactMatch keeps the size from being fitted to a near standard one. 80 mm is about 227
    // points, so the two 12-point margins leave about 203 for text; 297 mm is about 842, which
    // leaves about 818.
    const QPageSize page(QSizeF(80, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (!writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait,
                                          QMarginsF(_margin, _margin, _margin, _margin), QPageLayout::Point)))
        throw BrevantException(QStringLiteral("Não foi possível escrever o PDF."),
                               BrevantException::serviceError);
    QPainter painter;
    if (!painter.begin(&writer))
        throw BrevantException(QStringLiteral("Não foi possível escrever o PDF."),
                               BrevantException::serviceError);
    // The labels' ink on the printed receipt.
    const QColor labelColour(0x00, 0x6b, 0x79);
    Flow flow(&writer, &painter, families);
    for (const Item &item : _items(row)) {
        switch (item.kind) {
        case Item::Kind::text:
            flow.text(item.value, item.bold);
            break;
        case Item::Kind::labelled:
            flow.space(_itemSpace);
            flow.text(item.label, true, labelColour);
            flow.text(item.value, false);
            flow.space(_itemSpace);
            break;
        case Item::Kind::rule:
            flow.rule();
            break;
        case Item::Kind::space:
            flow.space(item.height);
            break;
        }
    }
    // The end of the PDF is written when the painter ends, so the bytes are complete only after
    // this call and must not be read earlier.
    if (!painter.end() || bytes.isEmpty())
        throw BrevantException(QStringLiteral("Não foi possível escrever o PDF."),
                               BrevantException::serviceError);
    return bytes;
}
