/*
 * Turns typed or scanned codes into scan results that carry a quantity. Enter in the code field
 * hands its text to the keyboard scanner, and that scanner's reads arrive in _onRead(), as do
 * those of a source given to setScanner(). There the filter decides whether a read counts, and the
 * continuous box decides whether the result is emitted through scanned() or kept for result()
 * while the page closes.
 */
#include "screens/pos/stock/pos_stock_scan_dialog.h"

#include "platform/barcode_scanner.h"
#include "pos/services/stock/stock_replies.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString _ui(const char *key)
{
    return PosText::current().ui(QString::fromLatin1(key));
}

} // namespace

PosStockScanDialog::PosStockScanDialog(QWidget *parent)
    : PosScanFieldDialog(parent), _keyboard(new KeyboardBarcodeScanner(this))
{
    setObjectName(QStringLiteral("posScanFieldDialog"));
    setWindowTitle(_ui("scanProduct"));
    auto *layout = new QVBoxLayout(this);
    auto *help = new QLabel(_ui("scanProductHelp"), this);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    layout->addWidget(help);
    _code = new QLineEdit(this);
    _code->setObjectName(QStringLiteral("scanCode"));
    _code->addAction(ShippedIcon::icon(QStringLiteral("barcode")), QLineEdit::LeadingPosition);
    _code->setPlaceholderText(_ui("scanProduct"));
    layout->addWidget(_code);
    auto *row = new QHBoxLayout;
    auto *quantityLabel = new QLabel(_ui("quantity"), this);
    _quantity = new QLineEdit(QStringLiteral("1"), this);
    _quantity->setObjectName(QStringLiteral("scanQuantity"));
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _continuous = new QCheckBox(_ui("continuousReading"), this);
    _continuous->setObjectName(QStringLiteral("scanContinuous"));
    _continuous->setChecked(true);
    row->addWidget(quantityLabel);
    row->addWidget(_quantity);
    row->addWidget(_continuous);
    layout->addLayout(row);
    _lastRead = new QLabel(this);
    _lastRead->setObjectName(QStringLiteral("scanLastRead"));
    _lastRead->setTextFormat(Qt::PlainText);
    layout->addWidget(_lastRead);
    auto *exit = new QPushButton(ShippedIcon::icon(QStringLiteral("close")), _ui("exit"), this);
    exit->setObjectName(QStringLiteral("scanExit"));
    keepOffKeyboard(exit);
    layout->addWidget(exit, 0, Qt::AlignRight);

    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Every Enter from the reader is one read, the same code again included.
    connect(_code, &QLineEdit::returnPressed, this, [this] {
        // The text is copied first and the field emptied at once, so the next code starts clean:
        // without the clear, 123 followed by 456 would be submitted as 123456.
        const QString typed = _code->text();
        _code->clear();
        _keyboard->submit(typed);
    });
    connect(_keyboard, &BarcodeScanner::read, this, &PosStockScanDialog::_onRead);
    setScanField(_code);
}

void PosStockScanDialog::setScanner(BarcodeScanner *scanner)
{
    connect(scanner, &BarcodeScanner::read, this, &PosStockScanDialog::_onRead);
}

QString PosStockScanDialog::lastReadMessage() const
{
    return _lastRead->text();
}

void PosStockScanDialog::_onRead(const BarcodeRead &read)
{
    // After a single reading is accepted, reads still arriving from either source are dropped, so
    // they cannot replace _result or call accept() again.
    if (_closing)
        return;
    const std::optional<QString> code = _filter.accept(read);
    if (!code)
        return;
    // The quantity is taken at each read, so an edit between two continuous reads counts from the
    // next one on.
    const StockScanResult result{*code, StockReplies::scanQuantity(_quantity->text())};
    if (_continuous->isChecked()) {
        _lastRead->setText(PosText::current().literal(QStringLiteral("Lido ")) + result.code
                           + PosText::current().literal(QStringLiteral(" · qtd. ")) + result.quantity);
        Q_EMIT scanned(result);
        return;
    }
    // Both members are set before accept(), because accept() emits finished() and its listener
    // looks at result() there.
    _closing = true;
    _result = result;
    accept();
}
