/*
 * Keeps the demo company in memory, with its articles, categories, customers, suppliers and
 * documents, and works out what they amount to. Money is whole cents and quantities are
 * thousandths; line amounts are gathered per VAT rate, the rates make the document's totals, and
 * those feed the debts and sales. Debts are worked out anew at each call from the documents, their
 * payments and the receipts (RC) that settle them. A document enters through add, which gives it a
 * key, and gets its number from issue or settle. _index holds positions in _documents, so the two
 * must change together.
 */
#include "demo_company.h"

#include "demo_shop_install.h"
#include "demo_store.h"
#include "fake_backend.h"

#include "support/money_text.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The final consumer's code, which a new customer's number never follows.
constexpr qint64 _finalConsumerEntity = 99999990;

// a / b rounded half away from zero; b > 0.
qint64 _roundDiv(qint64 a, qint64 b)
{
    // Integer division cuts toward zero, so a negative amount is rounded as a positive one and
    // negated: 5 / 2 gives 3 and -5 / 2 gives -3. A credit thus mirrors its debit.
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// Takes the first key that holds something usable, so the order of the keys is their priority. A
// blank string does not count and the next key is tried; with none left the result is empty.
QString _text(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
        // Three decimals are always written, so the cut of trailing zeros stops at the point: 0.8
        // goes through "0.800" to "0.8", and 20 through "20.000" to "20", not "2".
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
    // A country prefix stays part of the key: "pt 999 999 990" becomes "PT999999990", which does
    // not equal "999999990".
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


// The articles of a catalogue of the data file, in whichever of its shapes,
// each with its category's name and code.
QJsonArray _catalogueArticles(const QJsonObject &root, QList<DemoCompany::Category> *categories)
{
    // The first key with a known shape wins, and an object of no known shape lets the next key be
    // tried. Only the shape with categories fills `categories`.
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
                    const QString code = category.toObject().value(QStringLiteral("code")).toString();
                    // Noted before its articles are read, so a category without articles is kept
                    // too.
                    categories->append({code, name});
                    for (const QJsonValue &article : category.toObject().value(QStringLiteral("articles")).toArray()) {
                        // The article is copied to carry its category's name and code, which
                        // replace any it had under these keys.
                        QJsonObject withCategory = article.toObject();
                        withCategory.insert(QStringLiteral("category"), name);
                        withCategory.insert(QStringLiteral("categoryCode"), code);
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
    QJsonArray articles;
    for (const Row &row : demoDataRows(reply)) {
        QJsonObject object;
        for (const auto &[name, text] : row)
            object.insert(name, text);
        articles.append(object);
    }
    return articles;
}

QString _codeOfRate(int rate)
{
    // A rate without a letter of its own is its own code: 16 gives "16".
    switch (rate) {
    case 23:
        return QStringLiteral("N");
    case 13:
        return QStringLiteral("I");
    case 6:
        return QStringLiteral("R");
    case 0:
        return QStringLiteral("E");
    default:
        return QString::number(rate);
    }
}

} // namespace

QString DemoCompany::Article::vatCode() const
{
    return _codeOfRate(vatRate);
}

qint64 DemoCompany::Article::netCents() const
{
    // The price includes VAT: 80 cents at 13% is 8000 / 113, rounded to 71.
    return _roundDiv(priceCents * 100, 100 + vatRate);
}

qint64 DemoCompany::Line::grossCents() const
{
    // 1500 thousandths at 71 cents make 106500 / 1000, rounded to 107.
    return _roundDiv(quantityThousandths * unitCents, 1000);
}

// netCents and totalCents lean on each other in opposite cases: with VAT included the net comes
// out of the total, without it the total is built on the net. Both must test taxIncluded the same
// way, or they would call each other without end.
qint64 DemoCompany::Line::netCents() const
{
    if (taxIncluded)
        return _roundDiv(totalCents() * 100, 100 + vatRate);
    // The discount is in hundredths of a percent, so 1000 means 10%: a gross of 500 leaves 500 *
    // 9000 / 10000 = 450.
    return _roundDiv(grossCents() * (10000 - discountHundredths), 10000);
}

qint64 DemoCompany::Line::totalCents() const
{
    if (taxIncluded)
        return grossCents() - discountCents;
    const qint64 net = netCents();
    // A net of 450 at 23% carries 103.5 of tax, rounded to 104, for a total of 554.
    return net + _roundDiv(net * vatRate, 100);
}

qint64 DemoCompany::Line::discountAmountCents() const
{
    // The amount is in the terms of the line's price: with VAT when the price includes it, without
    // when it does not.
    return taxIncluded ? discountCents : grossCents() - netCents();
}

QString DemoCompany::Line::code() const
{
    return vatCode.isEmpty() ? _codeOfRate(vatRate) : vatCode;
}

// Tax on lines priced without VAT is rounded once per rate, not once per line. Three lines of 33
// cents at 23% have 99 * 23 / 100 = 23 of tax together, where rounding each would give 8 + 8 + 8 =
// 24. The lines' own totals can therefore differ from the document's, which lineTotals evens out.
QList<DemoCompany::VatShare> DemoCompany::vatShares(const QList<Line> &lines, qint64 generalDiscount1,
                                                     qint64 generalDiscount2)
{
    // Per rate: the amounts of the lines priced without VAT, and the totals
    // of those priced with it.
    QList<int> rates;
    QHash<int, std::pair<qint64, qint64>> sums;
    for (const Line &line : lines) {
        // The hash keeps no order, so this list does: the shares come out in the order the rates
        // first appear.
        if (!rates.contains(line.vatRate))
            rates.append(line.vatRate);
        auto &[net, included] = sums[line.vatRate];
        if (line.taxIncluded)
            included += line.totalCents();
        else
            net += line.netCents();
    }
    QList<VatShare> shares;
    for (const int rate : std::as_const(rates)) {
        const auto [net, included] = sums.value(rate);
        VatShare share;
        share.rate = rate;
        // The tax is what the base leaves, so the two always add up to the amount included: 1000
        // at 23% splits into 813 and 187.
        share.includedBaseCents = rate > 0 ? _roundDiv(included * 100, 100 + rate) : included;
        share.includedTaxCents = included - share.includedBaseCents;
        // The general discounts follow one another and touch only the lines priced without VAT:
        // 10000 cents less 10% (1000) and 5% (500) is 8550. Both are applied before the single
        // rounding. The product is up to 10^8 times the net, which fits a qint64 for nets up to
        // about 9 * 10^10 cents.
        const qint64 discounted =
            _roundDiv(net * (10000 - generalDiscount1) * (10000 - generalDiscount2), qint64(10000) * 10000);
        share.generalDiscountCents = net - discounted;
        share.baseCents = discounted + share.includedBaseCents;
        share.taxCents = _roundDiv(discounted * std::max(rate, 0), 100) + share.includedTaxCents;
        shares.append(share);
    }
    return shares;
}

QList<DemoCompany::VatShare> DemoCompany::Document::vatShares() const
{
    return DemoCompany::vatShares(lines, generalDiscount1, generalDiscount2);
}

qint64 DemoCompany::Document::totalCents() const
{
    // A receipt's amount comes from what it settles, not from lines. Parts of either sign are
    // summed first and the sign is dropped at the end, so parts of 1000 and -200 make 800.
    if (type == u"RC") {
        qint64 paid = 0;
        for (const Settlement &settled : settles)
            paid += settled.cents;
        return paid < 0 ? -paid : paid;
    }
    return netCents() + taxCents();
}

qint64 DemoCompany::Document::netCents() const
{
    // For a receipt the whole amount counts as net and taxCents is 0, which keeps net plus tax
    // equal to the total.
    if (type == u"RC")
        return totalCents();
    qint64 net = 0;
    for (const VatShare &share : vatShares())
        net += share.baseCents;
    return net;
}

qint64 DemoCompany::Document::taxCents() const
{
    if (type == u"RC")
        return 0;
    qint64 tax = 0;
    for (const VatShare &share : vatShares())
        tax += share.taxCents;
    return tax;
}

// Line totals that add up to the document's total. They start from each line's own rounding, and
// the last line of each rate then takes the difference.
QList<qint64> DemoCompany::Document::lineTotals() const
{
    QList<qint64> totals;
    QHash<int, qsizetype> lastOfRate;
    QHash<int, qint64> sumOfRate;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        totals.append(lines[i].totalCents());
        lastOfRate.insert(lines[i].vatRate, i);
        sumOfRate[lines[i].vatRate] += totals.last();
    }
    for (const VatShare &share : vatShares()) {
        const qsizetype last = lastOfRate.value(share.rate, -1);
        // Three lines of 33 cents at 23% total 41 each, 123 together, while their share is 99 + 23
        // = 122: the last one becomes 40. General discounts also land on this line, as only the
        // share knows them.
        if (last >= 0)
            totals[last] += share.baseCents + share.taxCents - sumOfRate.value(share.rate);
    }
    return totals;
}

// Sums the discounts of the lines alone; the general ones are in each share's
// generalDiscountCents.
qint64 DemoCompany::Document::discountCents() const
{
    qint64 discount = 0;
    for (const Line &line : lines)
        discount += line.discountAmountCents();
    return discount;
}

QString DemoCompany::Document::numberText() const
{
    // A document still waiting for its number reads as type and series with nothing after the
    // slash.
    return QStringLiteral("%1 %2/%3").arg(type, series, number);
}

DemoCompany::DemoCompany() = default;

std::shared_ptr<DemoCompany> DemoCompany::fromJson(const QJsonObject &root)
{
    auto company = std::make_shared<DemoCompany>();
    company->addData(root);
    return company;
}

// Can run more than once on a company: header fields and articles are replaced by the newer ones,
// while a known customer or supplier stays as it was.
void DemoCompany::addData(const QJsonObject &root)
{
    const QJsonObject pos = root.value(QStringLiteral("pos")).toObject();
    const Row header = Row::fromJson(pos.value(QStringLiteral("company")).toObject());
    for (const auto &[name, value] : header)
        _header.insert(name, value);

    // The categories go in before the articles, so that addArticles finds them under their own
    // codes and does not create them itself. Reading the catalogue is what fills this list, so it
    // has to come before the loop.
    QList<Category> categories;
    const QList<Article> catalogue = articlesFromJson(_catalogueArticles(root, &categories));
    for (const Category &category : std::as_const(categories))
        addCategory(category);
    addArticles(catalogue);
    // These come second, so an article of the same reference replaces the catalogue's.
    addArticles(articlesFromJson(pos.value(QStringLiteral("articles")).toArray()));

    // The customer list: the back office's, then any the point of sale's
    // data names that the list does not hold.
    RowList customers = demoDataRows(
        root.value(QStringLiteral("replies")).toObject().value(QStringLiteral("Entity.Initial.Read")).toObject());
    customers += _rowsOf(pos.value(QStringLiteral("customers")));
    for (Row customer : std::as_const(customers)) {
        // The record card requires a postal description: a customer
        // without one gets its locality's.
        if (customer.value(u"Descricao_Postal").trimmed().isEmpty() && !customer.value(u"Localidade").isEmpty())
            customer.insert(QStringLiteral("Descricao_Postal"), customer.value(u"Localidade").toUpper());
        const QString code = customer.value(u"Entidade");
        // Checked against the list as it grows, so a code repeated within the new data is dropped
        // too and the first one stays.
        const bool known = std::any_of(_customers.cbegin(), _customers.cend(),
                                       [&code](const Row &row) { return row.value(u"Entidade") == code; });
        if (!known && !code.isEmpty())
            _customers.append(customer);
    }
    addSuppliers(_rowsOf(pos.value(QStringLiteral("suppliers"))));

    const QJsonObject atCodes =
        root.value(QStringLiteral("shop")).toObject().value(QStringLiteral("atCodes")).toObject();
    // Two levels, series and then type, each pair with its code; atcud reads them back from the
    // book.
    for (auto series = atCodes.begin(); series != atCodes.end(); ++series) {
        const QJsonObject types = series.value().toObject();
        for (auto type = types.begin(); type != types.end(); ++type)
            _book->setAtCode(series.key(), type.key(), type.value().toString());
    }
}

std::shared_ptr<DemoCompany> DemoCompany::of(const FakeBackend &backend)
{
    return DemoStore<DemoCompany>::of(backend);
}

// The company already kept for this back end, or a new empty one kept from now on, so that later
// callers of `of` share it.
std::shared_ptr<DemoCompany> DemoCompany::on(FakeBackend &backend)
{
    std::shared_ptr<DemoCompany> company = of(backend);
    if (!company) {
        company = std::make_shared<DemoCompany>();
        keep(backend, company);
    }
    return company;
}

void DemoCompany::keep(FakeBackend &backend, const std::shared_ptr<DemoCompany> &company)
{
    DemoStore<DemoCompany>::keep(backend, company);
}

// Articles.

QList<DemoCompany::Article> DemoCompany::articlesFromJson(const QJsonArray &array)
{
    QList<Article> articles;
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        Article article;
        // The keys cover several shapes of data, and the first with a value wins. An entry without
        // a reference is skipped, since articles are found and replaced by it.
        article.reference = _text(object, {"Referencia", "reference", "code", "Codigo_Produto", "Codigo"});
        if (article.reference.isEmpty())
            continue;
        article.description = _text(object, {"Descricao", "description", "name", "Descricao_Produto"});
        if (article.description.isEmpty())
            article.description = article.reference;
        article.barcode = _text(object, {"EAN", "barcode", "Codigo_Barras"});
        article.category = _text(object, {"Categoria", "category", "Descricao_Categoria", "Familia"});
        article.categoryCode = _text(object, {"categoryCode", "Codigo_Categoria"});
        // With no unit given the article keeps its default one, and the same goes for the VAT rate
        // below.
        if (const QString unit = _text(object, {"Unidade", "unit"}); !unit.isEmpty())
            article.unit = unit;
        article.priceCents = MoneyText::readCentsOr0(_text(object, {"Preco_Venda", "price", "Preco", "PVP"}));
        const QString vat = _text(object, {"Iva", "vat", "Taxa", "Taxa_Iva"});
        if (!vat.isEmpty())
            article.vatRate = int(MoneyText::readNumber(vat));
        article.law = _text(object, {"Lei", "law"});
        const QString stock = _text(object, {"Existencias", "stock"});
        article.stockThousandths = MoneyText::readScaled(stock, 3).value_or(0);
        // Keys are case sensitive: "Stock" is the flag and "stock" a quantity. A quantity makes
        // the stock tracked even when it is 0.
        article.stockTracked = _isOn(_text(object, {"Stock"})) || !stock.isEmpty();
        article.service = _isOn(_text(object, {"Servico", "service"}));
        articles.append(article);
    }
    return articles;
}

DemoCompany::Line DemoCompany::articleLine(const Article &article, qint64 thousandths, qint64 discountHundredths)
{
    Line line;
    line.reference = article.reference;
    line.description = article.description;
    line.category = article.category;
    line.unit = article.service ? QStringLiteral("H") : QStringLiteral("UN");
    line.quantityThousandths = thousandths;
    // The unit price is taken without VAT, hence taxIncluded is false; with it true netCents would
    // take the tax out a second time. The rounding is per unit: 80 cents at 13% is 71, so ten
    // units total 710 + 92 = 802.
    line.unitCents = article.netCents();
    line.taxIncluded = false;
    line.discountHundredths = discountHundredths;
    line.vatRate = article.vatRate;
    line.vatCode = article.vatCode();
    line.law = article.law;
    line.service = article.service;
    // The first warehouse is the default, so that list must not be empty.
    line.extra.insert(QStringLiteral("Armazem"), warehouses().first().first);
    return line;
}

// Makes up lines worth about `cents` from the goods on sale, without chance: the same articles,
// seed and count give the same lines. The total comes near the amount but need not meet it.
QList<DemoCompany::Line> DemoCompany::sampleLines(qint64 cents, quint32 seed, int count) const
{
    QList<const Article *> goods;
    for (const Article &article : _articles) {
        // The price is divided by below, so articles at 0 must stay out.
        if (!article.service && article.priceCents > 0)
            goods.append(&article);
    }
    QList<Line> lines;
    if (goods.isEmpty() || count < 1)
        return lines;
    const qint64 share = std::max<qint64>(1, cents / count);
    for (int k = 0; k < count; ++k) {
        // Steps of seven through the goods, starting at the seed: with 4 goods and seed 1 the
        // picks are 1, 0, 3, 2. An article can come up more than once.
        const Article &article = *goods[(seed + quint32(k) * 7u) % quint32(goods.size())];
        // Rounded to whole units, from 1 to 400: a share of 500 cents at a price of 80 gives (500
        // + 40) / 80 = 6.
        const qint64 units = std::clamp<qint64>((share + article.priceCents / 2) / article.priceCents, 1, 400);
        Line line = articleLine(article, units * 1000);
        line.number = k + 1;
        lines.append(line);
    }
    return lines;
}

// An article whose reference is known in any letter case is replaced whole, with no merging of
// fields. Appending may move the list, so pointers from article() must not be kept across this
// call.
void DemoCompany::addArticles(const QList<Article> &articles)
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
        // Keeps each article's category name in the category list. Without a code of its own, the
        // name serves as the code.
        if (!article.category.isEmpty()
            && std::none_of(_categories.cbegin(), _categories.cend(),
                            [&article](const Category &category) { return category.description == article.category; }))
            addCategory({article.categoryCode.isEmpty() ? article.category : article.categoryCode, article.category});
    }
}

void DemoCompany::addCategory(const Category &category)
{
    for (Category &known : _categories) {
        if (known.code == category.code) {
            // Its articles carry its name: a renamed category's go with it.
            for (Article &article : _articles) {
                // An article without a category code can only be recognised by the old name.
                if (article.categoryCode == known.code
                    || (article.categoryCode.isEmpty() && article.category == known.description))
                    article.category = category.description;
            }
            // Has to follow the loop, which still compares with the old name.
            known = category;
            return;
        }
    }
    _categories.append(category);
}

const DemoCompany::Article *DemoCompany::article(const QString &reference) const
{
    // The other overload changes nothing itself, so both share one search.
    return const_cast<DemoCompany *>(this)->article(reference);
}

DemoCompany::Article *DemoCompany::article(const QString &reference)
{
    for (Article &article : _articles) {
        if (article.reference.compare(reference.trimmed(), Qt::CaseInsensitive) == 0)
            return &article;
    }
    return nullptr;
}

// A reference goes before a barcode: if a text is the one of one article and the other of another,
// the first is returned. The test for an empty barcode keeps a blank text from matching an article
// that has none.
const DemoCompany::Article *DemoCompany::articleByCode(const QString &code) const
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

const QList<std::pair<QString, QString>> &DemoCompany::warehouses()
{
    static const QList<std::pair<QString, QString>> warehouses{{"A1", "Armazém principal"}, {"A2", "Loja"}};
    return warehouses;
}

RowList DemoCompany::warehouseRows()
{
    // The code under both names the readers take.
    RowList rows;
    for (const auto &[code, name] : warehouses())
        rows.append(Row{{"Armazem", code}, {"Codigo", code}, {"Descricao", name}});
    return rows;
}

// Customers.

Row DemoCompany::customer(const QString &code) const
{
    // An unknown code gives an empty row; the overload that also takes a tax number gives nullopt
    // instead.
    for (const Row &row : _customers) {
        if (row.value(u"Entidade") == code.trimmed())
            return row;
    }
    return Row();
}

std::optional<Row> DemoCompany::customer(const QString &entity, const QString &vat) const
{
    const QString code = entity.trimmed();
    const QString key = _vatKey(vat);
    // The whole list is searched by code before any tax number is tried, so a customer further
    // down with the right code wins over an earlier one with the same tax number. A blank code or
    // number matches nobody.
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

Row DemoCompany::finalConsumer() const
{
    for (const Row &row : _customers) {
        // Found by tax number, which has nine digits; the constant _finalConsumerEntity is the
        // customer code, with eight.
        if (row.value(u"Contribuinte").trimmed() == u"999999990")
            return row;
    }
    return Row();
}

// Without a code, or with "0", creates a customer under the next free number; with a known code
// merges the given fields into the record; with an unknown code adds the customer under it.
// Returns the code used in each case.
QString DemoCompany::saveCustomer(const Row &fields)
{
    QString code = fields.value(u"Entidade").trimmed();
    if (code.isEmpty() || code == u"0") {
        // Whole numbers, as the point of sale takes a customer's code.
        qint64 highest = 0;
        for (const Row &row : std::as_const(_customers)) {
            // A code that is not a number reads as 0 and so has no effect. With codes 1, 7 and
            // 99999990 the next is 8; counting the last would give 99999991.
            const qint64 known = row.value(u"Entidade").trimmed().toLongLong();
            if (known != _finalConsumerEntity)
                highest = std::max(highest, known);
        }
        code = QString::number(highest + 1);
        Row created = fields;
        created.insert(QStringLiteral("Entidade"), code);
        _customers.append(created);
        // Only customers numbered here are noted, not those that arrive with a code.
        _created.append(code);
        return code;
    }
    for (Row &row : _customers) {
        if (row.value(u"Entidade") == code) {
            // Fields that are not given keep their values.
            for (const auto &[name, value] : fields)
                row.insert(name, value);
            return code;
        }
    }
    Row added = fields;
    added.insert(QStringLiteral("Entidade"), code);
    _customers.append(added);
    return code;
}

void DemoCompany::addSuppliers(const RowList &rows)
{
    for (const Row &row : rows) {
        const QString vat = row.value(u"Contribuinte");
        // Suppliers are told apart by the exact text of the tax number, and the first one stays.
        const bool known = std::any_of(_suppliers.cbegin(), _suppliers.cend(),
                                       [&vat](const Row &supplier) { return supplier.value(u"Contribuinte") == vat; });
        if (!known)
            _suppliers.append(row);
    }
}

// Documents.

DemoCompany::Document *DemoCompany::_find(const QString &internalId)
{
    // The pointer is good until a document is added or removed.
    const auto at = _index.constFind(internalId.trimmed());
    return at == _index.constEnd() ? nullptr : &_documents[*at];
}

DemoCompany::Document *DemoCompany::document(const QString &internalId)
{
    return _find(internalId);
}

const DemoCompany::Document *DemoCompany::document(const QString &internalId) const
{
    return const_cast<DemoCompany *>(this)->_find(internalId);
}

const DemoCompany::Document *DemoCompany::documentOfTicket(const QString &ticket) const
{
    const QString wanted = ticket.trimmed();
    for (const Document &document : _documents) {
        // Documents without a ticket hold an empty one, so a blank text must not match.
        if (!wanted.isEmpty() && document.ticket == wanted)
            return &document;
    }
    return nullptr;
}

const DemoCompany::Document *DemoCompany::documentNumbered(const QString &numberText) const
{
    // Takes "FT A/12" with loose spacing. The last slash divides series and number, so "FT A/B/12"
    // has the series "A/B".
    static const QRegularExpression form(QStringLiteral("^\\s*([A-Za-z]{2,3})\\s+(\\S+)\\s*/\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch match = form.match(numberText);
    return match.hasMatch() ? documentNumbered(match.captured(1), match.captured(2), match.captured(3)) : nullptr;
}

const DemoCompany::Document *DemoCompany::documentNumbered(const QString &type, const QString &series,
                                                           const QString &number) const
{
    for (const Document &document : _documents) {
        // Type and series ignore letter case, but the number is compared as text: "012" does not
        // find 12. Documents still without a number are passed over.
        if (document.type.compare(type.trimmed(), Qt::CaseInsensitive) == 0
            && document.series.compare(series.trimmed(), Qt::CaseInsensitive) == 0 && !document.number.isEmpty()
            && document.number == number.trimmed())
            return &document;
    }
    return nullptr;
}

DemoCompany::Document &DemoCompany::add(Document document, int key)
{
    // A key that is not positive or already in use is replaced by one above the highest given so
    // far: asking for 5 twice gives 5 and then 6. Keys chosen here do not return after a removal,
    // because _lastKey never goes down.
    if (key <= 0 || _index.contains(QString::number(key)))
        key = _lastKey + 1;
    _lastKey = std::max(_lastKey, key);
    document.internalId = QString::number(key);
    // The size before the append is the new document's position. The reference returned holds only
    // until the list changes again.
    _index.insert(document.internalId, _documents.size());
    _documents.append(std::move(document));
    return _documents.last();
}

DemoCompany::Document &DemoCompany::issue(Document document)
{
    // The samples waiting are older: they take their numbers first.
    settle();
    // Must come after settle, which would otherwise number this document among the waiting ones
    // and _number would then take a second number for it.
    Document &issued = add(std::move(document));
    _number(issued);
    return issued;
}

bool DemoCompany::remove(const QString &internalId)
{
    const qsizetype removed = _documents.removeIf(
        [&internalId](const Document &document) { return document.internalId == internalId.trimmed(); });
    // A removal shifts the documents behind it, so the positions are all worked out again.
    _index.clear();
    for (qsizetype i = 0; i < _documents.size(); ++i)
        _index.insert(_documents[i].internalId, i);
    return removed > 0;
}

// Returns an empty text when the document was cancelled and otherwise the message that says why
// not. A cancelled document stays in the list with its number.
QString DemoCompany::cancel(const QString &internalId, const QString &reason)
{
    Document *document = _find(internalId);
    if (!document)
        return QStringLiteral("Documento não encontrado.");
    if (document->cancelled)
        return QStringLiteral("O documento já está anulado.");
    // A receipt that is itself cancelled does not count, as receiptOf passes over it.
    if (const Document *receipt = receiptOf(document->internalId))
        return QStringLiteral("O documento está associado ao recibo %1 e não pode ser anulado.")
            .arg(receipt->numberText());
    if (document->type == u"RC")
        return QStringLiteral("O documento já foi pago e não pode ser anulado.");
    document->cancelled = true;
    document->cancelReason = reason.trimmed();
    return {};
}

void DemoCompany::_number(Document &document)
{
    // The number has to be set first, since the ATCUD ends in it.
    document.number = QString::number(_book->take(document.type, document.series));
    document.atcud = atcud(document.type, document.series, document.number);
}

void DemoCompany::settle()
{
    // While anything holds the numbering, documents wait without a number.
    if (_held > 0)
        return;
    // Oldest first; documents of one moment in the order they were made.
    QList<qsizetype> waiting;
    for (qsizetype i = 0; i < _documents.size(); ++i) {
        if (_documents[i].number.isEmpty())
            waiting.append(i);
    }
    // Sorts positions and not the documents, so _index stays right.
    std::stable_sort(waiting.begin(), waiting.end(),
                     [this](qsizetype a, qsizetype b) { return _documents[a].date < _documents[b].date; });
    for (const qsizetype at : std::as_const(waiting))
        _number(_documents[at]);
}

bool DemoCompany::holdsOrigin(const QString &origin) const
{
    return std::any_of(_documents.cbegin(), _documents.cend(),
                       [&origin](const Document &document) { return document.origin == origin; });
}

void DemoCompany::release()
{
    // With two holds the first release numbers nothing, as settle still sees one; the second
    // numbers all that wait. The count does not go below zero.
    if (_held > 0)
        --_held;
    settle();
}

QString DemoCompany::atcud(const QString &type, const QString &series, const QString &number) const
{
    const QString code = _book->atCode(type, series);
    // Without a code for the series and type a "0" takes its place: number 12 gives "0-12".
    return (code.isEmpty() ? QStringLiteral("0") : code) + u'-' + number;
}

// What the documents mean.

bool DemoCompany::isSale(const QString &type)
{
    static const QStringList sales{"FT", "FS", "FR", "VD", "NC"};
    return sales.contains(type.trimmed().toUpper());
}

bool DemoCompany::isInvoice(const QString &type)
{
    // The sales without VD.
    static const QStringList invoices{"FT", "FS", "FR", "NC"};
    return invoices.contains(type.trimmed().toUpper());
}

bool DemoCompany::isLedger(const QString &type)
{
    return isSale(type) || type.trimmed().toUpper() == u"RC";
}

bool DemoCompany::paidAtIssue(const QString &type)
{
    static const QStringList paid{"FS", "FR", "VD"};
    return paid.contains(type.trimmed().toUpper());
}

qint64 DemoCompany::signedTotal(const Document &document)
{
    // Credit notes and receipts lower what a customer owes, so they count as negative. Unlike
    // isSale, this compares the type exactly, so it has to be stored in upper case.
    const bool credit = document.type == u"NC" || document.type == u"RC";
    return credit ? -document.totalCents() : document.totalCents();
}

qint64 DemoCompany::paidCents(const Document &document) const
{
    const qint64 total = document.totalCents();
    qint64 paid = 0;
    if (paidAtIssue(document.type)) {
        paid = total;
    } else {
        for (const Payment &payment : document.payments)
            paid += payment.cents;
        for (const Row &payment : document.paymentRows)
            paid += MoneyText::readCents(payment.value(u"Valor")).value_or(0);
        // Payments above the total count only up to it: 700 and 500 on a total of 1000 make 1000.
        // The clamp needs a total that is not negative.
        paid = std::clamp<qint64>(paid, 0, total);
    }
    // Takes the sign of signedTotal, so that owedCents can subtract one from the other.
    return document.type == u"NC" ? -paid : paid;
}

qint64 DemoCompany::settledCents(const QString &document, int sequence) const
{
    qint64 settled = 0;
    for (const Document &receipt : _documents) {
        if (receipt.type != u"RC" || receipt.cancelled)
            continue;
        for (const Settlement &part : receipt.settles) {
            // A negative sequence takes the parts of all instalments.
            if (part.document == document && (sequence < 0 || part.sequence == sequence))
                settled += part.cents;
        }
    }
    return settled;
}

// The first standing receipt that settles any part of the document, even if it does not cover it
// in full.
const DemoCompany::Document *DemoCompany::receiptOf(const QString &document) const
{
    for (const Document &receipt : _documents) {
        if (receipt.type != u"RC" || receipt.cancelled)
            continue;
        for (const Settlement &part : receipt.settles) {
            if (part.document == document)
                return &receipt;
        }
    }
    return nullptr;
}

qint64 DemoCompany::owedCents(const Document &document) const
{
    if (!document.standing() || !isSale(document.type))
        return 0;
    // An invoice of 1000 with 300 paid and 200 settled owes 500. A credit note of 1000 starts at
    // -1000, so its settlements must be negative to bring it to 0.
    return signedTotal(document) - paidCents(document) - settledCents(document.internalId);
}

QList<DemoCompany::DebtItem> DemoCompany::debtItems(const QString &customer) const
{
    QList<DebtItem> items;
    for (const Document &document : _documents) {
        // Documents paid at issue or without a customer code owe nobody a debt. An empty
        // `customer` asks for everyone's.
        if (!document.standing() || !isSale(document.type) || paidAtIssue(document.type)
            || document.customer.entity.isEmpty() || (!customer.isEmpty() && document.customer.entity != customer))
            continue;
        // Without instalments the whole document is one item, with sequence 0.
        if (document.instalments.isEmpty()) {
            const qint64 owed = owedCents(document);
            if (owed != 0)
                items.append({document.internalId, 0, document.date.date(), document.due, signedTotal(document), owed,
                              document.debtClasses.value(0, QStringLiteral("A"))});
            continue;
        }
        for (const Instalment &instalment : document.instalments) {
            // An instalment goes down by the receipts that name its own sequence.
            const qint64 owed = instalment.cents - settledCents(document.internalId, instalment.sequence);
            if (owed != 0)
                items.append({document.internalId, instalment.sequence, document.date.date(), instalment.due,
                              signedTotal(document), owed,
                              document.debtClasses.value(instalment.sequence, QStringLiteral("A"))});
        }
    }
    // Oldest first, then by sequence. Items equal in both keep the order of the documents.
    std::stable_sort(items.begin(), items.end(), [](const DebtItem &a, const DebtItem &b) {
        return a.date != b.date ? a.date < b.date : a.sequence < b.sequence;
    });
    return items;
}

QList<std::pair<QDate, qint64>> DemoCompany::sales() const
{
    QList<std::pair<QDate, qint64>> sales;
    for (const Document &document : _documents) {
        // Credit notes come in negative, so adding up a day gives its sales less what was
        // credited.
        if (document.standing() && isSale(document.type))
            sales.append({document.date.date(), signedTotal(document)});
    }
    return sales;
}

DemoCompany::Customer DemoCompany::namedCustomer(const Document &document) const
{
    if (!document.customer.entity.isEmpty())
        return document.customer;
    // No code on the document: its tax number is tried next, and a blank one finds nobody.
    if (const std::optional<Row> known = customer({}, document.customer.vat))
        return {known->value(u"Entidade"), known->value(u"Contribuinte"), known->value(u"Nome")};
    // As a last resort the final consumer lends the code, while a tax number or name on the
    // document is kept. If the list has no final consumer, the document's customer goes back
    // unchanged.
    const Row consumer = finalConsumer();
    if (consumer.isEmpty())
        return document.customer;
    return {consumer.value(u"Entidade"),
            document.customer.vat.isEmpty() ? consumer.value(u"Contribuinte") : document.customer.vat,
            document.customer.name.isEmpty() ? consumer.value(u"Nome") : document.customer.name};
}

QString DemoCompany::typeName(const QString &type) const
{
    for (const DemoSeriesBook::Type &known : _book->types()) {
        if (known.code == type.trimmed().toUpper())
            return known.description;
    }
    // A type the book does not know is shown as it was given.
    return type;
}

void demoArticleOverlay(const DemoCompany *company, Row &row)
{
    // No company or an unknown article leaves the row as it is.
    const DemoCompany::Article *article = company ? company->article(row.value(u"Referencia")) : nullptr;
    if (!article)
        return;
    const auto set = [&row](QStringView key, const QString &value) {
        // Only fields the row already has are changed, so a button caption of Referencia and
        // Descricao gains no price or stock.
        if (row.contains(key))
            row.insert(key.toString(), value);
    };
    set(u"Descricao", article->description);
    set(u"Preco_Venda", MoneyText::formatCents(article->priceCents));
    set(u"Taxa_Iva", QString::number(article->vatRate));
    set(u"EAN", article->barcode);
    // An untracked stock leaves the row's Existencias alone. A tracked one loses its trailing
    // zeros, so "12.500" becomes "12.5".
    if (article->stockTracked)
        set(u"Existencias",
            MoneyText::formatScaled(article->stockThousandths, 3, u'.')
                .remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
}

Row DemoCompany::mainAddressOf(const Row &customer)
{
    // The code comes from nextSubRecord() at each call, so build the row once and keep it if its
    // code must stay the same.
    return Row{{"Codigo_Morada", QString::number(nextSubRecord())},
               {"Morada", customer.value(u"Morada1")},
               {"Numero", customer.value(u"Numero")},
               {"Localidade", customer.value(u"Localidade")},
               {"Pais", customer.value(u"Pais")},
               {"Codigo_Postal", customer.value(u"Codigo_Postal")},
               {"Descricao_Postal", customer.value(u"Descricao_Postal")},
               {"Correspondencia", "1"},
               {"Sistema", "1"}};
}
