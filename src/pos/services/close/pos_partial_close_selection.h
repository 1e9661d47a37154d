#pragma once

#include "pos/models/linha_pos.h"
#include "pos/services/close/pos_partial_close_line.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// What a partial close takes of a ticket: a chosen quantity per line, by
// the line's place on the ticket, so two lines that look alike (same
// article, same price) are chosen apart. Only lines that may take part
// (linhaContaParaParcial) are offered. Quantities are in thousandths and
// amounts in cents; nothing here talks to a server.
class PosPartialCloseSelection {
public:
    explicit PosPartialCloseSelection(QList<LinhaPos> ticketLines);

    // The lines offered, in ticket order; `line` indexes run over these.
    int lineCount() const { return int(_lines.size()); }
    const LinhaPos &line(int index) const { return _lines.at(index).line; }
    // The line's own quantity, in thousandths.
    qint64 fullQuantity(int index) const { return _lines.at(index).full; }
    qint64 chosenQuantity(int index) const { return _lines.at(index).chosen; }

    // One unit more (step 1) or less (step -1), held between nothing and the
    // line's own quantity (2,5 goes 1, 2, 2,5 and back 1,5, 0,5, 0).
    void change(int index, int step);

    // The chosen lines in ticket order, each with its chosen quantity.
    QList<PosPartialCloseLine> selectedLines() const;
    int selectedLineCount() const;
    // The chosen lines' totals for their chosen quantities.
    qint64 selectedCents() const;
    // What stays on the ticket: every offered line's total less the chosen
    // part, never below zero.
    qint64 openCents() const;
    // Something chosen and something left open.
    bool canConfirm() const;

    // "12,50 €".
    static QString formatAmount(qint64 cents);
    // A whole quantity as a whole number ("2"), else three decimals ("2,500").
    static QString formatQuantity(qint64 thousandths);

private:
    struct Line {
        LinhaPos line;
        qint64 full = 0;
        qint64 chosen = 0;
    };
    static PosPartialCloseLine _chosen(const Line &line);
    QList<Line> _lines;
};
