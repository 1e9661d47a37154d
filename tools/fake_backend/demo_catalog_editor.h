#pragma once

class FakeBackend;

// The back-office catalog for running the client by hand: 200 articles in 8
// categories and the categories themselves, kept in memory while the
// program runs. It answers the list ("Catalog.Query", 20 rows at most,
// narrowed by the search text and the category), the article read with its
// Base and Extended sections and their stamps ("Catalog.Read"), the section
// saves with a confirming row and a new stamp ("Catalog.Save", refusing a
// stale stamp), the editor's lookups, "Company.Header" and the category
// query and writes. Lookups another part of the demo answers already are
// left to it.
void installDemoCatalogEditor(FakeBackend &backend);
