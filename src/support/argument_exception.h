#pragma once

#include <QString>
#include <stdexcept>

// A caller passed an argument the operation cannot use: it names the
// argument, may carry the refused value, and says what is wrong. Nothing
// was sent.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(QString name, QString message, QString value = {})
        : std::invalid_argument(message.toStdString()), _name(std::move(name)), _message(std::move(message)),
          _value(std::move(value))
    { }

    const QString &name() const { return _name; }
    const QString &message() const { return _message; }
    const QString &value() const { return _value; }

private:
    QString _name;
    QString _message;
    QString _value;
};
