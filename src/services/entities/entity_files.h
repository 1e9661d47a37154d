#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// Files kept with an entity: the file chosen for upload, read whole into
// memory within the size limit, its media type, the upload's fields, and the
// link a stored file opens through.
namespace EntityFiles {

// 25 MB of 1,048,576 bytes; a file of exactly this size is accepted.
inline constexpr qint64 maximumSize = 26214400;

struct ChosenFile {
    QString name; // without its folder
    qint64 size = 0;
    QByteArray contents;
};

// The media type for the lower-cased extension of a file name; any other,
// or none, is "application/octet-stream".
QString mediaType(const QString &fileName);

// Reads the file at `path`. Its size is checked before anything is read: an
// empty file or one over the limit fails with "Escolha um ficheiro não vazio
// até 25 MB."; a file that cannot be read fails too. All failures are
// BrevantException, code "SERVICE_ERROR".
ChosenFile read(const QString &path);

// The fields of an "Entity.File.Upload", in the order they are sent.
Row uploadFields(const QString &entityCode, const ChosenFile &file, const QString &description);

// The address a stored file opens at: the row's link ("HL"), trimmed, with
// "https://" put in front when it names no scheme. Only an https address with
// a host and without user information is given.
std::optional<QUrl> link(const Row &fileRow);

} // namespace EntityFiles
