#pragma once

class FakeBackend;

// The price lines and translations of the demo articles, kept per article
// in memory while the program runs: every article starts with six quantity
// bands and translations in 3 of the 8 languages offered. Answers
// "Catalog.Price.*" and "Catalog.Language.*" as the back end does: a write
// refuses a price of another type, a taken start, a stale stamp or a second
// translation in one language with an error row.
void installDemoCatalogPrices(FakeBackend &backend);
