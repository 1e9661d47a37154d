/*
 * Gives typed answers from the loosely typed maps of a kanban payload. Each struct keeps its raw
 * map and works the answer out again on each call, so a change to the map shows at once. Values
 * pass through kanbanPlain(), which yields the bare text form used for ids and flags, or through
 * kanbanText(), which cleans it for display. Missing or wrongly typed entries lead to a default or
 * an empty list, not to an exception.
 */
#include "services/kanban/kanban_records.h"

#include "support/number_text.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <QJsonValue>

namespace {

// Lets a flag sent as a boolean and one sent as text, such as true and "True", compare alike.
QString _lower(const QVariant &value)
{
    return kanbanPlain(value).toLower();
}

// Removes every run from "<" to the next ">"; a "<" without one stays.
QString _withoutTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        if (text.at(at) == u'<') {
            // Whatever lies between the two signs goes, tag or not: "1 < 2 > 0" loses its middle,
            // while "1 < 2" is untouched.
            const qsizetype close = text.indexOf(u'>', at + 1);
            if (close >= 0) {
                at = close + 1;
                continue;
            }
        }
        out.append(text.at(at));
        ++at;
    }
    return out;
}

// Each entity is decoded once: "&amp;lt;" reads "&lt;", never "<".
QString _decodeEntities(const QString &text)
{
    // Matched in lower case only. Other entities, such as &quot;, stay as written.
    static const std::pair<QStringView, QChar> entities[] = {
        {u"&nbsp;", u' '}, {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype at = 0;
    while (at < view.size()) {
        bool replaced = false;
        if (view.at(at) == u'&') {
            for (const auto &[entity, character] : entities) {
                if (view.mid(at).startsWith(entity)) {
                    out.append(character);
                    at += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An "&" that begins none of the four is copied like any other character.
        if (!replaced) {
            out.append(view.at(at));
            ++at;
        }
    }
    return out;
}

} // namespace

QString kanbanPlain(const QVariant &value)
{
    // Covers an absent key as well as a null in the payload, which is a valid QVariant that is
    // null.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    // toString() gives an empty text for maps and lists, so these are written out as JSON instead.
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QString kanbanText(const QVariant &value)
{
    // The order matters: with tags removed first, "&lt;b&gt;" ends as the visible text "<b>".
    // Decoding first would turn it into a tag and lose it.
    return _decodeEntities(_withoutTags(kanbanPlain(value))).trimmed();
}

QString KanbanCard::label() const
{
    const QString label = text(QStringLiteral("label"));
    // The test is on the cleaned text, so a label of nothing but markup also gives way to the
    // title.
    return label.isEmpty() ? text(QStringLiteral("title")) : label;
}

double KanbanCard::progress() const
{
    const std::optional<double> value = NumberText::read(text(QStringLiteral("progress")));
    // 150 becomes 100 and -5 becomes 0.
    return value ? std::clamp(*value, 0.0, 100.0) : 0.0;
}

bool KanbanCard::canceled() const
{
    // Only "yes", in any case, counts; "1" or "true" does not.
    return text(QStringLiteral("Canceled")).toLower() == u"yes";
}

bool KanbanCard::locked() const
{
    return text(QStringLiteral("Wait")).toLower() == u"yes" || canceled();
}

QString KanbanBoard::color() const
{
    const QVariant value = data.value(QStringLiteral("color"));
    // The default is for an absent key only: a null colour is a valid value and gives "".
    return value.isValid() ? kanbanPlain(value) : QStringLiteral("Navy");
}

QList<KanbanCard> KanbanBoard::cards() const
{
    QList<KanbanCard> cards;
    // Each card carries the id of its column, since its own map need not name it.
    const QString board = id();
    const QVariant items = data.value(QStringLiteral("item"));
    // An absent key has no list type either, so it also ends here with no cards.
    if (items.typeId() != QMetaType::QVariantList)
        return cards;
    for (const QVariant &item : items.toList()) {
        if (item.typeId() == QMetaType::QVariantMap)
            cards.append(KanbanCard{item.toMap(), board});
    }
    return cards;
}

QStringList KanbanBoard::destinations() const
{
    QStringList ids;
    const QVariant targets = data.value(QStringLiteral("dragTo"));
    if (targets.typeId() != QMetaType::QVariantList)
        return ids;
    // Put into the same text form as id(), so a target sent as the number 3 matches a column whose
    // id is "3".
    for (const QVariant &target : targets.toList())
        ids.append(kanbanPlain(target));
    return ids;
}

QString KanbanField::type() const
{
    const QVariant value = data.value(QStringLiteral("type"));
    // As with the colour, a null type gives "" and not "text".
    return value.isValid() ? kanbanPlain(value).toLower() : QStringLiteral("text");
}

QList<KanbanOption> KanbanField::options() const
{
    QList<KanbanOption> options;
    const QVariant list = data.value(QStringLiteral("options"));
    if (list.typeId() != QMetaType::QVariantList)
        return options;
    for (const QVariant &entry : list.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = entry.toMap();
        // An empty text moves on just as an absent one does: Name, then label, then the fixed
        // wording.
        QString label = kanbanPlain(map.value(QStringLiteral("Name")));
        if (label.isEmpty())
            label = kanbanPlain(map.value(QStringLiteral("label")));
        if (label.isEmpty())
            label = QStringLiteral("Sem descrição");
        // An entry without a value is kept, with "" as its code.
        options.append({kanbanPlain(map.value(QStringLiteral("value"))), label});
    }
    return options;
}

bool KanbanField::readOnly() const
{
    // "ReadOnly" wins whenever the key is there, even with an empty value; the lower-case spelling
    // is looked at only in its absence.
    const QString key = data.contains(QStringLiteral("ReadOnly")) ? QStringLiteral("ReadOnly") : QStringLiteral("readonly");
    const QString value = _lower(data.value(key));
    return value == u"1" || value == u"true";
}

bool KanbanField::required() const
{
    // Stricter than readOnly(): "1" does not count here.
    return _lower(data.value(QStringLiteral("required"))) == u"true";
}

bool KanbanField::object() const
{
    return _lower(data.value(QStringLiteral("object"))) == u"true";
}

bool KanbanField::numeric() const
{
    // type() is already in lower case, so "Money" matches too.
    const QString kind = type();
    return kind == u"numeric" || kind == u"number" || kind == u"money" || kind == u"percent";
}
