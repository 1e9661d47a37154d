#pragma once

#include "models/row.h"
#include "widgets/cell_buttons_delegate.h"

#include <functional>

// The status and PDF buttons at the right end of a current-account row,
// drawn in its cell by a CellButtonsDelegate (aligned to the cell's right
// end). A row that names no document (opening balances, summary lines)
// gets an empty cell of the same width (48 when not wide). Made from the
// row and the print running whenever the cell is drawn or clicked; it
// holds no state of its own.
class FinanceRowActions {
public:
    using Action = std::function<void()>;
    enum Button { status, pdf };

    // `print` empty: no print can start now (another one runs). `printing`:
    // this row's document is being opened; its PDF button gives way to a
    // spinner.
    FinanceRowActions(Row row, bool wide, bool printing, Action print = {}, Action status = {});

    // The cell's width.
    int width() const;
    // The buttons drawn: none without a document; while printing, the PDF
    // button is busy (its place is the spinner's).
    CellButtons buttons() const;
    // A click on one of buttons(): runs its action when it can act.
    void press(int button) const;

    // The image names shown, for tests: "prohibition", "Marc", "marc_green"
    // (with "-settled" when drawn blue), "document-pdf"; empty without one.
    QString statusImage() const { return _statusImage; }
    QString pdfImage() const { return _pdfImage; }
    bool names() const { return _document; }
    bool printing() const { return _printing; }
    bool pdfEnabled() const;

    // How a cell of this kind is laid out.
    static CellButtonsDelegate::Layout layout();

private:
    Row _row;
    bool _wide;
    bool _printing;
    Action _print;
    Action _status;
    bool _document = false;
    bool _system = false;
    bool _settled = false;
    QString _statusImage;
    QString _pdfImage;
};
