#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Values for the named placeholders of a text ("{error}", "{p0}"), in order.
// A name with no value stands for the empty text.
using TextValues = QList<std::pair<QString, std::optional<QString>>>;
