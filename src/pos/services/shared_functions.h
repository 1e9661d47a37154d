#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The point of sale's transport. Only its address check lives here for now;
// the transport itself comes with the point-of-sale operations.
class SharedFunctions {
public:
    // An absolute https address whose path ends with "/service.asmx": http
    // becomes https and the service path is added when missing. None for a
    // text that is not an http(s) address with a host and no user part.
    static std::optional<QUrl> normalizeApiUri(const QString &text);
};
