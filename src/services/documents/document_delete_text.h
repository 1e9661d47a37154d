#pragma once

#include <QString>
#include <exception>
#include <optional>

// The texts of document deletion in the user's language, from the
// translation catalogue.
//
// Keys: delete, question, back, success, hasLines, notFound, closed, changed,
// notConfirmed, invalid. "{document}" in a text stands for the document id.
QString documentDeleteText(const QString &key, const QString &languageCode, const QString &document = QString());

// The key of the first deletion code found in an error text, or none.
std::optional<QString> documentDeleteErrorKey(const QString &errorText);

// The language the deletion texts are shown in: the app's configured one,
// else the session's.
QString documentDeleteLanguage(const QString &sessionLanguage);

// What the deletion dialog shows for a failure: the text of a deletion code
// found in "<code> <message>" of a back-office error (or in the string of any
// other error), else the error's general display text.
QString documentDeleteFailureText(std::exception_ptr error, const QString &languageCode, const QString &document);
