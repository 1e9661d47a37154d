/*
 * Numbers documents by type and series and keeps the tax authority's code of each pair. The
 * counters are apart from the list of series: taking a number moves a counter, while the rows for
 * the lookup and administration pages only read it. The responders share ownership of the book, so
 * their answers follow each number taken and each code set.
 */
#include "demo_series.h"

#include "fake_backend.h"

#include <QDate>
#include <algorithm>

namespace {

// Upper-cases the type but not the series: " ft " and "A" give "FT|A", while series "a" would have
// a counter of its own.
QString _key(const QString &type, const QString &series)
{
    return type.trimmed().toUpper() + u'|' + series.trimmed();
}

} // namespace

DemoSeriesBook::DemoSeriesBook()
{
    _types = {{"FT", "Fatura"},          {"FS", "Fatura simplificada"},   {"FR", "Fatura-recibo"},
              {"NC", "Nota de crédito"}, {"GR", "Guia de remessa"},       {"VD", "Venda a dinheiro"},
              {"RC", "Recibo"},          {"ENC", "Encomenda de cliente"}, {"ORC", "Orçamento"}};
    const QString year = QString::number(QDate::currentDate().year());
    const QHash<QString, QString> communicated{{"FT", "JJ52PD"}, {"FS", "JJ37KX"}, {"FR", "JK81RM"},
                                               {"NC", "JL24TW"}, {"GR", "JM63BV"}, {"VD", "JN18CQ"},
                                               {"RC", "JP75HZ"}, {"ENC", "JQ29FG"}, {"ORC", "JR46LS"}};
    // Series B starts without codes, so its types show as "Por comunicar" until setAtCode gives
    // them one.
    _series = {{"A", "Série A", communicated, year + QStringLiteral("-01-01")},
               {"B", "Série B", {}, year + QStringLiteral("-06-01")}};
}

bool DemoSeriesBook::knows(const QString &series) const
{
    return std::any_of(_series.cbegin(), _series.cend(),
                       [&series](const Series &known) { return known.code == series.trimmed(); });
}

// A known code keeps its first entry, so adding it again cannot wipe its tax authority codes.
void DemoSeriesBook::add(const Series &series)
{
    if (!knows(series.code))
        _series.append(series);
}

int DemoSeriesBook::take(const QString &type, const QString &series)
{
    // A missing counter starts at 0, so the first number is 1. The series need not be in the list
    // to be numbered.
    return ++_last[_key(type, series)];
}

// Replaces an earlier code of the same type. An unknown series is left alone, not created.
void DemoSeriesBook::setAtCode(const QString &series, const QString &type, const QString &atCode)
{
    for (Series &known : _series) {
        if (known.code == series.trimmed())
            known.atCodes.insert(type.trimmed().toUpper(), atCode.trimmed());
    }
}

QString DemoSeriesBook::atCode(const QString &type, const QString &series) const
{
    for (const Series &known : _series) {
        if (known.code == series.trimmed())
            return known.atCodes.value(type.trimmed().toUpper());
    }
    return {};
}

int DemoSeriesBook::next(const QString &type, const QString &series) const
{
    // Looks without taking: value() gives 0 for an unused pair and, unlike the [] in take, stores
    // nothing.
    return _last.value(_key(type, series)) + 1;
}

RowList DemoSeriesBook::seriesRows() const
{
    RowList rows;
    for (const Series &series : _series)
        rows.append(Row{{"Serie", series.code}, {"Descricao", series.description}});
    return rows;
}

RowList DemoSeriesBook::adminTypeRows() const
{
    RowList rows;
    for (qsizetype i = 0; i < _types.size(); ++i) {
        Row row{{"Tipo_Documento", _types[i].code},
                {"Descricao", _types[i].description},
                {"Activo", "1"},
                {"Ordem", QString::number(i + 1)},
                {"Data", _series.first().since}};
        if (_types[i].code == u"FT")
            row.insert(QStringLiteral("Texto_E_Mail"), QStringLiteral("Segue em anexo a fatura."));
        rows.append(row);
    }
    return rows;
}

// Lists each series for the given type. If FT has reached 12 in series A, its row shows 13, and
// asking again still shows 13.
RowList DemoSeriesBook::adminSeriesRows(const QString &type) const
{
    RowList rows;
    for (const Series &series : _series) {
        const QString code = series.atCodes.value(type.trimmed().toUpper());
        rows.append(Row{{"Serie", series.code},
                        {"Activo", "1"},
                        {"Fiscal", "1"},
                        {"Proximo_Numero", QString::number(next(type, series.code))},
                        {"Codigo_AT", code},
                        {"Estado_AT", code.isEmpty() ? "Por comunicar" : "Comunicada"},
                        {"Data", series.since}});
    }
    return rows;
}

void DemoSeriesBook::install(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book)
{
    // Every series serves every type.
    backend.setResponder(QStringLiteral("Lookup.DocumentSeries"), [book](const FakeBackend::Request &) {
        return FakeBackend::ok(FakeBackend::rows(book->seriesRows()));
    });
    backend.setResponder(QStringLiteral("Admin/Types.Query"), [book](const FakeBackend::Request &) {
        return FakeBackend::ok(FakeBackend::rows(book->adminTypeRows()));
    });
    backend.setResponder(QStringLiteral("Admin/Series.Query"), [book](const FakeBackend::Request &request) {
        // Without a type, the rows show no code and "Por comunicar".
        const QString type = request.children(QStringLiteral("xml")).value(u"Tipo_Documento").trimmed();
        return FakeBackend::ok(FakeBackend::rows(book->adminSeriesRows(type)));
    });
}
