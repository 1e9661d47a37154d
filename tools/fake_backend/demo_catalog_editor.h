#pragma once

class FakeBackend;

// The back-office catalog for running the client by hand: the company's
// articles and categories (DemoCompany), as the point of sale sells them,
// with what the editor keeps beside them (the rest of the Base section and
// the Extended one). A Base save changes the company's article (its name,
// category, price, VAT, EAN), so every area sells it as saved; its price
// includes VAT ("Iva_Incluido" 1), and one saved without VAT ("Iva_Incluido"
// 0) reads back as saved while the till sells it with its VAT.
// It answers the list ("Catalog.Query", 20 rows at most, narrowed by the
// search text and the category; each row's price with VAT, "Preco_Venda",
// and without, "Preco", which a document line takes), the article read with its
// Base and Extended sections and their stamps ("Catalog.Read"), the section
// saves with a confirming row and a new stamp ("Catalog.Save", refusing a
// stale stamp), the editor's lookups, "Company.Header" and the category
// query and writes. Lookups another part of the demo answers already are
// left to it.
void installDemoCatalogEditor(FakeBackend &backend);
