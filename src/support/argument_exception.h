#pragma once

#include "support/format_exception.h"

#include <QString>

// A caller handed an operation a value it refuses before anything is built
// or sent: which argument, the value given, and why. A kind of format error,
// so whoever shows format errors shows this one.
class ArgumentException : public FormatException {
public:
    explicit ArgumentException(const QString &message, QString name = {}, QString value = {})
        : FormatException(message), _name(std::move(name)), _value(std::move(value))
    { }

    const QString &name() const { return _name; } // empty when the fault is not one argument's
    const QString &value() const { return _value; }

private:
    QString _name;
    QString _value;
};
