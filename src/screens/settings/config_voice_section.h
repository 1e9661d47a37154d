#pragma once

#include <QWidget>

class ConfigVoiceOptions;
class PosText;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class SegmentedChoice;
class SettingsSection;

// The "Voz e IA" card of the settings page: it shows ConfigVoiceOptions and
// forwards the user's choices to it.
class ConfigVoiceSection : public QWidget {
    Q_OBJECT
public:
    explicit ConfigVoiceSection(ConfigVoiceOptions *options, QWidget *parent = nullptr);

    void refresh(const PosText &text);

private:
    ConfigVoiceOptions *_options;
    SettingsSection *_section;
    SegmentedChoice *_resource;
    SegmentedChoice *_inputMode;
    SegmentedChoice *_responseMode;
    QLabel *_languageCaption;
    QComboBox *_language;
    QLabel *_voiceCaption;
    QComboBox *_voice;
    QLabel *_noEngine;
    QProgressBar *_loading;
    QPushButton *_preview;
    SegmentedChoice *_profile;
};
