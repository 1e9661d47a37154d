/*
 * Sends one e-mail per call over SMTP with libcurl, without blocking the Qt event loop. send()
 * checks the message and turns it into a Transfer, which owns the curl handle and the lists curl
 * only points to; the driver then runs it on a multi handle shared by the sender's transfers.
 * Socket notifiers and a timer feed events to curl, and when curl reports the end, the waiting
 * coroutine is resumed from the event loop. A result other than success becomes a
 * MailSendException, whose kind comes from curl's code and the server's reply.
 */
#include "platform/curl_mail_sender.h"

#include "platform/curl_library.h"
#include "platform/tls_trust.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <arpa/inet.h>
#include <coroutine>
#include <unordered_map>
#include <utility>

namespace {

// Only called once the sender has opened the library.
const CurlLibrary &_curl()
{
    return *CurlLibrary::open();
}

// ---- Header texts

bool isPrintableAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Header text on one line: each run of control characters, line breaks
// first of all, becomes one space, so no text can start a header of its own.
QString oneLine(const QString &text)
{
    // For example, "a\r\n\tb" holds one run of three control characters and gives "a b"; a run at
    // either end vanishes in the trim.
    QString line;
    line.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        const bool control = c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
        if (control && !inRun)
            line += u' ';
        else if (!control)
            line += c;
        inRun = control;
    }
    return line.trimmed();
}

// Encoded words of RFC 2047 (UTF-8, "B" encoding), each within 75
// characters and never splitting a character.
QByteArray encodedWords(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray words;
    qsizetype at = 0;
    while (at < utf8.size()) {
        // 45 bytes make 60 base64 characters, 72 with the 12 around them. If the cut falls inside
        // a character, the end steps back to its first byte: one ASCII letter and fifteen 3-byte
        // characters are 46 bytes, byte 45 belongs to the last character, so the words take 43 and
        // 3 bytes. Keeping the end beyond `at` makes each round advance.
        qsizetype end = qMin<qsizetype>(at + 45, utf8.size());
        while (end < utf8.size() && end > at + 1 && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;
        // Readers drop the space between two encoded words, so it does not show in the text.
        if (!words.isEmpty())
            words += ' ';
        words += "=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=";
        at = end;
    }
    return words;
}

// Whether the line can go into a header as it is: printable ASCII that
// readers would not take for encoded words.
bool isPlain(const QString &line)
{
    return isPrintableAscii(line) && !line.contains(QStringLiteral("=?"));
}

// Unstructured header text, such as the subject.
QByteArray unstructured(const QString &text)
{
    const QString line = oneLine(text);
    return isPlain(line) ? line.toLatin1() : encodedWords(line);
}

// The display name before an address: a quoted string, or encoded words
// when it is not ASCII.
QByteArray displayName(const QString &name)
{
    const QString line = oneLine(name);
    if (!isPlain(line))
        return encodedWords(line);
    QByteArray quoted = "\"";
    // Quotes and backslashes would end or alter the quoted string, so each gets a backslash: a "b"
    // c becomes "a \"b\" c".
    for (char c : line.toLatin1()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// An address that can stand in the envelope and in the headers as it is.
bool usableAddress(const QString &address)
{
    // Angle brackets, spaces and a second @ are refused because the address is later put between <
    // and > unescaped. A domain without a dot passes. isPrintableAscii also turns away a final
    // line break, which $ alone would let through.
    static const QRegularExpression shape(QStringLiteral("^[^\\s@<>()\\[\\],;:\"\\\\]+@[^\\s@<>()\\[\\],;:\"\\\\]+$"));
    return address.size() <= 254 && isPrintableAscii(address) && shape.match(address).hasMatch();
}

// An IP address literal in its canonical form (IPv6 with its scope, if
// any, and in brackets), as Qt's address parser reads one: unbracketed, the
// IPv4 shorthands too. Empty when the host is no address.
QByteArray addressLiteral(const QString &host)
{
    const QString simple = host.simplified();
    QString address = simple;
    QString scope;
    if (simple.contains(u':')) {
        // The scope is taken off so that QUrl judges the address alone; it is put back after the
        // canonical form.
        const qsizetype percent = simple.lastIndexOf(u'%');
        if (percent >= 0) {
            scope = simple.mid(percent + 1);
            address = simple.left(percent);
        }
    }
    for (const QChar c : address) {
        if (c.unicode() <= u' ' || c.unicode() > u'~')
            return {};
    }
    const bool ip6 = address.contains(u':');
    QUrl url;
    url.setHost(ip6 ? u'[' + address + u']' : address, QUrl::StrictMode);
    const QString canonical = url.isValid() ? url.host() : QString();
    if (canonical.isEmpty())
        return {};
    if (ip6) {
        // The percent sign before a scope has to be escaped inside a URL, so the scope eth0 ends
        // up as %25eth0 before the closing bracket.
        const QString full = scope.isEmpty() ? canonical : canonical + u'%' + scope;
        return "[" + full.toLatin1().replace("%", "%25") + "]";
    }
    // A name stays a name; only an IPv4 address comes back dotted.
    in_addr parsed{};
    return inet_pton(AF_INET, canonical.toLatin1().constData(), &parsed) == 1 ? canonical.toLatin1() : QByteArray();
}

// The host as it goes into the server address; empty when it cannot be one.
QByteArray urlHost(const QString &host)
{
    if (QByteArray literal = addressLiteral(host); !literal.isEmpty())
        return literal;
    // The result goes into the URL as it stands, so the pattern admits no slash, colon, @ or
    // space. One final dot is allowed, an empty label is not, and a name with non-ASCII letters
    // has to come in its ASCII form.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]+(?:\\.[A-Za-z0-9_-]+)*\\.?$"));
    return host.size() <= 253 && name.match(host).hasMatch() ? host.toLatin1() : QByteArray();
}

// The file name as a quoted string when it is printable ASCII, else in
// the extended form of RFC 2231.
QByteArray dispositionHeader(const QString &fileName)
{
    const QString name = oneLine(fileName);
    QByteArray header = "Content-Disposition: attachment";
    if (name.isEmpty())
        return header;
    // For example, é.pdf becomes filename*=UTF-8''%C3%A9.pdf.
    if (!isPrintableAscii(name))
        return header + "; filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
    QByteArray quoted;
    for (char c : name.toLatin1()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return header + "; filename=\"" + quoted + '"';
}

QByteArray contentType(const QByteArray &type)
{
    // The type ends up in a header of the part, so line breaks are flattened here as well.
    const QByteArray line = oneLine(QString::fromLatin1(type)).toLatin1();
    return line.isEmpty() ? QByteArrayLiteral("application/octet-stream") : line;
}

// ---- Transfers

struct Transfer : std::enable_shared_from_this<Transfer> {
    ~Transfer();

    CURL *easy = nullptr;
    curl_mime *mime = nullptr;
    curl_slist *headers = nullptr;
    curl_slist *recipients = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    CURLcode result = CURLE_OK;
    // True from a successful start() until detach(); it tells the destructor whether the multi
    // handle still knows the easy handle.
    bool running = false;
    bool done = false;
    std::coroutine_handle<> waiter;
    // Weak, so that a transfer does not keep the driver alive; send() holds the driver for as long
    // as it runs.
    std::weak_ptr<CurlMultiDriver> driver;
};

// Awaits the end of a transfer.
struct TransferEnd {
    std::shared_ptr<Transfer> transfer;
    bool await_ready() const noexcept { return transfer->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { transfer->waiter = waiter; }
    void await_resume() const noexcept { }
};

} // namespace

// One curl multi handle on the Qt event loop: curl names the sockets to
// watch and when to call it back; socket notifiers and a timer do so.
class CurlMultiDriver : public std::enable_shared_from_this<CurlMultiDriver> {
public:
    CurlMultiDriver()
    {
        // Curl keeps `this` as a plain pointer for both callbacks, so the driver has to stay at
        // one address for its whole life.
        _multi = _curl().multiInit();
        _curl().multiSetopt(_multi, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::_onSocket);
        _curl().multiSetopt(_multi, CURLMOPT_SOCKETDATA, this);
        _curl().multiSetopt(_multi, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::_onTimer);
        _curl().multiSetopt(_multi, CURLMOPT_TIMERDATA, this);
        _timer.setSingleShot(true);
        // CURL_SOCKET_TIMEOUT tells curl that its waiting time is over, rather than that a socket
        // is ready.
        QObject::connect(&_timer, &QTimer::timeout, &_context, [this] { _act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~CurlMultiDriver()
    {
        _timer.stop();
        // Done in the destructor's body, while the members still exist, so that a callback curl
        // makes meanwhile finds its watches and timer.
        _curl().multiCleanup(_multi);
    }

    CurlMultiDriver(const CurlMultiDriver &) = delete;
    CurlMultiDriver &operator=(const CurlMultiDriver &) = delete;

    bool start(Transfer *transfer)
    {
        transfer->driver = weak_from_this();
        // Adding the handle makes curl ask for a timer call, and the work begins when that timer
        // fires on the event loop. The caller thus has time to start waiting before the transfer
        // can end.
        if (_curl().multiAddHandle(_multi, transfer->easy) != CURLM_OK)
            return false;
        transfer->running = true;
        return true;
    }

    void detach(Transfer *transfer)
    {
        _curl().multiRemoveHandle(_multi, transfer->easy);
        transfer->running = false;
    }

private:
    struct Watch {
        QPointer<QSocketNotifier> read;
        QPointer<QSocketNotifier> write;
    };

    static int _onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<CurlMultiDriver *>(self)->_watch(socket, what);
        return 0;
    }

    static int _onTimer(CURLM *, long milliseconds, void *self)
    {
        // A negative time cancels the timer, and a new time replaces the old one. The cap of one
        // day, 86,400,000 ms, keeps the value within an int. Curl must not be called back from
        // inside its own callback, so this only sets the timer and leaves the rest to the event
        // loop.
        QTimer &timer = static_cast<CurlMultiDriver *>(self)->_timer;
        if (milliseconds < 0)
            timer.stop();
        else
            timer.start(int(qMin<long>(milliseconds, 24L * 3600 * 1000)));
        return 0;
    }

    void _watch(curl_socket_t socket, int what)
    {
        // A report replaces the earlier wish for that socket: going from IN to INOUT keeps the
        // read notifier and adds one for writing. REMOVE matches neither test, so both notifiers
        // are switched off before the entry goes.
        Watch &watch = _watches[socket];
        _notify(watch.read, socket, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        _notify(watch.write, socket, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        if (what == CURL_POLL_REMOVE)
            _watches.erase(socket);
    }

    // Curl may stop watching a socket while its notifier is signalling, so
    // a notifier no longer wanted is switched off and deleted later.
    void _notify(QPointer<QSocketNotifier> &notifier, curl_socket_t socket, QSocketNotifier::Type type, bool wanted)
    {
        // A notifier already in the wanted state is left alone, so repeated reports do not connect
        // it twice.
        if (wanted && !notifier) {
            notifier = new QSocketNotifier(qintptr(socket), type, &_context);
            const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            QObject::connect(notifier, &QSocketNotifier::activated, &_context,
                             [this, socket, events] { _act(socket, events); });
        } else if (!wanted && notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    }

    void _act(curl_socket_t socket, int events)
    {
        int running = 0;
        // Curl may call _onSocket and _onTimer during this call, so the watches and the timer can
        // differ afterwards.
        _curl().multiSocketAction(_multi, socket, events, &running);
        int left = 0;
        while (CURLMsg *message = _curl().multiInfoRead(_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // Handle and result are copied out first, because removing the handle in detach()
            // makes the message invalid.
            CURL *easy = message->easy_handle;
            const CURLcode result = message->data.result;
            Transfer *transfer = nullptr;
            _curl().easyGetinfo(easy, CURLINFO_PRIVATE, &transfer);
            detach(transfer);
            transfer->result = result;
            transfer->done = true;
            // The waiting sender goes on later, outside curl's and the
            // notifier's calls, unless it was dropped meanwhile.
            QTimer::singleShot(0, &_context, [weak = transfer->weak_from_this()] {
                if (const auto ended = weak.lock()) {
                    // The handle is taken out before resuming, so the same coroutine cannot be
                    // resumed a second time.
                    if (const auto waiter = std::exchange(ended->waiter, {}))
                        waiter.resume();
                }
            });
        }
    }

    CURLM *_multi = nullptr;
    QObject _context;
    QTimer _timer;
    std::unordered_map<curl_socket_t, Watch> _watches;
};

namespace {

Transfer::~Transfer()
{
    // The order matters: the multi handle has to let go of the easy handle before that is cleaned
    // up, and the easy handle goes before the body and lists it points to. Curl accepts null for
    // those, so a transfer that was only half built can end here too.
    if (running) {
        if (const auto owner = driver.lock())
            owner->detach(this);
    }
    if (easy)
        _curl().easyCleanup(easy);
    _curl().mimeFree(mime);
    _curl().slistFreeAll(headers);
    _curl().slistFreeAll(recipients);
}

[[noreturn]] void fail(MailSendException::Kind kind, const QString &detail)
{
    throw MailSendException(kind, detail);
}

curl_slist *append(curl_slist *list, const QByteArray &line)
{
    // Curl copies the text, so the line may be a temporary. A null list starts a new one, and the
    // caller must go on with the returned pointer.
    curl_slist *grown = _curl().slistAppend(list, line.constData());
    if (!grown) {
        _curl().slistFreeAll(list);
        fail(MailSendException::Kind::Other, QStringLiteral("out of memory"));
    }
    return grown;
}

// The system's authorities stay; those that TlsTrust added join them.
void applyTrust(CURL *easy)
{
    const QByteArray extra = TlsTrust::addedAuthorities();
    if (extra.isEmpty())
        return;
    // The blob takes the place of curl's default file instead of adding to it, so that file's
    // contents are put in front of the additions. The line break keeps the last line of one
    // certificate from running into the first line of the next.
    QByteArray pem;
    char *defaultFile = nullptr;
    if (_curl().easyGetinfo(easy, CURLINFO_CAINFO, &defaultFile) == CURLE_OK && defaultFile) {
        QFile file(QString::fromLocal8Bit(defaultFile));
        if (file.open(QIODevice::ReadOnly))
            pem = file.readAll() + '\n';
    }
    pem += extra;
    // The copy flag lets `pem` go at the end of this function while the handle lives on.
    curl_blob blob{pem.data(), size_t(pem.size()), CURL_BLOB_COPY};
    _curl().easySetopt(easy, CURLOPT_CAINFO_BLOB, &blob);
}

void addTextPart(curl_mime *mime, const QString &text, const char *type)
{
    curl_mimepart *part = _curl().mimeAddpart(mime);
    const QByteArray utf8 = text.toUtf8();
    _curl().mimeData(part, utf8.constData(), size_t(utf8.size()));
    _curl().mimeType(part, type);
    _curl().mimeEncoder(part, "quoted-printable");
}

void buildBody(Transfer &transfer, const MailMessage &message)
{
    // The outer multipart holds the body and, beside it, the attachments. With HTML the body is a
    // multipart of its own holding both texts, the plain one first, because readers show the last
    // form they can handle.
    transfer.mime = _curl().mimeInit(transfer.easy);
    if (message.htmlBody.isEmpty()) {
        addTextPart(transfer.mime, message.plainBody, "text/plain; charset=utf-8");
    } else {
        curl_mime *alternative = _curl().mimeInit(transfer.easy);
        addTextPart(alternative, message.plainBody, "text/plain; charset=utf-8");
        addTextPart(alternative, message.htmlBody, "text/html; charset=utf-8");
        curl_mimepart *part = _curl().mimeAddpart(transfer.mime);
        // From here on the part owns `alternative`, which is freed together with transfer.mime and
        // must not be freed separately.
        _curl().mimeSubparts(part, alternative);
        _curl().mimeType(part, "multipart/alternative");
    }
    for (const MailAttachment &attachment : message.attachments) {
        curl_mimepart *part = _curl().mimeAddpart(transfer.mime);
        _curl().mimeData(part, attachment.bytes.constData(), size_t(attachment.bytes.size()));
        _curl().mimeType(part, contentType(attachment.contentType).constData());
        _curl().mimeEncoder(part, "base64");
        curl_slist *headers = append(nullptr, dispositionHeader(attachment.fileName));
        // The 1 hands the header list to the part, so nothing here frees it.
        _curl().mimeHeaders(part, headers, 1);
    }
}

QByteArray domainOf(const QString &address)
{
    return address.mid(address.lastIndexOf(u'@') + 1).toLatin1();
}

std::shared_ptr<Transfer> makeTransfer(const MailServer &server, const MailMessage &message,
                                       std::chrono::milliseconds connectLimit, std::chrono::milliseconds wholeLimit)
{
    // Server and addresses are checked before a curl handle exists, so bad input fails as
    // InvalidMessage without any connection.
    const QByteArray host = urlHost(server.host.trimmed());
    if (host.isEmpty() || server.port < 1 || server.port > 65535)
        fail(MailSendException::Kind::InvalidMessage, QStringLiteral("unusable SMTP server address"));
    const QString from = message.fromAddress.trimmed();
    const QString to = message.to.trimmed();
    if (!usableAddress(from))
        fail(MailSendException::Kind::InvalidMessage, QStringLiteral("unusable sender address"));
    if (!usableAddress(to))
        fail(MailSendException::Kind::InvalidMessage, QStringLiteral("unusable recipient address"));

    auto transfer = std::make_shared<Transfer>();
    transfer->easy = _curl().easyInit();
    if (!transfer->easy)
        fail(MailSendException::Kind::Other, QStringLiteral("the mail library could not start"));
    CURL *easy = transfer->easy;

    const QByteArray url = QByteArray(server.implicitTls ? "smtps://" : "smtp://") + host + ':'
        + QByteArray::number(server.port);
    _curl().easySetopt(easy, CURLOPT_URL, url.constData());
    _curl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    _curl().easySetopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    _curl().easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate is issued for this host, on top of the check of its
    // chain above.
    _curl().easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    applyTrust(easy);
    // An empty user name means that no login is set up.
    if (!server.userName.isEmpty()) {
        QByteArray user = server.userName.toUtf8();
        QByteArray password = server.password.toUtf8();
        _curl().easySetopt(easy, CURLOPT_USERNAME, user.constData());
        _curl().easySetopt(easy, CURLOPT_PASSWORD, password.constData());
        // Curl keeps its own copy of the string, so this buffer can be overwritten at once.
        password.fill('\0');
    }

    _curl().easySetopt(easy, CURLOPT_MAIL_FROM, ("<" + from.toLatin1() + ">").constData());
    transfer->recipients = append(nullptr, "<" + to.toLatin1() + ">");
    // Curl does not copy this list, nor the header list below, which is why the transfer keeps
    // both until the handle is cleaned up.
    _curl().easySetopt(easy, CURLOPT_MAIL_RCPT, transfer->recipients);

    // Tested after flattening, so a name made only of spaces or line breaks gives a bare address
    // instead of an empty pair of quotes.
    const QByteArray name = oneLine(message.fromName).isEmpty() ? QByteArray() : displayName(message.fromName) + ' ';
    transfer->headers = append(transfer->headers,
                               "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    transfer->headers = append(transfer->headers, "From: " + name + "<" + from.toLatin1() + ">");
    transfer->headers = append(transfer->headers, "To: <" + to.toLatin1() + ">");
    transfer->headers = append(transfer->headers, "Subject: " + unstructured(message.subject));
    transfer->headers = append(transfer->headers,
                               "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
                                   + domainOf(from) + ">");
    _curl().easySetopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    buildBody(*transfer, message);
    _curl().easySetopt(easy, CURLOPT_MIMEPOST, transfer->mime);

    _curl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectLimit.count()));
    // This limit covers the whole transfer, connecting included. To curl a zero here means no
    // limit, while a zero for connecting means its built-in default.
    _curl().easySetopt(easy, CURLOPT_TIMEOUT_MS, long(wholeLimit.count()));
    _curl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Both this buffer and the private pointer refer to the transfer itself, so it must stay in
    // place while the handle is in use. _act() gets from a finished handle back to its transfer
    // through the private pointer.
    _curl().easySetopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    _curl().easySetopt(easy, CURLOPT_PRIVATE, transfer.get());
    return transfer;
}

MailSendException::Kind kindOf(CURLcode result, long reply)
{
    using Kind = MailSendException::Kind;
    switch (result) {
    case CURLE_LOGIN_DENIED:
        return Kind::Authentication;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return Kind::Connection;
    // Running out of either limit, connecting or whole, ends here.
    case CURLE_OPERATION_TIMEDOUT:
        return Kind::Timeout;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return Kind::Tls;
    // A last reply of 550 gives Rejected; 250, or 0 when no reply came, gives Interrupted.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
        // Curl reports a refusal the way it reports a broken line; the
        // server's last reply code tells them apart.
        return reply >= 400 ? Kind::Rejected : Kind::Interrupted;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Kind::InvalidMessage;
    default:
        return Kind::Other;
    }
}

} // namespace

// The driver, and with it libcurl, is made on the first sending.
CurlMailSender::CurlMailSender() = default;

CurlMailSender::~CurlMailSender() = default;

void CurlMailSender::setTimeLimits(std::chrono::milliseconds connect, std::chrono::milliseconds whole)
{
    // Read when a transfer is made, so a sending already under way keeps its old limits.
    _connectLimit = connect;
    _wholeLimit = whole;
}

QCoro::Task<> CurlMailSender::send(MailServer server, MailMessage message)
{
    // Kept until the end, so that the driver outlives this sending even when
    // the sender does not.
    if (!_driver) {
        QString why;
        if (!CurlLibrary::open(&why))
            fail(MailSendException::Kind::Other, QStringLiteral("the mail library is not available: ") + why);
        _driver = std::make_shared<CurlMultiDriver>();
    }
    // Declared before the transfer and so destroyed after it: if the coroutine is dropped midway,
    // the transfer can still detach itself from the driver.
    const std::shared_ptr<CurlMultiDriver> driver = _driver;
    const std::shared_ptr<Transfer> transfer = makeTransfer(server, message, _connectLimit, _wholeLimit);
    if (!driver->start(transfer.get()))
        fail(MailSendException::Kind::Other, QStringLiteral("the mail library refused the transfer"));
    // After this point only locals are used, not the sender's members, since the sender may be
    // gone by the time the coroutine resumes.
    co_await TransferEnd{transfer};
    if (transfer->result == CURLE_OK)
        co_return;
    long reply = 0;
    _curl().easyGetinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &reply);
    // The buffer holds curl's detailed message for this transfer; the general text for the code
    // stands in when it is empty.
    QString detail = QString::fromUtf8(transfer->error).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(_curl().easyStrerror(transfer->result));
    // The reply stays 0 when the server never answered, and the code is then left out; with 550
    // the text ends in "(SMTP 550)".
    if (reply > 0)
        detail += QStringLiteral(" (SMTP %1)").arg(reply);
    fail(kindOf(transfer->result, reply), detail);
}
