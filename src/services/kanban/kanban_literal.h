#pragma once

#include "support/format_exception.h"

#include <QString>
#include <QStringView>
#include <QVariant>

// A board payload that does not read: the text and where reading stopped.
class KanbanFormatException : public FormatException {
public:
    KanbanFormatException(const QString &message, QString source, qsizetype offset)
        : FormatException(message), _source(std::move(source)), _offset(offset)
    { }
    const QString &source() const { return _source; }
    // In UTF-16 code units from the start of the text.
    qsizetype offset() const { return _offset; }

private:
    QString _source;
    qsizetype _offset = 0;
};

// Reads the board payload, a relaxed JSON the server writes by hand:
// unquoted keys, single-quoted strings and trailing commas are allowed.
// QJsonDocument refuses all three. Values come back as a QVariantMap,
// QVariantList, QString, qint64, double, bool or a null QVariant (of type
// std::nullptr_t). Nesting is limited so hostile input cannot exhaust the
// stack.
class KanbanLiteral {
public:
    static constexpr int maximumDepth = 40;

    // Throws KanbanFormatException "Dados Kanban inválidos".
    static QVariant parse(const QString &text);

private:
    explicit KanbanLiteral(const QString &text) : _text(text) { }

    QVariant _value();
    QVariantMap _object();
    QVariantList _list();
    QString _string();
    QString _key();
    QVariant _scalar();
    void _skipSpace();
    bool _atEnd() const { return _at >= _text.size(); }
    QChar _peek() const { return _text.at(_at); }
    [[noreturn]] void _fail() const;

    const QString &_text;
    qsizetype _at = 0;
    int _depth = 0;
};
