#pragma once

#include <QColor>
#include <QList>
#include <QString>

// A named colour that a kanban card's colour field offers.
struct KanbanCardColor {
    QString code; // stored in the card
    QString label; // Portuguese, shown as is
    QString hex;

    // The thirteen colours, in the order the card dialog lists them.
    static const QList<KanbanCardColor> &all();
};

// The colour of a colour text: six hexadecimal digits (the first "#"
// dropped, wherever it stands), else a colour name in any case, else the
// board's teal. Always opaque.
QColor kanbanColor(const QString &text);

// The palette's swatches, "#RRGGBB", in display order.
const QStringList &kanbanPaletteSwatches();
// Whether the text is "#" and six hexadecimal digits.
bool isKanbanHexColour(const QString &text);
