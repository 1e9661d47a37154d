#pragma once

#include "pos/models/linha_pos.h"

#include <QString>
#include <optional>

// One ticket line chosen for a partial close, with the quantity chosen and
// the quantity the line had when it was chosen. The texts keep the ticket
// line's own element names and values.
struct PosPartialCloseLine {
    QString Numero_Linha;
    QString Numero_Linha_Documento;
    QString Referencia;
    QString Descricao;
    double selectedQuantity = 0;
    double ticketQuantity = 0;
    QString Valor; // unit value, as on the ticket line
    QString Valor_Linha_Total; // the whole ticket line's total, as on the ticket line
    QString Percentagem_Imposto;
    QString Flavours;
    QString Lei;

    // The line's texts, the chosen quantity, and the line's own quantity
    // read with the money reader.
    static PosPartialCloseLine fromLinha(const LinhaPos &line, double chosenQuantity);
    // The chosen part as a ticket line, to show and print what was closed:
    // the quantity chosen, and the line total in proportion to it (the whole
    // total when the line's quantity was not above zero).
    LinhaPos toLinhaPos() const;
    // The chosen part's total in cents, as toLinhaPos shows it.
    qint64 selectedTotalCents() const;

    // Three decimals with a comma, trailing zeros and a bare comma dropped:
    // 2.5 "2,5", 2.0 "2", 0.125 "0,125".
    static QString _formatQuantity(double quantity);

    bool operator==(const PosPartialCloseLine &other) const = default;
};

// The server's accepted answer to a partial close.
struct PosPartialCloseAck {
    QString issuedTicket; // the ticket of the issued document
    QString rawReply; // the accepted reply exactly as received
    // The secure store's words when it failed to keep the accepted reply:
    // the close is done, only its stored copy is missing.
    std::optional<QString> notKept;

    bool operator==(const PosPartialCloseAck &other) const = default;
};
