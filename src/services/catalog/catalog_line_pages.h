#pragma once

#include <QtGlobal>

// The paging of an article detail list: the page asked for is kept within
// the pages that exist for the rows that pass the filter.
struct CatalogLinePages {
    int size = 1;     // rows per page
    int shown = 0;    // the page shown, from 0
    int last = 0;     // the last page, from 0
    int first = 0;    // the first row of the page shown
    int count = 0;    // the rows on it

    // `pageSize` 0 means all rows.
    static CatalogLinePages of(int filtered, int pageSize, int pageIndex)
    {
        CatalogLinePages pages;
        pages.size = pageSize > 0 ? pageSize : qMax(1, filtered);
        pages.last = filtered > 0 ? (filtered - 1) / pages.size : 0;
        pages.shown = qBound(0, pageIndex, pages.last);
        pages.first = pages.shown * pages.size;
        pages.count = qBound(0, filtered - pages.first, pages.size);
        return pages;
    }
    bool hasPrevious() const { return shown > 0; }
    bool hasNext() const { return shown < last; }
};
