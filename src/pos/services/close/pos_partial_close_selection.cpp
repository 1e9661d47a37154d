/*
 * Holds a copy of the ticket lines that pass linhaContaParaParcial, each with a chosen count in
 * whole thousandths, so that steps add up exactly. After construction change is the one writer;
 * totals, counts and canConfirm are worked out afresh from _lines at each call. The chosen part's
 * money comes from PosPartialCloseLine, so the sum agrees with the lines it hands out.
 */
#include "pos/services/close/pos_partial_close_selection.h"

#include "pos/models/pos_pedido_utils.h"
#include "support/money_text.h"

#include <algorithm>

namespace {

constexpr qint64 unit = 1000; // one, in thousandths

} // namespace

PosPartialCloseSelection::PosPartialCloseSelection(QList<LinhaPos> ticketLines)
{
    for (LinhaPos &line : ticketLines) {
        if (!linhaContaParaParcial(line))
            continue;
        // Read before the move below empties the line; a quantity that does not read becomes 0, so
        // nothing of it can be chosen.
        const qint64 full = MoneyText::readScaled(line.Quantidade, 3).value_or(0);
        _lines.append(Line{std::move(line), full, 0});
    }
}

void PosPartialCloseSelection::change(int index, int step)
{
    if (index < 0 || index >= _lines.size())
        return;
    Line &line = _lines[index];
    // A negative full quantity would cross the bounds, which clamp does not allow; the max makes
    // both 0.
    line.chosen = std::clamp(line.chosen + step * unit, qint64(0), std::max(line.full, qint64(0)));
}

PosPartialCloseLine PosPartialCloseSelection::_chosen(const Line &line)
{
    return PosPartialCloseLine::fromLinha(line.line, double(line.chosen) / double(unit));
}

QList<PosPartialCloseLine> PosPartialCloseSelection::selectedLines() const
{
    QList<PosPartialCloseLine> out;
    for (const Line &line : _lines) {
        if (line.chosen > 0)
            out.append(_chosen(line));
    }
    return out;
}

int PosPartialCloseSelection::selectedLineCount() const
{
    return int(std::count_if(_lines.cbegin(), _lines.cend(), [](const Line &line) { return line.chosen > 0; }));
}

qint64 PosPartialCloseSelection::selectedCents() const
{
    qint64 sum = 0;
    for (const Line &line : _lines) {
        if (line.chosen > 0 && line.full > 0)
            sum += _chosen(line).selectedTotalCents();
    }
    return sum;
}

qint64 PosPartialCloseSelection::openCents() const
{
    qint64 all = 0;
    for (const Line &line : _lines)
        all += MoneyText::readCentsOr0(line.line.Valor_Linha_Total);
    return std::max(all - selectedCents(), qint64(0));
}

bool PosPartialCloseSelection::canConfirm() const
{
    qint64 chosen = 0;
    qint64 total = 0;
    for (const Line &line : _lines) {
        chosen += line.chosen;
        total += line.full;
    }
    // With two lines of 1000, a choice of 1000 passes, while 0 or the full 2000 does not.
    return chosen > 0 && chosen < total;
}

QString PosPartialCloseSelection::formatAmount(qint64 cents)
{
    return MoneyText::formatCents(cents) + QStringLiteral(" €");
}

QString PosPartialCloseSelection::formatQuantity(qint64 thousandths)
{
    if (thousandths % unit == 0)
        return QString::number(thousandths / unit);
    return MoneyText::formatScaled(thousandths, 3);
}
