#pragma once

class FakeBackend;

// The supplier-document import of the demo shop: a converter that reads the
// sample invoice (supplier_invoice/, as XML or as the PDF that carries the
// same XML) from the Base64 it receives, the supplier, article, VAT,
// classification and warehouse mappings of the drinks supplier, and the
// supplier documents it creates, kept in memory with their lines, file and
// stored analysis. Every operation of "Supplier.Document.Import" is answered,
// and the supplier-document workspace's list, read and lookups.
void installDemoSupplierImport(FakeBackend &backend);
