/*
 * Builds the common frame of the camera pages and wires it to the controller, which makes the
 * decisions. Button clicks go to the controller, and camera frames go straight from its scanner to
 * the preview. Each changed() signal refreshes the message and the reader button, and
 * closeRequested accepts the dialog. Building the page does not start the camera; that takes a
 * call to startCamera.
 */
#include "screens/pos/shared/camera_scan_page.h"

#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/camera_preview.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

} // namespace

// The controller is a child of the dialog and is created before the body runs, since the
// connections below need it and its scanner.
CameraScanPage::CameraScanPage(BarcodeScanPageController::Kind kind, QWidget *parent)
    : QDialog(parent), _controller(new BarcodeScanPageController(kind, this))
{
    setObjectName(QStringLiteral("cameraScanPage"));
    // Child widgets inherit this palette, which gives the labels and bar buttons light text on the
    // dark ground.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, BvLook::Colour::cameraPage);
    dark.setColor(QPalette::WindowText, BvLook::Colour::onDark);
    dark.setColor(QPalette::ButtonText, BvLook::Colour::onDark);
    setPalette(dark);
    setAutoFillBackground(true);
    // Measured on the parent's top-level window, so the page covers all of it even when the parent
    // is a small widget inside.
    if (parent)
        resize(parent->window()->size());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new QHBoxLayout;
    _bar->setContentsMargins(12, 8, 12, 8);
    _title = new QLabel(this);
    _title->setTextFormat(Qt::PlainText);
    QFont big = _title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    _title->setFont(big);
    // The stretch lets the title take the spare width and pushes the buttons to the right end.
    _bar->addWidget(_title, 1);
    _flash = barButton(QStringLiteral("camera-flash"), _ui("flash"));
    _flash->setObjectName(QStringLiteral("cameraFlash"));
    _switch = barButton(QStringLiteral("camera-switch"), _ui("switchCamera"));
    _switch->setObjectName(QStringLiteral("cameraSwitch"));
    _bar->addWidget(_flash);
    _bar->addWidget(_switch);
    layout->addLayout(_bar);

    _preview = new CameraPreview(this);
    // The picture takes the spare height; the panel below gets no more than its contents need.
    layout->addWidget(_preview, 1);

    auto *panelBox = new QWidget(this);
    // Starts from the dark palette, so only the ground differs and the text stays light.
    QPalette shade = dark;
    shade.setColor(QPalette::Window, BvLook::Colour::cameraPanel);
    panelBox->setPalette(shade);
    panelBox->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(panelBox);
    panelLayout->setContentsMargins(16, 12, 16, 16);
    // The page's own parts first, then what is said about the camera.
    _panel = new QVBoxLayout;
    _panel->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(_panel);
    // Created in the panel box, which panelText later finds through this label's parent.
    _cameraMessage = new QLabel(panelBox);
    _cameraMessage->setTextFormat(Qt::PlainText);
    _cameraMessage->setWordWrap(true);
    _cameraMessage->setObjectName(QStringLiteral("cameraMessage"));
    panelLayout->addWidget(_cameraMessage);
    _keyboard = new QPushButton(ShippedIcon::icon(QStringLiteral("barcode")),
                                PosText::current().literal(QStringLiteral("Usar leitor de teclado")), panelBox);
    _keyboard->setObjectName(QStringLiteral("cameraKeyboard"));
    _keyboard->setStyleSheet(BvLook::buttonSheet());
    panelLayout->addWidget(_keyboard, 0, Qt::AlignLeft);
    layout->addWidget(panelBox);

    connect(_flash, &QToolButton::clicked, _controller, &BarcodeScanPageController::toggleTorch);
    connect(_switch, &QToolButton::clicked, _controller, &BarcodeScanPageController::switchCamera);
    connect(_keyboard, &QPushButton::clicked, _controller, &BarcodeScanPageController::useKeyboardReader);
    connect(_controller->scanner(), &CameraBarcodeScanner::frameShown, _preview, &CameraPreview::showFrame);
    connect(_controller, &BarcodeScanPageController::changed, this, &CameraScanPage::_refreshCamera);
    // The controller has stopped the scanner before it asks, and accept does not emit rejected, so
    // this path needs no further stop.
    connect(_controller, &BarcodeScanPageController::closeRequested, this, &QDialog::accept);
    // Leaving by "Sair", back or Escape stops the camera too.
    connect(this, &QDialog::rejected, _controller->scanner(), &CameraBarcodeScanner::stop);
    // No changed() has come yet, so the first state is set by hand; an empty message and an
    // unneeded reader button start hidden.
    _refreshCamera();
}

CameraScanPage::~CameraScanPage() = default;

void CameraScanPage::startCamera()
{
    _controller->start();
}

// Appends a line below the page's earlier parts and above the camera message. The panel box is its
// parent, so it takes the panel's colours.
QLabel *CameraScanPage::panelText(const QString &text)
{
    auto *label = new QLabel(text, _cameraMessage->parentWidget());
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    _panel->addWidget(label);
    return label;
}

// Creates the button without placing it; the caller adds it to the bar. It takes no focus, so a
// click leaves the keyboard where it was.
QToolButton *CameraScanPage::barButton(const QString &icon, const QString &tooltip)
{
    auto *button = new QToolButton(this);
    button->setIcon(ShippedIcon::icon(icon));
    button->setIconSize({28, 28});
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void CameraScanPage::_refreshCamera()
{
    _cameraMessage->setText(_controller->cameraMessage());
    // Hidden when empty, so the label takes no room in the panel.
    _cameraMessage->setVisible(!_controller->cameraMessage().isEmpty());
    // The reader is offered only while the camera is missing and goes away once the page is
    // closing, so it cannot be chosen twice.
    _keyboard->setVisible(_controller->cameraMissing() && !_controller->closing());
}
