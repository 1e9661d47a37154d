/*
 * Turns the catalogue object of the demo data into article records and answers the layout, row and
 * picture requests from them. fromJson fills the article list and three indexes of positions in
 * it; nothing here alters them afterwards, so pointers to articles stay good while the catalogue
 * lives, and the installed responders share its ownership. What the shop changes later reaches an
 * answer through the overlay, which edits freshly built rows and leaves the articles alone.
 */
#include "demo_catalogue.h"

#include "article_art.h"
#include "fake_backend.h"

#include <QJsonArray>
#include <QUrl>

namespace {

// SQL Server cuts FOR XML output into cells of this many characters.
constexpr qsizetype _forXmlCell = 2033;

QString _escapeXml(const QString &text)
{
    // Covers &, <, > and the double quote but not the single quote, so attributes built with this
    // text must stand in double quotes.
    return text.toHtmlEscaped();
}

} // namespace

bool isValidEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (qsizetype i = 0; i < 13; ++i) {
        if (code[i] < u'0' || code[i] > u'9')
            return false;
        if (i < 12)
            sum += (code[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // The weights run 1, 3, 1, 3 from the left. For 5607731000108 the first twelve digits sum to
    // 62, and 10 - 2 gives the last digit, 8. The outer % 10 turns 10 into 0 when the sum is a
    // multiple of ten.
    return (10 - sum % 10) % 10 == code[12].unicode() - u'0';
}

// Stock tells whether the stock is tracked, Existencias how much there is: a stock of "0" still
// gives Stock "1".
Row DemoArticle::catalogueRow() const
{
    return Row{{"Referencia", code},
               {"Descricao", description},
               {"Preco_Venda", price},
               {"Unidade", unit},
               {"Familia", categoryCode},
               {"Taxa_Iva", vat},
               {"Stock", stock.isEmpty() ? QStringLiteral("0") : QStringLiteral("1")},
               {"Servico", "0"},
               {"Existencias", stock},
               {"Imagem", imagePath},
               {"EAN", barcode}};
}

std::shared_ptr<const DemoCatalogue> DemoCatalogue::fromJson(const QJsonObject &catalogue)
{
    auto out = std::make_shared<DemoCatalogue>();
    out->_imageFolder = catalogue.value(QStringLiteral("imageFolder")).toString(QStringLiteral("imagens/artigos"));
    for (const QJsonValue &categoryValue : catalogue.value(QStringLiteral("categories")).toArray()) {
        const QJsonObject category = categoryValue.toObject();
        const DemoCategory demoCategory{category.value(QStringLiteral("code")).toString(),
                                        category.value(QStringLiteral("description")).toString()};
        out->_categories.append(demoCategory);
        const bool fromCatalogue = category.value(QStringLiteral("imagesFromCatalogue")).toBool();
        for (const QJsonValue &articleValue : category.value(QStringLiteral("articles")).toArray()) {
            const QJsonObject article = articleValue.toObject();
            const QJsonArray colors = article.value(QStringLiteral("colors")).toArray();
            DemoArticle demo;
            demo.code = article.value(QStringLiteral("code")).toString();
            demo.description = article.value(QStringLiteral("description")).toString();
            demo.barcode = article.value(QStringLiteral("barcode")).toString().trimmed();
            demo.price = article.value(QStringLiteral("price")).toString();
            demo.unit = article.value(QStringLiteral("unit")).toString(QStringLiteral("UN"));
            demo.vat = article.value(QStringLiteral("vat")).toString(QStringLiteral("23"));
            demo.stock = article.value(QStringLiteral("stock")).toString();
            demo.categoryCode = demoCategory.code;
            // The leading slash makes this equal to the path of a GET request, which
            // articleByImagePath looks up as it stands: CAF01 gives "/imagens/artigos/caf01.png".
            demo.imagePath = u'/' + out->_imageFolder + u'/' + demo.code.toLower() + QStringLiteral(".png");
            demo.imageFromCatalogue = fromCatalogue;
            demo.art = article.value(QStringLiteral("art")).toString();
            // A missing entry of the array reads as undefined, so the default colour is taken.
            demo.main = QColor(colors.at(0).toString(QStringLiteral("#888888")));
            demo.accent = QColor(colors.at(1).toString(QStringLiteral("#ffffff")));
            // The size before the append is the position the article is about to get. The indexes
            // must be filled before the move below empties `demo`. Of two articles with one code,
            // both stay in the list and the later one is found.
            out->_byCode.insert(demo.code, out->_articles.size());
            out->_byImagePath.insert(demo.imagePath, out->_articles.size());
            if (!demo.barcode.isEmpty())
                out->_byBarcode.insert(demo.barcode, out->_articles.size());
            out->_articles.append(std::move(demo));
        }
    }
    return out;
}

const DemoArticle *DemoCatalogue::article(const QString &code) const
{
    const auto found = _byCode.constFind(code);
    return found == _byCode.constEnd() ? nullptr : &_articles[*found];
}

const DemoArticle *DemoCatalogue::articleByBarcode(const QString &barcode) const
{
    // Articles without a barcode are not indexed, so an empty text finds nothing.
    const auto found = _byBarcode.constFind(barcode.trimmed());
    return found == _byBarcode.constEnd() ? nullptr : &_articles[*found];
}

const DemoArticle *DemoCatalogue::articleByImagePath(const QString &path) const
{
    const auto found = _byImagePath.constFind(path);
    return found == _byImagePath.constEnd() ? nullptr : &_articles[*found];
}

QString DemoCatalogue::layoutXml(const std::function<void(Row &)> &overlay) const
{
    QString xml = QStringLiteral("<Familias>");
    for (const DemoCategory &category : _categories) {
        xml += QStringLiteral("<Codigo_Familia Codigo=\"%1\" Descricao=\"%2\">")
                   .arg(_escapeXml(category.code), _escapeXml(category.description));
        for (const DemoArticle &article : _articles) {
            if (article.categoryCode != category.code)
                continue;
            // The server names images relative to its image folder, with
            // backslashes.
            QString image;
            if (!article.imageFromCatalogue) {
                // Dropping the slash makes the path relative: "imagens\artigos\caf01.png".
                image = article.imagePath.mid(1);
                image.replace(u'/', u'\\');
            }
            // The code is there for the overlay to find the article by; only the description is
            // read back.
            Row caption{{"Referencia", article.code}, {"Descricao", article.description}};
            if (overlay)
                overlay(caption);
            xml += QStringLiteral("<Produto Codigo_Produto=\"%1\" Descricao_Produto=\"%2\" Imagem=\"%3\"/>")
                       .arg(_escapeXml(article.code), _escapeXml(caption.value(u"Descricao")), _escapeXml(image));
        }
        xml += QStringLiteral("</Codigo_Familia>");
    }
    return xml + QStringLiteral("</Familias>");
}

RowList DemoCatalogue::catalogueRows(const QString &categoryCode) const
{
    RowList rows;
    for (const DemoArticle &article : _articles) {
        if (categoryCode.isEmpty() || article.categoryCode == categoryCode)
            rows.append(article.catalogueRow());
    }
    return rows;
}

QByteArray DemoCatalogue::imagePng(const DemoArticle &article) const
{
    // Kept per article code through a mutable member, so a const catalogue can fill it. An empty
    // result is not remembered and is drawn again at the next call.
    QByteArray &png = _pngs[article.code];
    if (png.isEmpty())
        png = ArticleArt::png(article.art, article.main, article.accent);
    return png;
}

void installDemoCatalogue(FakeBackend &backend, std::shared_ptr<const DemoCatalogue> catalogue,
                          std::function<void(Row &)> overlay)
{
    backend.setMobResponder(QStringLiteral("POS.XML"), [catalogue, overlay](const FakeBackend::Request &) {
        const QString layout = catalogue->layoutXml(overlay);
        RowList cells;
        // A layout of 5000 characters makes cells of 2033, 2033 and 934. A cut may fall inside a
        // tag or an entity, so the cells mean something only when joined in order.
        for (qsizetype at = 0; at < layout.size(); at += _forXmlCell)
            cells.append(Row{{"XML_F52E2B61-18A1-11d1-B105-00805F49916B", layout.mid(at, _forXmlCell)}});
        return FakeBackend::ok(FakeBackend::mobRows(cells));
    });
    backend.setMobResponder(QStringLiteral("POS.Catalog"), [catalogue, overlay](const FakeBackend::Request &request) {
        const QString category = request.elementText(QStringLiteral("Category")).trimmed();
        RowList rows = catalogue->catalogueRows(category);
        if (overlay) {
            for (Row &row : rows)
                overlay(row);
        }
        return FakeBackend::ok(FakeBackend::mobRows(rows));
    });
    backend.setGetResponder({}, [catalogue](const FakeBackend::Request &request) {
        // Taking the path alone lets a request with a query string still find its picture.
        const QString path = QUrl(QString::fromUtf8(request.path)).path();
        const DemoArticle *article = catalogue->articleByImagePath(path);
        if (!article)
            return FakeBackend::status(404, "not found");
        FakeBackend::Reply reply = FakeBackend::ok(catalogue->imagePng(*article));
        reply.contentType = "image/png";
        return reply;
    });
}

QString demoImageBase(const FakeBackend &backend)
{
    QUrl base = backend.url();
    base.setPath(QStringLiteral("/imagens/"));
    return base.toString();
}
