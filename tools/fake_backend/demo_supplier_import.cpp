/*
 * Answers the import of supplier invoices: a file is turned into JSON, its supplier, articles and
 * VAT codes are looked up, and a document is created and then filled line by line. One state, held
 * by the responders, keeps the documents and the reference mappings in memory. The import
 * operations go through a single dispatcher, while creating, updating, reading and listing
 * documents have responders of their own over the same state. A document has to be created before
 * lines, a file or forced totals can be added, and its totals are worked out each time they are
 * asked for.
 */
#include "demo_supplier_import.h"

#include "demo_company.h"
#include "fake_backend.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <memory>

namespace {

using Request = FakeBackend::Request;

// Ends in a slash because the operation's name is appended to it to make the responder's key.
const QString importAction = QStringLiteral("Supplier.Document.Import/");

// What is kept of one imported document. The totals are not stored with the header: they follow
// from the lines and the general discounts, unless "Adjust" has forced them.
struct Document {
    Row header;
    RowList lines;
    Row file;
    QString analysis;
    std::optional<Row> adjusted; // the printed totals forced by "Adjust"
};

struct State {
    // Null when the back end has no company; the catalogue search then falls back on the built-in
    // drinks.
    std::shared_ptr<DemoCompany> company;
    // Supplier references mapped to the shop's articles; "SaveMapping" adds.
    QHash<QString, QString> mappings{
        {"BA-0501", "BEB01"}, {"BA-0252", "BEB02"}, {"BA-3310", "BEB03"}, {"BA-3320", "BEB04"},
        {"BA-3330", "BEB05"}, {"BA-3340", "BEB06"}, {"BA-5001", "BEB07"}, {"BA-3350", "BEB08"},
        {"BA-7501", "BEB09"}, {"BA-7502", "BEB10"}, {"BA-2001", "BEB11"},
    };
    // Ordered by number, which is also the order of creation; the document list relies on it.
    QMap<int, Document> documents;
    int nextDocument = 5001;
    // Runs on across documents, so a line number is not used twice even between two of them.
    int nextLine = 1;
};

// The drinks the supplier's references map to, when the back end has no
// company catalogue.
const RowList &_drinks()
{
    static const RowList articles{
        Row{{"Referencia", "BEB01"}, {"Descricao", "Água 0,5 L"}},
        Row{{"Referencia", "BEB02"}, {"Descricao", "Água com gás 0,25 L"}},
        Row{{"Referencia", "BEB03"}, {"Descricao", "Refrigerante de cola"}},
        Row{{"Referencia", "BEB04"}, {"Descricao", "Laranjada"}},
        Row{{"Referencia", "BEB05"}, {"Descricao", "Limonada"}},
        Row{{"Referencia", "BEB06"}, {"Descricao", "Chá frio de pêssego"}},
        Row{{"Referencia", "BEB07"}, {"Descricao", "Imperial"}},
        Row{{"Referencia", "BEB08"}, {"Descricao", "Cerveja sem álcool"}},
        Row{{"Referencia", "BEB09"}, {"Descricao", "Copo de vinho tinto"}},
        Row{{"Referencia", "BEB10"}, {"Descricao", "Copo de vinho branco"}},
        Row{{"Referencia", "BEB11"}, {"Descricao", "Sumo de maçã"}},
    };
    return articles;
}

// The one supplier of this demo: the supplier search finds it, and a created document carries its
// name.
const QString supplierCode = QStringLiteral("F0007");
const QString supplierName = QStringLiteral("Bebidas do Atlântico, Lda");

FakeBackend::Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

Row _fields(const Request &request)
{
    return request.children(QStringLiteral("xml"));
}

// Trimmed, so that blanks around a value do not upset the comparisons and map lookups made with
// it.
QString _field(const Request &request, const QString &name)
{
    return request.elementText(name).trimmed();
}

// Takes a decimal comma or point: "12,5" and "12.5" are the same. Text that is no number gives 0,
// and so does one with a thousands separator, as "1.234,50" turns into "1.234.50".
double _number(const QString &text)
{
    return QString(text).replace(u',', u'.').trimmed().toDouble();
}

QString _money(double value)
{
    // Rounds to whole cents with halves going up: 0.125 becomes 12.5, then 13 cents, "0.13". A
    // negative half goes up as well, so -0.125 gives "-0.12".
    return QString::number(std::floor(value * 100 + 0.5) / 100, 'f', 2);
}

double _rate(const QString &vatCode)
{
    static const QHash<QString, double> rates{{"N23", 23}, {"I13", 13}, {"R6", 6}, {"E0", 0}};
    // The rate is a percentage, not a fraction; an unknown code gives 0, the same as E0.
    return rates.value(vatCode);
}

// The converter: the sample's own XML, alone or inside the PDF's metadata.
std::optional<QJsonObject> _analyse(const QByteArray &file)
{
    QByteArray xml = file;
    // The XML is cut out of the PDF's raw bytes, so it is found only where the PDF holds it as
    // plain, uncompressed text.
    if (file.startsWith("%PDF")) {
        const qsizetype start = file.indexOf("<faturaFornecedor");
        const QByteArray end = "</faturaFornecedor>";
        const qsizetype stop = file.indexOf(end, start);
        // Tested before the cut, as a missing mark gives -1, which would make a wrong start or
        // length.
        if (start < 0 || stop < 0)
            return std::nullopt;
        // The closing tag begins at the stop position, so its length is added; without it the XML
        // would end unfinished and be refused.
        xml = file.mid(start, stop + end.size() - start);
    }
    QXmlStreamReader reader(xml);
    QJsonObject header;
    QJsonArray lines;
    // Set by the root element's name, so that well-formed XML of some other kind is refused too.
    bool invoice = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Elements are known by name alone, wherever they stand; their nesting is not checked.
        const QStringView name = reader.name();
        if (name == u"faturaFornecedor") {
            invoice = true;
            continue;
        }
        // An attribute that is not there reads as empty text, which as a number becomes 0.
        const auto attribute = [&reader](const char *key) {
            return reader.attributes().value(QLatin1String(key)).toString();
        };
        if (name == u"cabecalho") {
            header.insert("numero_externo", attribute("numero"));
            header.insert("data_documento", attribute("data"));
            header.insert("data_vencimento", attribute("vencimento"));
            header.insert("tipo_documento", attribute("tipo"));
            header.insert("moeda", attribute("moeda"));
            continue;
        }
        if (name == u"fornecedor") {
            // Attributes belong to the start tag, so they are read first: readElementText moves
            // the reader on to the end tag. The same order holds for the delivery address and the
            // lines.
            header.insert("fornecedor_nif", attribute("nif"));
            header.insert("fornecedor_nome", reader.readElementText());
        } else if (name == u"entrega") {
            header.insert("destinatario_codigo_postal", attribute("codigoPostal"));
            header.insert("destinatario_localidade", attribute("localidade"));
            header.insert("destinatario_morada", reader.readElementText());
        } else if (name == u"descontos") {
            header.insert("desconto_geral1", _number(attribute("geral1")));
            header.insert("desconto_geral2", _number(attribute("geral2")));
        } else if (name == u"totais") {
            header.insert("base", _number(attribute("base")));
            header.insert("iva", _number(attribute("iva")));
            header.insert("total", _number(attribute("total")));
        } else if (name == u"observacoes") {
            header.insert("observacoes", reader.readElementText());
        } else if (name == u"linha") {
            QJsonObject line{{"referencia_externa", attribute("referencia")},
                             {"unidade_externa", attribute("unidade")},
                             {"quantidade", _number(attribute("quantidade"))},
                             {"preco", _number(attribute("preco"))},
                             {"desconto1", _number(attribute("desconto"))},
                             {"iva_percentagem", _number(attribute("iva"))},
                             {"factor", attribute("factor")}};
            line.insert("descricao", reader.readElementText());
            lines.append(line);
        }
    }
    // Checked once the reading is over, so a file that breaks off halfway gives nothing rather
    // than some of its lines. An element nested inside one read as text is an error too, and
    // refuses the whole file.
    if (!invoice || reader.hasError())
        return std::nullopt;
    return QJsonObject{{"cabecalho", header}, {"linhas", lines}};
}

// Finds the document a request names, in "Documento" or else in "Query". Text that is no number
// becomes 0, which no document has since numbering starts at 5001, so the result is null. The
// pointer leads into the state's map: changes made through it are kept, but it is meant for the
// current request only.
Document *_document(State &state, const Request &request)
{
    QString key = _field(request, QStringLiteral("Documento"));
    if (key.isEmpty())
        key = _field(request, QStringLiteral("Query"));
    const auto it = state.documents.find(key.toInt());
    return it == state.documents.end() ? nullptr : &it.value();
}

Row _totals(const Document &document)
{
    // Forced totals win over the lines, including lines added after them.
    if (document.adjusted)
        return *document.adjusted;
    // The two general discounts apply one after the other and are not added up: 10 and 5 give 0.9
    // × 0.95 = 0.855, which is 14.5% off.
    const double factor = (1 - _number(document.header.value(u"DescontoGeral1")) / 100)
        * (1 - _number(document.header.value(u"DescontoGeral2")) / 100);
    double base = 0;
    double vat = 0;
    for (const Row &line : document.lines) {
        // Ten units at 2.50 with a 20% line discount come to 20.00, and at 23% the VAT is 4.60.
        // Under a general factor of 0.855 that gives a base of 17.10, VAT of 3.93 and a total of
        // 21.03.
        const double amount = _number(line.value(u"Quantidade")) * _number(line.value(u"Preco"))
            * (1 - _number(line.value(u"Desconto")) / 100);
        base += amount;
        vat += amount * _number(line.value(u"Taxa_IVA")) / 100;
    }
    const QString baseText = _money(base * factor);
    const QString vatText = _money(vat * factor);
    // The total adds the amounts as already rounded, so the three figures shown agree. A base and
    // a VAT of 1.004 each show as 1.00 and total 2.00, where adding first would give 2.01.
    return Row{{"Valor_Debito", baseText},
               {"Valor_Credito", "0.00"},
               {"Valor_Impostos", vatText},
               {"Valor_Total", _money(_number(baseText) + _number(vatText))}};
}

// Dispatches the import operations. Those that need no document are answered first; the rest look
// theirs up and then change or total it. "No result" is an empty list of rows throughout, not a
// fault.
FakeBackend::Reply _operation(State &state, const Request &request)
{
    const QString operation = request.operation;
    if (operation == u"Available")
        return _reply({Row{{"Disponivel", "1"}}});
    if (operation == u"Analyze") {
        const QByteArray file = QByteArray::fromBase64(_field(request, QStringLiteral("Conteudo_Base64")).toLatin1());
        const std::optional<QJsonObject> analysis = _analyse(file);
        // A file that cannot be read still gets a row, with an empty "Json", so the client has to
        // look at the text and not at the number of rows.
        if (!analysis)
            return _reply({Row{{"Json", ""}}});
        return _reply({Row{{"Json", QString::fromUtf8(QJsonDocument(*analysis).toJson(QJsonDocument::Compact))}}});
    }
    if (operation == u"FindSupplier") {
        // Either one is enough: the tax number has to match exactly, the name only has to contain
        // the word, with its accent and capital.
        const bool known = _field(request, QStringLiteral("Contribuinte")) == u"508765439"
            || _field(request, QStringLiteral("Nome")).contains(QStringLiteral("Atlântico"));
        return _reply(known ? RowList{Row{{"Entidade", supplierCode}, {"Nome", supplierName}}} : RowList{});
    }
    if (operation == u"FindCatalog") {
        // A reference without a mapping gives no row, until "SaveMapping" adds it.
        const QString internal = state.mappings.value(_field(request, QStringLiteral("Referencia_Externa")));
        return _reply(internal.isEmpty() ? RowList{} : RowList{Row{{"Referencia", internal}}});
    }
    if (operation == u"Vat") {
        // Matched as text with one decimal: "23.0" finds N23, while "23" finds nothing.
        static const QHash<QString, QString> codes{{"23.0", "N23"}, {"13.0", "I13"}, {"6.0", "R6"}, {"0.0", "E0"}};
        const QString code = codes.value(_field(request, QStringLiteral("Percentagem")));
        return _reply(code.isEmpty() ? RowList{} : RowList{Row{{"Codigo_Iva_Empresa", code}}});
    }
    if (operation == u"Classify")
        return _reply({Row{{"Categoria_Financeira", "VEN"}, {"Centro_Custo", "LOJA"}, {"Chave", "BEB"}}});
    // The company's main warehouse, as its warehouse list
    // ("Lookup.Warehouse") names it.
    if (operation == u"FindWarehouse")
        return _reply({Row{{"Armazem", DemoCompany::warehouses().first().first}}});
    if (operation == u"SearchCatalog") {
        const QString search = _field(request, QStringLiteral("Pesquisa")).toLower();
        // The company's articles of the kinds this supplier supplies (the
        // categories of the articles its references map to).
        QSet<QString> supplied;
        RowList articles;
        if (state.company) {
            // One mapped article brings in its whole category, so saving a mapping to an article
            // of another category widens later searches. Mapped references the company does not
            // have add nothing.
            for (const QString &reference : std::as_const(state.mappings)) {
                if (const DemoCompany::Article *article = state.company->article(reference))
                    supplied.insert(article->category);
            }
            for (const DemoCompany::Article &article : state.company->articles()) {
                if (supplied.contains(article.category))
                    articles.append(Row{{"Referencia", article.reference}, {"Descricao", article.description}});
            }
        }
        // Decided before the search text is applied: a search that matches none of the company's
        // articles gives an empty list, not the built-in drinks.
        if (articles.isEmpty())
            articles = _drinks();
        RowList found;
        for (const Row &article : std::as_const(articles)) {
            // The search text is in small letters already, so capitals make no difference; an
            // empty one lists everything.
            if (search.isEmpty() || article.value(u"Descricao").toLower().contains(search)
                || article.value(u"Referencia").toLower().contains(search))
                found.append(article);
        }
        return _reply(found);
    }
    if (operation == u"FindDocument") {
        RowList found;
        const QString reference = _field(request, QStringLiteral("Referencia_Externa"));
        for (const Document &document : std::as_const(state.documents)) {
            // A document already there is one with the same supplier and the same supplier's
            // reference. A cancelled one does not count, so its invoice can be brought in again.
            if (document.header.value(u"Entidade") == _field(request, QStringLiteral("Entidade"))
                && document.header.value(u"Referencia_Externa") == reference
                && document.header.value(u"Anulado") != u"1")
                found.append(Row{{"Documento", document.header.value(u"Documento")}});
        }
        return _reply(found);
    }
    if (operation == u"SaveMapping") {
        // Saving a reference again replaces its article. The mapping lasts as long as the state,
        // for the documents that follow as well.
        state.mappings.insert(_field(request, QStringLiteral("Referencia_Externa")),
                              _field(request, QStringLiteral("Referencia")));
        return _reply({});
    }
    // The operations from here on work on a document; when the request names none that exists,
    // they change nothing and get an empty reply.
    Document *document = _document(state, request);
    if (!document)
        return _reply({});
    if (operation == u"CreateLine") {
        const QString vat = _field(request, QStringLiteral("Codigo_Iva_Empresa"));
        // The rate is stored beside the VAT code so that the totals need only the line. The
        // warehouse is copied from the header at this moment: changing the header later leaves the
        // lines already made as they are.
        document->lines.append(Row{{"Numero_Linha_Documento", QString::number(state.nextLine++)},
                                   {"Referencia", _field(request, QStringLiteral("Referencia"))},
                                   {"Descricao", _field(request, QStringLiteral("Descricao"))},
                                   {"Tipo", "P"},
                                   {"Servico", "0"},
                                   {"Quantidade", _field(request, QStringLiteral("Quantidade"))},
                                   {"Unidade", "UN"},
                                   {"Preco", _field(request, QStringLiteral("Preco"))},
                                   {"Desconto", _field(request, QStringLiteral("Desconto1"))},
                                   {"Codigo_Iva_Empresa", vat},
                                   {"Taxa_IVA", QString::number(_rate(vat))},
                                   {"Categoria_Financeira", _field(request, QStringLiteral("Categoria_Financeira"))},
                                   {"Centro_Custo", _field(request, QStringLiteral("Centro_Custo"))},
                                   {"Chave", _field(request, QStringLiteral("Chave"))},
                                   {"Armazem", document->header.value(u"Armazem_Entrada")}});
    } else if (operation == u"SaveValidation") {
        document->analysis = request.elementText(QStringLiteral("Json"));
    } else if (operation == u"Adjust") {
        // The three amounts are taken as printed and the total is not added up again, so a
        // supplier's rounding that differs by a cent is kept.
        const double base = _number(_field(request, QStringLiteral("Base_PDF")));
        document->adjusted = Row{{"Valor_Debito", _money(base)},
                                 {"Valor_Credito", "0.00"},
                                 {"Valor_Impostos", _money(_number(_field(request, QStringLiteral("IVA_PDF"))))},
                                 {"Valor_Total", _money(_number(_field(request, QStringLiteral("Total_PDF"))))}};
    } else if (operation == u"Total") {
        return _reply({_totals(*document)});
    }
    return _reply({});
}

// Makes the row of the document list, under the names the list uses: the supplier stands as
// "Cliente" and the supplier's own reference as "Descricao". The total is worked out anew for each
// row, so it follows later lines and adjustments.
Row _listRow(const Document &document)
{
    const Row &header = document.header;
    return Row{{"Documento", header.value(u"Documento")},
               {"Cliente", header.value(u"Nome")},
               {"Entidade", header.value(u"Entidade")},
               {"Tipo", header.value(u"Tipo_Documento")},
               {"Tipo_Documento", header.value(u"Tipo_Documento")},
               {"Descricao", header.value(u"Referencia_Externa")},
               {"Serie", header.value(u"Serie")},
               {"Data", header.value(u"Data_Documento")},
               {"Vencimento", header.value(u"Data_Vencimento")},
               {"Valor_Total", _totals(document).value(u"Valor_Total")},
               {"Estado", header.value(u"Estado")}};
}

} // namespace

void installDemoSupplierImport(FakeBackend &backend)
{
    auto state = std::make_shared<State>();
    // Looked up once, so the company has to be set up on this back end beforehand; otherwise the
    // search keeps to the built-in drinks.
    state->company = DemoCompany::of(backend);
    // An operation has to be named here as well as handled in the dispatcher, or requests for it
    // do not get there. The responders share one state, which lives as long as they do.
    for (const char *operation :
         {"Available", "Analyze", "FindSupplier", "FindCatalog", "Vat", "Classify", "FindWarehouse", "SearchCatalog",
          "FindDocument", "SaveMapping", "CreateLine", "SaveValidation", "Total", "Adjust"}) {
        backend.setResponder(importAction + QLatin1String(operation),
                             [state](const Request &request) { return _operation(*state, request); });
    }
    backend.setResponder(QStringLiteral("Supplier.Lookup.DocumentType"), [](const Request &) {
        return _reply({Row{{"Tipo_Documento", "FacF"}, {"Descricao", "Fatura de fornecedor"}},
                       Row{{"Tipo_Documento", "VDF"}, {"Descricao", "Venda a dinheiro de fornecedor"}},
                       Row{{"Tipo_Documento", "NCF"}, {"Descricao", "Nota de crédito de fornecedor"}},
                       Row{{"Tipo_Documento", "NDF"}, {"Descricao", "Nota de débito de fornecedor"}},
                       Row{{"Tipo_Documento", "GRE"}, {"Descricao", "Guia de receção"}}});
    });
    // Set only when nothing answers this lookup yet, so a responder installed earlier keeps its
    // own keys.
    if (!backend.responder(QStringLiteral("Lookup.Key"))) {
        backend.setResponder(QStringLiteral("Lookup.Key"), [](const Request &) {
            return _reply(
                {Row{{"Chave", "BEB"}, {"Descricao", "Bebidas"}}, Row{{"Chave", "ALI"}, {"Descricao", "Alimentação"}}});
        });
    }
    backend.setResponder(QStringLiteral("Supplier.Document.Create"), [state](const Request &request) {
        const Row fields = _fields(request);
        const int number = state->nextDocument++;
        Document document;
        document.header = Row{{"Documento", QString::number(number)}, {"Numero", QString::number(number)}};
        // The fields that steer the request itself are left out; the others become header fields
        // under the names they were sent with.
        for (const auto &[name, value] : fields) {
            if (name != u"Action" && name != u"Version" && name != u"Query" && name != u"Page")
                document.header.insert(name, value);
        }
        // Set after the sent fields, so these win over whatever the request says: a new document
        // is open, not cancelled and dated today. A later update can still change them.
        document.header.insert(QStringLiteral("Nome"), supplierName);
        document.header.insert(QStringLiteral("Estado"), QStringLiteral("Aberto"));
        document.header.insert(QStringLiteral("Fechado"), QStringLiteral("0"));
        document.header.insert(QStringLiteral("Anulado"), QStringLiteral("0"));
        document.header.insert(QStringLiteral("Data_Documento"), QDate::currentDate().toString(Qt::ISODate));
        state->documents.insert(number, document);
        return _reply({Row{{"Documento", QString::number(number)}}});
    });
    backend.setResponder(QStringLiteral("Supplier.Document.Update"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _reply({});
        // Only the fields sent are changed, the rest of the header stays. New general discounts
        // show in the next totals, unless those were forced.
        for (const auto &[name, value] : _fields(request)) {
            if (name != u"Action" && name != u"Version" && name != u"Query" && name != u"Page")
                document->header.insert(name, value);
        }
        return _reply({Row{{"Documento", document->header.value(u"Documento")}}});
    });
    backend.setResponder(QStringLiteral("Supplier.Document.File.Save"), [state](const Request &request) {
        Document *document = _document(*state, request);
        if (!document)
            return _reply({});
        // A document keeps one file: saving another replaces it.
        document->file = _fields(request);
        return _reply({Row{{"Documento", document->header.value(u"Documento")}, {"Ficheiro", "1"}}});
    });
    backend.setResponder(QStringLiteral("Supplier.Document.Read"), [state](const Request &request) {
        const Document *document = _document(*state, request);
        if (!document)
            return _reply({});
        // The header carries its totals, worked out from the lines.
        Row header = document->header;
        // Added to a copy of the header, so the stored one does not keep totals that a later line
        // would make stale.
        for (const auto &[name, value] : _totals(*document))
            header.insert(name, value);
        return _reply({header});
    });
    backend.setResponder(QStringLiteral("Supplier.Document.Line.Query"), [state](const Request &request) {
        const Document *document = _document(*state, request);
        // An unknown document answers like one without lines.
        return _reply(document ? document->lines : RowList{});
    });
    backend.setResponder(QStringLiteral("Supplier.Document.Query"), [state](const Request &) {
        RowList rows;
        // The map runs from the lowest number up, so putting each row in front lists the newest
        // first: 5002, then 5001.
        for (const Document &document : std::as_const(state->documents))
            rows.prepend(_listRow(document));
        return _reply(rows);
    });
    backend.setResponder(QStringLiteral("Supplier.Document.OpenEntity.Query"), [state](const Request &) {
        // The documents have a single supplier between them, so the list is either this one row
        // or, before the first document, empty.
        return _reply(
            state->documents.isEmpty()
                ? RowList{}
                : RowList{Row{{"Entidade", supplierCode}, {"Nome", supplierName}, {"Contribuinte", "508765439"}}});
    });
}
