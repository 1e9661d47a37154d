#pragma once

#include "models/app_config.h"
#include "pos/services/printing/escpos_code_page.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class QImage;

// What the program knows of a printer model: the character table it is
// switched to at the start of every ticket.
struct EscPosProfile {
    QString name;
    EscPosCodePage codePage = EscPosCodePage::wpc1252;

    static EscPosProfile defaultProfile(); // "default": WPC1252
    static EscPosProfile cp858Profile(); // "cp858": for printers without WPC1252
    static QList<EscPosProfile> all();
    static std::optional<EscPosProfile> fromName(const QString &name);

    bool operator==(const EscPosProfile &other) const = default;
};

enum class EscPosAlign { left, center, right };
enum class EscPosFont { a, b }; // b is the small font

// How a line prints. A style sends only what differs from the printer's
// current state; a style without a font keeps the font the previous line set.
struct EscPosStyle {
    bool bold = false;
    EscPosAlign align = EscPosAlign::left;
    std::optional<EscPosFont> font;
    int height = 1; // 1 or 2 (double height, normal width)
    bool codeTable = true; // select the profile's table with the style

    bool operator==(const EscPosStyle &other) const = default;
};

// One column of a row: its width in twelfths of the line.
struct EscPosColumn {
    QString text;
    int width = 12;
    EscPosStyle style;
};

// Writes the ESC/POS byte stream of one ticket, in memory: reset and table
// selection, styled text lines, column rows, rules, feeds, the cut, raster
// images and QR codes (drawn here, printed as raster, so any printer that
// prints images prints them).
class EscPosGenerator {
public:
    explicit EscPosGenerator(PrinterPaperSize paper, EscPosProfile profile = EscPosProfile::defaultProfile());

    PrinterPaperSize paper() const { return _paper; }
    const EscPosProfile &profile() const { return _profile; }
    int paperDots() const; // 576 on 80 mm paper, 384 on 58 mm
    int charsPerLine(EscPosFont font) const; // 48 and 64, or 32 and 42
    int charsPerLine() const { return charsPerLine(_font); }

    // ESC @, then the profile's table (ESC t), so every ticket starts known.
    void reset();
    // The text and a line feed. Characters the table lacks print as their
    // nearest equivalent or "?"; nothing is refused.
    void text(const QString &text, const EscPosStyle &style);
    // Columns whose widths add up to 12, each aligned in its width. A
    // multi-line row continues text that does not fit on following lines; a
    // single-line row cuts it. Throws std::invalid_argument otherwise.
    void row(const QList<EscPosColumn> &columns, bool multiLine);
    // A line of hyphens as wide as the current font fits.
    void rule();
    void feed(int lines); // ESC d n
    // Five lines of feed and a full cut (GS V 0).
    void cut();
    void setAlign(EscPosAlign align);
    // A centred QR code (error correction L) with the module size in dots,
    // made smaller when the code would not fit the paper. Throws
    // PrinterException when the text cannot be encoded.
    void qrCode(const QString &text, int moduleSize);
    // A centred raster image (GS v 0): dark pixels print.
    void image(const QImage &image);

    const QByteArray &bytes() const { return _bytes; }
    QByteArray takeBytes() { return std::move(_bytes); }

    // The bytes of a text for this profile, after the generator's own
    // replacements (’ and ´ to ', » to ", no-break space to space, • to .).
    QByteArray encode(const QString &text) const;

private:
    void _applyStyle(const EscPosStyle &style, bool withAlign);
    void _codeTable();

    PrinterPaperSize _paper;
    EscPosProfile _profile;
    QByteArray _bytes;
    EscPosAlign _align = EscPosAlign::left;
    bool _bold = false;
    EscPosFont _font = EscPosFont::a;
    int _height = 1;
};
