/*
 * Turns tickets into ESC/POS commands by appending to one byte buffer, which takeBytes hands over
 * at the end. Call reset first: it puts the printer and the remembered alignment, bold, font and
 * height into the same state, and later calls compare against that memory to send only changes.
 * Text passes through encode into the profile's code page, and rows are padded with spaces to
 * fixed character cells. QR codes and images become one-bit rasters that share the same command
 * builder.
 */
#include "pos/services/printing/escpos_generator.h"

#include "platform/printer_link.h"
#include "platform/qr_encoder_engine.h"

#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr char _esc = 0x1B;
constexpr char _gs = 0x1D;
constexpr char _fs = 0x1C;
// Blank modules on each side of a QR code, so a code 57 modules wide takes 61.
constexpr int _quietModules = 2;

char _alignByte(EscPosAlign align)
{
    switch (align) {
    case EscPosAlign::left:
        return 0;
    case EscPosAlign::center:
        return 1;
    case EscPosAlign::right:
        break;
    }
    return 2;
}

// Words of the text in lines of at most `width` characters; a longer word
// is cut. Always at least one line.
QStringList _wrapColumn(const QString &text, int width)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    QStringList lines;
    QString current;
    for (QString word : words) {
        // Each pass removes width characters, so width must be at least 1 for the loop to end. The
        // pending line is flushed first to keep the words in order.
        while (word.size() > width) {
            if (!current.isEmpty()) {
                lines.append(current);
                current.clear();
            }
            lines.append(word.left(width));
            word = word.mid(width);
        }
        if (word.isEmpty())
            continue;
        if (current.isEmpty())
            current = word;
        else if (current.size() + 1 + word.size() <= width)
            current += u' ' + word;
        else {
            lines.append(current);
            current = word;
        }
    }
    // Blank text still gives one empty line, so its column has a piece to pad.
    if (!current.isEmpty() || lines.isEmpty())
        lines.append(current);
    return lines;
}

// Pads to exactly width bytes, which equal characters because the code pages use one byte each.
// Centring puts the odd space on the right: 4 bytes in a width of 7 get 1 space before and 2
// after.
QByteArray _aligned(const QByteArray &piece, int width, EscPosAlign align)
{
    const QByteArray cut = piece.left(width);
    const qsizetype space = width - cut.size();
    switch (align) {
    case EscPosAlign::left:
        return cut + QByteArray(space, ' ');
    case EscPosAlign::center:
        return QByteArray(space / 2, ' ') + cut + QByteArray(space - space / 2, ' ');
    case EscPosAlign::right:
        break;
    }
    return QByteArray(space, ' ') + cut;
}

// GS v 0: a raster of `height` rows, each `widthBytes` bytes, MSB leftmost.
QByteArray _rasterCommand(const QByteArray &rows, int widthBytes, int height)
{
    QByteArray out;
    out.reserve(rows.size() + 8);
    out.append(_gs).append('v').append('0').append(char(0));
    // Both sizes go low byte first: a height of 300 is sent as 0x2C, 0x01. Rows must hold
    // widthBytes * height bytes, or the printer takes the following commands as picture data.
    out.append(char(widthBytes & 0xFF)).append(char((widthBytes >> 8) & 0xFF));
    out.append(char(height & 0xFF)).append(char((height >> 8) & 0xFF));
    out.append(rows);
    return out;
}

} // namespace

EscPosProfile EscPosProfile::defaultProfile()
{
    return {QStringLiteral("default"), EscPosCodePage::wpc1252};
}

EscPosProfile EscPosProfile::cp858Profile()
{
    return {QStringLiteral("cp858"), EscPosCodePage::cp858};
}

QList<EscPosProfile> EscPosProfile::all()
{
    return {defaultProfile(), cp858Profile()};
}

std::optional<EscPosProfile> EscPosProfile::fromName(const QString &name)
{
    for (const EscPosProfile &profile : all()) {
        // Only the outer blanks of the requested name are ignored; case must match.
        if (profile.name == name.trimmed())
            return profile;
    }
    return std::nullopt;
}

EscPosGenerator::EscPosGenerator(PrinterPaperSize paper, EscPosProfile profile)
    : _paper(paper), _profile(std::move(profile))
{
    _bytes.reserve(4096);
}

int EscPosGenerator::paperDots() const
{
    return _paper == PrinterPaperSize::mm80 ? 576 : 384;
}

int EscPosGenerator::charsPerLine(EscPosFont font) const
{
    // The division drops a partial character: 384 dots in the small font give 42 characters, with
    // 6 dots left over.
    const int dotsPerChar = font == EscPosFont::a ? 12 : 9;
    return paperDots() / dotsPerChar;
}

QByteArray EscPosGenerator::encode(const QString &text) const
{
    // Each replacement swaps one character for one, so text wrapped by length before encoding
    // still fits its column.
    QString replaced = text;
    replaced.replace(u'\u2019', u'\'');
    replaced.replace(u'\u00B4', u'\'');
    replaced.replace(u'\u00BB', u'"');
    replaced.replace(u'\u00A0', u' ');
    replaced.replace(u'\u2022', u'.');
    return EscPosCodePages::encode(replaced, _profile.codePage);
}

void EscPosGenerator::reset()
{
    // ESC @ restores the printer's defaults, so the fields below must be set to match; otherwise
    // _applyStyle would skip commands that are needed. Bytes already in the buffer stay there.
    _bytes.append(_esc).append('@');
    _align = EscPosAlign::left;
    _bold = false;
    _font = EscPosFont::a;
    _height = 1;
    _codeTable();
}

void EscPosGenerator::_codeTable()
{
    _bytes.append(_esc).append('t').append(char(EscPosCodePages::tableNumber(_profile.codePage)));
}

// Sends the command even when the alignment is unchanged; callers that want to save bytes compare
// with _align first.
void EscPosGenerator::setAlign(EscPosAlign align)
{
    _bytes.append(_esc).append('a').append(_alignByte(align));
    _align = align;
}

// Brings the printer from the remembered state to the style. Rows pass withAlign as false because
// they align each cell with spaces, and a printer alignment applies to a whole line.
void EscPosGenerator::_applyStyle(const EscPosStyle &style, bool withAlign)
{
    if (withAlign && style.align != _align)
        setAlign(style.align);
    if (style.bold != _bold) {
        _bytes.append(_esc).append('E').append(char(style.bold ? 1 : 0));
        _bold = style.bold;
    }
    if (style.font && *style.font != _font) {
        _bytes.append(_esc).append('M').append(char(*style.font == EscPosFont::b ? 1 : 0));
        _font = *style.font;
    }
    // GS ! holds the height less one in its low bits, so height 2 sends 1 and the width stays
    // normal.
    const int height = std::clamp(style.height, 1, 8);
    if (height != _height) {
        _bytes.append(_gs).append('!').append(char(height - 1));
        _height = height;
    }
    // FS . leaves the two-byte Kanji mode, in which bytes above 0x7F would be read in pairs
    // instead of as accented letters. It is sent each time since no field tracks it.
    _bytes.append(_fs).append('.');
    if (style.codeTable)
        _codeTable();
}

void EscPosGenerator::text(const QString &text, const EscPosStyle &style)
{
    _applyStyle(style, true);
    _bytes.append(encode(text)).append('\n');
}

void EscPosGenerator::row(const QList<EscPosColumn> &columns, bool multiLine)
{
    int sum = 0;
    for (const EscPosColumn &column : columns)
        sum += column.width;
    // An empty list adds up to 0 and is refused too. The check comes before anything is appended,
    // so a refused row leaves the buffer unchanged.
    if (sum != 12)
        throw std::invalid_argument("Total columns width must be equal to 12");
    // The first column's font, or else the current one, sets the character count for the whole
    // row, so all columns should print in that font.
    EscPosFont font = _font;
    if (!columns.isEmpty() && columns.first().style.font)
        font = *columns.first().style.font;
    const int chars = charsPerLine(font);
    QList<QList<QByteArray>> cells;
    QList<int> widths;
    QList<int> usable;
    int start = 0;
    int cumulative = 0;
    qsizetype lines = 1;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        cumulative += columns[i].width;
        // Ends are computed from the running total so that rounding never loses characters. With
        // 32 characters and widths 1, 4, 6, 1 the ends are 2, 13, 29 and 32; rounding each column
        // alone would fill only 30.
        const int end = chars * cumulative / 12;
        const int width = end - start;
        start = end;
        // Keep a space between columns, as printers leave a gap of dots.
        const int room = i + 1 < columns.size() && width > 1 ? width - 1 : width;
        QList<QByteArray> pieces;
        if (multiLine) {
            for (const QString &piece : _wrapColumn(columns[i].text, room))
                pieces.append(encode(piece).left(room));
        } else {
            pieces.append(encode(columns[i].text).left(room));
        }
        lines = std::max(lines, pieces.size());
        cells.append(pieces);
        widths.append(width);
        usable.append(room);
    }
    for (qsizetype line = 0; line < lines; ++line) {
        // The padding already places the cells, so the printer's own alignment must be left.
        if (_align != EscPosAlign::left)
            setAlign(EscPosAlign::left);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            _applyStyle(columns[i].style, false);
            // A column that has run out of pieces prints as spaces, which keeps the columns after
            // it in place.
            const QByteArray piece = line < cells[i].size() ? cells[i][line] : QByteArray();
            _bytes.append(_aligned(piece, usable[i], columns[i].style.align));
            _bytes.append(QByteArray(widths[i] - usable[i], ' '));
        }
        _bytes.append('\n');
    }
}

void EscPosGenerator::rule()
{
    // The style names no font, so the current one stays and charsPerLine, evaluated afterwards,
    // matches it.
    _applyStyle(EscPosStyle{.codeTable = false}, true);
    _bytes.append(QByteArray(charsPerLine(), '-')).append('\n');
}

void EscPosGenerator::feed(int lines)
{
    _bytes.append(_esc).append('d').append(char(std::clamp(lines, 0, 255)));
}

void EscPosGenerator::cut()
{
    feed(5);
    _bytes.append(_gs).append('V').append(char(0));
}

void EscPosGenerator::qrCode(const QString &text, int moduleSize)
{
    QrEncoderEngine *engine = QrEncoderEngine::instance();
    int width = 0;
    // The result has one byte per module, row by row, and the engine sets width. A missing engine
    // is handled like text it cannot encode.
    const QByteArray dark = engine ? engine->encode(text.toUtf8(), width) : QByteArray();
    if (dark.isEmpty())
        throw PrinterException(QStringLiteral("Não foi possível desenhar o código QR do documento."));
    const int modules = width + 2 * _quietModules;
    // For example, 61 modules on 384 dots allow at most 6 dots each, so a requested 8 becomes 6
    // and the side is 366 dots, or 46 bytes.
    const int module = std::max(1, std::min(moduleSize, paperDots() / modules));
    const int side = modules * module;
    const int widthBytes = (side + 7) / 8;
    QByteArray rows(qsizetype(widthBytes) * side, char(0));
    // Each module row is drawn once and repeated for the module's height.
    for (int y = 0; y < width; ++y) {
        char *first = rows.data() + qsizetype((y + _quietModules) * module) * widthBytes;
        for (int x = 0; x < width; ++x) {
            if (!dark.at(qsizetype(y) * width + x))
                continue;
            // Dot 10 is in byte 1 under mask 0x20. Dots that are never set stay white, which forms
            // the quiet margin.
            for (int px = (x + _quietModules) * module, end = px + module; px < end; ++px)
                first[px / 8] = char(uchar(first[px / 8]) | (0x80 >> (px % 8)));
        }
        for (int dy = 1; dy < module; ++dy)
            memcpy(first + qsizetype(dy) * widthBytes, first, widthBytes);
    }
    setAlign(EscPosAlign::center);
    _bytes.append(_rasterCommand(rows, widthBytes, side));
}

void EscPosGenerator::image(const QImage &image)
{
    // A picture wider than the paper loses its right side; it is not scaled. Its height must fit
    // the two bytes of the raster command.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int width = std::min(gray.width(), paperDots());
    const int widthBytes = (width + 7) / 8;
    QByteArray rows(qsizetype(widthBytes) * gray.height(), char(0));
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *source = gray.constScanLine(y);
        char *line = rows.data() + qsizetype(y) * widthBytes;
        for (int x = 0; x < width; ++x) {
            // A gray value of 127 prints and 128 stays white.
            if (source[x] < 128)
                line[x / 8] = char(uchar(line[x / 8]) | (0x80 >> (x % 8)));
        }
    }
    setAlign(EscPosAlign::center);
    _bytes.append(_rasterCommand(rows, widthBytes, gray.height()));
}
