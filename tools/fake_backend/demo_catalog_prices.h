#pragma once

class FakeBackend;

// The price lines of the demo articles, kept per article in memory while the
// program runs: every article starts with six quantity bands. Answers
// "Catalog.Price.Query", ".Create", ".Update" and ".Delete" as the back end
// does: a write refuses a line of another type, a taken start or a stale
// stamp with an error row.
void installDemoCatalogPrices(FakeBackend &backend);
