#pragma once

#include "models/app_config.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class BrevantService;

// The start-up of the program: both text catalogues, then the device
// settings and their language. The root view shows the splash, the failure
// screen with its retry, or the sign-in screen from its stage.
class FervAppController : public QObject {
    Q_OBJECT
public:
    enum class Stage { splash, failed, ready };

    struct Loaders {
        std::function<QCoro::Task<>()> posTexts; // default: PosTranslationAssets::load
        std::function<QCoro::Task<>()> translations; // default: BvTranslations::load
        std::function<QCoro::Task<std::optional<AppConfig>>()> settings; // default: ConfigService::load
    };

    explicit FervAppController(Loaders loaders = {}, QObject *parent = nullptr);
    ~FervAppController() override;

    Stage stage() const { return _stage; }
    // The process's first back-office client; closed with the controller.
    const std::shared_ptr<BrevantService> &client() const { return _client; }

    // Runs the start-up; the failure screen's retry runs it again.
    QCoro::Task<> start();

    // "Could not complete startup." in the interface language.
    static QString failureText();

Q_SIGNALS:
    void stageChanged();

private:
    void _setStage(Stage stage);

    Loaders _loaders;
    std::shared_ptr<BrevantService> _client;
    Stage _stage = Stage::splash;
};
