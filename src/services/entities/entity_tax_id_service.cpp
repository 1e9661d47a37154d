/*
 * Decides whether a tax number can be right, first by country rules that need no network, then by
 * a SOAP request to the EU VAT service. validate runs the chain: normalize, locallyValid and
 * isVatArea, then _check, which awaits _request, whose answer _readReply turns into a status. The
 * country rules look at fixed positions, so they need a number that normalize has already cleaned.
 * Calls for the same country and number meet in State's map of running checks, where an entry
 * lasts only until its answer arrives. Network failures and unexpected replies end as the default
 * result, unavailable.
 */
#include "services/entities/entity_tax_id_service.h"

#include "platform/http_client.h"
#include "services/client/xml_request_writer.h"
#include "support/brevant_config.h"
#include "support/shared_task.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <array>

namespace {

Q_LOGGING_CATEGORY(_taxId, "brevant.entity.taxid")

const QString _soapNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString _schemaInstanceNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString _endpointPath = QStringLiteral("/taxation_customs/vies/services/checkVatService");

// The cache is keyed by the pointer, not by the characters, so `pattern` must be a string literal:
// a buffer reused for another pattern would find the expression compiled for the first.
bool _matches(const QString &text, const char *pattern)
{
    // Patterns are few and fixed; each is compiled once.
    static QHash<const char *, QRegularExpression> compiled;
    auto found = compiled.find(pattern);
    if (found == compiled.end())
        found = compiled.insert(pattern, QRegularExpression(QString::fromLatin1(pattern)));
    return found->match(text).hasMatch();
}

// Accepts ASCII digits only, because _digit subtracts '0' and would give nonsense for the digits
// of other scripts.
bool _allDigits(const QString &text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int _digit(const QString &text, qsizetype at)
{
    return text[at].unicode() - u'0';
}

// Weights the first eight digits 9 down to 2; the check digit is 11 minus the sum modulo 11, with
// 10 and 11 written as 0. For 123456789 the sum is 156, 156 % 11 is 2 and 11 - 2 is 9, the last
// digit.
bool _portugal(const QString &n)
{
    if (!_allDigits(n, 9))
        return false;
    // Must come before the check digit: 999999999 would fail it, since its sum of 396 gives a
    // check digit of 0.
    if (n == u"999999990" || n == u"999999999")
        return true;
    if (!QStringView(u"12356789").contains(n[0]))
        return false;
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += _digit(n, i) * (9 - i);
    int check = 11 - sum % 11;
    if (check >= 10)
        check = 0;
    return check == _digit(n, 8);
}

// The Luhn check: every second digit is doubled, less 9 when that passes 9. For 12345678903 the
// sum is 47, so the check digit is (10 - 7) % 10 = 3. The outer % 10 turns a 10 into 0 when the
// sum ends in 0.
bool _italy(const QString &n)
{
    if (!_allDigits(n, 11))
        return false;
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int d = _digit(n, i);
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return (10 - sum % 10) % 10 == _digit(n, 10);
}

bool _belgium(const QString &n)
{
    if (!_allDigits(n, 10))
        return false;
    // The last two digits are 97 minus the first eight modulo 97, so they run from 01 to 97. For
    // 0123456749, 1234567 % 97 is 48 and 97 - 48 is 49. The leading zero counts: nine digits are
    // refused above.
    return n.right(2).toInt() == 97 - n.left(8).toLongLong() % 97;
}

bool _luxembourg(const QString &n)
{
    if (!_allDigits(n, 8))
        return false;
    // For 12345613, 123456 % 89 is 13, the last two digits.
    return n.left(6).toLongLong() % 89 == n.right(2).toInt();
}

bool _spain(const QString &n)
{
    // Eight digits and a letter: the number modulo 23 picks the letter. 12345678 % 23 is 14, which
    // is Z, so 12345678Z passes.
    if (_matches(n, "^\\d{8}[A-Z]$")) {
        static const QString letters = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
        return n[8] == letters[int(n.left(8).toLongLong() % 23)];
    }
    // The forms that begin with a letter are checked by shape alone; their last character is not
    // computed.
    return _matches(n, "^(\\d{8}[A-Z]|[XYZ]\\d{7}[A-Z]|[ABCDEFGHJNPQRSUVW]\\d{7}[0-9A-J])$");
}

// A field of checkVatResponse: empty when nil or only hyphens, dots and blanks.
QString _fieldValue(QXmlStreamReader &reader)
{
    // The attributes are read before the text, because readElementText moves the reader on to the
    // end tag.
    const QStringView nil = reader.attributes().value(_schemaInstanceNamespace, QStringLiteral("nil"));
    const bool isNil = nil == u"true" || nil == u"1";
    const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    if (isNil || _matches(text, "^[-.\\s]*$"))
        return {};
    return text;
}

} // namespace

struct EntityTaxIdService::State {
    std::chrono::milliseconds timeout;
    QUrl endpoint;
    QHash<QString, std::pair<quint64, SharedTask<EntityTaxIdResult>>> running; // by "CC:number"
    // Gives each check its own id, so that _check removes only the entry made for itself.
    quint64 nextId = 0;
};

EntityTaxIdService::EntityTaxIdService(std::chrono::milliseconds timeout, std::optional<QUrl> endpoint)
    : _state(std::make_shared<State>())
{
    _state->timeout = timeout;
    _state->endpoint = endpoint.value_or(defaultEndpoint());
}

QUrl EntityTaxIdService::defaultEndpoint()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setAuthority(BrevantConfig::viesHost());
    url.setPath(_endpointPath);
    return url;
}

QString EntityTaxIdService::countryCode(const QString &country)
{
    const QString code = country.trimmed().toUpper();
    return code == u"GR" ? QStringLiteral("EL") : code;
}

QString EntityTaxIdService::normalize(const QString &country, const QString &number)
{
    static const QRegularExpression separators(QStringLiteral("[\\s.\\-/]"));
    // Separators go before the prefix is looked for, so "p-t 123.456.789" becomes "PT123456789"
    // and then, for PT, "123456789".
    QString n = number.trimmed().toUpper().remove(separators);
    const QString code = countryCode(country);
    if (!code.isEmpty() && n.startsWith(code))
        n.remove(0, code.size());
    if (code == u"EL" && n.startsWith(u"GR"))
        n.remove(0, 2);
    return n;
}

std::optional<bool> EntityTaxIdService::locallyValid(const QString &country, const QString &number)
{
    if (number.trimmed().isEmpty())
        return true;
    const QString n = normalize(country, number);
    // Text made only of separators, or only of the country prefix, is not blank above but
    // normalizes to nothing, and counts as invalid.
    if (n.isEmpty() || !_matches(n, "^[A-Z0-9]+$"))
        return false;
    const QString code = countryCode(country);
    if (code == u"PT")
        return _portugal(n);
    if (code == u"IT")
        return _italy(n);
    if (code == u"BE")
        return _belgium(n);
    if (code == u"LU")
        return _luxembourg(n);
    if (code == u"FR")
        return _matches(n, "^[A-Z0-9]{2}\\d{9}$");
    if (code == u"ES")
        return _spain(n);
    if (code == u"NL")
        return _matches(n, "^\\d{9}B\\d{2}$");
    if (code == u"IE")
        return _matches(n, "^(\\d{7}[A-Z]{1,2}|\\d[A-Z]\\d{5}[A-Z]{2})$");
    if (code == u"AT")
        return _matches(n, "^U?\\d{8}$");
    // No rule is not a failure: validate goes on to the VAT area test for these countries.
    return std::nullopt;
}

RowList EntityTaxIdService::customersWithTaxId(const RowList &rows, const QString &country, const QString &taxId)
{
    const QString wanted = normalize(country, taxId);
    // An empty number would match every customer without one.
    if (wanted.isEmpty())
        return {};
    RowList found;
    for (const Row &row : rows) {
        // Both sides are normalized with the same country, so a row holding "PT 123 456 789"
        // matches a search for "123456789".
        if (normalize(country, row.firstNonBlank({u"Contribuinte", u"VatNumber", u"NIF", u"Nif"})) == wanted)
            found.append(row);
    }
    return found;
}

// Compares exactly, so the code must have gone through countryCode first: "GR" or "pt" is not
// found here.
bool EntityTaxIdService::isVatArea(const QString &countryCode)
{
    static constexpr std::array<const char16_t *, 28> area{
        u"AT", u"BE", u"BG", u"HR", u"CY", u"CZ", u"DK", u"EE", u"FI", u"FR", u"DE", u"EL", u"HU", u"IE",
        u"IT", u"LV", u"LT", u"LU", u"MT", u"NL", u"PL", u"PT", u"RO", u"SK", u"SI", u"ES", u"SE", u"XI"};
    for (const char16_t *member : area) {
        if (countryCode == QStringView(member))
            return true;
    }
    return false;
}

QCoro::Task<EntityTaxIdResult> EntityTaxIdService::validate(QString country, QString number)
{
    if (number.trimmed().isEmpty())
        co_return EntityTaxIdResult{EntityTaxIdStatus::empty};
    // Compares with false on purpose: an empty optional is not equal to false, so a country
    // without a rule passes on, where a plain negation would stop it as invalid.
    if (locallyValid(country, number) == false)
        co_return EntityTaxIdResult{EntityTaxIdStatus::invalid};
    const QString code = countryCode(country);
    if (!isVatArea(code))
        co_return EntityTaxIdResult{EntityTaxIdStatus::unchecked};
    QString n = normalize(country, number);
    if (code == u"PT" && (n == u"999999990" || n == u"999999999"))
        co_return EntityTaxIdResult{EntityTaxIdStatus::checked};
    // Done before the key is built, so "12345678" and "U12345678" share the request
    // "AT:U12345678", and the number echoed in the reply can equal the one sent.
    if (code == u"AT" && !n.startsWith(u'U'))
        n.prepend(u'U');

    std::shared_ptr<State> state = _state;
    const QString key = code + u':' + n;
    std::optional<SharedTask<EntityTaxIdResult>> task;
    if (const auto found = state->running.constFind(key); found != state->running.constEnd()) {
        task = found->second;
    } else {
        const quint64 id = ++state->nextId;
        // If the check has already ended, its own removal has run and found nothing; an entry
        // inserted afterwards would stay and answer later calls with that old result.
        task.emplace([state, key, id, code, n] { return _check(state, key, id, code, n); });
        // A check that ended at once (no request could be made) is not kept.
        if (!task->isDone())
            state->running.insert(key, {id, *task});
    }
    // Waits on the local task, not on the map's entry, which _check erases before it returns.
    EntityTaxIdResult result = co_await task->result();
    co_return result;
}

// The parameters come by value because they are used across a co_await, when the caller's own
// strings may be gone.
QCoro::Task<EntityTaxIdResult> EntityTaxIdService::_check(std::shared_ptr<State> state, QString key, quint64 id,
                                                          QString countryCode, QString number)
{
    EntityTaxIdResult result = co_await _request(state->endpoint, state->timeout, countryCode, number);
    // Looked up only after the wait, since other checks may have changed the map meanwhile.
    // Failures are removed too, so the next call asks again.
    const auto found = state->running.find(key);
    if (found != state->running.end() && found->first == id)
        state->running.erase(found);
    co_return result;
}

QByteArray EntityTaxIdService::_requestBody(const QString &countryCode, const QString &number)
{
    XmlRequestWriter content;
    content.element(u"countryCode", countryCode).element(u"vatNumber", number);
    // The envelope is asked for without a declaration because one is put in front below; a second
    // would make the XML malformed.
    const QString envelope = XmlRequestWriter::soapEnvelopeText(u"checkVat", BrevantConfig::viesTypesNamespace(),
                                                                content, {.declaration = false});
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + envelope.toUtf8();
}

QCoro::Task<EntityTaxIdResult> EntityTaxIdService::_request(QUrl endpoint, std::chrono::milliseconds timeout,
                                                            QString countryCode, QString number)
{
    const QList<HttpClient::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("text/xml")},
        {QByteArrayLiteral("SOAPAction"), QByteArrayLiteral("\"\"")},
        {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")},
    };
    HttpClient::Response response;
    try {
        auto client = std::make_unique<HttpClient>();
        HttpClient::Response answer = co_await client->post(endpoint, _requestBody(countryCode, number), headers,
                                                            timeout);
        response = std::move(answer);
    } catch (const std::exception &error) {
        qCWarning(_taxId) << "VAT check failed:" << error.what();
        // A default result is unavailable, so an exception ends like a missing answer.
        co_return EntityTaxIdResult{};
    }
    if (response.failure != HttpClient::Response::Failure::None) {
        qCInfo(_taxId) << "VAT check: no answer"
                       << (response.failure == HttpClient::Response::Failure::Timeout ? "in time" : "");
        co_return EntityTaxIdResult{};
    }
    co_return _readReply(response.status, response.body, countryCode, number);
}

EntityTaxIdResult EntityTaxIdService::_readReply(int status, const QByteArray &body, const QString &countryCode,
                                                 const QString &number)
{
    const EntityTaxIdResult unavailable;
    if (status != 200)
        return unavailable;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    // Malformed UTF-8 is refused here; the decoder would otherwise only put replacement characters
    // in its place.
    if (decoder.hasError())
        return unavailable;

    const QString typesNamespace = BrevantConfig::viesTypesNamespace();
    QXmlStreamReader reader(text);
    bool inBody = false; // inside the first Body of the envelope
    bool bodySeen = false;
    bool fault = false;
    bool inResponse = false; // inside the first checkVatResponse of that Body
    bool responseSeen = false;
    QHash<QString, QString> fields;
    // The number of open elements: Envelope is 1, Body 2, checkVatResponse 3 and its fields 4.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Counted down first, so a depth of 1 means that a child of the envelope has just
            // closed, and 2 a child of the body.
            --depth;
            if (depth == 1)
                inBody = false;
            else if (depth == 2)
                inResponse = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QStringView name = reader.name();
        const QStringView ns = reader.namespaceUri();
        if (depth == 1) {
            if (name != u"Envelope" || ns != _soapNamespace)
                return unavailable;
        } else if (depth == 2) {
            if (!bodySeen && name == u"Body" && ns == _soapNamespace)
                inBody = bodySeen = true;
        } else if (depth == 3 && inBody) {
            if (name == u"Fault" && ns == _soapNamespace)
                fault = true;
            else if (!responseSeen && name == u"checkVatResponse" && ns == typesNamespace)
                inResponse = responseSeen = true;
        } else if (depth == 4 && inResponse && ns == typesNamespace) {
            const QString field = name.toString();
            QString value = _fieldValue(reader); // reads up to its end tag
            // _fieldValue has consumed the end tag, so the loop will not see it. Without this step
            // the next field would be counted at depth 5 and skipped.
            --depth;
            // The first of repeated fields wins.
            if (!fields.contains(field))
                fields.insert(field, value);
        }
    }
    // The loop also ends on an XML error, such as a reply cut short, so fields already read count
    // only after this test.
    if (reader.hasError() || !bodySeen || fault || !responseSeen)
        return unavailable;
    // An answer about another number is not used; a missing field reads as empty and fails here
    // too.
    if (fields.value(QStringLiteral("countryCode")) != countryCode
        || fields.value(QStringLiteral("vatNumber")) != number)
        return unavailable;
    // A missing or unknown value falls through to unavailable, so it is not mistaken for
    // notRegistered.
    const QString valid = fields.value(QStringLiteral("valid"));
    if (valid == u"false" || valid == u"0")
        return EntityTaxIdResult{EntityTaxIdStatus::notRegistered};
    if (valid == u"true" || valid == u"1")
        return EntityTaxIdResult{EntityTaxIdStatus::checked, fields.value(QStringLiteral("name")),
                                 fields.value(QStringLiteral("address"))};
    return unavailable;
}
