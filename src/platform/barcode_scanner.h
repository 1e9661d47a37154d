#pragma once

#include <QObject>
#include <QStringList>

// One read of a barcode source: the codes seen in one camera frame, or one
// code a keyboard reader typed and ended with Enter.
struct BarcodeRead {
    QStringList codes;
    bool typed = false;

    bool operator==(const BarcodeRead &other) const = default;
};

// Where reads come from. The keyboard reader is the one this device has; a
// camera source can take its place later.
class BarcodeScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BarcodeScanner() override;

Q_SIGNALS:
    void read(const BarcodeRead &read);
};

// A reader that types like a keyboard: each submitted text is one read.
class KeyboardBarcodeScanner : public BarcodeScanner {
    Q_OBJECT
public:
    using BarcodeScanner::BarcodeScanner;
    void submit(const QString &typed);
};

// For tests: frames and typed codes handed in by hand.
class InMemoryBarcodeScanner : public BarcodeScanner {
    Q_OBJECT
public:
    using BarcodeScanner::BarcodeScanner;
    void frame(const QStringList &codes) { Q_EMIT read({codes, false}); }
    void typed(const QString &code) { Q_EMIT read({{code}, true}); }
};
