#pragma once

#include <QString>
#include <QStringList>
#include <exception>

// The user text of a failure of the supplier-document import: the import's
// own messages translated with what they name, a file that does not read as
// the unreadable-file text, other back-office errors as everywhere else.
namespace SupplierImportText {

// The import's message templates, in the order they are tried.
const QStringList &templates();
QString forDisplay(std::exception_ptr error);
QString forDisplay(const std::exception &error);

} // namespace SupplierImportText
