#pragma once

#include "screens/pos/shared/camera_scan_page.h"

#include <QCoroTask>
#include <optional>

// The shared camera screen of the touch point of sale: "Ler código de
// barras" with a back button; it closes with the first code it reads.
class PosBarcodeScannerScreen : public CameraScanPage {
    Q_OBJECT
public:
    struct Outcome {
        std::optional<QString> code; // trimmed; none when the user went back
        bool keyboardAsked = false;  // no camera: the user chose the reader
    };

    // `setting` is taken and not read (callers pass true).
    explicit PosBarcodeScannerScreen(bool setting = true, QWidget *parent = nullptr);

    QToolButton *backButton() const { return _back; }

    // Opens the screen over the parent's window on the device's camera and
    // completes when it closes.
    static QCoro::Task<Outcome> open(QWidget *parent);

private:
    QToolButton *_back;
};
