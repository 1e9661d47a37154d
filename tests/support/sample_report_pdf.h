/*
 * Draws a PDF into memory with QPainter and returns its bytes, so a test needs no file.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A small report as the report server draws one: one page per text.
inline QByteArray sampleReportPdf(const QStringList &pageTexts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(14);
    painter.setFont(font);
    for (qsizetype i = 0; i < pageTexts.size(); ++i) {
        // The writer starts with a page open, so only later texts need a new one; an empty list
        // still gives one blank page.
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 80), pageTexts[i]);
    }
    // Ending the painter completes the PDF, so it must come before the bytes are returned.
    painter.end();
    return bytes;
}

} // namespace TestSupport
