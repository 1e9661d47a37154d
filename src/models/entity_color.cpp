/*
 * Maps each colour mark to its stored text and label key, and stored text back to a mark. The
 * label key, the reverse lookup and toString all build on code(), so a spelling changed there
 * changes all three.
 */
#include "models/entity_color.h"

namespace EntityColors {

const QList<EntityColor> &values()
{
    static const QList<EntityColor> all{EntityColor::blue, EntityColor::green, EntityColor::yellow, EntityColor::red,
                                        EntityColor::black};
    return all;
}

QString code(EntityColor color)
{
    switch (color) {
    case EntityColor::blue:
        return QStringLiteral("Blue");
    case EntityColor::green:
        return QStringLiteral("Green");
    case EntityColor::yellow:
        return QStringLiteral("Yellow");
    case EntityColor::red:
        return QStringLiteral("Red");
    case EntityColor::black:
        return QStringLiteral("Black");
    }
    // Reached only by a value outside the enumeration, and then gives a null text.
    return {};
}

QString labelKey(EntityColor color)
{
    return QStringLiteral("color") + code(color);
}

std::optional<EntityColor> fromCode(const QString &text)
{
    const QString wanted = text.trimmed();
    for (EntityColor color : values()) {
        // Only marks listed in values() can be recognised; " yellow " gives yellow, and an empty
        // text matches none.
        if (wanted.compare(code(color), Qt::CaseInsensitive) == 0)
            return color;
    }
    return std::nullopt;
}

} // namespace EntityColors

QString toString(EntityColor color)
{
    return QStringLiteral("EntityColor.") + EntityColors::code(color).toLower();
}
