#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The display text of a payload value: its text form ("" for null), markup
// tags removed, the entities &nbsp; &amp; &lt; &gt; decoded once each,
// trimmed.
QString kanbanText(const QVariant &value);
// The value's text form, untouched: "" for null or absent.
QString kanbanPlain(const QVariant &value);

// One card of a column.
struct KanbanCard {
    QVariantMap data;
    QString boardId; // "" for a card made up after a create

    QString id() const { return kanbanPlain(data.value(QStringLiteral("id"))); }
    QString text(const QString &key) const { return kanbanText(data.value(key)); }
    QString label() const;
    // 0..100; 0 when it does not read as a number.
    double progress() const;
    bool canceled() const;
    // On hold, or cancelled.
    bool locked() const;
};

// One column of the board.
struct KanbanBoard {
    QVariantMap data;

    QString id() const { return kanbanPlain(data.value(QStringLiteral("id"))); }
    QString title() const { return kanbanText(data.value(QStringLiteral("title"))); }
    // "Navy" when absent.
    QString color() const;
    QString capacity() const { return kanbanPlain(data.value(QStringLiteral("max"))); }
    // The maps of "item", in order; anything else there is skipped.
    QList<KanbanCard> cards() const;
    QStringList destinations() const;
};

struct KanbanOption {
    QString code;
    QString label;
    bool operator==(const KanbanOption &) const = default;
};

// One editable field of a card, from one row of its "Read" reply.
struct KanbanField {
    QVariantMap data;
    QString stamp;

    QString id() const { return kanbanPlain(data.value(QStringLiteral("bind"))); }
    QString label() const { return kanbanPlain(data.value(QStringLiteral("label"))); }
    // Lower case; "text" when absent.
    QString type() const;
    QList<KanbanOption> options() const;
    bool readOnly() const;
    bool required() const;
    // An entry that is shown by the server but is not a field.
    bool object() const;
    bool writable() const { return !readOnly() && !object(); }
    QString value() const { return kanbanPlain(data.value(QStringLiteral("value"))); }
    // Whether the type takes a number ("numeric", "number", "money", "percent").
    bool numeric() const;
};
