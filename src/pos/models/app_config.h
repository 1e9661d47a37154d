#pragma once

#include "support/brevant_config.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The device settings: back-end servers, receipt printer, terminal kind,
// assistant and voice, weighing scale, biometric sign-in, demonstration
// country and the configured language. Stored whole as one JSON document;
// every enumeration is stored by the name of its value.

enum class PrinterType { bluetooth, ip };
enum class PrinterPaperSize { mm58, mm80 };
enum class PosTerminal { mesaZero, restaurante, restaurante2, balcao, varejo, stock, vendedor };
enum class AiMode { disabled, tovi7 };
enum class AiModelProfile { rapido, medio, lento };
enum class AiResource { openai, googleSpeech, ukz };
enum class VoiceInputMode { button, conversation };
enum class ResponseMode { voiceAndText, textOnly };
enum class TestCountry { automatic, portugal, brazil };
enum class BiometricLoginMode { automatic, button };
enum class ScaleParity { none, odd, even };
enum class ScaleProtocol {
    genericAsciiStable,
    genericAsciiRequest,
    toledoPrix,
    urano,
    filizola,
    cas,
    epelsa,
    dibal,
    bizerba,
    mettlerToledo,
    averyBerkel,
};

// Stored names of the enumerations above. Defined for those twelve only.
namespace AppEnums {

// Every value, in declaration order.
template<typename E> QList<E> values();
// "bluetooth", "mm80", "googleSpeech" ...
template<typename E> QString name(E value);
// The value whose name equals the text exactly (case counts); for
// AiResource the text is trimmed and case is ignored.
template<typename E> std::optional<E> fromName(const QString &text);

} // namespace AppEnums

// One back-end server of the device.
struct ApiConfiguration {
    QString id; // "api_1", "api_2" ...
    QString description; // at most 15 characters once normalized
    QString server; // host and optional path, no scheme, no "/service.asmx"
    bool useHttps = true;

    // Blanks, a leading scheme, a closing "/service.asmx" (any case) and
    // trailing slashes removed.
    static QString normalizeServer(const QString &text);
    // An entry from a service address or a bare server. An http or https
    // address decides the scheme itself; anything else keeps useHttps.
    static ApiConfiguration fromUrl(const QString &address, const std::optional<QString> &description = std::nullopt,
                                    bool useHttps = true, const std::optional<QString> &id = std::nullopt);
    static ApiConfiguration fromJson(const QJsonObject &json);

    // Trimmed id (else fallbackId, else "api_1"), trimmed description cut
    // to 15 characters, normalized server.
    ApiConfiguration normalized(const std::optional<QString> &fallbackId = std::nullopt) const;
    // "id", "description", "server", "useHttps", from the normalized entry.
    QJsonObject toJson() const;

    // "https://server/service.asmx" (http when useHttps is off).
    QString apiUrl() const;
    // The trimmed description, or "Configuração" when blank.
    QString label() const;

    bool operator==(const ApiConfiguration &other) const = default;
};

struct AppConfig {
    // The fields replaced by copyWith; an absent one is kept.
    struct ApiChanges {
        std::optional<QString> activeApiId;
        std::optional<QList<ApiConfiguration>> apiConfigurations;
        std::optional<QString> server;
        std::optional<bool> useHttps;
        std::optional<TestCountry> testCountry;
    };

    QString server = BrevantConfig::defaultServer();
    bool useHttps = true;
    bool showUpdates = true;
    bool allowBiometricLogin = true;
    BiometricLoginMode biometricLoginMode = BiometricLoginMode::button;
    TestCountry testCountry = TestCountry::automatic;
    QList<ApiConfiguration> apiConfigurations;
    std::optional<QString> activeApiId;
    PrinterType printerType = PrinterType::bluetooth;
    PrinterPaperSize printerPaperSize = PrinterPaperSize::mm58;
    std::optional<QString> bluetoothPrinterName;
    std::optional<QString> bluetoothPrinterMac;
    std::optional<QString> printerIp;
    PosTerminal terminal = PosTerminal::restaurante;
    AiMode aiMode = AiMode::tovi7;
    AiModelProfile aiModelProfile = AiModelProfile::rapido;
    QString speechLocale = QStringLiteral("pt-PT"); // the configured interface language
    AiResource aiResource = AiResource::googleSpeech;
    VoiceInputMode inputMode = VoiceInputMode::button;
    ResponseMode responseMode = ResponseMode::voiceAndText;
    std::optional<QString> ttsVoiceName;
    std::optional<QString> ttsVoiceLocale;
    QString scaleComPort;
    int scaleBaudRate = 9600;
    ScaleParity scaleParity = ScaleParity::none;
    ScaleProtocol scaleProtocol = ScaleProtocol::genericAsciiStable;

    // Lenient: a missing or wrongly typed value takes its default.
    static AppConfig fromJson(const QJsonObject &json);
    // The 27 keys of the stored document. QJsonObject keeps its keys
    // sorted; toJsonText writes them in the stored order.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    AppConfig copyWith(const ApiChanges &changes) const;

    // The entries with a server, normalized; never empty.
    QList<ApiConfiguration> normalizedApiConfigurations() const;
    ApiConfiguration activeApi() const;
    QString apiUrl() const;
    QString normalizedConfiguredLocale() const;
    bool isComplete() const;
    bool isPrinterConfigured() const;

    bool operator==(const AppConfig &other) const = default;
};
