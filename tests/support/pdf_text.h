#pragma once

#include "test_waits.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// The text of a PDF as `pdftotext -raw` reads it: in the order it was
// written, a line for each line of the page. Empty when it cannot be read.
inline QString pdfText(const QByteArray &pdf)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("page.pdf")));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(pdf);
    file.close();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {"-raw", "-enc", "UTF-8", file.fileName(), "-"});
    if (!text.waitForFinished(waitLimitMs))
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace TestSupport
