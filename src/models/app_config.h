#pragma once

#include "models/api_configuration.h"
#include "support/brevant_config.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <optional>
#include <type_traits>

// The device settings: back-end servers, receipt printer, terminal kind,
// assistant and voice, weighing scale, biometric sign-in, demonstration
// country and the configured language. Stored whole as one JSON document;
// every enumeration is stored by the name of its value, which is the
// enumerator's own name.
namespace AppEnums {
Q_NAMESPACE

enum class PrinterType { bluetooth, ip };
Q_ENUM_NS(PrinterType)
enum class PrinterPaperSize { mm58, mm80 };
Q_ENUM_NS(PrinterPaperSize)
enum class PosTerminal { mesaZero, restaurante, restaurante2, balcao, varejo, stock, vendedor };
Q_ENUM_NS(PosTerminal)
enum class AiMode { disabled, tovi7 };
Q_ENUM_NS(AiMode)
enum class AiModelProfile { rapido, medio, lento };
Q_ENUM_NS(AiModelProfile)
enum class AiResource { openai, googleSpeech, ukz };
Q_ENUM_NS(AiResource)
enum class VoiceInputMode { button, conversation };
Q_ENUM_NS(VoiceInputMode)
enum class ResponseMode { voiceAndText, textOnly };
Q_ENUM_NS(ResponseMode)
enum class TestCountry { automatic, portugal, brazil };
Q_ENUM_NS(TestCountry)
enum class BiometricLoginMode { automatic, button };
Q_ENUM_NS(BiometricLoginMode)
enum class ScaleParity { none, odd, even };
Q_ENUM_NS(ScaleParity)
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
Q_ENUM_NS(ScaleProtocol)

// Every value, in declaration order.
template<typename E> QList<E> values()
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    QList<E> all;
    for (int i = 0; i < meta.keyCount(); ++i)
        all.append(static_cast<E>(meta.value(i)));
    return all;
}

// "bluetooth", "mm80", "googleSpeech" ...
template<typename E> QString name(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

// The value whose name equals the text exactly (case counts); for
// AiResource the text is trimmed and case is ignored. Compared key by key:
// QMetaEnum::keyToValue would also take scoped names, which were never
// stored.
template<typename E> std::optional<E> fromName(const QString &text)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    const bool lenient = std::is_same_v<E, AiResource>;
    const QString wanted = lenient ? text.trimmed() : text;
    for (int i = 0; i < meta.keyCount(); ++i) {
        if (QLatin1String(meta.key(i)).compare(wanted, lenient ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return static_cast<E>(meta.value(i));
    }
    return std::nullopt;
}

} // namespace AppEnums

using AppEnums::AiMode;
using AppEnums::AiModelProfile;
using AppEnums::AiResource;
using AppEnums::BiometricLoginMode;
using AppEnums::PosTerminal;
using AppEnums::PrinterPaperSize;
using AppEnums::PrinterType;
using AppEnums::ResponseMode;
using AppEnums::ScaleParity;
using AppEnums::ScaleProtocol;
using AppEnums::TestCountry;
using AppEnums::VoiceInputMode;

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
    // The interface language chosen on this device; empty when none was, and
    // then the signed-in user's language rules the point of sale too.
    QString speechLocale = QStringLiteral("pt-PT");
    AiResource aiResource = AiResource::googleSpeech;
    VoiceInputMode inputMode = VoiceInputMode::button;
    ResponseMode responseMode = ResponseMode::voiceAndText;
    std::optional<QString> ttsVoiceName;
    std::optional<QString> ttsVoiceLocale;
    QString scaleComPort;
    int scaleBaudRate = 9600;
    ScaleParity scaleParity = ScaleParity::none;
    ScaleProtocol scaleProtocol = ScaleProtocol::genericAsciiStable;
    // Keys of the stored document this record does not model (written by
    // another version of the program), kept as read and written back.
    QJsonObject otherKeys;

    // Lenient: a missing or wrongly typed value takes its default.
    static AppConfig fromJson(const QJsonObject &json);
    // The 27 keys of the stored document, then the other keys. QJsonObject
    // keeps its keys sorted; toJsonText writes the 27 in the stored order.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    AppConfig copyWith(const ApiChanges &changes) const;

    // The entries with a server, normalized; never empty.
    QList<ApiConfiguration> normalizedApiConfigurations() const;
    ApiConfiguration activeApi() const;
    QString apiUrl() const;
    QString normalizedConfiguredLocale() const;
    bool hasConfiguredLocale() const { return !speechLocale.trimmed().isEmpty(); }
    bool isComplete() const;
    bool isPrinterConfigured() const;

    bool operator==(const AppConfig &other) const = default;
};
