#pragma once

#include <QString>
#include <optional>

// One sellable article as an article search returns it. The texts are kept
// as read; the readings below are worked out on each call.
struct ProdutoPos {
    QString Referencia;
    QString Descricao;
    QString Preco_Venda; // shown as sent
    QString Unidade;
    QString Stock; // flag: stock is tracked
    QString Servico; // flag: a service
    QString Existencias; // quantity on hand

    // "1", "true", "sim", "yes" or "s", in any case and with blanks around.
    static bool isYes(const QString &flag);

    bool isService() const { return isYes(Servico); }
    bool hasStockEnabled() const { return isYes(Stock); }
    // The quantity on hand of a stocked article that is not a service;
    // nothing when it is not tracked or does not read as a number.
    std::optional<double> stockQuantity() const;

    bool operator==(const ProdutoPos &other) const = default;
};
