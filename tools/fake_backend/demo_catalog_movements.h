#pragma once

class FakeBackend;

// The stock movements of the demo articles: 300 per article over the last
// three months (sales, purchases and returns to named customers and
// suppliers, in two warehouses), their month-end records and stock counts.
// Answers "Catalog.CurrentAccount.Query" by view (`Movimento`) and date
// range (`Inicio`, `Fim`).
void installDemoCatalogMovements(FakeBackend &backend);
