#pragma once

#include "models/app_config.h"

#include <QCoroTask>
#include <optional>

// Reads and writes the device settings, stored whole under the preference
// "app_config". Holds nothing: every use reads the store afresh.
class ConfigService {
public:
    // The stored settings, or none when there are none usable; a store or
    // document failure also gives none.
    QCoro::Task<std::optional<AppConfig>> load();
    // Throws PreferenceStoreException when the store fails or refuses.
    QCoro::Task<> save(AppConfig config);

    static const QString preferenceKey; // "app_config"
};
