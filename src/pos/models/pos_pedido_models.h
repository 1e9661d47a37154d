#pragma once

#include <QString>

// One row of the ticket panel: a ticket line with the detail notes of the
// lines that belong to it.
struct LinhaUI {
    QString referencia;
    QString descricao;
    QString quantidade; // "2", or three decimals: "1,500"
    QString total; // "12,50"
    QString detalhe; // one note per line; empty when none

    bool operator==(const LinhaUI &other) const = default;
};
