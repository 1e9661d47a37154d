#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class FakeBackend;

// Whether the text is an EAN-13 code: thirteen digits whose last is the
// check digit of the twelve before it.
bool isValidEan13(const QString &code);

// One article of the demo shop, as the "catalogue" key of the demo data
// holds it.
struct DemoArticle {
    QString code; // Referencia and Codigo_Produto
    QString description;
    QString barcode; // EAN-13, empty when the article has none
    QString price; // Preco_Venda as the server writes it: "1,20"
    QString unit; // Unidade
    QString vat; // Taxa_Iva, percent: "23"
    QString stock; // Existencias, empty when the stock is not tracked
    QString categoryCode;
    QString imagePath; // on the demo server: "/imagens/artigos/cafe_expresso.png"
    bool imageFromCatalogue = false; // the layout leaves Imagem blank
    QString art; // ArticleArt kind
    QColor main;
    QColor accent;

    // The POS.Catalog row of the article: Referencia, Descricao,
    // Preco_Venda, Unidade, Familia, Taxa_Iva, Stock, Servico, Existencias,
    // Imagem, EAN.
    Row catalogueRow() const;
};

struct DemoCategory {
    QString code;
    QString description;
};

// The demo shop's button layout and catalogue, read from the "catalogue"
// key of demo_data.json:
//
//   "catalogue": {
//     "imageFolder": "imagens/artigos",
//     "categories": [
//       {"code": "1", "description": "Cafetaria", "imagesFromCatalogue": false,
//        "articles": [
//          {"code": "CAF01", "description": "Café expresso", "barcode": "5607731000108", "price": "0,80",
//           "unit": "UN", "vat": "13", "stock": "", "art": "cup", "colors": ["#3b2314", "#ffffff"]}, ...]},
//       ...]}
//
// Images are named after the article code in lower case with ".png". A
// category with "imagesFromCatalogue" leaves its layout's Imagem blank, so
// the client takes the image from the catalogue rows; the others name it in
// the layout as a relative path with backslashes, the way the server does.
class DemoCatalogue {
public:
    static std::shared_ptr<const DemoCatalogue> fromJson(const QJsonObject &catalogue);

    const QList<DemoCategory> &categories() const { return _categories; }
    const QList<DemoArticle> &articles() const { return _articles; }
    // The article of a code, or nothing.
    const DemoArticle *article(const QString &code) const;
    // The article of an EAN-13 barcode, or nothing.
    const DemoArticle *articleByBarcode(const QString &barcode) const;
    const DemoArticle *articleByImagePath(const QString &path) const;

    // The Familias document of POS.XML; `overlay` may change each button's
    // Row{Referencia, Descricao} (its caption) first.
    QString layoutXml(const std::function<void(Row &)> &overlay = {}) const;
    // The POS.Catalog rows of one category, or of all when the code is empty.
    RowList catalogueRows(const QString &categoryCode) const;
    // The article's picture as PNG, drawn once and kept.
    QByteArray imagePng(const DemoArticle &article) const;

private:
    QString _imageFolder;
    QList<DemoCategory> _categories;
    QList<DemoArticle> _articles;
    QHash<QString, qsizetype> _byCode;
    QHash<QString, qsizetype> _byImagePath;
    QHash<QString, qsizetype> _byBarcode;
    mutable QHash<QString, QByteArray> _pngs;
};

// Serves the catalogue: POS.XML (the layout as the server sends it, FOR XML
// pieces in XML_ cells, escaped inside MobResult), POS.Catalog (rows,
// filtered by the Category field when it is not empty) and GET of every
// article image as image/png. `overlay`, when given, lays what the shop
// knows now of an article (its name, price, VAT, barcode, stock) over each
// row and caption as they are answered.
void installDemoCatalogue(FakeBackend &backend, std::shared_ptr<const DemoCatalogue> catalogue,
                          std::function<void(Row &)> overlay = {});

// The image base address (Caminho) of the demo sessions: the server's own
// address with the path "/imagens/".
QString demoImageBase(const FakeBackend &backend);
