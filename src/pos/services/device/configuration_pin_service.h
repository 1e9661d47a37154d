#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

enum class ConfigurationPinStatus { valid, invalid, locked, notConfigured };

struct ConfigurationPinResult {
    ConfigurationPinStatus status = ConfigurationPinStatus::invalid;
    // Time left of the lock for `locked`; zero otherwise.
    std::chrono::milliseconds remaining{0};

    bool operator==(const ConfigurationPinResult &other) const = default;
};

// The four-digit PIN that protects the device settings. The PIN is never
// stored: its salt and salted SHA-256 live together in one secure-store
// entry, so no failed write can leave half of it behind. Wrong attempts and
// the lock that follows five of them live in the preferences. Store failures
// reach the caller unchanged.
class ConfigurationPinService {
public:
    // Milliseconds since the epoch; the wall clock unless a test gives one.
    using Clock = std::function<qint64()>;

    explicit ConfigurationPinService(Clock now = {});

    // Exactly four ASCII digits, nothing around them.
    static bool isValidPin(const QString &pin);

    QCoro::Task<bool> isEnabled();
    // Throws FormatException ("O PIN deve ter exatamente 4 dígitos.") for a
    // PIN that is not four digits, before anything is written.
    QCoro::Task<> setPin(QString pin);
    QCoro::Task<ConfigurationPinResult> verify(QString pin);
    QCoro::Task<> disable();

    static constexpr int maxAttempts = 5;
    static constexpr std::chrono::milliseconds lockLength{30000};

    static const QString recordKey; // secure store: salt and digest as one JSON object
    static const QString legacySaltKey; // older form, two entries
    static const QString legacyHashKey;
    static const QString failedKey; // preferences: wrong attempts in a row
    static const QString lockUntilKey; // preferences: end of the lock, ms since the epoch

private:
    struct Stored {
        QString salt;
        QString hash;
    };

    // The stored PIN, moving the older two entries into one on the way; a
    // half-written older PIN (one entry of the two) is dropped.
    QCoro::Task<std::optional<Stored>> _read();
    QCoro::Task<> _removeLegacy();
    QCoro::Task<> _clearFailures();
    QCoro::Task<> _setPreference(QString key, QString value);

    static QString _digest(const QString &salt, const QString &pin);

    Clock _now;
};
