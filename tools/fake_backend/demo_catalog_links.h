#pragma once

class FakeBackend;

// The components, compatibles and industrialisation lines of the demo
// articles, kept per article in memory while the program runs: every article
// starts with 4 components, 2 compatibles and 3 industrialisation lines made
// of other articles of the demo catalog. Answers "Catalog.Component.*",
// "Catalog.Compatible.*" and "Catalog.Industry.*" (with the server's
// `subtotal`); a write refuses an article already linked, the article
// itself or a stale stamp with an error row. Install after the catalog, whose
// "Catalog.Query" it asks for the articles' descriptions.
void installDemoCatalogLinks(FakeBackend &backend);
