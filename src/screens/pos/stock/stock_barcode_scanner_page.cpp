/*
 * Builds the stock terminal's scanning page on top of CameraScanPage and ties its widgets to the
 * controller, which holds the state. The quantity field and the chip write to the controller as
 * they are used, and the controller's changed signal runs _refresh, which reads the state back
 * into the chip, the hint and the last-read line. The labels for the hint and the last read start
 * empty, so the constructor ends with a direct call to _refresh.
 */
#include "screens/pos/stock/stock_barcode_scanner_page.h"

#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

// A chip that reads on or off at a glance: filled and ticked when on,
// outlined when off.
QString _chipSheet()
{
    using namespace BvLook;
    // One arg() call fills the three places in a single pass: %1, used twice, colours the text and
    // the outline while off, %2 the fill and border while on, %3 the text while on.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                          " border-radius: 14px; padding: 4px 14px; }"
                          "QPushButton:checked { background: %2; color: %3; border-color: %2; font-weight: 600; }")
        .arg(css(Colour::onDark), css(seed), css(Colour::onDark));
}

} // namespace

StockBarcodeScannerPage::StockBarcodeScannerPage(QWidget *parent)
    : CameraScanPage(BarcodeScanPageController::Kind::stock, parent)
{
    setObjectName(QStringLiteral("stockBarcodeScannerPage"));
    setWindowTitle(_ui("scanProduct"));
    title()->setText(_ui("scanProduct"));
    _exit = new QPushButton(ShippedIcon::icon(QStringLiteral("camera-close")), _ui("exit"), this);
    _exit->setObjectName(QStringLiteral("scanExit"));
    BvLook::setButtonKind(_exit, BvLook::ButtonKind::textOnDark);
    // Neither this button nor the chip takes the focus, so a press on them leaves the keyboard
    // with the quantity field.
    _exit->setFocusPolicy(Qt::NoFocus);
    bar()->insertWidget(1, _exit);

    panelText(_ui("scanProductHelp"));
    auto *row = new QHBoxLayout;
    auto *quantityLabel = new QLabel(_ui("quantity"), this);
    // The controller's text is read just this once. From here on the text flows from the field to
    // the controller, and _refresh leaves the field alone, so typing is not disturbed.
    _quantity = new QLineEdit(controller()->quantityText(), this);
    _quantity->setObjectName(QStringLiteral("scanQuantity"));
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _quantity->setMaximumWidth(160);
    _continuous = new QPushButton(_ui("continuousReading"), this);
    _continuous->setObjectName(QStringLiteral("scanContinuous"));
    _continuous->setCheckable(true);
    _continuous->setFocusPolicy(Qt::NoFocus);
    _continuous->setStyleSheet(_chipSheet());
    row->addWidget(quantityLabel);
    row->addWidget(_quantity);
    row->addWidget(_continuous);
    row->addStretch(1);
    panel()->addLayout(row);
    _readingHint = panelText({});
    _readingHint->setObjectName(QStringLiteral("scanReadingHint"));
    _lastRead = panelText({});
    _lastRead->setObjectName(QStringLiteral("scanLastRead"));

    connect(_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(_quantity, &QLineEdit::textChanged, controller(), &BarcodeScanPageController::setQuantityText);
    connect(_continuous, &QPushButton::toggled, controller(), &BarcodeScanPageController::setContinuous);
    // _refresh ticks the chip, which is itself connected to setContinuous. This does not loop,
    // because setChecked emits toggled only when the tick really changes.
    connect(controller(), &BarcodeScanPageController::changed, this, &StockBarcodeScannerPage::_refresh);
    _refresh();
}

void StockBarcodeScannerPage::_refresh()
{
    const bool continuous = controller()->continuous();
    _continuous->setChecked(continuous);
    // Ticked by the check icon while on, as a chosen chip is.
    _continuous->setIcon(continuous ? ShippedIcon::icon(QStringLiteral("check-white")) : QIcon());
    _continuous->setText(_ui("continuousReading"));
    const PosText t = PosText::current();
    _readingHint->setText(
        continuous ? t.literal(QStringLiteral("Leitura contínua ligada: cada código lido é procurado e enviado logo, "
                                              "com a quantidade acima; o mesmo código, se continuar à frente da "
                                              "câmara, conta de novo a cada 1,2 s."))
                   : t.literal(QStringLiteral("Leitura contínua desligada: o primeiro código lido fecha a página e "
                                              "é enviado com a quantidade acima.")));
    _lastRead->setText(controller()->lastReadMessage());
    // The line is hidden while there is no message, so it takes no room in the panel before a code
    // has been read.
    _lastRead->setVisible(!controller()->lastReadMessage().isEmpty());
}
