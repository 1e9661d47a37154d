#pragma once

#include <QList>
#include <QString>
#include <optional>

// The colour marks a customer can carry, in the order lists offer them.
enum class EntityColor { blue, green, yellow, red, black };

namespace EntityColors {

const QList<EntityColor> &values();
// The text stored in the entity's colour field ("Cor", also sent as
// "Color"): "Blue", "Green", ...
QString code(EntityColor color);
// The point-of-sale text key of its label: "colorBlue", ...
QString labelKey(EntityColor color);
// A colour field's text, trimmed and in any case; none for other texts.
std::optional<EntityColor> fromCode(const QString &text);

} // namespace EntityColors

// "EntityColor.green".
QString toString(EntityColor color);
