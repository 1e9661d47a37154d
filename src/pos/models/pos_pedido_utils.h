#pragma once

#include "pos/models/linha_pos.h"
#include "pos/models/pos_pedido_models.h"

#include <QList>

// The ticket lines in display order: numbered lines first, by line number,
// then by document line number; lines that cannot be told apart keep their
// order.
QList<LinhaPos> ordenarLinhasPorNumero(const QList<LinhaPos> &linhas);

// The display rows of ordered ticket lines. A line that repeats an earlier
// line number, or an unnumbered line without value after some row, is a
// detail of that row: it adds its description and notes, never its amounts.
// Rows whose quantity is not above zero are left out.
QList<LinhaUI> agruparLinhas(const QList<LinhaPos> &linhas);

// The line's notes as they are shown: one per line, "-" (the server's
// word for none) and empty notes left out; empty when there are none.
QString lineNotes(const LinhaPos &linha);

// Whether a line may take part in a partial close: a positive quantity and
// a unit value or a total that is not zero.
bool linhaContaParaParcial(const LinhaPos &linha);
