#pragma once

#include "models/row.h"

#include <QWidget>
#include <functional>

class BusyIndicator;
class QToolButton;

// The status and PDF buttons at the right end of a current-account row. A
// row that names no document (opening balances, summary lines) gets an
// empty cell of the same width (48 when not wide). Built again whenever the
// grid is; it holds no state of its own.
class FinanceRowActions : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // `print` empty: no print can start now (another one runs).
    FinanceRowActions(Row row, bool wide, bool printing, Action print, Action status, QWidget *parent = nullptr);

    QToolButton *statusButton() const { return _status; }
    QToolButton *pdfButton() const { return _pdf; }
    BusyIndicator *spinner() const { return _spinner; }
    // The image names shown, for tests: "prohibition", "Marc", "marc_green"
    // (with "-settled" when drawn blue), "document-pdf"; empty without one.
    QString statusImage() const { return _statusImage; }
    QString pdfImage() const { return _pdfImage; }

private:
    void _retranslate();

    Row _row;
    QToolButton *_status = nullptr;
    QToolButton *_pdf = nullptr;
    BusyIndicator *_spinner = nullptr;
    QString _statusImage;
    QString _pdfImage;
};
