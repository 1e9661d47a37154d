/*
 * Dresses the shared camera page with a title, a help text and a back button, and offers the whole
 * visit as one awaitable call. open creates the screen, starts the camera, waits for the dialog to
 * close and copies the controller's results out before the screen is deleted.
 */
#include "screens/pos/shared/pos_barcode_scanner_screen.h"

#include "texts/pos_text.h"
#include "widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

} // namespace

PosBarcodeScannerScreen::PosBarcodeScannerScreen(bool, QWidget *parent)
    : CameraScanPage(BarcodeScanPageController::Kind::shared, parent)
{
    setObjectName(QStringLiteral("posBarcodeScannerScreen"));
    setWindowTitle(_ui("scanBarcode"));
    title()->setText(_ui("scanBarcode"));
    _back = barButton(QStringLiteral("camera-back"), _ui("back"));
    _back->setObjectName(QStringLiteral("cameraBack"));
    bar()->insertWidget(0, _back);
    panelText(_ui("scanBarcodeHelp"));
    connect(_back, &QToolButton::clicked, this, &QDialog::reject);
}

QCoro::Task<PosBarcodeScannerScreen::Outcome> PosBarcodeScannerScreen::open(QWidget *parent)
{
    // The parent may be destroyed while the dialog is open and take the screen with it; the
    // pointer is then null and the outcome stays empty, as if the user went back.
    QPointer<PosBarcodeScannerScreen> screen = new PosBarcodeScannerScreen(true, parent);
    screen->startCamera();
    co_await openDialog(screen.data());
    Outcome outcome;
    if (screen) {
        outcome.code = screen->controller()->code();
        outcome.keyboardAsked = screen->controller()->keyboardAsked();
        screen->deleteLater();
    }
    co_return outcome;
}
