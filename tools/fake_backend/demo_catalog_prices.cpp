/*
 * Keeps the price lines and translations of each article in memory and answers their queries and
 * writes. All the responders hold the same Prices, so a query shows what earlier writes left. An
 * article's lists are made on first use, by a query or a write, and are changed in place from then
 * on. A refusal is an ordinary reply whose single row has "Erro" set to 1.
 */
#include "demo_catalog_prices.h"

#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <memory>

namespace {

using Request = FakeBackend::Request;
using Reply = FakeBackend::Reply;

struct Prices {
    QHash<QString, RowList> lines; // by reference
    QHash<QString, RowList> translations; // by reference
    // One counter for prices and translations alike, so no two stamps given out in a run are
    // equal.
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

QString _stamp(Prices &prices)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'.'
        + QString::number(++prices.stamp);
}

QString _field(const Request &request, const char *name)
{
    return request.elementText(QString::fromLatin1(name)).trimmed();
}

QString _description(const QString &type)
{
    // The text follows from the type and is never taken from the request; a type outside this
    // table reads "Preço especial".
    static const QHash<QString, QString> names{{"C", "Caixa fechada"}, {"Q", "Escalão de quantidade"},
                                               {"B", "Bloco"},         {"P", "Promoção"},
                                               {"H", "Happy hour"},    {"S", "Saldo"}};
    return names.value(type, QStringLiteral("Preço especial"));
}

// Six quantity bands, cheaper by the band.
RowList &_linesOf(Prices &prices, const QString &reference)
{
    // Looks for the entry, not for lines in it: an article whose prices were all deleted keeps its
    // empty list and does not get the bands back. The reference returned holds only until another
    // article is inserted.
    auto it = prices.lines.find(reference);
    if (it != prices.lines.end())
        return it.value();
    RowList lines;
    const QList<std::pair<int, int>> bands{{1, 5}, {6, 11}, {12, 23}, {24, 47}, {48, 95}, {96, 999}};
    // The first band costs between 1.50 and 4.49, depending on the reference.
    int cents = 150 + int(qHash(reference) % 300);
    for (const auto &[from, to] : bands) {
        lines << Row{{"Tipo", "Q"},
                     {"Descricao", _description("Q")},
                     {"Inicio", QString::number(from)},
                     {"Fim", QString::number(to)},
                     {"Preco_Venda", QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'))},
                     {"Desconto", "0"},
                     {"Data_Inicio", ""},
                     {"Data_Fim", ""},
                     {"Dia", ""},
                     {"Data", _stamp(prices)}};
        // Each band costs 92% of the one before, with the fraction of a cent cut off: 200 cents go
        // to 184, 169, 155, 142 and 130.
        cents = cents * 92 / 100;
    }
    return prices.lines[reference] = lines;
}

// Type and start together identify a price. Both are compared as text, so "1" and "01" are
// different starts.
qsizetype _find(const RowList &lines, const QString &type, const QString &start)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).value(u"Tipo") == type && lines.at(i).value(u"Inicio") == start)
            return i;
    return -1;
}

// Makes a complete line from the request for both create and update. The values are stored as
// sent, apart from trimming, and the new stamp outdates any copy read before.
Row _line(Prices &prices, const Request &request)
{
    const QString type = _field(request, "Tipo");
    Row line{{"Tipo", type}, {"Descricao", _description(type)}};
    for (const char *name : {"Inicio", "Fim", "Preco_Venda", "Desconto", "Data_Inicio", "Data_Fim", "Dia"})
        line.insert(QString::fromLatin1(name), _field(request, name));
    line.insert(QStringLiteral("Data"), _stamp(prices));
    return line;
}

Reply _write(Prices &prices, const Request &request, const QString &operation)
{
    const QString reference = _field(request, "Referencia");
    if (reference.isEmpty())
        return _error(QStringLiteral("Referência em falta."));
    // Creates the starting bands if the article has none yet, so even a first create is checked
    // against them.
    RowList &lines = _linesOf(prices, reference);
    const QString type = _field(request, "Tipo");
    const qsizetype at = _find(lines, type, _field(request, "Inicio"));
    if (operation == u"Create") {
        // An article's prices are all of one type. The starting bands are "Q", so a first price of
        // type "P" is refused until all six have been deleted.
        for (const Row &line : lines)
            if (line.value(u"Tipo") != type)
                return _error(QStringLiteral("Não é permitido misturar tipos de preço na mesma referência."));
        if (at >= 0)
            return _error(QStringLiteral("Já existe um preço deste tipo com o mesmo início."));
        lines << _line(prices, request);
        return _reply({Row{{"Saved", "1"}}});
    }
    // Update and delete find the line by type and start, so an update has to send the start the
    // line already has. The test for a missing line comes first because the stamp of line -1
    // cannot be read.
    if (at < 0 || lines.at(at).value(u"Data") != _field(request, "Data"))
        return _error(QStringLiteral("O preço foi alterado por outro utilizador. Atualize a lista."));
    // Any operation other than "Create" and "Update" removes the line; installDemoCatalogPrices
    // registers only "Delete" besides those two.
    if (operation == u"Update")
        lines[at] = _line(prices, request);
    else
        lines.removeAt(at);
    return _reply({Row{{"Saved", "1"}}});
}

const RowList &_languages()
{
    // The same for every article and never changed by a write, so it is kept outside Prices.
    static const RowList options{
        Row{{"Codigo_Lingua", "EN"}, {"Descricao", "Inglês"}},   Row{{"Codigo_Lingua", "ES"}, {"Descricao", "Espanhol"}},
        Row{{"Codigo_Lingua", "FR"}, {"Descricao", "Francês"}},  Row{{"Codigo_Lingua", "DE"}, {"Descricao", "Alemão"}},
        Row{{"Codigo_Lingua", "IT"}, {"Descricao", "Italiano"}}, Row{{"Codigo_Lingua", "CA"}, {"Descricao", "Catalão"}},
        Row{{"Codigo_Lingua", "GL"}, {"Descricao", "Galego"}},   Row{{"Codigo_Lingua", "EU"}, {"Descricao", "Basco"}},
    };
    return options;
}

// Three translations of the article's reference to start with.
RowList &_translationsOf(Prices &prices, const QString &reference)
{
    auto it = prices.translations.find(reference);
    if (it != prices.translations.end())
        return it.value();
    RowList rows;
    const QList<std::pair<QString, QString>> start{{"EN", "Article"}, {"ES", "Artículo"}, {"FR", "Article"}};
    // For reference "A1" the English row reads "Article A1". As with prices, the rows are made
    // only once, so deleted translations do not return.
    for (const auto &[code, word] : start)
        rows << Row{{"Descricao", word + u' ' + reference}, {"Codigo_Lingua", code}, {"Entidade", "%"},
                    {"Activo", "1"}, {"Data", _stamp(prices)}};
    return prices.translations[reference] = rows;
}

Reply _languageWrite(Prices &prices, const Request &request, bool create)
{
    const QString reference = _field(request, "Referencia");
    // The request names the language "Codigo_Lingua_", with an underscore at the end, while the
    // stored rows have "Codigo_Lingua".
    const QString code = _field(request, "Codigo_Lingua_");
    if (reference.isEmpty() || code.isEmpty())
        return _error(QStringLiteral("Referência ou língua em falta."));
    RowList &rows = _translationsOf(prices, reference);
    if (create) {
        // Allows one translation per language, whatever its "Entidade". The new row always gets
        // "%" there.
        for (const Row &row : rows)
            if (row.value(u"Codigo_Lingua") == code)
                return _error(QStringLiteral("Já existe uma tradução nesta língua."));
        rows << Row{{"Descricao", _field(request, "Descricao")}, {"Codigo_Lingua", code}, {"Entidade", "%"},
                    {"Activo", "1"}, {"Data", _stamp(prices)}};
        return _reply({Row{{"Saved", "1"}}});
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A delete has to match "Entidade" as well as the language. Returning right after the
        // removal keeps the loop from going on with shifted positions.
        if (rows.at(i).value(u"Codigo_Lingua") == code && rows.at(i).value(u"Entidade") == _field(request, "Entidade")) {
            rows.removeAt(i);
            return _reply({Row{{"Saved", "1"}}});
        }
    }
    return _error(QStringLiteral("A tradução já não existe."));
}

} // namespace

void installDemoCatalogPrices(FakeBackend &backend)
{
    // The responders keep this alive after the function returns; each captures the pointer, not a
    // copy of the lists.
    auto prices = std::make_shared<Prices>();
    backend.setResponder(QStringLiteral("Catalog.Price.Query"), [prices](const Request &request) {
        // A query without a reference gets no rows and leaves no entry behind under an empty key.
        const QString reference = _field(request, "Referencia");
        return _reply(reference.isEmpty() ? RowList{} : _linesOf(*prices, reference));
    });
    for (const QString &operation : QStringList{"Create", "Update", "Delete"})
        backend.setResponder(QStringLiteral("Catalog.Price.") + operation, [prices, operation](const Request &request) {
            return _write(*prices, request, operation);
        });
    backend.setResponder(QStringLiteral("Catalog.Language.Query"), [prices](const Request &request) {
        const QString reference = _field(request, "Referencia");
        return _reply(reference.isEmpty() ? RowList{} : _translationsOf(*prices, reference));
    });
    backend.setResponder(QStringLiteral("Catalog.Language.Options"),
                         [](const Request &) { return _reply(_languages()); });
    backend.setResponder(QStringLiteral("Catalog.Language.Create"),
                         [prices](const Request &request) { return _languageWrite(*prices, request, true); });
    backend.setResponder(QStringLiteral("Catalog.Language.Delete"),
                         [prices](const Request &request) { return _languageWrite(*prices, request, false); });
}
