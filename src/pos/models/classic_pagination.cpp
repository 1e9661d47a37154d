/*
 * Works out what a fixed grid of slots shows from three numbers, without changing them. capacity()
 * sets the page size, pages() follows from it, page() wraps the stored index into that range, and
 * item() and label() build on the result.
 */
#include "pos/models/classic_pagination.h"

#include <algorithm>

namespace {

int _wrap(int value, int modulus)
{
    // The remainder takes the sign of the dividend: -1 % 3 is -1, which becomes 2.
    const int rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

} // namespace

int ClassicPagination::capacity() const
{
    // A grid of two slots or fewer cannot page: keep one item a page.
    return paged() ? std::max(1, slotCount - 2) : slotCount;
}

int ClassicPagination::pages() const
{
    if (itemCount <= 0 || capacity() <= 0)
        return 1;
    // Rounds up: 26 items in 25 slots leave 23 a page, and (26 + 22) / 23 is 2.
    return (itemCount + capacity() - 1) / capacity();
}

int ClassicPagination::page() const
{
    return _wrap(pageIndex, pages());
}

int ClassicPagination::next() const
{
    return _wrap(page() + 1, pages());
}

int ClassicPagination::previous() const
{
    return _wrap(page() - 1, pages());
}

std::optional<int> ClassicPagination::item(int slot) const
{
    if (slot < 0 || slot >= slotCount)
        return std::nullopt;
    if (paged() && slot < 2)
        return std::nullopt;
    // The page buttons shift items by two: with 23 a page, slot 2 of page 1 shows item 2 + 23 - 2
    // = 23.
    const int index = slot + page() * capacity() - (paged() ? 2 : 0);
    if (index < 0 || index >= itemCount)
        return std::nullopt;
    return index;
}

QString ClassicPagination::label(int slot) const
{
    if (slot == 0)
        return QStringLiteral("< Pag ") + QString::number(previous() + 1);
    return QStringLiteral("Pag ") + QString::number(next() + 1) + QStringLiteral(" >");
}
