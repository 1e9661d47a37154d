#pragma once

#include <QByteArray>
#include <QSaveFile>

// Writes the bytes into an open QSaveFile and commits it: the file takes its
// name only once every byte reached the disk, and a file that was there
// stays as it was on failure. The last flush is checked here: commit() does
// not see a failure of its own final flush and would report such a file as
// written.
inline bool commitWhole(QSaveFile &file, const QByteArray &bytes)
{
    if (file.isOpen() && file.write(bytes) == bytes.size() && file.flush() && file.commit())
        return true;
    file.cancelWriting();
    return false;
}
