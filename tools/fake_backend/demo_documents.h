#pragma once

class FakeBackend;

// The commercial documents of the demo shop, kept in memory while the back
// end runs: 30 documents of five types (FT, FS, FR, NC, GR) for six
// customers, their lines drawn from 40 articles, and their payments. It
// answers the documents list, the customers with documents, reading,
// creating, updating, closing and cancelling a document, the line writes,
// payments and the editor's value lists. Every write is confirmed, except
// that a cancelled document cannot be closed.
void installDemoDocuments(FakeBackend &backend);
