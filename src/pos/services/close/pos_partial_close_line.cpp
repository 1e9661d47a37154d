/*
 * Carries a ticket line into a partial close and back. fromLinha copies the texts and reads the
 * ticket's quantity as a number; toLinhaPos returns the line with the chosen quantity and its
 * share of the total.
 */
#include "pos/services/close/pos_partial_close_line.h"

#include "support/money_text.h"

#include <cmath>

PosPartialCloseLine PosPartialCloseLine::fromLinha(const LinhaPos &line, double chosenQuantity)
{
    PosPartialCloseLine out;
    out.Numero_Linha = line.Numero_Linha;
    out.Numero_Linha_Documento = line.Numero_Linha_Documento;
    out.Referencia = line.Referencia;
    out.Descricao = line.Descricao;
    out.selectedQuantity = chosenQuantity;
    out.ticketQuantity = MoneyText::readNumber(line.Quantidade);
    out.Valor = line.Valor;
    out.Valor_Linha_Total = line.Valor_Linha_Total;
    out.Percentagem_Imposto = line.Percentagem_Imposto;
    out.Flavours = line.Flavours;
    out.Lei = line.Lei;
    return out;
}

qint64 PosPartialCloseLine::selectedTotalCents() const
{
    const qint64 lineTotal = MoneyText::readCentsOr0(Valor_Linha_Total);
    // The chosen share of the line: 1 of 3 on a total of 1000 cents gives 333. A ticket quantity
    // of zero or less takes the whole total, which also avoids dividing by zero.
    const double factor = ticketQuantity > 0 ? selectedQuantity / ticketQuantity : 1.0;
    return std::llround(static_cast<double>(lineTotal) * factor);
}

LinhaPos PosPartialCloseLine::toLinhaPos() const
{
    LinhaPos line;
    line.Numero_Linha = Numero_Linha;
    line.Numero_Linha_Documento = Numero_Linha_Documento;
    line.Referencia = Referencia;
    line.Descricao = Descricao;
    line.Quantidade = _formatQuantity(selectedQuantity);
    line.Valor = Valor;
    line.Valor_Linha_Total = MoneyText::formatCents(selectedTotalCents());
    line.Percentagem_Imposto = Percentagem_Imposto;
    line.Flavours = Flavours;
    line.Lei = Lei;
    return line;
}

QString PosPartialCloseLine::_formatQuantity(double quantity)
{
    QString text = QString::number(quantity, 'f', 3);
    text.replace(u'.', u',');
    // The loop stops at the comma, so zeros before it survive: "1,500" becomes "1,5", and "10,000"
    // becomes "10," and then "10".
    while (text.endsWith(u'0') && text.contains(u','))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}
