#include "screens/pos/stock/stock_barcode_scanner_page.h"

#include "texts/pos_text.h"
#include "widgets/bv_look.h"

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

} // namespace

StockBarcodeScannerPage::StockBarcodeScannerPage(QWidget *parent)
    : CameraScanPage(BarcodeScanPageController::Kind::stock, parent)
{
    setObjectName(QStringLiteral("stockBarcodeScannerPage"));
    setWindowTitle(_ui("scanProduct"));
    title()->setText(_ui("scanProduct"));
    _exit = new QPushButton(QIcon(QStringLiteral(":/assets/icons/camera-close.svg")), _ui("exit"), this);
    _exit->setObjectName(QStringLiteral("scanExit"));
    _exit->setFlat(true);
    _exit->setFocusPolicy(Qt::NoFocus);
    bar()->insertWidget(1, _exit);

    panelText(_ui("scanProductHelp"));
    auto *row = new QHBoxLayout;
    auto *quantityLabel = new QLabel(_ui("quantity"), this);
    _quantity = new QLineEdit(controller()->quantityText(), this);
    _quantity->setObjectName(QStringLiteral("scanQuantity"));
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _quantity->setMaximumWidth(160);
    _continuous = new QPushButton(_ui("continuousReading"), this);
    _continuous->setObjectName(QStringLiteral("scanContinuous"));
    _continuous->setCheckable(true);
    _continuous->setFocusPolicy(Qt::NoFocus);
    _continuous->setStyleSheet(BvLook::buttonSheet(true));
    row->addWidget(quantityLabel);
    row->addWidget(_quantity);
    row->addWidget(_continuous);
    row->addStretch(1);
    panel()->addLayout(row);
    _lastRead = panelText({});
    _lastRead->setObjectName(QStringLiteral("scanLastRead"));

    connect(_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(_quantity, &QLineEdit::textChanged, controller(), &BarcodeScanPageController::setQuantityText);
    connect(_continuous, &QPushButton::toggled, controller(), &BarcodeScanPageController::setContinuous);
    connect(controller(), &BarcodeScanPageController::changed, this, &StockBarcodeScannerPage::_refresh);
    _refresh();
}

void StockBarcodeScannerPage::_refresh()
{
    _continuous->setChecked(controller()->continuous());
    _lastRead->setText(controller()->lastReadMessage());
    _lastRead->setVisible(!controller()->lastReadMessage().isEmpty());
}
