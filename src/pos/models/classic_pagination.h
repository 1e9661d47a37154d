#pragma once

#include <QString>
#include <optional>

// The pages of a fixed grid of buttons (10 categories, 25 articles) that
// never scrolls. When there are more items than slots the first two slots
// become the page buttons and each page shows slotCount - 2 items. Page
// numbers wrap around both ways, so a stored page that no longer exists
// (the list shrank) shows a real page, never an empty one.
struct ClassicPagination {
    int itemCount = 0;
    int slotCount = 0;
    int pageIndex = 0; // any integer: wrapped

    bool paged() const { return itemCount > slotCount; }
    int capacity() const;
    int pages() const;
    // pageIndex wrapped into 0 .. pages - 1.
    int page() const;
    int next() const;
    int previous() const;
    // The index of the item a slot shows; none for the page buttons and
    // for slots past the end.
    std::optional<int> item(int slot) const;
    // The caption of page button 0 ("< Pag 2") or 1 ("Pag 2 >").
    QString label(int slot) const;
};
