/*
 * Reads a chosen file within the size limit, packs it into upload fields, and checks the links a
 * card opens. Every refusal in read gives the same message, whatever the cause.
 */
#include "services/kanban/kanban_files.h"

#include "services/client/brevant_exception.h"
#include "services/entities/entity_files.h"

#include <QFile>
#include <QFileInfo>

namespace KanbanFiles {

namespace {

BrevantException _refused()
{
    return BrevantException(QStringLiteral("Escolha um ficheiro não vazio até 4 MB."), BrevantException::serviceError);
}

} // namespace

ChosenFile read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > maximumSize)
        throw _refused();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw _refused();
    // Read no more than the limit, in case the file grew since it was checked.
    QByteArray contents = file.read(maximumSize + 1);
    // A failed read also yields an empty array, so it is refused here together with an empty file;
    // one byte past the limit is enough to prove the file too large.
    if (contents.isEmpty() || contents.size() > maximumSize)
        throw _refused();
    return {info.fileName(), std::move(contents)};
}

Row uploadFields(const ChosenFile &file, const QString &description)
{
    return Row{
        {QStringLiteral("Nome_Ficheiro"), file.name},
        {QStringLiteral("Descricao"), description},
        {QStringLiteral("Tipo"), EntityFiles::mediaType(file.name)},
        {QStringLiteral("Conteudo"), QString::fromLatin1(file.contents.toBase64())},
    };
}

QUrl link(const QString &text)
{
    QString address = text.trimmed();
    if (!address.contains(u"://"))
        address = QStringLiteral("https://") + address;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw BrevantException(QStringLiteral("Endereço de ficheiro/link inválido."), BrevantException::serviceError);
    return url;
}

bool onServer(const QUrl &address, const QUrl &server)
{
    // A missing port counts as 443, so an address with ":443" written out matches one without it.
    // User information in the address rules it out, and the path is not compared.
    const auto port = [](const QUrl &url) { return url.port(443); };
    return address.isValid() && address.scheme() == u"https" && server.scheme() == u"https"
        && address.userInfo().isEmpty() && !address.host().isEmpty()
        && address.host().compare(server.host(), Qt::CaseInsensitive) == 0 && port(address) == port(server);
}

} // namespace KanbanFiles
