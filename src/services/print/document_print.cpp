/*
 * Turns a server row into the HTTPS address of a printed report, then either downloads that
 * address as a PDF or opens it in the browser. The builders pass the row's server through
 * reportServer before adding parameters with withParameters, and throw FormatException when the
 * row is unfit. The download and the browser opening accept any QUrl, so they check it again
 * themselves and report failures as BrevantException.
 */
#include "services/print/document_print.h"

#include "platform/http_client.h"
#include "platform/https_only.h"
#include "platform/url_opener.h"
#include "services/client/brevant_exception.h"
#include "support/format_exception.h"

namespace {

const QString &_invalidServer()
{
    static const QString text = QStringLiteral("Servidor de impressão HTTPS inválido.");
    return text;
}

// Names the missing key only; the row's values stay out of the message.
[[noreturn]] void _incomplete(QStringView key)
{
    throw FormatException(QStringLiteral("Resposta de impressão incompleta: ") + key.toString() + u'.');
}

QByteArray _encode(const QString &text)
{
    // Space as "+" after encoding everything but the unreserved characters.
    QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral(" "));
    // A plus sign in the text is already "%2B" here, so the two can't be confused: "A B+C" becomes
    // "A+B%2BC".
    encoded.replace(' ', '+');
    return encoded;
}

// A value of only spaces counts as missing; any other comes back trimmed.
QString _trimmedOr(const Row &row, QStringView key, const QString &fallback)
{
    const QString value = row.value(key).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The debt statement's address: its checks also guard the current-account one.
QUrl _debtUri(const Row &row)
{
    // Checked before the values, so a row with both a bad server and a missing value reports the
    // server.
    const QUrl server = DocumentPrint::reportServer(row);
    PrintParameters parameters{
        {QStringLiteral("m"), QStringLiteral("debt")},
        {QStringLiteral("c"),
         row.value(u"Codigo_Lingua").trimmed().isEmpty() ? QStringLiteral("EN") : row.value(u"Codigo_Lingua")},
    };
    // Query name, then row key. The order is that of the address, and also decides which key is
    // reported when several are blank. The language is left out because it falls back to "EN".
    static const QList<std::pair<QString, QString>> required{
        {QStringLiteral("s"), QStringLiteral("Sessao")},       {QStringLiteral("e"), QStringLiteral("Empresa")},
        {QStringLiteral("p"), QStringLiteral("Pais")},         {QStringLiteral("u"), QStringLiteral("Utilizador")},
        {QStringLiteral("ent"), QStringLiteral("Entidade")},   {QStringLiteral("i"), QStringLiteral("Data_Inicio")},
        {QStringLiteral("f"), QStringLiteral("Data_Fim")},     {QStringLiteral("moeda"), QStringLiteral("Moeda")},
        {QStringLiteral("morada"), QStringLiteral("Morada")},
    };
    for (const auto &[name, key] : required) {
        const QString value = row.value(key).trimmed();
        if (value.isEmpty())
            _incomplete(key);
        parameters.append({name, value});
    }
    return DocumentPrint::withParameters(server, parameters);
}

} // namespace

namespace DocumentPrint {

QUrl reportServer(const Row &row)
{
    QString server = row.value(u"Servidor").trimmed();
    if (!server.contains(u"://"))
        server.prepend(QStringLiteral("https://"));
    const QUrl url(server, QUrl::StrictMode);
    // A path is accepted, but a query isn't: withParameters would replace it without notice.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        throw FormatException(_invalidServer());
    return url;
}

// Replaces the whole query of its own copy of the address. An empty value leaves the bare name:
// a=1 with an empty b gives "a=1&b".
QUrl withParameters(QUrl url, const PrintParameters &parameters)
{
    QByteArray query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += _encode(key);
        if (!value.isEmpty())
            query += '=' + _encode(value);
    }
    // The bytes are already percent-encoded ASCII, so Latin-1 loses nothing. Strict mode reads
    // them as encoded; decoded mode would encode each "%" a second time.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void requireValues(const Row &row, std::initializer_list<QStringView> keys)
{
    // Stops at the first blank key, in the caller's order.
    for (QStringView key : keys) {
        if (row.value(key).trimmed().isEmpty())
            _incomplete(key);
    }
}

} // namespace DocumentPrint

PrintParameters documentPrintParameters(const Row &row)
{
    // The language isn't required, as it has a fallback below. The check trims only for its test;
    // the required values are sent as received.
    DocumentPrint::requireValues(row, {u"Relatorio", u"Empresa", u"Documento", u"Tipo_Documento", u"Pais", u"Sessao"});
    return {
        {QStringLiteral("s"), row.value(u"Sessao")},
        {QStringLiteral("e"), row.value(u"Empresa")},
        {QStringLiteral("t"), row.value(u"Tipo_Documento")},
        {QStringLiteral("d"), row.value(u"Documento")},
        {QStringLiteral("p"), row.value(u"Pais")},
        {QStringLiteral("c"), _trimmedOr(row, u"Codigo_Lingua", QStringLiteral("EN"))},
        {QStringLiteral("r"), row.value(u"Relatorio")},
    };
}

QUrl documentPrintUri(const Row &row)
{
    const QUrl server = DocumentPrint::reportServer(row);
    return DocumentPrint::withParameters(server, documentPrintParameters(row));
}

QUrl debtPrintUri(const Row &row)
{
    return _debtUri(row);
}

QUrl currentAccountPrintUri(const Row &row)
{
    // Called mainly for its checks: the path and the query it built are both replaced below,
    // leaving the scheme, host and port.
    QUrl url = _debtUri(row);
    url.setPath(QStringLiteral("/current-account.aspx"));
    // Only Codigo_Lingua can be blank here, since _debtUri has thrown for the other keys. It gets
    // no "EN" fallback: an empty one is sent as a bare name.
    const auto received = [&row](QStringView key) { return row.value(key, QString()); };
    return DocumentPrint::withParameters(url, {
                                                  {QStringLiteral("Forma"), QStringLiteral("PT_PT_CC.rpt")},
                                                  {QStringLiteral("Output"), QStringLiteral("PDF")},
                                                  {QStringLiteral("Tipo"), QStringLiteral("%")},
                                                  {QStringLiteral("Sessao"), received(u"Sessao")},
                                                  {QStringLiteral("Empresa"), received(u"Empresa")},
                                                  {QStringLiteral("Utilizador"), received(u"Utilizador")},
                                                  {QStringLiteral("Entidade"), received(u"Entidade")},
                                                  {QStringLiteral("Inicio"), received(u"Data_Inicio")},
                                                  {QStringLiteral("Fim"), received(u"Data_Fim")},
                                                  {QStringLiteral("Moeda"), received(u"Moeda")},
                                                  {QStringLiteral("Morada"), received(u"Morada")},
                                                  {QStringLiteral("Codigo_Lingua"), received(u"Codigo_Lingua")},
                                              });
}

// Gives the whole PDF in memory or throws BrevantException. The time limit is the caller's; the
// size limit is pdfByteLimit. The address is checked before a client is made or used.
QCoro::Task<QByteArray> loadDocumentPdf(QUrl url, std::chrono::milliseconds limit, std::shared_ptr<HttpClient> client)
{
    const QString notPdf = QStringLiteral("O servidor não devolveu um PDF válido.");
    // The builders only give https; a caller's own address is held to it too.
    if (url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        throw BrevantException(notPdf, BrevantException::serviceError);
    // A client of its own, on the shared pool: a second print from the same
    // report server reuses the open connection instead of a new handshake.
    if (!client)
        client = std::make_shared<HttpClient>(HttpClient::Pool::shared);
    HttpClient::Response response = co_await client->get(url, {}, limit, DocumentPrint::pdfByteLimit);
    // Closed before the reply is judged, so none of the throws below skips it. This applies to a
    // client handed in by the caller as well.
    client->close();
    using Failure = HttpClient::Response::Failure;
    // The client reports these failures in the response, so they must be ruled out before the
    // status and body mean anything. An oversized reply gets the same text as one that is no PDF.
    switch (response.failure) {
    case Failure::None:
        break;
    case Failure::Timeout:
        throw BrevantException(QStringLiteral("O servidor de impressão não respondeu a tempo."),
                               BrevantException::timeout);
    case Failure::TooLarge:
        throw BrevantException(notPdf, BrevantException::serviceError);
    case Failure::Connection:
    case Failure::UntrustedCertificate:
        // Network texts quote the address (and so the session): a fixed text.
        throw BrevantException(QStringLiteral("Não foi possível contactar o servidor de impressão."),
                               BrevantException::connection);
    }
    // Tested ahead of the status below, which would otherwise report a redirect as an invalid PDF.
    if (HttpsOnly::isRedirect(response.status))
        throw BrevantException(HttpsOnly::redirectedElsewhere(), BrevantException::serviceError);
    // An error page sent with status 200 is caught by its opening bytes. Only "%PDF" is looked
    // for; the rest of the content isn't parsed.
    if (response.status != 200 || response.body.size() < 4 || !response.body.startsWith("%PDF"))
        throw BrevantException(notPdf, BrevantException::serviceError);
    // A member of a local isn't moved implicitly, hence the explicit move.
    co_return std::move(response.body);
}

// A query is allowed here, unlike in reportServer, because a finished print address carries its
// parameters there.
bool isOpenablePrintUri(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty();
}

void openPrintUri(const QUrl &url)
{
    // The order matters: the opener is reached only by an address that passed the check. A refused
    // address and a browser that didn't open give the same message, which leaves the address out.
    if (!isOpenablePrintUri(url) || !UrlOpener::instance()->open(url))
        throw BrevantException(QStringLiteral("Não foi possível abrir o navegador para a impressão."),
                               BrevantException::serviceError);
}
