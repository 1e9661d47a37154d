/*
 * Prepares a file for upload to an entity and checks the link of a stored one. A path goes through
 * read, which throws when the file cannot be used, and the result goes to uploadFields, which adds
 * the media type and encodes the contents. link stands apart and answers a bad address with no
 * value.
 */
#include "services/entities/entity_files.h"

#include "services/client/brevant_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// The limit is spelled out in the message, so changing maximumSize means changing this text too.
BrevantException _sizeRefused()
{
    return BrevantException(QStringLiteral("Escolha um ficheiro não vazio até 25 MB."), BrevantException::serviceError);
}

} // namespace

namespace EntityFiles {

QString mediaType(const QString &fileName)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
    };
    // The last dot decides: "a.tar.gz" looks up "gz" and gets the general type, as does a name
    // without a dot.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return types.value(extension, QStringLiteral("application/octet-stream"));
}

ChosenFile read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw BrevantException(QStringLiteral("Não foi possível ler o ficheiro."), BrevantException::serviceError);
    const qint64 size = info.size();
    // Checked before opening, so an oversized file is not loaded; exactly maximumSize is accepted.
    if (size <= 0 || size > maximumSize)
        throw _sizeRefused();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BrevantException(QStringLiteral("Não foi possível ler o ficheiro."), BrevantException::serviceError);
    // One byte past the limit tells a file that grew since it was measured.
    QByteArray contents = file.read(maximumSize + 1);
    // A failed read also returns nothing and ends here.
    if (contents.isEmpty() || contents.size() > maximumSize)
        throw _sizeRefused();
    // Braces evaluate left to right, so the size is taken before the contents are moved away.
    return {info.fileName(), contents.size(), std::move(contents)};
}

Row uploadFields(const QString &entityCode, const ChosenFile &file, const QString &description)
{
    // The size counts raw bytes, not the longer Base64 text: 3 bytes are sent as 4 characters.
    return Row{
        {QStringLiteral("Entidade"), entityCode},
        {QStringLiteral("Nome_Ficheiro"), file.name},
        {QStringLiteral("Descricao"), description},
        {QStringLiteral("Tipo_Ficheiro"), mediaType(file.name)},
        {QStringLiteral("Tamanho_Ficheiro"), QString::number(file.contents.size())},
        {QStringLiteral("Conteudo"), QString::fromLatin1(file.contents.toBase64())},
    };
}

std::optional<QUrl> link(const Row &fileRow)
{
    QString text = fileRow.value(u"HL").trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace EntityFiles
