#pragma once

#include "models/row.h"

#include <QString>

// Whether the document editor offers its Spanish tax-agency data: only for
// credit and debit notes ("NC", "ND") of a company in Spain. The company's
// country is the first non-blank "pais" entry of its record (any case), else
// the first non-blank "country" entry.
bool customerDocumentShowsAeat(const Row &company, const QString &documentType);
