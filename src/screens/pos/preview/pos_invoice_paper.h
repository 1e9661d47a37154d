#pragma once

#include "pos/models/pos_invoice.h"
#include "texts/pos_document_language.h"

#include <QRect>
#include <QWidget>
#include <memory>

class PosInvoiceSheetLayout;

// An invoice drawn on screen as a white paper with a soft shadow, in the
// order and with the texts of the printed invoice. The 58 mm and the 80 mm
// paper are drawn at the width the page gives; the wider roll differs by
// its larger type, margins, QR code and total separator. Always left to
// right, whatever the interface language.
class PosInvoicePaper : public QWidget {
    Q_OBJECT
public:
    explicit PosInvoicePaper(QWidget *parent = nullptr);
    ~PosInvoicePaper() override;

    void setInvoice(const PosInvoice &invoice, bool narrow, PosDocumentLanguage language);
    bool narrow() const { return _narrow; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The white sheet inside the widget, and the column its content fills.
    QRect paperRect() const;
    QRectF contentRect() const;
    // What is drawn at the current width, relative to contentRect().
    const PosInvoiceSheetLayout &sheet() const;

    // Inner margins of the paper.
    int sideMargin() const { return _narrow ? 26 : 30; }
    static constexpr int topMargin = 24;
    static constexpr int bottomMargin = 26;
    // Room around the paper for its shadow.
    static constexpr int shadow = 6;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<PosInvoiceSheetLayout> _layoutFor(int width) const;
    void _relayout();

    PosInvoice _invoice;
    bool _narrow = true;
    PosDocumentLanguage _language;
    mutable std::unique_ptr<PosInvoiceSheetLayout> _sheet;
    mutable int _sheetWidth = -1;
};
