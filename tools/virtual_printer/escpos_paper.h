#pragma once

#include "pos/services/printing/escpos_code_page.h"
#include "pos/services/printing/escpos_generator.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// What a receipt printer would put on paper for an ESC/POS byte stream:
// styled text lines and raster images, one ticket per cut. Understands the
// commands receipt programs send (reset, character tables, alignment,
// emphasis, fonts, sizes, feeds, cuts, GS v 0 images) and skips the rest.

struct PaperRun {
    QString text;
    bool bold = false;
    EscPosFont font = EscPosFont::a;
    int height = 1;
    int width = 1;
};

struct PaperLine {
    EscPosAlign align = EscPosAlign::left;
    QList<PaperRun> runs; // empty for a blank line
    QImage image; // set for a raster line

    bool isImage() const { return !image.isNull(); }
    QString text() const;
};

struct PaperTicket {
    QList<PaperLine> lines;
    bool cut = false; // ended by a cut (else by the end of the stream)

    // The ticket as plain text, each line placed as its alignment puts it
    // on paper `paperDots` wide; images as "[image WxH]".
    QString toText(int paperDots) const;
    // A picture of the paper, text drawn in a monospace font on the
    // printer's character grid, images as sent.
    QImage render(int paperDots) const;
};

namespace EscPosPaper {

QList<PaperTicket> read(const QByteArray &bytes);
// Characters per line of a font on paper `paperDots` wide.
int charsPerLine(EscPosFont font, int paperDots);

} // namespace EscPosPaper
