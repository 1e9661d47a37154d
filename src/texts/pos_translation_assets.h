#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The point-of-sale text data shipped with the program: texts by language,
// section and key; language names; message keys. Empty until loaded.
class PosTranslationAssets {
public:
    // Reads the three shipped files. Throws FormatException when one is
    // missing or not of the expected shape; maps stored before stay.
    static QCoro::Task<> load();
    static void loadFromJson(const QByteArray &translations, const QByteArray &languageNames,
                             const QByteArray &messageKeys);
    static void clear();

    static std::optional<QString> text(const QString &language, const QString &section, const QString &key);
    // Every text of every section of the language's own catalogue.
    static QStringList texts(const QString &language);
    static std::optional<QString> languageName(const QString &interfaceLanguage, const QString &languageCode);
    // Message texts and their keys, in the order of the shipped file.
    static QList<std::pair<QString, QString>> messageKeys();
    static std::optional<QString> messageKey(const QString &message);
};
