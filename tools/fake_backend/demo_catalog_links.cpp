/*
 * Serves the linked lines of an article by registering a query and its writes for each entry of
 * one table of kinds. The responders share one Links through a shared pointer, so a write shows up
 * in the next query. The first request for an article builds its lines from the catalog's answer,
 * and later ones work on the stored list. Each line carries a stamp in "Data", which an update or
 * delete has to send back unchanged.
 */
#include "demo_catalog_links.h"

#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Reply = FakeBackend::Reply;

// The three kinds of line: their action, the linked article's field, their
// values and how many an article starts with.
struct Kind {
    QString action;
    QString target;
    QStringList values;
    int start;
};

const QList<Kind> &_kinds()
{
    // `values` lists the fields _write copies from a request, so a field missing there is dropped
    // when a line is saved. The starting lines in _linesOf are spelled out separately and need the
    // same names.
    static const QList<Kind> kinds{
        {"Catalog.Component", "Referencia_Componente",
         {"Quantidade", "Factor", "Largura", "Altura", "Resto", "Preco_Venda", "Apresenta", "Fixo"}, 4},
        {"Catalog.Compatible", "Referencia_Compativeis", {"Observacoes"}, 2},
        {"Catalog.Industry", "Referencia_Industria",
         {"Quantidade", "Factor", "Largura", "Altura", "Preco_Custo", "Resto", "Fixo"}, 3},
    };
    return kinds;
}

// State shared by the responders and kept until the last of them is gone. `articles` and
// `categories` are filled together by _articles, so read `categories` only after calling it.
struct Links {
    std::function<Reply(const Request &)> catalog; // the catalog's Catalog.Query
    QList<std::pair<QString, QString>> articles;   // reference, description
    QHash<QString, QString> categories;            // reference → category
    QHash<QString, RowList> lines;                 // by kind action, "|", reference
    int stamp = 0;
};

Reply _reply(const RowList &rows)
{
    return FakeBackend::ok(FakeBackend::rows(rows));
}

Reply _error(const QString &text)
{
    return _reply({Row{{"Erro", "1"}, {"Erro_Texto", text}}});
}

QString _field(const Request &request, const QString &name)
{
    return request.elementText(name).trimmed();
}

QString _stamp(Links &links)
{
    // The counter makes two stamps of the same second differ; without it a second save within that
    // second could pass as current.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'.'
        + QString::number(++links.stamp);
}

// The catalog's articles, read once from its own answer to an empty search.
const QList<std::pair<QString, QString>> &_articles(Links &links)
{
    // An empty list is not remembered as read, so a catalog that gave no articles is asked again
    // next time.
    if (!links.articles.isEmpty() || !links.catalog)
        return links.articles;
    Request search;
    search.body = "<BV><xml><Query></Query></xml></BV>";
    QXmlStreamReader reader(links.catalog(search).body);
    QString reference;
    QString last;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The reading relies on the order Referencia, Descricao, Categoria within a row. A
        // description completes the article, and a category goes to the article completed last.
        if (reader.name() == u"Referencia") {
            reference = reader.readElementText();
        } else if (reader.name() == u"Descricao" && !reference.isEmpty()) {
            last = reference;
            // The exchange empties `reference`, so a further description before the next reference
            // adds no second article.
            links.articles << std::pair{std::exchange(reference, QString()), reader.readElementText()};
        } else if (reader.name() == u"Categoria" && !last.isEmpty()) {
            links.categories.insert(last, reader.readElementText());
        }
    }
    return links.articles;
}

QString _description(Links &links, const QString &reference)
{
    for (const auto &[code, description] : _articles(links))
        if (code == reference)
            return description;
    return {};
}

QString _decimal(double value)
{
    return QLocale::c().toString(value, 'f', 2);
}

// The server's subtotal of an industrialisation line.
void _subtotal(Row &line)
{
    // A comma is accepted as the decimal sign, and text that is no number counts as 0. With
    // quantity 1.00, factor 1 and cost 0.90 the subtotal is "0.90".
    const auto number = [&line](const char16_t *key) { return line.value(key).replace(u',', u'.').toDouble(); };
    line.insert(QStringLiteral("subtotal"), _decimal(number(u"Quantidade") * number(u"Factor") * number(u"Preco_Custo")));
}

// Gives the stored list itself, so that _write can change it in place. The reference holds only
// until another key is inserted into `lines`, so don't keep it beyond the request.
RowList &_linesOf(Links &links, const Kind &kind, const QString &reference)
{
    const QString key = kind.action + u'|' + reference;
    auto it = links.lines.find(key);
    if (it != links.lines.end())
        return it.value();
    RowList lines;
    // Lines of the article's own kind: a drink's components are drinks.
    QList<std::pair<QString, QString>> articles;
    // Has to come before `categories` is read, since this call is what fills it.
    const auto &all = _articles(links);
    const QString category = links.categories.value(reference);
    for (const auto &article : all) {
        if (links.categories.value(article.first) == category)
            articles.append(article);
    }
    // The article itself is among those of its category, so more than `start` are needed: 4
    // components take a category of at least 5. Otherwise the whole catalog serves.
    if (articles.size() <= kind.start)
        articles = all;
    const int count = int(articles.size());
    // The start depends on kind and reference, so articles differ in their lines. The test on
    // `count` avoids a remainder by zero when the catalog is empty.
    const int offset = count ? int(qHash(key) % uint(count)) : 0;
    for (int i = 0, taken = 0; count && taken < kind.start && i < count; ++i) {
        const auto &[target, description] = articles.at((offset + i * 7) % count);
        if (target == reference)
            continue;
        // Counts from 1 and leaves out the article itself. The values below grow with it: the
        // second component has quantity 2 and price "0.70".
        ++taken;
        Row line{{kind.target, target}, {"Descricao", description}};
        if (kind.action == u"Catalog.Component") {
            for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>>{
                     {"Quantidade", QString::number(taken)}, {"Factor", "1"}, {"Largura", "0"}, {"Altura", "0"},
                     {"Resto", "0"}, {"Preco_Venda", _decimal(0.35 * taken)}, {"Apresenta", taken % 2 ? "1" : "0"},
                     {"Fixo", taken == 1 ? "1" : "0"}})
                line.insert(QString::fromLatin1(name), value);
        } else if (kind.action == u"Catalog.Compatible") {
            line.insert(QStringLiteral("Observacoes"),
                        taken == 1 ? QStringLiteral("Substitui quando esgotado") : QStringLiteral("Vende-se junto"));
        } else {
            for (const auto &[name, value] : std::initializer_list<std::pair<const char *, QString>>{
                     {"Quantidade", _decimal(0.5 * taken)}, {"Factor", "1"}, {"Largura", "0"}, {"Altura", "0"},
                     {"Preco_Custo", _decimal(0.4 + 0.25 * taken)}, {"Resto", "0"}, {"Fixo", taken == 3 ? "1" : "0"}})
                line.insert(QString::fromLatin1(name), value);
            // Needs the quantity, factor and cost already in the row.
            _subtotal(line);
        }
        line.insert(QStringLiteral("Data"), _stamp(links));
        lines << line;
    }
    // Even an empty list is stored, so an article whose lines were all deleted stays without any
    // instead of getting the starting ones again.
    return links.lines[key] = lines;
}

qsizetype _find(const RowList &lines, const Kind &kind, const QString &target)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).value(kind.target) == target)
            return i;
    return -1;
}

// A line is identified by its linked article, so an update cannot move it to another one. Every
// refusal comes before the first change to the list.
Reply _write(Links &links, const Kind &kind, const Request &request, const QString &operation)
{
    const QString reference = _field(request, QStringLiteral("Referencia"));
    const QString target = _field(request, kind.target);
    if (reference.isEmpty() || target.isEmpty())
        return _error(QStringLiteral("Referência em falta."));
    RowList &lines = _linesOf(links, kind, reference);
    const qsizetype at = _find(lines, kind, target);
    if (operation == u"Create") {
        if (target == reference)
            return _error(QStringLiteral("Um artigo não pode ser associado a si próprio."));
        // For an update or delete, the missing line is tested first because `lines.at(-1)` would
        // be out of range. If the list was read with a stamp ending in ".7" and the line has since
        // been saved as ".9", the request is refused.
        if (at >= 0)
            return _error(QStringLiteral("Este artigo já está associado."));
    } else if (at < 0 || lines.at(at).value(u"Data") != _field(request, QStringLiteral("Data"))) {
        return _error(QStringLiteral("A linha foi alterada por outro utilizador. Atualize a lista."));
    }
    if (operation == u"Delete") {
        lines.removeAt(at);
        return _reply({Row{{"Saved", "1"}}});
    }
    // The line is built anew from the request, with nothing carried over from the old one; the
    // description comes from the catalog.
    Row line{{kind.target, target}, {"Descricao", _description(links, target)}};
    for (const QString &name : kind.values)
        line.insert(name, _field(request, name));
    if (kind.action == u"Catalog.Industry")
        _subtotal(line);
    line.insert(QStringLiteral("Data"), _stamp(links));
    // Only an update gets here with a line found, and it keeps its place in the list.
    if (at >= 0)
        lines[at] = line;
    else
        lines << line;
    return _reply({Row{{"Saved", "1"}}});
}

} // namespace

void installDemoCatalogLinks(FakeBackend &backend)
{
    auto links = std::make_shared<Links>();
    links->catalog = backend.responder(QStringLiteral("Catalog.Query"));
    for (const Kind &kind : _kinds()) {
        backend.setResponder(kind.action + QStringLiteral(".Query"), [links, kind](const Request &request) {
            const QString reference = _field(request, QStringLiteral("Referencia"));
            return _reply(reference.isEmpty() ? RowList{} : _linesOf(*links, kind, reference));
        });
        QStringList operations{"Create", "Delete"};
        if (kind.action != u"Catalog.Compatible")
            operations << QStringLiteral("Update");
        // Kind and operation are captured by value, because the list of operations ends with each
        // turn of the outer loop while the responders live on.
        for (const QString &operation : operations)
            backend.setResponder(kind.action + u'.' + operation, [links, kind, operation](const Request &request) {
                return _write(*links, kind, request, operation);
            });
    }
}
