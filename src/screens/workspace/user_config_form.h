#pragma once

#include "models/row.h"

#include <QWidget>
#include <functional>

class BvValueList;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TabletAdminController;

// The signed-in user's own settings, in the administration page's user
// mode: permission level and language (only for users who may administer),
// colour, image address and alternative e-mail address. Saving hands the
// changed fields to the page, which writes them with the row's Stamp.
class UserConfigForm : public QWidget {
    Q_OBJECT
public:
    // Texts come through the page's text rule (`controller->t`).
    UserConfigForm(Row settings, RowList languages, const TabletAdminController *controller, QWidget *parent = nullptr);

    const Row &settings() const { return _settings; }
    void setBusy(bool busy);

    // The user who always has level 0: the deployment's administrator.
    static bool isFixedLevelUser(const Row &settings);
    // PodeAdministrar is exactly "1".
    static bool canAdminister(const Row &settings);

    QString level() const { return _level; }
    QString language() const { return _language; }
    QString colour() const;
    // The fields a save sends: Nivel, Codigo_Lingua, Color, Imagem (when the
    // row has it) and E_Mail.
    Row fields() const;

    void chooseLevel(const QString &level);
    void chooseLanguage(const QString &code);
    void setColour(const QString &colour);

Q_SIGNALS:
    void saveRequested(const Row &fields);

private:
    void _build();
    void _refresh();
    void _openPalette();

    Row _settings;
    RowList _languages;
    const TabletAdminController *_controller;
    bool _busy = false;
    bool _fixedZero;
    bool _admin;
    QString _level;
    QString _language;
    QString _colourValue;

    BvValueList *_levelList = nullptr;
    BvValueList *_languageList = nullptr;
    QLabel *_colourCaption = nullptr;
    QWidget *_swatch = nullptr;
    QLabel *_colourText = nullptr;
    QToolButton *_palette = nullptr;
    QLineEdit *_image = nullptr;
    QLineEdit *_email = nullptr;
    QPushButton *_save = nullptr;
};
