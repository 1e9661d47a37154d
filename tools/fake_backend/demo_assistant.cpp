#include "demo_assistant.h"

#include "fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

QByteArray _line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject _salesChart(bool pie)
{
    if (pie) {
        return {{"type", "pie"},
                {"x_field", "familia"},
                {"series", QJsonArray{QJsonObject{{"field", "total"}, {"name", "Vendas (€)"}}}},
                {"data", QJsonArray{QJsonObject{{"familia", "Cafetaria"}, {"total", "4.812,40"}},
                                    QJsonObject{{"familia", "Pastelaria"}, {"total", "3.126,75"}},
                                    QJsonObject{{"familia", "Bebidas"}, {"total", "2.240,10"}},
                                    QJsonObject{{"familia", "Salgados"}, {"total", "1.388,00"}}}}};
    }
    return {{"type", "bar"},
            {"x_field", "mes"},
            {"series", QJsonArray{QJsonObject{{"field", "vendas"}, {"name", "Vendas (€)"}},
                                  QJsonObject{{"field", "compras"}, {"name", "Compras (€)"}}}},
            {"data", QJsonArray{QJsonObject{{"mes", "Jan"}, {"vendas", 10240.5}, {"compras", 6120}},
                                QJsonObject{{"mes", "Fev"}, {"vendas", 9875.2}, {"compras", 5980}},
                                QJsonObject{{"mes", "Mar"}, {"vendas", 11890}, {"compras", 7015.4}},
                                QJsonObject{{"mes", "Abr"}, {"vendas", 12410.8}, {"compras", 6890}}}}};
}

FakeBackend::Reply _answer(const QString &question)
{
    const bool pie = question.contains(QStringLiteral("famíl"), Qt::CaseInsensitive)
        || question.contains(QStringLiteral("famil"), Qt::CaseInsensitive);
    const QByteArray csv = pie ? QByteArray("familia;total\nCafetaria;4812,40\nPastelaria;3126,75\nBebidas;2240,10\n"
                                            "Salgados;1388,00\n")
                               : QByteArray("mes;vendas;compras\nJan;10240,50;6120,00\nFev;9875,20;5980,00\n"
                                            "Mar;11890,00;7015,40\nAbr;12410,80;6890,00\n");
    const QString text = pie
        ? QStringLiteral("A Cafetaria lidera as vendas deste ano, com 4.812,40 €, seguida da Pastelaria.\n\n"
                         "Fontes e relevância:\n- Documentos de venda FS e FT de 2025 (alta)\n"
                         "- Tabela de famílias de artigos (média)")
        : QStringLiteral("As vendas cresceram 21 % de janeiro a abril, para 12.410,80 € em abril; as compras "
                         "mantiveram-se perto dos 6.500 € por mês.\n\n"
                         "Fontes: documentos de venda e de compra de 2025, por mês.");
    const QString sql = pie ? QStringLiteral("SELECT f.Descricao AS familia, SUM(l.Total) AS total\n"
                                             "FROM Linhas l JOIN Artigos a ON a.Artigo = l.Artigo\n"
                                             "JOIN Familias f ON f.Familia = a.Familia\n"
                                             "WHERE YEAR(l.Data) = 2025 GROUP BY f.Descricao ORDER BY total DESC")
                            : QStringLiteral("SELECT MONTH(Data) AS mes, SUM(Total) AS vendas\n"
                                             "FROM Documentos WHERE Tipo IN ('FS','FT') AND YEAR(Data) = 2025\n"
                                             "GROUP BY MONTH(Data)");
    const QJsonObject answer{{"resposta", text},
                             {"sql", sql},
                             {"took_ms", 1180},
                             {"request_id", "demo-7f3a"},
                             {"chart_spec", _salesChart(pie)},
                             {"file_name", pie ? "vendas_por_familia.csv" : "vendas_por_mes.csv"},
                             {"file_bytes", QString::fromLatin1(csv.toBase64())}};
    return FakeBackend::chunked({{150, _line({{"fim", "0"}, {"resposta", "A analisar a pergunta…"}})},
                                 {400, _line({{"fim", "0"}, {"resposta", "A consultar os documentos de 2025…"}})},
                                 {400, _line({{"fim", 0}, {"resposta", "A preparar o gráfico…"}})},
                                 {300, _line(answer)}});
}

} // namespace

void installDemoAssistant(FakeBackend &backend)
{
    backend.setPostResponder(QStringLiteral("/"), [](const FakeBackend::Request &request) {
        const QString prompt = request.json().value(QStringLiteral("prompt")).toString();
        if (prompt == u"command select_top_perguntas") {
            const QString options = QStringLiteral(
                "<select><option value=\"Quais foram as vendas por mês este ano?\">Vendas por mês</option>"
                "<option value=\"Que famílias de artigos vendem mais?\">Vendas por família</option>"
                "<option value=\"Quais os clientes com mais faturação?\">Melhores clientes</option></select>");
            return FakeBackend::json(QJsonDocument(QJsonObject{{"resposta", options}}).toJson(QJsonDocument::Compact));
        }
        if (prompt == u"command clear history")
            return FakeBackend::json(R"({"resposta":"Histórico limpo."})");
        return _answer(prompt);
    });
    backend.setMobResponder(QStringLiteral("IA.PUT_QUESTION"), [](const FakeBackend::Request &request) {
        std::fprintf(stderr, "fake_backend: rating %s of \"%s\"\n",
                     request.elementText(QStringLiteral("Like")) == u"1" ? "like" : "dislike",
                     qPrintable(request.elementText(QStringLiteral("Pergunta"))));
        return FakeBackend::ok(FakeBackend::mobPlain(QStringLiteral("<Resultado>OK</Resultado>")));
    });
}
