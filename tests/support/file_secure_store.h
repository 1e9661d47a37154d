#pragma once

#include "platform/secure_store.h"

#include <QString>

// A secure store kept in one JSON file, for tests where the store must
// outlive a process (a child killed mid-close, then the next start). Every
// call reads the file afresh and every change replaces it whole, so two
// processes sharing the file see each other's writes. Test-only: the file
// is plain text.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(QString path) : _path(std::move(path)) { }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QString &path() const { return _path; }

private:
    QString _path;
};
