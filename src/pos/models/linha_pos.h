#pragma once

#include <QString>

// One line of a ticket as the server holds it. Every field keeps the name
// and the text of the reply element it comes from: amounts and quantities
// stay as the server wrote them and are read with MoneyText where they are
// computed.
struct LinhaPos {
    QString Numero_Linha; // line number on the ticket; may be empty
    QString Numero_Linha_Documento; // line number within the document; may be empty
    QString Referencia;
    QString Descricao;
    QString Quantidade;
    QString Valor; // unit value
    QString Valor_Linha_Total;
    QString Percentagem_Imposto; // tax rate in percent
    QString Flavours; // detail notes, split at line breaks or ";"; "-" is none
    QString Lei; // legal reference printed with the line

    bool operator==(const LinhaPos &other) const = default;
};
