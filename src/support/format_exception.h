#pragma once

#include <QString>
#include <stdexcept>

// Input that does not have the expected shape (a malformed list, a filter
// the server must never see). Shown to users as invalid input.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const QString &message) : std::runtime_error(message.toStdString()), _message(message) { }
    const QString &message() const { return _message; }

private:
    QString _message;
};
