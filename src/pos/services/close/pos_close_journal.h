#pragma once

#include "platform/secure_store.h"

#include <QString>
#include <memory>

// The close journal could not be read or written. A secure-store failure
// too, so a caller that keeps a close from going for one keeps it for
// both; its own text says which it was.
class PosCloseJournalException : public SecureStoreException {
public:
    PosCloseJournalException(QString path, QString cause);
    const QString &path() const { return _path; }
    const QString &cause() const { return _cause; } // the file's own words
    // What the user is told (Portuguese source): "{p0}" the file, "{p1}" the cause.
    static QString text();

private:
    QString _path;
    QString _cause;
};

// Where a close is recorded when the secure store fails, so that a close
// that leaves the device is never unrecorded: one file in the program's
// data folder, readable by the user alone, holding the same keys and
// entries the secure store would. Each read takes the file afresh and each
// change replaces it whole (written beside it, then renamed), so a crash
// leaves the old file or the new one, never half of one. A file that does
// not read is an error, never taken as empty: it may hold a close.
class PosCloseJournal : public SecureStore {
public:
    explicit PosCloseJournal(QString path);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QString &path() const { return _path; }

    // The journal at the current path.
    static std::shared_ptr<SecureStore> instance();
    // "pos-close-journal.json" in the program's data folder, unless
    // `setPath` named another file.
    static QString currentPath();
    // Tests give each program a journal of its own; empty: the default.
    static void setPath(QString path);

private:
    QString _path;
};
