#pragma once

#include "texts/pos_locale_catalog.h"

#include <QObject>
#include <atomic>
#include <optional>

// The interface language of the running program: the locale the interface
// is built in and the configured language code. Both start as none, which
// means "follow the device". Listeners hear every change.
class PosLocaleController : public QObject {
    Q_OBJECT
public:
    static PosLocaleController *instance();

    static std::optional<PosLocale> current();
    static std::optional<QString> configuredCode();

    static void useConfiguredCode(const QString &code);
    // A back-end session's language: "PT", "BR", "GB", "US" or a catalogue code.
    static void useAccessLanguageCode(const QString &code);
    static void followDevice();

    // The device's locale as the platform reports it ("en_AU"); tests may
    // stand in for the device with a tag.
    static PosLocale deviceLocale();
    // The device's tag as the platform reports it ("pt-BR"), for its region;
    // a language is never resolved from it: that is deviceDefinition().
    static QString deviceLanguageTag();
    static void setDeviceLanguageTagForTesting(const std::optional<QString> &tag);
    // The supported language the device's locale resolves to: its language
    // and region, else its language alone ("en_AU" gives "en"), else
    // Portuguese of Portugal. Every text and number format that follows the
    // device asks this one resolver.
    static PosLocaleDefinition deviceDefinition();

    // The language in force: the configured code, else the code of the
    // language the device resolves to.
    static QString effectiveCode();
    // The definition the interface is built in.
    static PosLocaleDefinition effectiveDefinition();
    // Grows before every announced change of the language in force, so a
    // value cached from it can tell it is stale, from any thread, before any
    // listener runs.
    static quint64 languageGeneration();

Q_SIGNALS:
    void currentChanged();
    void configuredCodeChanged();
    // Either of the two changed.
    void languageChanged();

private:
    PosLocaleController() = default;
    void _set(std::optional<PosLocale> locale, std::optional<QString> code);

    std::optional<PosLocale> _current;
    std::optional<QString> _configuredCode;
    std::optional<QString> _deviceTagForTesting;
    std::atomic<quint64> _generation{0};
};
