/*
 * Loads texts grouped by language from a JSON file, giving an empty result rather than an
 * exception when the file cannot be opened, is malformed or does not hold an object.
 */
#include "support/json_text_tables.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace JsonSupport {

TextTables readTextTables(const QString &path)
{
    TextTables tables;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tables;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (auto language = root.begin(); language != root.end(); ++language) {
        if (!language->isObject())
            continue;
        QHash<QString, QString> rows;
        const QJsonObject entries = language->toObject();
        // A value that is not a string is stored as an empty text, so its key is still present.
        for (auto row = entries.begin(); row != entries.end(); ++row)
            rows.insert(row.key(), row->toString());
        tables.insert(language.key(), rows);
    }
    return tables;
}

} // namespace JsonSupport
