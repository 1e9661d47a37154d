#pragma once

#include "pos/models/linha_pos.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

// One grouped line of the sales screen's ticket panel.
struct ClassicTicketLine {
    QString reference;
    QString description;
    QString details; // the line's notes, one per line, joined by "\n"
    QString quantity; // formatted for display ("2", "1,500")
    qint64 totalCents = 0; // grouped line total

    bool operator==(const ClassicTicketLine &other) const = default;
};

// What the ticket panel draws; replaced as a whole after every ticket read.
// Amounts in cents; none when unknown (subtotal and tax on entry-only
// terminals, everything before the first read).
struct ClassicTicketPanelData {
    QList<ClassicTicketLine> lines;
    std::optional<qint64> subtotalCents;
    std::optional<qint64> taxCents;
    std::optional<qint64> totalCents;

    bool operator==(const ClassicTicketPanelData &other) const = default;
};

// The panel lines of ticket lines already in display order
// (ordenarLinhasPorNumero): grouped by agruparLinhas, lines without a
// positive quantity left out.
QList<ClassicTicketLine> classicTicketLines(const QList<LinhaPos> &sortedLines);
