#pragma once

#include <QList>

class QFontMetrics;
class QString;

// The widths of a table's columns in the room there is, given to the
// columns whose texts need it: no text is cut while another column has
// width it does not use.
namespace ColumnFit {

struct Column {
    int preferred = 0; // the column's own width, kept while there is room
    int needed = 0; // the width its widest text takes, its padding included
};

// Each column's width when the columns share `room`, never less than
// `least` in all (below that the table scrolls sideways):
// - when every text fits, each column is as wide as its widest text, and
//   the width left brings the columns back towards their own widths (all
//   of them once there is room for it; the rest stays unused);
// - when they cannot all fit, the narrow columns keep their texts whole
//   and the widest ones share what is left alike, cut with an ellipsis.
QList<int> widths(const QList<Column> &columns, int room, int least = 0);

// The width one line of `text` takes in `metrics`, with `padding` on
// either side.
int textWidth(const QFontMetrics &metrics, const QString &text, int padding);

} // namespace ColumnFit
