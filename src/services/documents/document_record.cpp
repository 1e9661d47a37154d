/*
 * Converts a document between the server's rows, whose column names vary, and the editor's record
 * and lines, which use one fixed set of names. startRecord fills a record from a row;
 * applyServerValues later lays a server reply over it, replaces the lines and settles totals and
 * state. On the way back headerBody writes the record under both sets of names, and saveBody and
 * actionBody build on it. The functions keep no state beyond constant tables: the caller owns
 * record and lines, and they are changed in place.
 */
#include "services/documents/document_record.h"

#include "services/values/record_flag.h"
#include "support/money_text.h"
#include "support/number_text.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace DocumentRecord {

// The names of the editor's record. startRecord, applyServerValues and headerBody all walk this
// list, so a key added here is at once read from the server and sent back, and a key missing here
// is neither.
const QStringList &headerKeys()
{
    static const QStringList keys{
        "Documento", "Tipo", "Serie", "Data", "Data_Vencimento", "Entidade", "Nome", "Morada", "Contribuinte",
        "Moeda", "Prazo_Pagamento", "Vendedor", "Referencia", "DescontoGeral1", "DescontoGeral2",
        "Codigo_Morada_Carga", "Data_Carga", "Hora_Carga", "Codigo_Morada_Entrega", "Data_Entrega", "Hora_Entrega",
        "Armazem_Saida", "Armazem_Entrada", "Modalidade_Frete", "Estado_Expedicao", "Estado_Transportador",
        "Estado_Viatura", "Expedicao", "Nome_Expeditor", "Chave", "Chave_Relacionada", "Vagao", "Balsa", "Navio",
        "Peso_Liquido", "Peso_Bruto", "Volumes", "Numeracao_Volumes", "Especie", "Marca", "CODENT", "NATTRA", "Via",
        "AEATTipoFactura", "Duplicata_Inicio", "Duplicata_Quantidade", "Duplicata_Espacamento", "Duplicata_Protesto",
        "Duplicata_Valor", "Duplicata_Emissao", "ComandoTipoDocumentoCopiar", "ComandoSerieCopiar",
        "ComandoNumeroCopiar", "ComandoMotivoCopiar", "ComandoDesconto", "ComandoValorDesconto",
        "ComandoEntidadeDestino", "Estado_Desembaraco", "Local_Desembaraco", "Exportador", "DI", "DI_Data",
        "Data_Desembaraco", "Importacao", "Exportacao", "Auto_Facturacao", "Contabilidade", "Natureza",
        "Data_Saida_Entrada", "Hora_Saida_Entrada", "Formato_Danfe", "Ambiente", "Finalidade", "Tipo_Emissao",
        "Versao", "Motivo", "Data_Protesto", "Adicional_Fisco", "Adicional_Contribuinte", "Observacoes", "Estado",
        "Sub_Total", "Credito_Total", "Desconto_Global", "IVA_Total", "Total", "LinhaEAN", "LinhaProduto",
        "LinhaDescricao", "LinhaQuantidade", "LinhaPreco", "LinhaDesconto", "LinhaIVA", "Lacre_Numero",
        "Lacre_Quantidade", "Imposto_Externo", "Imposto_Externo_Valor", "Imposto_Interno", "Imposto_Interno_Valor",
        "Ficheiro_Nome", "Ficheiro_Tipo", "Ficheiro_Descricao", "Pagamento_Data", "Pagamento_Forma",
        "Pagamento_Valor", "Pagamento_Conta", "Pagamento_Numero_Deposito"};
    return keys;
}

// The line fields recognised in a header row. extractLines joins them into a regular expression,
// so a name must not contain characters that have a meaning there.
const QStringList &lineKeys()
{
    static const QStringList keys{"Linha",   "Referencia", "Descricao", "Quantidade",  "Unidade",     "Preco",   "Desconto",
                                  "IVA",     "Armazem",    "Lote",      "Observacoes", "Total_Linha", "Taxa_IVA"};
    return keys;
}

namespace {

// Where each server-line key is read from, first present.
const QList<std::pair<QString, QStringList>> &_serverLineSources()
{
    // The first name that exists as a column wins, even if its value is blank. A server column IVA
    // is read as the rate, Taxa_IVA, while the line's own IVA comes from the company's tax code.
    // Valor_Total is read twice: as the last choice for Total_Linha and under its own name, which
    // applyServerValues sums as the net amount.
    static const QList<std::pair<QString, QStringList>> sources{
        {"Linha", {"Linha", "Numero_Linha", "Numero_Linha_Documento"}},
        {"Numero_Linha_Documento", {"Numero_Linha_Documento"}},
        {"Tipo", {"Tipo", "Tipo_Linha"}},
        {"Servico", {"Servico"}},
        {"Referencia", {"Referencia"}},
        {"Descricao", {"Descricao"}},
        {"Quantidade", {"Quantidade"}},
        {"Unidade", {"Unidade"}},
        {"Preco", {"Preco"}},
        {"Desconto", {"Desconto", "Desconto1"}},
        {"IVA", {"Codigo_Iva_Empresa", "Codigo_IVA_Empresa"}},
        {"Taxa_IVA", {"Taxa_IVA", "Taxa", "Iva", "IVA"}},
        {"Armazem", {"Armazem"}},
        {"Lote", {"Lote"}},
        {"Observacoes", {"Observacoes", "Informacao_Adicional"}},
        {"Total_Linha", {"Total_Linha", "Valor_Total_Linha", "Valor_Total"}},
        {"Valor_Total", {"Valor_Total"}},
        {"Valor_Impostos", {"Valor_Impostos"}},
    };
    return sources;
}

// Other column names for a header key, in order of preference. serverNames tries them before the
// key itself.
const QHash<QString, QStringList> &_aliases()
{
    static const QHash<QString, QStringList> aliases{
        {"Tipo", {"Tipo_Documento"}},
        {"Data", {"Data_Documento"}},
        {"Data_Vencimento", {"Vencimento", "DataVencimento", "Data_Limite_Pagamento"}},
        {"DescontoGeral1", {"Desconto_Geral1"}},
        {"DescontoGeral2", {"Desconto_Geral2"}},
        {"Sub_Total", {"Valor_Debito"}},
        {"Credito_Total", {"Valor_Credito"}},
        {"IVA_Total", {"Valor_Impostos"}},
        {"Total", {"Valor_Total", "Valor"}},
        {"Morada", {"Codigo_Morada"}},
        {"Referencia", {"Referencia_Externa"}},
        {"Codigo_Morada_Carga", {"Codigo_Morada_Saida", "Morada_Carga", "Morada_Saida"}},
        {"Data_Carga", {"Data_Saida", "Data_Carga_Saida"}},
        {"Hora_Carga", {"Hora_Saida", "Hora_Carga_Saida"}},
        {"Codigo_Morada_Entrega", {"Codigo_Morada_Descarga", "Morada_Entrega", "Morada_Descarga"}},
        {"Data_Entrega", {"Data_Descarga"}},
        {"Hora_Entrega", {"Hora_Descarga"}},
    };
    return aliases;
}

// A line number of an embedded key, or 0.
int _lineNumber(const QString &text)
{
    bool ok = false;
    // Digits too many for an int make toInt fail, so "99999999999" gives 0, which extractLines
    // skips.
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

// A header number with a point; headerNumberError and discountNumberError
// have refused the others.
QString _pointed(const QString &text)
{
    // Text that cannot be read as a number goes out unchanged.
    return NumberText::pointText(text).value_or(text);
}

} // namespace

const QStringList &serverLineKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const auto &[key, names] : _serverLineSources())
            list << key;
        return list;
    }();
    return keys;
}

QString serverValue(const Row &row, const QString &key)
{
    return row.firstNonBlank(serverNames(key));
}

// The key itself comes last: with Valor_Total "12" and Total "10", the Total read is "12". As
// serverValue looks for a non-blank value, a blank alias still lets the key through.
QStringList serverNames(const QString &key)
{
    QStringList names = _aliases().value(key);
    names << key;
    return names;
}

QStringList serverLineNames(const QString &key)
{
    for (const auto &[line, names] : _serverLineSources()) {
        if (line == key)
            return names;
    }
    // A key outside the table is its own only source.
    return {key};
}

// Gives a header field its first value: the server's, if any of its names holds something, else a
// fallback chosen by key. The order matters, as the fallbacks below assume that serverValue has
// found nothing.
QString startValue(const Row &row, const QString &key, bool isNew, const QString &today)
{
    const QString fromServer = serverValue(row, key);
    if (!fromServer.isEmpty())
        return fromServer;
    const auto present = [&row](std::initializer_list<QStringView> names) { return row.firstPresent(names, ""); };
    if (key == u"Documento")
        return present({u"Numero", u"Codigo"});
    if (key == u"Nome")
        return present({u"Cliente", u"Fornecedor"});
    if (key == u"Data" || key == u"Data_Vencimento") {
        // Tested for null, not for emptiness: a blank value that is not null is returned as it is.
        // Only a null one gives today's date, and only for a new document, so that an existing one
        // is not silently dated today.
        const QString value = row.value(key == u"Data" ? u"Data_Documento" : u"Data_Vencimento");
        if (!value.isNull())
            return value;
        return isNew ? today : QString("");
    }
    if (key == u"Estado") {
        // The same rule as for the dates: null becomes "Aberto" for a new document and stays blank
        // for an existing one.
        const QString value = row.value(u"Estado");
        return !value.isNull() ? value : isNew ? QStringLiteral("Aberto") : QString("");
    }
    if (key == u"Tipo")
        return present({u"Tipo_Documento", u"Tipo"});
    if (key == u"Moeda")
        return row.firstPresent({u"Moeda"}, QStringLiteral("EUR"));
    // From here the defaults do not ask isNew, so an existing document without these values gets
    // them too.
    if (key == u"Pagamento_Data")
        return today;
    if (key == u"Duplicata_Quantidade")
        return QStringLiteral("2");
    if (key == u"Duplicata_Espacamento")
        return QStringLiteral("15");
    if (key == u"Duplicata_Protesto")
        return QStringLiteral("4");
    if (key == u"Total")
        return present({u"Valor"});
    return QString("");
}

// The record holds every header key, in the order of headerKeys(), with a blank where nothing is
// known.
Row startRecord(const Row &row, bool isNew, const QString &today)
{
    Row record;
    record.reserve(headerKeys().size());
    for (const QString &key : headerKeys())
        record.append(key, startValue(row, key, isNew, today));
    return record;
}

double number(const QString &text)
{
    return MoneyText::readNumber(text);
}

// Halves are rounded away from zero: 12.346 gives 1235 and -0.125 gives -13. Infinity and NaN give
// 0, because llround has no defined result for them.
qint64 wholeCents(double value)
{
    return std::isfinite(value) ? std::llround(value * 100) : 0;
}

// Finds the lines carried inside a header row, in one of two shapes: numbered columns such as
// "Quantidade_2" or "Quantidade.2", or a single line in plain columns. One numbered column is
// enough for the plain ones to be ignored.
RowList extractLines(const Row &row)
{
    // Anchored at both ends, so the whole name must be a line key and a number: "Total_Linha_3"
    // splits into Total_Linha and 3, while "Total_Linhas" does not match.
    static const QRegularExpression pattern(
        QStringLiteral("^(%1)[_\\.]([0-9]+)$").arg(lineKeys().join(u'|')));
    // The map sorts the lines by number, whatever the order of the columns. Gaps are not filled:
    // numbers 1 and 3 give two lines.
    std::map<int, Row> numbered;
    bool anyNumbered = false;
    for (const auto &[name, value] : row) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const int n = _lineNumber(match.captured(2));
        if (n < 1)
            continue;
        anyNumbered = true;
        numbered[n].insert(match.captured(1), value);
    }
    RowList lines;
    if (anyNumbered) {
        for (const auto &[n, values] : numbered) {
            // The number in the column name is only the starting value. A column Linha_2 holding
            // "20" replaces the "2" in the loop below.
            Row line{{QStringLiteral("Linha"), QString::number(n)}};
            for (const auto &[key, value] : values)
                line.insert(key, value);
            lines.append(line);
        }
        return lines;
    }
    // A plain row counts as a line only when one of these columns is filled; otherwise the
    // document has no lines.
    if (row.firstNonBlank({u"Numero_Linha_Documento", u"Numero_Linha", u"Linha", u"Referencia"}).isEmpty())
        return lines;
    Row line;
    line.insert(QStringLiteral("Linha"), row.firstPresent({u"Linha"}, QStringLiteral("1")));
    for (const QString &key : lineKeys()) {
        const QString value = row.value(key).trimmed();
        // Linha was set above with its default of "1". Blank fields are left out of the line
        // rather than stored empty.
        if (key != u"Linha" && !value.isEmpty())
            line.insert(key, value);
    }
    lines.append(line);
    return lines;
}

namespace {

// Every normalised line has the same names: one table, shared by the lines
// of a long document, and each value copied once, straight from its source.
const Row &_serverLineShape()
{
    static const Row shape = [] {
        Row row;
        row.reserve(_serverLineSources().size());
        for (const auto &[key, names] : _serverLineSources())
            row.append(key, QStringView());
        return row;
    }();
    return shape;
}

// Where each line key's first present source sits in rows shaped as `line`.
QList<qsizetype> _serverLinePlaces(const Row &line)
{
    QList<qsizetype> places;
    places.reserve(_serverLineSources().size());
    for (const auto &[key, names] : _serverLineSources()) {
        // Each key gets an entry, with -1 when no source column exists, so that the list stays in
        // step with the table.
        qsizetype at = -1;
        for (const QString &name : names) {
            at = line.indexOf(name);
            if (at >= 0)
                break;
        }
        places.append(at);
    }
    return places;
}

Row _normalised(const Row &line, const QList<qsizetype> &places)
{
    // Values are matched to the shape's names by position alone, so places must have one entry per
    // name, in the table's order. An absent source appends a null value instead of being skipped,
    // which would shift those after it.
    RowBuilder builder(_serverLineShape());
    for (const qsizetype at : places)
        builder.appendFollowing(at < 0 ? QStringView() : line.viewAt(at));
    return builder.take();
}

} // namespace

RowList normaliseServerLines(const RowList &lines)
{
    RowList out;
    out.reserve(lines.size());
    // The lines of one reply share their names: the places are found once.
    const Row *shape = nullptr;
    QList<qsizetype> places;
    for (const Row &line : lines) {
        // Compared with the last line measured, so a reply whose lines differ in columns is still
        // read correctly, with the places found anew at each change. The pointer refers into
        // `lines`, which this loop does not alter.
        if (!shape || !line.sharesNamesWith(*shape)) {
            shape = &line;
            places = _serverLinePlaces(line);
        }
        out.append(_normalised(line, places));
    }
    return out;
}

// Computes line totals and header sums from quantity, price, discount and tax rate. Quantity 2 at
// 10 with 10 % discount and a rate of 23 gives net 18, tax 4.14 and a line total of 22.14.
// Credito_Total is left as it was.
void recalculateTotals(Row &record, RowList &lines)
{
    double subtotal = 0;
    double taxes = 0;
    for (Row &line : lines) {
        const double quantity = number(line.value(u"Quantidade"));
        const double price = number(line.value(u"Preco"));
        const double discount = number(line.value(u"Desconto"));
        // Taxa_IVA comes first because IVA in a normalised line holds a tax code, not a rate.
        const double rate = number(line.firstPresent({u"Taxa_IVA", u"Iva", u"IVA"}, ""));
        const double net = quantity * price * (1 - discount / 100);
        const double tax = rate * net / 100;
        line.insert(QStringLiteral("Total_Linha"), MoneyText::formatCents(wholeCents(net + tax)));
        // The sums add unrounded amounts and are rounded once at the end. Three untaxed lines of
        // 0.333 each show 0.33, yet the total is 1.00.
        subtotal += net;
        taxes += tax;
    }
    record.insert(QStringLiteral("Sub_Total"), MoneyText::formatCents(wholeCents(subtotal)));
    record.insert(QStringLiteral("IVA_Total"), MoneyText::formatCents(wholeCents(taxes)));
    record.insert(QStringLiteral("Total"), MoneyText::formatCents(wholeCents(subtotal + taxes)));
}

void fillDuplicateValue(Row &record)
{
    // Reads Total back from the record, so it must run after the totals are settled. A blank total
    // gives a blank value, not zero.
    const QString total = record.value(u"Total").trimmed();
    record.insert(QStringLiteral("Duplicata_Valor"),
                  total.isEmpty() ? QString("") : MoneyText::formatCents(wholeCents(number(total))));
}

void applyServerValues(Row &record, RowList &lines, const Row &header, const RowList &serverLines, bool isNew)
{
    // Decided before the loop below changes Data. If start and date were both 1 May and the server
    // sets Data to 2 May, the start moves along; a start that differed from the date stays.
    const QString start = record.value(u"Duplicata_Inicio");
    const bool follow = start.isEmpty() || start == record.value(u"Data");
    for (const QString &key : headerKeys()) {
        const QString value = serverValue(header, key);
        // A blank from the server does not erase what the record holds.
        if (!value.isEmpty())
            record.insert(key, value);
    }
    // A start date sent by the server takes precedence over following Data.
    if (follow && serverValue(header, QStringLiteral("Duplicata_Inicio")).isEmpty())
        record.insert(QStringLiteral("Duplicata_Inicio"), record.value(u"Data"));
    // Numero and Codigo are not aliases of Documento, so the loop has not read them. The trailing
    // underscore keeps the function number() visible for the sums below.
    const QString number_ = header.firstNonBlank({u"Documento", u"Numero", u"Codigo"});
    if (!number_.trimmed().isEmpty())
        record.insert(QStringLiteral("Documento"), number_.trimmed());

    // Separate line rows take precedence over lines inside the header. Either way the previous
    // lines are replaced, even by an empty list.
    if (!serverLines.isEmpty()) {
        lines = normaliseServerLines(serverLines);
    } else {
        lines = extractLines(header);
    }

    const QStringList totalNames{"Valor_Debito", "Valor_Credito", "Valor_Impostos", "Valor_Total"};
    // Two different questions: hasTotals asks whether any total is filled in, allZero whether all
    // of them read as zero. Four columns of "0.00" satisfy both.
    const bool hasTotals = !header.firstNonBlank(totalNames).isEmpty();
    bool allZero = true;
    for (const QString &name : totalNames)
        allZero = allZero && number(header.value(name, "")) == 0;
    double lineSum = 0;
    double netSum = 0;
    double taxSum = 0;
    for (const Row &line : lines) {
        lineSum += number(line.value(u"Total_Linha", ""));
        netSum += number(line.value(u"Valor_Total", ""));
        taxSum += number(line.value(u"Valor_Impostos", ""));
    }
    // The flags read as the state below reads them ("Sim" and blanks around count).
    if (allZero && lineSum != 0 && !readRecordFlag(header.value(u"Fechado", ""), false)) {
        // A Debito of "0" puts the net sum in Credito_Total and zero in Sub_Total; any other
        // value, or none, does the reverse. A debit line with Valor_Total 100, Valor_Impostos 23
        // and Total_Linha 123 gives 100, 0, 23 and 123.
        const bool credit = header.value(u"Debito") == u"0";
        record.insert(QStringLiteral("Sub_Total"), MoneyText::formatCents(wholeCents(credit ? 0 : netSum)));
        record.insert(QStringLiteral("Credito_Total"), MoneyText::formatCents(wholeCents(credit ? netSum : 0)));
        record.insert(QStringLiteral("IVA_Total"), MoneyText::formatCents(wholeCents(taxSum)));
        record.insert(QStringLiteral("Total"), MoneyText::formatCents(wholeCents(lineSum)));
    }
    // Runs after the sums above, so for a new document without header totals the recalculated
    // Sub_Total, IVA_Total and Total replace them. An existing document keeps the server's
    // figures.
    if (!hasTotals && isNew)
        recalculateTotals(record, lines);
    // Needs the final Total, and replaces any Duplicata_Valor copied from the header.
    fillDuplicateValue(record);
    // Anulado is tested first, so a document both closed and annulled shows "Anulado". With
    // neither flag set, Estado stays as the loop left it.
    if (readRecordFlag(header.value(u"Anulado", ""), false))
        record.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
    else if (readRecordFlag(header.value(u"Fechado", ""), false))
        record.insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
}

Row headerBody(const Row &record)
{
    Row body;
    // Six more than the header keys, for the second names appended below.
    body.reserve(headerKeys().size() + 6);
    // Each key is sent, blank when the record lacks it, with blanks around the value removed.
    for (const QString &key : headerKeys())
        body.append(key, record.value(key, "").trimmed());
    body.append(QStringLiteral("Tipo_Documento"), body.value(u"Tipo"));
    body.append(QStringLiteral("Data_Documento"), body.value(u"Data"));
    body.append(QStringLiteral("Codigo_Morada"), body.value(u"Morada"));
    body.append(QStringLiteral("Referencia_Externa"), body.value(u"Referencia"));
    // The decimal point is applied only to this second name; DescontoGeral1 itself goes out as
    // entered.
    body.append(QStringLiteral("Desconto_Geral1"), _pointed(body.value(u"DescontoGeral1")));
    body.append(QStringLiteral("Desconto_Geral2"), _pointed(body.value(u"DescontoGeral2")));
    // These five have no second name, so the converted number replaces the entered text in place.
    for (const char16_t *key :
         {u"Peso_Liquido", u"Peso_Bruto", u"Volumes", u"ComandoDesconto", u"ComandoValorDesconto"})
        body.insert(QString::fromUtf16(key), _pointed(body.value(key)));
    return body;
}

Row saveBody(const Row &record, const RowList &lines)
{
    Row body = headerBody(record);
    body.insert(QStringLiteral("Total_Linhas"), QString::number(lines.size()));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString suffix = QStringLiteral("_%1").arg(n + 1);
        for (const auto &[key, value] : lines[n])
            body.insert(key + suffix, value);
    }
    return body;
}

// The given document id replaces the record's. A null reason leaves the record's Motivo in the
// body, while an empty one overwrites it with a blank.
Row actionBody(const Row &record, const QString &document, const QString *reason)
{
    Row body = headerBody(record);
    body.insert(QStringLiteral("Documento"), document.trimmed());
    if (reason)
        body.insert(QStringLiteral("Motivo"), *reason);
    return body;
}

Row mergeHeader(const Row &row, const Row &header)
{
    // Taken before the overlay, which copies the header's blank values too and could wipe the
    // row's name.
    const QString name = row.firstNonBlank({u"Nome", u"Nome_Entidade", u"Nome_Cliente", u"Cliente", u"Entidade"});
    Row merged = row;
    for (const auto &[key, value] : header)
        merged.insert(key, value);
    // Cliente and Entidade in the header do not count as a name here. A row with Cliente "X" and a
    // header with a blank Nome thus give Nome "X".
    if (header.firstNonBlank({u"Nome", u"Nome_Entidade", u"Nome_Cliente"}).isEmpty() && !name.isEmpty())
        merged.insert(QStringLiteral("Nome"), name);
    return merged;
}

} // namespace DocumentRecord
