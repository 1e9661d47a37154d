/*
 * Turns reply XML and typed numbers into the values the stock terminal works with. Products and
 * suppliers each have a text form, which obtains the rows, and a row form, which filters them and
 * builds the list. The saved document is picked out of the reply's leaves instead of its rows. The
 * number helpers all read through quantity, so value and scanQuantity accept the same texts and
 * differ only in their fallback.
 */
#include "pos/services/stock/stock_replies.h"

#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/vendedor/vendedor_replies.h"
#include "support/number_text.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace {

// The first of the names that gives a non-blank value in the row.
QString _first(const Row &row, std::initializer_list<const char16_t *> names)
{
    // The order of the names is their priority: a later name is looked up only when the earlier
    // ones gave nothing.
    for (const char16_t *name : names) {
        const QString value = VendedorReplies::first(row, {QString::fromUtf16(name)});
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The texts of the row's entries with that name, trimmed and joined.
QString _joined(const Row &row, QStringView name)
{
    QString joined;
    for (const auto &[key, text] : row) {
        // The name must match exactly, case included. Two entries "12" and " 3" under it give
        // "123".
        if (key == name)
            joined += text.trimmed();
    }
    return joined;
}

} // namespace

namespace StockReplies {

QList<ProdutoPos> products(const QString &reply, bool stockOnly)
{
    return products(VendedorReplies::rows(reply), stockOnly);
}

QList<ProdutoPos> products(const RowList &rows, bool stockOnly)
{
    QList<ProdutoPos> list;
    for (const Row &row : rows) {
        ProdutoPos product;
        product.Referencia = _first(row, {u"Referencia", u"Reference", u"Produto"});
        product.Descricao = _first(row, {u"Descricao", u"Description"});
        product.Preco_Venda = _first(row, {u"Preco_Venda"});
        product.Unidade = _first(row, {u"Unidade", u"Type"});
        product.Stock = _first(row, {u"Stock", u"stock", u"TemStock", u"Tem_Stock"});
        product.Existencias = _first(row, {u"Existencias"});
        // One of the two is enough to keep a row, so an article with only a description stays in
        // the list.
        if (product.Referencia.isEmpty() && product.Descricao.isEmpty())
            continue;
        if (stockOnly && !product.hasStockEnabled())
            continue;
        list.append(std::move(product));
        // Counted after the filters, so skipped rows do not use up the limit.
        if (list.size() == maxProducts)
            break;
    }
    return list;
}

std::optional<ProdutoPos> withReference(const QList<ProdutoPos> &found, const QString &reference)
{
    const QString wanted = reference.trimmed();
    for (const ProdutoPos &product : found) {
        if (product.Referencia.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return product;
    }
    return std::nullopt;
}

std::optional<QList<PosEntitySearchResult>> suppliers(const std::optional<QString> &reply)
{
    if (!reply || reply->trimmed().isEmpty() || VendedorReplies::isFault(reply))
        return std::nullopt;
    RowList rows;
    try {
        rows = entitySearchRows(*reply);
    } catch (...) {
        // No value means the reply could not be used; an empty list means it was read and held no
        // valid supplier.
        return std::nullopt;
    }
    return suppliers(rows);
}

QList<PosEntitySearchResult> suppliers(const RowList &rows)
{
    QList<PosEntitySearchResult> list;
    QHash<QString, qsizetype> positions;
    for (const Row &row : rows) {
        const QString code = _joined(row, u"Entidade");
        bool ok = false;
        // The conversion stands first so that ok is set before it is tested. "abc" and "0" are
        // skipped; "007" passes and keeps its zeros, which makes it a different code from "7".
        if (code.toLongLong(&ok) < 1 || !ok)
            continue;
        const PosEntitySearchResult result{code, _joined(row, u"Nome"), _joined(row, u"Contribuinte"), {}};
        if (const auto found = positions.constFind(code); found != positions.constEnd()) {
            // Overwriting in place keeps the first position with the latest data: codes 5, 9, 5
            // give 5, 9, with 5 holding the third row. The stored positions stay valid because the
            // list only grows at its end.
            list[*found] = result;
        } else {
            positions.insert(code, list.size());
            list.append(result);
        }
    }
    return list;
}

QString savedDocument(const QString &reply)
{
    // The document's fields wherever the reply puts them: in a row or as
    // plain elements beside the Status; the first of each name counts.
    static const QStringList names{"Documento", "Document", "Numero", "Number", "Tipo_Documento", "Tipo",
                                   "Type", "Serie", "Series", "Serie_Documento"};
    Row found;
    PosReplyReader::Reading reading;
    reading.failure = PosReplyReader::Failure::reported;
    reading.carries = [](QStringView name, QStringView value) {
        return PosReplyReader::carriesXml(name, value) || PosReplyReader::isEscaped(value);
    };
    reading.leaf = [&found](QStringView name, const QString &value, bool plain) {
        // Blank values are passed over before the first-wins test, so an empty element does not
        // block a later filled one of the same name.
        if (!plain || value.trimmed().isEmpty())
            return;
        for (const QString &wanted : names) {
            // Stored under the spelling in the list whatever case the reply uses: "SERIE" is kept
            // as "Serie".
            if (name.compare(wanted, Qt::CaseInsensitive) == 0 && !found.contains(wanted))
                found.insert(wanted, value.trimmed());
        }
    };
    PosReplyReader::read(reply, reading);
    return VendedorReplies::documentLabel(found);
}

std::optional<QString> quantity(const QString &text, std::optional<QString> blank)
{
    if (text.trimmed().isEmpty() && blank)
        return blank;
    return NumberText::pointText(text);
}

double value(const QString &text)
{
    const std::optional<QString> read = quantity(text);
    return read ? read->toDouble() : 0.0;
}

QString scanQuantity(const QString &text)
{
    const std::optional<QString> read = quantity(text);
    // Stays false when the text does not read, so such a text ends in "1" just as "0" does.
    bool ok = false;
    const double number = read ? read->toDouble(&ok) : 0.0;
    if (!ok || number <= 0)
        return QStringLiteral("1");
    // "2,5" is read as "2.5", differs from its floor 2 and is returned as text, with no rounding
    // through a double.
    if (number != std::floor(number))
        return *read;
    // Whole: without decimals, also past what a qint64 holds.
    if (number < 0x1p63)
        return QString::number(qint64(number));
    // From 2^63 on the cast to qint64 would be undefined. Format 'f' writes all the digits where
    // the default would switch to an exponent.
    return QString::number(number, 'f', 0);
}

} // namespace StockReplies
