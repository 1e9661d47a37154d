#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Files and links kept with a kanban card.
namespace KanbanFiles {

// 4 MiB; a file of exactly this size is accepted.
inline constexpr qint64 maximumSize = 4194304;

struct ChosenFile {
    QString name; // without its folder
    QByteArray contents;
};

// Reads the file at `path`, its size checked before anything is read: an
// empty file or one over the limit fails with "Escolha um ficheiro não vazio
// até 4 MB." (BrevantException, "SERVICE_ERROR"), as does one that cannot
// be read.
ChosenFile read(const QString &path);

// The fields of a "File.Add", in the order they are sent.
Row uploadFields(const ChosenFile &file, const QString &description);

// The address a link or stored file opens at: trimmed, "https://" put in
// front when it names no scheme; only http and https with a host. Throws
// BrevantException "Endereço de ficheiro/link inválido." otherwise.
QUrl link(const QString &text);

// Whether an address is on the server itself, over https (its host and
// port): only there is a stored file read back.
bool onServer(const QUrl &address, const QUrl &server);

} // namespace KanbanFiles
