/*
 * Keeps the one interface language of the program and tells listeners when it changes. The use
 * functions and followDevice() end in _set(), which stores the locale and code together, raises
 * the generation and then emits the signals. With neither set, the effective language comes from
 * deviceDefinition(), which resolves the system locale or a test tag and caches the result by
 * generation.
 */
#include "texts/pos_locale_controller.h"

#include <QLocale>
#include <QMutex>

PosLocaleController *PosLocaleController::instance()
{
    // Created on first use and never deleted, so it outlives the destruction of other static
    // objects.
    static PosLocaleController *controller = new PosLocaleController;
    return controller;
}

std::optional<PosLocale> PosLocaleController::current()
{
    return instance()->_current;
}

std::optional<QString> PosLocaleController::configuredCode()
{
    return instance()->_configuredCode;
}

void PosLocaleController::_set(std::optional<PosLocale> locale, std::optional<QString> code)
{
    // Both values and the generation are updated before the first signal, so a listener already
    // reads the new language. Setting the same pair again emits nothing.
    const bool localeChanged = _current != locale;
    const bool codeChanged = _configuredCode != code;
    _current = std::move(locale);
    _configuredCode = std::move(code);
    if (localeChanged || codeChanged)
        ++_generation;
    if (localeChanged)
        Q_EMIT currentChanged();
    if (codeChanged)
        Q_EMIT configuredCodeChanged();
    if (localeChanged || codeChanged)
        Q_EMIT languageChanged();
}

void PosLocaleController::useConfiguredCode(const QString &code)
{
    const PosLocaleDefinition definition = PosLocaleCatalog::resolve(code);
    // Locale and code come from one definition, so they agree; an unknown code gives pt-PT.
    instance()->_set(definition.locale, definition.code);
}

void PosLocaleController::useAccessLanguageCode(const QString &code)
{
    const QString upper = code.trimmed().toUpper();
    QString target;
    // These four come first because the catalogue would read "PT" as the bare pt and knows no
    // "BR", "GB" or "US". Other unknown codes end as en-GB, not as the pt-PT of resolve().
    if (upper == u"PT")
        target = QStringLiteral("pt-PT");
    else if (upper == u"BR")
        target = QStringLiteral("pt-BR");
    else if (upper == u"GB")
        target = QStringLiteral("en-GB");
    else if (upper == u"US")
        target = QStringLiteral("en-US");
    else if (const auto definition = PosLocaleCatalog::tryResolve(code))
        target = definition->code;
    else
        target = QStringLiteral("en-GB");
    useConfiguredCode(target);
}

void PosLocaleController::followDevice()
{
    instance()->_set(std::nullopt, std::nullopt);
}

PosLocale PosLocaleController::deviceLocale()
{
    const auto &tag = instance()->_deviceTagForTesting;
    if (!tag)
        return PosLocale::fromQLocale(QLocale::system());
    // "fr-CH", "zh_Hant_HK": a language, then a script and a region.
    const QStringList parts = QString(*tag).replace(u'_', u'-').split(u'-', Qt::SkipEmptyParts);
    PosLocale locale;
    locale.language = parts.value(0).toLower();
    for (const QString &part : parts.mid(1)) {
        // Four letters are taken as a script and any other length as a country, so zh_Hant_HK
        // gives zh, Hant and HK.
        if (part.size() == 4)
            locale.script = part.left(1).toUpper() + part.mid(1).toLower();
        else
            locale.country = part.toUpper();
    }
    return locale;
}

QString PosLocaleController::deviceLanguageTag()
{
    if (instance()->_deviceTagForTesting)
        return *instance()->_deviceTagForTesting;
    return QLocale::system().bcp47Name();
}

void PosLocaleController::setDeviceLanguageTagForTesting(const std::optional<QString> &tag)
{
    const bool followsDevice = !instance()->_configuredCode;
    instance()->_deviceTagForTesting = tag;
    // Raised even when a code is configured, because deviceDefinition() would otherwise keep
    // returning the language of the previous tag.
    ++instance()->_generation;
    if (followsDevice)
        Q_EMIT instance()->languageChanged();
}

PosLocaleDefinition PosLocaleController::deviceDefinition()
{
    // Every translated text asks for it, and resolving walks the whole
    // catalogue: it is kept until the language changes, as the number locale
    // is. Safe to read from other threads.
    struct Cached {
        QMutex mutex;
        quint64 generation = 0;
        std::optional<PosLocaleDefinition> definition;
    };
    static Cached cached;
    const quint64 generation = languageGeneration();
    {
        QMutexLocker lock(&cached.mutex);
        if (cached.definition && cached.generation == generation)
            return *cached.definition;
    }
    // Read before resolving: a change meanwhile leaves a stale generation
    // behind, and the next call resolves again.
    PosLocaleDefinition definition = PosLocaleCatalog::resolveLocale(deviceLocale());
    // The lock is not held while resolving: threads that miss together each resolve, and the last
    // result stored is kept.
    QMutexLocker lock(&cached.mutex);
    cached.generation = generation;
    cached.definition = definition;
    return definition;
}

QString PosLocaleController::effectiveCode()
{
    const auto configured = configuredCode();
    return configured && !configured->trimmed().isEmpty() ? *configured : deviceDefinition().code;
}

PosLocaleDefinition PosLocaleController::effectiveDefinition()
{
    // The locale leads back to its row: "no" is stored as nb and NO, and "nb-NO" is that row's
    // speech tag.
    if (const auto locale = current())
        return PosLocaleCatalog::resolveLocale(*locale);
    if (const auto configured = configuredCode())
        return PosLocaleCatalog::resolve(*configured);
    return deviceDefinition();
}

quint64 PosLocaleController::languageGeneration()
{
    return instance()->_generation.load();
}
