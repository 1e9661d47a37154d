/*
 * Turns a stream of ESC/POS bytes into tickets, then lays a ticket out as text or as a picture.
 * One forward pass gathers printable bytes, closes them into a run when the style changes, closes
 * runs into a line at a feed, and closes lines into a ticket at a cut or at the end of the data.
 * Alignment and style are parser state that lasts across lines and tickets until a command changes
 * them. Both outputs share the same cell sizes and alignment arithmetic, measured in printer dots.
 */
#include "escpos_paper.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// Added on all four sides of the picture and not part of paperDots, so 576-dot paper gives an
// image 608 pixels wide.
constexpr int _margin = 16;
constexpr int _lineGap = 6;

// The cell width decides the columns: 576 dots hold 48 characters of font a or 64 of font b.
int _charWidth(EscPosFont font)
{
    return font == EscPosFont::a ? 12 : 9;
}

int _charHeight(EscPosFont font)
{
    return font == EscPosFont::a ? 24 : 17;
}

// The parameter may be a number or its ASCII digit, so 1 and '1' both centre.
EscPosAlign _alignOf(uchar n)
{
    switch (n) {
    case 1:
    case '1':
        return EscPosAlign::center;
    case 2:
    case '2':
        return EscPosAlign::right;
    default:
        return EscPosAlign::left;
    }
}

// Keeps a reference to the bytes, so the array must outlive the reader. The position is not
// rewound, so one reader serves one run.
class Reader {
public:
    explicit Reader(const QByteArray &bytes) : _bytes(bytes) { }

    QList<PaperTicket> run();

private:
    // The uchar cast keeps data in 0 to 255, which leaves -1 free to mean the end of the stream.
    int _byte() { return _at < _bytes.size() ? uchar(_bytes[_at++]) : -1; }
    // A little-endian 16-bit number.
    int _word()
    {
        // Two separate statements fix the reading order, low byte first: 0x2C 0x01 gives 300.
        const int low = _byte();
        const int high = _byte();
        return low < 0 || high < 0 ? -1 : low | (high << 8);
    }
    // Stops at the end of the data, so a command cut short simply ends the main loop.
    void _skip(qsizetype count) { _at = std::min(_bytes.size(), _at + count); }
    void _reset()
    {
        _bold = false;
        _font = EscPosFont::a;
        _height = 1;
        _width = 1;
        _align = EscPosAlign::left;
        _page = EscPosCodePage::pc437;
    }
    void _text(char byte)
    {
        // The first character fixes the line's alignment; a later change applies from the next
        // line.
        if (_line.runs.isEmpty() && _pending.isEmpty())
            _line.align = _align;
        _pending.append(byte);
    }
    // Text so far becomes a run in the style it was printed in.
    void _flushRun()
    {
        // Skipping empty text keeps an empty run list meaning a blank line, which the layout code
        // relies on.
        if (_pending.isEmpty())
            return;
        _line.runs.append({EscPosCodePages::decode(_pending, _page), _bold, _font, _height, _width});
        _pending.clear();
    }
    // Call this before changing a style field or the code page, or text already received would
    // take the new one.
    void _styleChange() { _flushRun(); }
    void _endLine()
    {
        _flushRun();
        if (_line.runs.isEmpty())
            _line.align = _align;
        _ticket.lines.append(_line);
        _line = PaperLine();
    }
    void _endTicket(bool cut)
    {
        // Flushing first lets the check below see text that had no line feed, without adding a
        // blank line when there is none.
        _flushRun();
        if (!_line.runs.isEmpty())
            _endLine();
        _ticket.cut = cut;
        // A cut counts even on empty paper, but the end of the stream adds nothing when no lines
        // follow the last cut.
        if (!_ticket.lines.isEmpty() || cut)
            _tickets.append(_ticket);
        _ticket = PaperTicket();
    }
    void _escape();
    void _groupSeparator();

    const QByteArray &_bytes;
    qsizetype _at = 0;
    QList<PaperTicket> _tickets;
    PaperTicket _ticket;
    PaperLine _line;
    QByteArray _pending;
    bool _bold = false;
    EscPosFont _font = EscPosFont::a;
    int _height = 1;
    int _width = 1;
    EscPosAlign _align = EscPosAlign::left;
    EscPosCodePage _page = EscPosCodePage::pc437;
};

QList<PaperTicket> Reader::run()
{
    // Each handler consumes its own parameters, so the position is at the next command or
    // character when it returns.
    while (_at < _bytes.size()) {
        const uchar byte = uchar(_bytes[_at++]);
        switch (byte) {
        case 0x1B:
            _escape();
            break;
        case 0x1D:
            _groupSeparator();
            break;
        case 0x1C: // FS: Kanji on/off and friends take no text
            _skip(1);
            break;
        case '\n':
            _endLine();
            break;
        case '\t':
            _text(' ');
            break;
        default:
            // Other control bytes are dropped, so CR LF ends one line. Bytes from 0x80 up stay for
            // the code page to decode.
            if (byte >= 0x20)
                _text(char(byte));
            break;
        }
    }
    _endTicket(false);
    return _tickets;
}

void Reader::_escape()
{
    const int command = _byte();
    switch (command) {
    case '@':
        _styleChange();
        _reset();
        break;
    case 't': {
        _styleChange();
        _page = EscPosCodePages::fromTableNumber(_byte()).value_or(EscPosCodePage::pc437);
        break;
    }
    case 'a':
        _align = _alignOf(uchar(_byte()));
        if (_line.runs.isEmpty() && _pending.isEmpty())
            _line.align = _align;
        break;
    case 'E':
        _styleChange();
        _bold = _byte() & 1;
        break;
    case 'M':
        _styleChange();
        _font = (_byte() & 1) ? EscPosFont::b : EscPosFont::a;
        break;
    // One byte sets four properties at once: 0x38 means font a, bold, double height and double
    // width.
    case '!': {
        _styleChange();
        const int mode = _byte();
        _font = (mode & 0x01) ? EscPosFont::b : EscPosFont::a;
        _bold = mode & 0x08;
        _height = (mode & 0x10) ? 2 : 1;
        _width = (mode & 0x20) ? 2 : 1;
        break;
    }
    case 'd': {
        // Ending the current line counts as the first feed, so 3 after some text gives that line
        // and two blank ones.
        const int lines = std::max(0, _byte());
        _endLine();
        for (int i = 1; i < lines; ++i)
            _endLine();
        break;
    }
    case 'J':
        _skip(1);
        _endLine();
        break;
    case '$':
        _skip(2);
        break;
    // These have no effect on the result, but their parameter must be consumed or it could print:
    // a line spacing of 60 would appear as '<'.
    case '-':
    case '3':
    case 'G':
    case 'R':
    case 'r':
    case 'U':
    case 'c':
        _skip(1);
        break;
    default:
        break;
    }
}

void Reader::_groupSeparator()
{
    const int command = _byte();
    switch (command) {
    case 'V': {
        const int mode = _byte();
        // These two modes carry an extra feed byte before the cut.
        if (mode == 65 || mode == 66)
            _skip(1);
        _endTicket(true);
        break;
    }
    case '!': {
        _styleChange();
        // The low half is height and the high half width, each stored less one, so 0x11 is double
        // both ways. Clamping a missing byte to 0 gives normal size instead of 16 times.
        const int size = std::max(0, _byte());
        _height = (size & 0x0F) + 1;
        _width = ((size >> 4) & 0x0F) + 1;
        break;
    }
    case 'v': {
        _skip(2); // '0' and the mode
        const int widthBytes = _word();
        const int height = _word();
        // Checked before any copying, in qsizetype because two 16-bit sizes can overflow an int
        // when multiplied. On failure the rest of the stream is dropped, since pixels could not be
        // told from commands.
        if (widthBytes <= 0 || height <= 0 || _at + qsizetype(widthBytes) * height > _bytes.size()) {
            _at = _bytes.size();
            break;
        }
        QImage image(widthBytes * 8, height, QImage::Format_Mono);
        image.setColor(0, qRgb(255, 255, 255));
        image.setColor(1, qRgb(0, 0, 0));
        // Copied row by row because QImage pads each row to 4 bytes: 9 bytes of data occupy 12.
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), _bytes.constData() + _at + qsizetype(y) * widthBytes, widthBytes);
        _at += qsizetype(widthBytes) * height;
        // Text still waiting on the line goes above the image.
        if (!_line.runs.isEmpty() || !_pending.isEmpty())
            _endLine();
        PaperLine line;
        line.align = _align;
        line.image = image;
        _ticket.lines.append(line);
        break;
    }
    // After the function byte comes a 16-bit length, so the whole block can be skipped without
    // knowing the function.
    case '(': {
        _skip(1);
        _skip(std::max(0, _word()));
        break;
    }
    case 'B':
    case 'h':
    case 'w':
    case 'H':
    case 'f':
    case 'b':
        _skip(1);
        break;
    case 'L':
    case 'W':
        _skip(2);
        break;
    default:
        break;
    }
}

int _lineWidthDots(const PaperLine &line)
{
    int dots = 0;
    for (const PaperRun &run : line.runs)
        dots += int(run.text.size()) * _charWidth(run.font) * run.width;
    return dots;
}

int _lineHeightDots(const PaperLine &line)
{
    // Images get no gap, so a picture sent in several strips joins without seams.
    if (line.isImage())
        return line.image.height();
    int height = _charHeight(EscPosFont::a);
    if (!line.runs.isEmpty()) {
        height = 0;
        for (const PaperRun &run : line.runs)
            height = std::max(height, _charHeight(run.font) * run.height);
    }
    return height + _lineGap;
}

// Centring 240 dots on 576 gives 168. Content as wide as the paper or wider starts at 0, so the
// offset is not negative.
int _offset(EscPosAlign align, int used, int paperDots)
{
    if (used >= paperDots)
        return 0;
    switch (align) {
    case EscPosAlign::left:
        return 0;
    case EscPosAlign::center:
        return (paperDots - used) / 2;
    case EscPosAlign::right:
        break;
    }
    return paperDots - used;
}

} // namespace

QString PaperLine::text() const
{
    QString out;
    for (const PaperRun &run : runs)
        out += run.text;
    return out;
}

QString PaperTicket::toText(int paperDots) const
{
    QStringList out;
    for (const PaperLine &line : lines) {
        if (line.isImage()) {
            out.append(QStringLiteral("[image %1x%2]").arg(line.image.width()).arg(line.image.height()));
            continue;
        }
        const EscPosFont font = line.runs.isEmpty() ? EscPosFont::a : line.runs.first().font;
        const int charWidth = _charWidth(font);
        // At least one column, or the wrapping loop would not shorten the text and would not end.
        const int columns = std::max(1, paperDots / charWidth);
        QString text = line.text();
        // Long lines wrap on paper as the printer would.
        while (text.size() > columns) {
            out.append(text.left(columns));
            text = text.mid(columns);
        }
        const int used = int(text.size()) * charWidth;
        // Ten centred characters of font a use 120 dots, leaving an offset of 228, which is 19
        // spaces.
        const int pad = _offset(line.align, used, paperDots) / charWidth;
        out.append(QString(pad, u' ') + text);
    }
    for (QString &line : out) {
        while (line.endsWith(u' '))
            line.chop(1);
    }
    return out.join(u'\n') + u'\n';
}

QImage PaperTicket::render(int paperDots) const
{
    int height = 2 * _margin;
    for (const PaperLine &line : lines)
        height += _lineHeightDots(line);
    QImage paper(paperDots + 2 * _margin, std::max(height, 2 * _margin + 1), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont base(QStringLiteral("monospace"));
    base.setStyleHint(QFont::Monospace);
    int y = _margin;
    for (const PaperLine &line : lines) {
        const int lineHeight = _lineHeightDots(line);
        if (line.isImage()) {
            const int x = _margin + _offset(line.align, line.image.width(), paperDots);
            painter.drawImage(x, y, line.image);
            y += lineHeight;
            continue;
        }
        int x = _margin + _offset(line.align, _lineWidthDots(line), paperDots);
        // Runs of different heights share the bottom of the line, above the gap.
        const int baseline = y + lineHeight - _lineGap;
        for (const PaperRun &run : line.runs) {
            QFont font = base;
            font.setPixelSize(_charHeight(run.font) - 4);
            font.setBold(run.bold);
            const QFontMetricsF metrics(font);
            const qreal advance = std::max<qreal>(1, metrics.horizontalAdvance(u'M'));
            // Scaling maps the font's own advance onto the printer's cell, so columns match
            // whatever monospace font is found.
            const qreal cell = _charWidth(run.font) * run.width;
            painter.save();
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.translate(x, baseline - metrics.descent() * run.height);
            painter.scale(cell / advance, run.height);
            // Drawn one character at a time so that a glyph of another width cannot shift those
            // after it.
            for (qsizetype i = 0; i < run.text.size(); ++i)
                painter.drawText(QPointF(i * advance, 0), QString(run.text[i]));
            painter.restore();
            x += int(run.text.size() * cell);
        }
        y += lineHeight;
    }
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(0, 0, paper.width() - 1, paper.height() - 1);
    // The painter must finish before the image it draws on is returned.
    painter.end();
    return paper;
}

namespace EscPosPaper {

QList<PaperTicket> read(const QByteArray &bytes)
{
    return Reader(bytes).run();
}

int charsPerLine(EscPosFont font, int paperDots)
{
    return paperDots / _charWidth(font);
}

} // namespace EscPosPaper
