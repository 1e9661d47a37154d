/*
 * Plays the server side of the assistant: it turns a question into a chart, a CSV file and a
 * sentence, all worked out from the demo company's sales. The post responder deals with the two
 * fixed commands first and passes any other prompt to _answer, with the words of the language
 * asked for. _answer decides between sales by family and sales by month, builds the text, chart
 * and file from the same cents, and sends them as the last of a few timed JSON lines. Amounts stay
 * whole cents until they are written out.
 */
#include "demo_assistant.h"

#include "demo_home.h"
#include "demo_company.h"
#include "fake_backend.h"
#include "support/money_text.h"
#include "texts/bv_number_format.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

// Compact JSON has no line breaks of its own, since those inside strings are escaped, so the
// newline added here marks the end of an object and a reader can split the stream on it.
QByteArray _line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The words of an answer, in the language the question was asked in
// ("lingua"): English for "en…", "gb" and "us", Portuguese otherwise; its amounts are
// written the way that language writes them.
struct Words {
    // January is at 0, the same order as the monthly totals, so one index serves both lists.
    QStringList months;
    QString sales; // the one family of all sales
    // Used both for lines without a category and for the small families added together.
    QString others;
    QString series; // the chart's legend
    QString pieText; // %1 leads with %2, then %3; sources for %4
    QString barText; // %1 sales %2; best month %3 with %4; this month %5
    // _answer reads exactly three entries and fills in the year in the second only.
    QStringList progress; // %1: the year
    QString monthCsv; // the file's header, and its name
    QString monthFile;
    QString familyCsv;
    QString familyFile;
    bool english = false;

    // An amount in the answer's text, with its currency.
    QString amount(qint64 cents) const
    {
        if (!english)
            return MoneyText::formatCentsGrouped(cents) + QStringLiteral(" €");
        // Static, so the style is looked up once, at the first English amount.
        static const BvNumberFormatDetail::NumberStyle style = BvNumberFormatDetail::numberStyle(QStringLiteral("en"));
        return u'€' + BvNumberFormatDetail::formatCents(QString::number(cents), style);
    }
    // An amount in the file: no grouping, the language's decimal mark.
    QString csvAmount(qint64 cents) const
    {
        // The columns are split by semicolons, so a decimal comma in the Portuguese file doesn't
        // break a row.
        return english ? MoneyText::formatScaled(cents, 2, u'.') : MoneyText::formatCents(cents);
    }
};

// Returns a reference to one of two function statics, which stays valid for the rest of the run.
const Words &_words(const QString &language)
{
    // The values are matched to the members of Words by position, so a new member needs its text
    // at the same place in both languages. The english flag is left out here and keeps its default
    // of false.
    static const Words portuguese{
        {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"},
        QStringLiteral("Vendas"),
        QStringLiteral("Outros"),
        QStringLiteral("Vendas (€)"),
        QStringLiteral("%1 lidera as vendas deste ano, com %2, seguida de %3.\n\n"
                       "Fontes e relevância:\n- Documentos de venda de %4 (alta)\n"
                       "- Tabela de famílias de artigos (média)"),
        QStringLiteral("As vendas de %1 somam %2; o melhor mês foi %3, com %4, e este mês vai em %5.\n\n"
                       "Fontes: documentos de venda de %1, por mês."),
        {QStringLiteral("A analisar a pergunta…"), QStringLiteral("A consultar os documentos de %1…"),
         QStringLiteral("A preparar o gráfico…")},
        QStringLiteral("mes;vendas\n"),
        QStringLiteral("vendas_por_mes.csv"),
        QStringLiteral("familia;total\n"),
        QStringLiteral("vendas_por_familia.csv")};
    static const Words english{
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        QStringLiteral("Sales"),
        QStringLiteral("Others"),
        QStringLiteral("Sales (€)"),
        QStringLiteral("%1 leads this year's sales, with %2, followed by %3.\n\n"
                       "Sources and relevance:\n- Sale documents of %4 (high)\n"
                       "- Table of article families (medium)"),
        QStringLiteral("Sales in %1 add up to %2; the best month was %3, with %4, and this month stands at %5.\n\n"
                       "Sources: sale documents of %1, by month."),
        {QStringLiteral("Analysing the question…"), QStringLiteral("Looking through the documents of %1…"),
         QStringLiteral("Preparing the chart…")},
        QStringLiteral("month;sales\n"),
        QStringLiteral("sales_by_month.csv"),
        QStringLiteral("family;total\n"),
        QStringLiteral("sales_by_family.csv"),
        true};
    // The sign-in's codes of English companies ("GB", "US") come as they are.
    const bool inEnglish = language.startsWith(u"en") || language == u"gb" || language == u"us";
    return inEnglish ? english : portuguese;
}

// The year's sales by family: the categories of the articles the company's
// sale documents of the year sold, the four biggest and the rest together;
// one family of all the sales when no line names one.
QList<std::pair<QString, qint64>> _families(const FakeBackend &backend, qint64 year, const Words &words)
{
    // Amounts per category in cents, with their running sum in "named" to be checked against the
    // year's total at the end.
    QHash<QString, qint64> byCategory;
    qint64 named = 0;
    if (const std::shared_ptr<DemoCompany> company = DemoCompany::of(backend)) {
        const int thisYear = QDate::currentDate().year();
        for (const DemoCompany::Document &document : company->documents()) {
            // Only standing sale documents of this year count.
            if (!document.standing() || !DemoCompany::isSale(document.type) || document.date.date().year() != thisYear)
                continue;
            // A credit note takes its lines off the families they were sold under: a sale of 500
            // cents and a credit of 200 leave 300.
            const qint64 sign = document.type == u"NC" ? -1 : 1;
            // Runs parallel to the document's lines: entry i is the total of line i.
            const QList<qint64> totals = document.lineTotals();
            for (qsizetype i = 0; i < document.lines.size(); ++i) {
                const QString category = document.lines[i].category.isEmpty() ? words.others : document.lines[i].category;
                byCategory[category] += sign * totals[i];
                named += sign * totals[i];
            }
        }
    }
    QList<std::pair<QString, qint64>> families;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it)
        families.append({it.key(), it.value()});
    // Biggest first. The hash gives its keys in no fixed order, so equal amounts are put in order
    // of name to keep the answer the same from one run to the next.
    std::sort(families.begin(), families.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The lines must add up to the very total the dashboard counts, or the pie would contradict
    // it; if they don't, a single slice holds the whole year. This also means the list returned is
    // never empty, which _answer relies on when it takes the first entry.
    if (families.isEmpty() || named != year)
        return {{words.sales, year}};
    // Up to four families are shown as they are. With seven, the three biggest stay and the other
    // four are summed into a fourth slice.
    if (families.size() > 4) {
        qint64 rest = 0;
        for (qsizetype i = 3; i < families.size(); ++i)
            rest += families[i].second;
        families.resize(3);
        families.append({words.others, rest});
    }
    return families;
}

// Whatever the question, the reply is one of two charts: the pie when it mentions families, the
// monthly bars otherwise.
FakeBackend::Reply _answer(const FakeBackend &backend, const QString &question, const Words &words)
{
    // Matches the stem with and without its accent, so "famílias", "familia" and the English
    // "families" are all recognised.
    const bool pie = question.contains(QStringLiteral("famíl"), Qt::CaseInsensitive)
        || question.contains(QStringLiteral("famil"), Qt::CaseInsensitive);
    // The year's months so far, from the sales the dashboard counts.
    const QDate today = QDate::currentDate();
    // One entry for each month from January to the current one, so in March there are three and
    // the last is the month still running.
    const QList<qint64> months = demoMonthlySales(backend, QDate(today.year(), 1, 1), today.month());
    qint64 year = 0;
    for (const qint64 cents : months)
        year += cents;
    const QString yearText = QString::number(today.year());

    QJsonObject chart;
    QByteArray csv;
    QString text;
    if (pie) {
        const QList<std::pair<QString, qint64>> families = _families(backend, year, words);
        QJsonArray data;
        csv = words.familyCsv.toUtf8();
        for (const auto &[name, cents] : families) {
            // A Portuguese server writes its totals grouped ("1.234,50"); in
            // English they go as numbers, which no reader can take for others.
            const QJsonValue total = words.english ? QJsonValue(double(cents) / 100.0)
                                                   : QJsonValue(MoneyText::formatCentsGrouped(cents));
            data.append(QJsonObject{{"familia", name}, {"total", total}});
            csv += (name + u';' + words.csvAmount(cents) + u'\n').toUtf8();
        }
        // The keys in the data rows are the same in both languages, because "x_field" and the
        // series' "field" point to them by name. Only the legend is translated.
        chart = {{"type", "pie"},
                 {"x_field", "familia"},
                 {"series", QJsonArray{QJsonObject{{"field", "total"}, {"name", words.series}}}},
                 {"data", data}};
        // Passing the values in one arg call keeps a "%" in a family name from being taken for a
        // placeholder. With a single family there is no second, so the first is named again.
        text = words.pieText.arg(families.first().first, words.amount(families.first().second),
                                 families.value(1, families.first()).first, yearText);
    } else {
        QJsonArray data;
        csv = words.monthCsv.toUtf8();
        // Replaced only by a strictly higher amount, so of two equal months the earlier one is
        // named.
        qsizetype best = 0;
        for (qsizetype i = 0; i < months.size(); ++i) {
            data.append(QJsonObject{{"mes", words.months[i]}, {"vendas", double(months[i]) / 100.0}});
            csv += (words.months[i] + u';' + words.csvAmount(months[i]) + u'\n').toUtf8();
            if (months[i] > months[best])
                best = i;
        }
        chart = {{"type", "bar"},
                 {"x_field", "mes"},
                 {"series", QJsonArray{QJsonObject{{"field", "vendas"}, {"name", words.series}}}},
                 {"data", data}};
        text = words.barText.arg(yearText, words.amount(year), words.months[best], words.amount(months[best]),
                                 words.amount(months.last()));
    }
    // Text for the client to show; nothing here runs it, and the figures above come from the demo
    // company.
    const QString sql = pie ? QStringLiteral("SELECT f.Descricao AS familia, SUM(l.Total) AS total\n"
                                             "FROM Linhas l JOIN Artigos a ON a.Artigo = l.Artigo\n"
                                             "JOIN Familias f ON f.Familia = a.Familia\n"
                                             "WHERE YEAR(l.Data) = %1 GROUP BY f.Descricao ORDER BY total DESC")
                                  .arg(yearText)
                            : QStringLiteral("SELECT MONTH(Data) AS mes, SUM(Total) AS vendas\n"
                                             "FROM Documentos WHERE YEAR(Data) = %1\n"
                                             "GROUP BY MONTH(Data)")
                                  .arg(yearText);
    const QJsonObject answer{{"resposta", text},
                             {"sql", sql},
                             {"took_ms", 1180},
                             {"request_id", "demo-7f3a"},
                             {"chart_spec", chart},
                             {"file_name", pie ? words.familyFile : words.monthFile},
                             {"file_bytes", QString::fromLatin1(csv.toBase64())}};
    // Each piece is a delay in milliseconds and a line. "fim" is sent as text in the first two and
    // as a number in the third, so the client's reader meets both forms; the line with the answer
    // has none.
    return FakeBackend::chunked(
        {{150, _line({{"fim", "0"}, {"resposta", words.progress[0]}})},
         {400, _line({{"fim", "0"}, {"resposta", words.progress[1].arg(yearText)}})},
         {400, _line({{"fim", 0}, {"resposta", words.progress[2]}})},
         {300, _line(answer)}});
}

} // namespace

void installDemoAssistant(FakeBackend &backend)
{
    // The responder keeps this plain pointer, so the backend has to be alive whenever it is
    // called.
    FakeBackend *server = &backend;
    backend.setPostResponder(QStringLiteral("/"), [server](const FakeBackend::Request &request) {
        const QString prompt = request.json().value(QStringLiteral("prompt")).toString();
        // The commands arrive in the same "prompt" as the questions and must be picked out first,
        // or _answer would reply to them with a chart.
        if (prompt == u"command select_top_perguntas") {
            // The value of an option is the full question and its text a short label. Only the
            // second one names families and leads to the pie; the other two get the monthly bars.
            const QString options = QStringLiteral(
                "<select><option value=\"Quais foram as vendas por mês este ano?\">Vendas por mês</option>"
                "<option value=\"Que famílias de artigos vendem mais?\">Vendas por família</option>"
                "<option value=\"Quais os clientes com mais faturação?\">Melhores clientes</option></select>");
            return FakeBackend::json(QJsonDocument(QJsonObject{{"resposta", options}}).toJson(QJsonDocument::Compact));
        }
        if (prompt == u"command clear history")
            return FakeBackend::json(R"({"resposta":"Histórico limpo."})");
        return _answer(*server, prompt, _words(request.json().value(QStringLiteral("lingua")).toString()));
    });
    backend.setMobResponder(QStringLiteral("IA.PUT_QUESTION"), [](const FakeBackend::Request &request) {
        // The rating is only logged, not stored. Any "Like" other than "1" is logged as a dislike.
        std::fprintf(stderr, "fake_backend: rating %s of \"%s\"\n",
                     request.elementText(QStringLiteral("Like")) == u"1" ? "like" : "dislike",
                     qPrintable(request.elementText(QStringLiteral("Pergunta"))));
        return FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Resultado>OK</Resultado>")));
    });
}
