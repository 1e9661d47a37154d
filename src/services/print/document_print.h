#pragma once

#include "models/row.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class HttpClient;

// Reports are drawn by a separate report server: the back end answers a
// print query with one row of parameters, turned here into the address of
// the report page, whose PDF is then downloaded. The address carries the
// signed-in session, so it is never logged nor shown.

// Query parameters of a report address, in the order they are sent.
using PrintParameters = QList<std::pair<QString, QString>>;

// The back-office read handed to print flows: an action and a key text in,
// the reply rows out.
using PrintQuery = std::function<QCoro::Task<RowList>(QString action, QString key)>;

// Report addresses. Each checks `Servidor` first (https, a host, no user
// information, query or fragment; "https://" is put in front of a bare
// host) and throws FormatException "Servidor de impressão HTTPS inválido.";
// a blank required value throws "Resposta de impressão incompleta: <key>.".
QUrl documentPrintUri(const Row &row);
PrintParameters documentPrintParameters(const Row &row);
QUrl debtPrintUri(const Row &row);
QUrl currentAccountPrintUri(const Row &row);

namespace DocumentPrint {

// The accepted report server of a print row, before its path and query are
// set; throws as the address builders do.
QUrl reportServer(const Row &row);
// The address with its query replaced by the parameters: UTF-8, letters,
// digits and "-._~" kept, a space as "+", an empty value as the bare key.
QUrl withParameters(QUrl url, const PrintParameters &parameters);
// The first of the keys whose trimmed value is blank throws
// "Resposta de impressão incompleta: <key>.".
void requireValues(const Row &row, std::initializer_list<QStringView> keys);

inline constexpr std::chrono::seconds pdfTimeLimit{30};
inline constexpr qint64 pdfByteLimit = 64 * 1024 * 1024;

} // namespace DocumentPrint

// Downloads the report's PDF with a client of its own, closed at the end,
// or through `client` when one is given, so that its owner can end the
// download at once by closing it (a failed connection). Only a 200 reply
// whose body begins with "%PDF" counts; otherwise (also a body past 64 MiB)
// BrevantException "O servidor não devolveu um PDF válido."; a reply slower
// than 30 seconds fails with code "TIMEOUT". No failure text quotes the
// address.
QCoro::Task<QByteArray> loadDocumentPdf(QUrl url,
                                        std::chrono::milliseconds limit = DocumentPrint::pdfTimeLimit,
                                        std::shared_ptr<HttpClient> client = {});

// Opens a report or file address in the system browser. Only https with a
// host and without user information; anything else, and a browser that
// cannot be started, throws BrevantException "Não foi possível abrir o
// navegador para a impressão.".
void openPrintUri(const QUrl &url);
// Whether openPrintUri would hand the address over.
bool isOpenablePrintUri(const QUrl &url);
