#pragma once

#include "screens/pos/shared/barcode_scan_page_controller.h"

#include <QDialog>

class CameraPreview;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// What the two camera pages share: a black page over the whole window, an
// app bar with the title and the "Flash" and "Trocar câmara" buttons, the
// camera picture with its frame, and a dark panel at the bottom that also
// says what the camera cannot do and, without a camera, offers the
// keyboard-like reader. The page closes when its controller asks.
class CameraScanPage : public QDialog {
    Q_OBJECT
public:
    CameraScanPage(BarcodeScanPageController::Kind kind, QWidget *parent = nullptr);
    ~CameraScanPage() override;

    BarcodeScanPageController *controller() const { return _controller; }
    CameraPreview *preview() const { return _preview; }
    QToolButton *flashButton() const { return _flash; }
    QToolButton *switchButton() const { return _switch; }
    QPushButton *keyboardButton() const { return _keyboard; }
    QLabel *cameraMessage() const { return _cameraMessage; }

    // The device's camera, or the virtual camera the settings name.
    void startCamera();

protected:
    // The app bar (title in the middle slot) and the panel, for the pages'
    // own parts.
    QHBoxLayout *bar() const { return _bar; }
    QVBoxLayout *panel() const { return _panel; }
    QLabel *title() const { return _title; }
    QLabel *panelText(const QString &text);
    QToolButton *barButton(const QString &icon, const QString &tooltip);

private:
    void _refreshCamera();

    BarcodeScanPageController *_controller;
    QHBoxLayout *_bar;
    QVBoxLayout *_panel;
    QLabel *_title;
    CameraPreview *_preview;
    QToolButton *_flash;
    QToolButton *_switch;
    QLabel *_cameraMessage;
    QPushButton *_keyboard;
};
