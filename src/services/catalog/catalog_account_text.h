#pragma once

#include <QString>

// The stock-movement panel's texts: through the translation catalogue when
// it holds the Portuguese text, else from the panel's own small table for
// the interface language, then English, then the Portuguese itself.
namespace CatalogAccountText {

// The interface language: "pt", "en", "es" ... (a region dropped).
QString language();
QString text(const QString &portuguese);
// The same for a given language, for tests.
QString text(const QString &portuguese, const QString &language);

} // namespace CatalogAccountText
