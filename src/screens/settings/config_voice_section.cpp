/*
 * Builds the controls of the voice card once, then writes their content from ConfigVoiceOptions.
 * The constructor creates the widgets mostly without text and ties each user choice to a setter of
 * the options; refresh() carries the state the other way, filling in labels, selected values,
 * enabled states and visibility. The card keeps no copy of the settings, and its handlers do not
 * call refresh(), so the owner has to call it once after construction and again whenever the
 * options or the page language change.
 */
#include "screens/settings/config_voice_section.h"

#include "screens/settings/config_voice_options.h"
#include "screens/settings/config_widgets.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_locale_catalog.h"
#include "texts/pos_text.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<int> _values(std::initializer_list<int> values)
{
    return QList<int>(values);
}

} // namespace

// The options are borrowed, not owned: the handlers below and refresh() use the pointer unchecked,
// so it must not be null and must outlive the card's use.
ConfigVoiceSection::ConfigVoiceSection(ConfigVoiceOptions *options, QWidget *parent)
    : QWidget(parent), _options(options)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _section = new SettingsSection(QStringLiteral("voiceSection"), this);
    outer->addWidget(_section);
    QVBoxLayout *body = _section->body();

    // Enum values travel through SegmentedChoice as plain ints and are cast back in the handlers
    // below. The order given here is also the order in which refresh() must pass the labels.
    _resource = new SegmentedChoice(
        _values({int(AiResource::openai), int(AiResource::googleSpeech), int(AiResource::ukz)}), this);
    _resource->setObjectName(QStringLiteral("aiResource"));
    _inputMode = new SegmentedChoice(_values({int(VoiceInputMode::button), int(VoiceInputMode::conversation)}), this);
    _inputMode->setObjectName(QStringLiteral("inputMode"));
    _responseMode = new SegmentedChoice(_values({int(ResponseMode::voiceAndText), int(ResponseMode::textOnly)}), this);
    _responseMode->setObjectName(QStringLiteral("responseMode"));
    _languageCaption = ConfigWidgets::caption(this);
    _language = new QComboBox(this);
    _language->setObjectName(QStringLiteral("language"));
    _voiceCaption = ConfigWidgets::caption(this);
    _voice = new QComboBox(this);
    _voice->setObjectName(QStringLiteral("readingVoice"));
    _noEngine = ConfigWidgets::help(this);
    _noEngine->setObjectName(QStringLiteral("noSpeechEngine"));
    _loading = new QProgressBar(this);
    // An equal minimum and maximum puts the bar in its busy state, moving without a percentage, as
    // nothing reports how far the voice list has come.
    _loading->setRange(0, 0);
    _loading->setTextVisible(false);
    _loading->setFixedHeight(4);
    _preview = new QPushButton(this);
    _preview->setObjectName(QStringLiteral("listenSample"));
    _preview->setCursor(Qt::PointingHandCursor);
    _profile = new SegmentedChoice(
        _values({int(AiModelProfile::rapido), int(AiModelProfile::medio), int(AiModelProfile::lento)}), this);
    _profile->setObjectName(QStringLiteral("modelProfile"));

    body->addWidget(_resource);
    body->addWidget(_inputMode);
    body->addWidget(_responseMode);
    body->addWidget(_languageCaption);
    body->addWidget(_language);
    body->addWidget(_voiceCaption);
    body->addWidget(_voice);
    body->addWidget(_noEngine);
    body->addWidget(_loading);
    // The left alignment keeps the button at its natural width; without it the column would
    // stretch it like the other controls.
    body->addWidget(_preview, 0, Qt::AlignLeft);
    body->addWidget(_profile);

    // The chosen signal comes from clicks, not from setValue(), so refresh() can set the segments
    // without calling these setters again.
    connect(_resource, &SegmentedChoice::chosen, this, [this](int value) { _options->setResource(AiResource(value)); });
    connect(_inputMode, &SegmentedChoice::chosen, this,
            [this](int value) { _options->setInputMode(VoiceInputMode(value)); });
    connect(_responseMode, &SegmentedChoice::chosen, this,
            [this](int value) { _options->setResponseMode(ResponseMode(value)); });
    connect(_profile, &SegmentedChoice::chosen, this,
            [this](int value) { _options->setModelProfile(AiModelProfile(value)); });
    // QComboBox emits activated for a user's pick only, not when fill() changes the index. Picking
    // the first row passes an empty code, which takes away the device's own language.
    connect(_language, &QComboBox::activated, this,
            [this](int index) { _options->setLanguageCode(_language->itemData(index).toString()); });
    // The item data is the "locale::name" id, or an empty string for the automatic row.
    connect(_voice, &QComboBox::activated, this,
            [this](int index) { _options->selectVoice(_voice->itemData(index).toString()); });
    // The preview is a coroutine and a click handler cannot await it, so it is handed to
    // TaskStarter.
    connect(_preview, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _options->preview()); });
}

// Can be called as often as needed: each call rewrites the whole card from the current options,
// and the two lists are rebuilt only when their entries differ.
void ConfigVoiceSection::refresh(const PosText &text)
{
    const QString code = text.translationCode();
    const auto config = [&](const char *key) { return text.config(QString::fromLatin1(key)); };
    _section->setTitle(config("voiceAi"));

    // Labels are matched to values by position, so this order must stay that of the constructor:
    // openai, googleSpeech, ukz.
    _resource->setLabels({FervText::tr(QStringLiteral("OpenAI"), code),
                          FervText::tr(QStringLiteral("Google Speech"), code),
                          FervText::tr(QStringLiteral("UKZ"), code)});
    // Shows the effective value, not the stored choice, because the response mode can override it.
    // The response mode itself is shown as stored, since it is what decides whether this control
    // is enabled.
    _resource->setValue(int(_options->effectiveResource()));
    _resource->setEnabled(_options->resourceChoosable());
    _inputMode->setLabels({config("button"), config("conversation")});
    _inputMode->setValue(int(_options->effectiveInputMode()));
    _inputMode->setEnabled(_options->inputModeChoosable());
    _responseMode->setLabels({config("voiceAndText"), config("textOnly")});
    _responseMode->setValue(int(_options->responseMode()));

    _languageCaption->setText(config("languageAccent"));
    // The first row stands for "no language of its own" and carries an empty code, the same value
    // setLanguageCode() takes for that case.
    QList<std::pair<QString, QVariant>> languages{
        {text.literal(QStringLiteral("Língua do utilizador")), QString()}};
    for (const PosLocaleDefinition &definition : PosLocaleCatalog::visibleOptions())
        languages.append({text.localeLabel(definition), definition.code});
    // languageCode() also returns a code when the device has none of its own, namely the one in
    // use. Selecting by it alone would show the user's language as if it had been set on the
    // device, so the empty code is passed then and the first row is selected.
    ConfigWidgets::fill(_language, languages, _options->deviceLanguage() ? _options->languageCode() : QString());

    _voiceCaption->setText(config("readingVoice"));
    // The automatic row has an empty id. selectedVoiceId() is empty too when the chosen voice is
    // not in the list, so the selection falls back to this row instead of going blank.
    QList<std::pair<QString, QVariant>> voices{{config("automaticDevice"), QString()}};
    for (const SpeechVoice &voice : _options->voices())
        voices.append({voice.name + QStringLiteral(" · ") + voice.locale, ConfigVoiceOptions::voiceId(voice)});
    ConfigWidgets::fill(_voice, voices, _options->selectedVoiceId());
    _voice->setEnabled(_options->voiceChoosable());
    _noEngine->setText(text.literal(QStringLiteral("Este dispositivo não tem um motor de voz instalado.")));
    _noEngine->setVisible(!_options->engineAvailable());
    _loading->setVisible(_options->loadingVoices());

    // Icon, text and enabled state change together: while a sample plays, previewEnabled() is
    // false, so a second click cannot start another one.
    const bool playing = _options->previewing();
    _preview->setIcon(
        ShippedIcon::icon(playing ? QStringLiteral("hourglass") : QStringLiteral("speaker")));
    _preview->setText(config(playing ? "playing" : "listenSample"));
    _preview->setEnabled(_options->previewEnabled());

    _profile->setLabels({config("fast"), config("medium"), config("slow")});
    _profile->setValue(int(_options->modelProfile()));
}
