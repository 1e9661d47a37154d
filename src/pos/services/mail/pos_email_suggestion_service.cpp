/*
 * Gathers the e-mail addresses to offer for a customer and keeps a typed one on the device for the
 * next time. resolve asks the sources in turn through PosEmailLookups and puts what they give into
 * a collector that drops repeats. Its result is later handed to rememberManualEmail, which relies
 * on the tax number and the entityFound flag in it. The two also share the list in
 * PreferenceStore: one writes it under the normalised tax number, the other reads it back.
 */
#include "pos/services/mail/pos_email_suggestion_service.h"

#include "platform/preference_store.h"
#include "pos/services/transport/pos_service.h"
#include "pos/services/customers/pos_customer_service.h"
#include "pos/services/mail/pos_mail_service.h"
#include "pos/services/transport/pos_reply_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QtDebug>
#include <initializer_list>

namespace {

// Documents escaped in a reply are read down to this level.
constexpr int _deepestDocument = 3;

const QString &_addressPattern()
{
    static const QString pattern = QStringLiteral(
        "[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+");
    return pattern;
}

// Looks at the digits alone, so "PT999999990" is turned down just like "999999990", and so is a
// text without digits. Neither the length nor a check digit is tested.
bool _hasRealVat(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return !digits.isEmpty() && digits != u"999999990";
}

// The first child whose name equals one of the names, ignoring case; its
// trimmed text.
QString _first(const Row &row, std::initializer_list<QStringView> names)
{
    // The row's order wins over the order of the names, so the earliest matching child is taken
    // even when its text is empty.
    for (const auto &[name, text] : row) {
        for (QStringView wanted : names) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                return text.trimmed();
        }
    }
    return QString();
}

QStringList _scan(const QString &text)
{
    static const QRegularExpression address(_addressPattern());
    QStringList found;
    for (auto match = address.globalMatch(text); match.hasNext();) {
        const QString candidate = match.next().captured(0).trimmed();
        // The pattern puts no limit on the total length; this check does.
        if (isValidEmailAddress(candidate))
            found.append(candidate);
    }
    return found;
}

// The trimmed texts of the elements whose name holds "mail", in document
// order, with those of the documents escaped in the reply read where they
// stand, three levels down at most; none when the reply does not read.
std::optional<QStringList> _mailTexts(const QString &reply)
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r = PosReplyReader::asWritten();
        r.row = [](const PosReplyReader::Element &element) -> std::optional<Row> {
            // The name is lowered first, so "E_Mail" and "EmailAddress" both count.
            if (!element.name.toString().toLower().contains(u"mail"))
                return std::nullopt;
            return Row{{QStringLiteral("text"), element.text.trimmed().toString()}};
        };
        r.carries = PosReplyReader::carriesAnyDocument;
        r.rowsCarry = true;
        r.deepest = _deepestDocument;
        r.failure = PosReplyReader::Failure::reported;
        return r;
    }();
    const PosReplyReader::Result read = PosReplyReader::read(reply, reading);
    // No value and an empty list mean different things to emailsFromXmlResponse: the first makes
    // it scan the raw reply, the second says that the XML has no such element.
    if (read.end == PosReplyReader::End::notXml)
        return std::nullopt;
    QStringList texts;
    for (const Row &row : read.rows)
        texts.append(row.value(u"text"));
    return texts;
}

// Addresses in the order found; the first of each address (ignoring case)
// names it.
class EmailCandidateCollector {
public:
    void add(const QString &email, const QString &source)
    {
        const QString address = email.trimmed();
        if (!isValidEmailAddress(address) || _taken.contains(address.toLower()))
            return;
        _taken.insert(address.toLower());
        _candidates.append({address, source});
    }
    void addAll(const QStringList &emails, const QString &source)
    {
        for (const QString &email : emails)
            add(email, source);
    }
    const QList<PosEmailCandidate> &candidates() const { return _candidates; }

private:
    QList<PosEmailCandidate> _candidates;
    // Lower-case forms of the addresses in _candidates; both must grow together.
    QSet<QString> _taken;
};

// A failed look-up is logged and gives an empty list, so resolve can carry on with its other
// sources. The shared pointer is taken by value to keep the look-ups alive across the suspension.
QCoro::Task<QStringList> _entityEmails(std::shared_ptr<PosEmailLookups> lookups, QString entityCode)
{
    QStringList emails;
    try {
        QStringList found = co_await lookups->readEntityDetail(entityCode);
        emails = std::move(found);
    } catch (const std::exception &error) {
        qWarning("e-mail suggestions: entity %s not read: %s", qPrintable(entityCode), error.what());
    }
    co_return emails;
}

// The code of the customer whose tax number is exactly `vat`; empty when
// none is, or when the search fails.
QCoro::Task<QString> _findEntityByVat(std::shared_ptr<PosEmailLookups> lookups, QString vat)
{
    RowList rows;
    try {
        RowList found = co_await lookups->searchEntities(vat);
        rows = std::move(found);
    } catch (const std::exception &error) {
        qWarning("e-mail suggestions: customer search failed: %s", error.what());
    }
    for (const Row &row : std::as_const(rows)) {
        // The search may return customers that merely resemble the number, so the row's own is
        // normalised and compared in full: "123 456 789" equals "123456789", but "PT123456789"
        // does not. The first match ends the search, even if its code is empty.
        if (normalizeVat(_first(row, {u"Contribuinte", u"VatNumber", u"NIF", u"Nif"})) == vat)
            co_return _first(row, {u"Entidade", u"Entity", u"Numero"});
    }
    co_return QString();
}

QCoro::Task<QStringList> _documentHistoryEmails(std::shared_ptr<PosEmailLookups> lookups, QString vat)
{
    QStringList emails;
    try {
        QStringList found = co_await lookups->searchDocumentEmailsByVat(vat);
        emails = std::move(found);
    } catch (const std::exception &error) {
        qWarning("e-mail suggestions: ticket addresses not read: %s", error.what());
    }
    co_return emails;
}

QStringList _decodeList(const std::optional<QString> &stored)
{
    QStringList emails;
    if (!stored)
        return emails;
    // Text that is not valid JSON, or not an array, yields an empty array, so a damaged entry
    // reads as nothing remembered.
    for (const QJsonValue &value : QJsonDocument::fromJson(stored->toUtf8()).array()) {
        if (value.isString())
            emails.append(value.toString());
    }
    return emails;
}

} // namespace

bool isValidEmailAddress(const QString &text)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(_addressPattern()));
    const QString address = text.trimmed();
    // Blanks around the address are accepted because the trimmed copy is tested; a caller that
    // keeps the text has to trim it itself, as add and rememberManualEmail do.
    return !address.isEmpty() && address.size() <= 254 && whole.match(address).hasMatch();
}

// Letters keep their case and a country prefix stays, so "PT123456789" and "123456789" are
// different numbers both for the customer match and for the storage key.
QString normalizeVat(const QString &text)
{
    QString vat;
    for (QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            vat += c;
    }
    return vat;
}

QStringList emailsFromXmlResponse(const QString &reply)
{
    QStringList found;
    if (const std::optional<QStringList> texts = _mailTexts(reply)) {
        for (const QString &text : *texts)
            found += _scan(text);
    } else {
        // Reached when the reply is not XML; the addresses are then picked from anywhere in the
        // text, whatever surrounds them.
        found = _scan(reply);
    }
    QStringList unique;
    QSet<QString> seen;
    for (const QString &email : std::as_const(found)) {
        // Compares without regard to case and keeps the spelling found first, in the order found.
        if (!seen.contains(email.toLower())) {
            seen.insert(email.toLower());
            unique.append(email);
        }
    }
    return unique;
}

QCoro::Task<PosEmailSuggestionResult> PosEmailSuggestionService::resolve(std::shared_ptr<PosEmailLookups> lookups,
                                                                         QString userName, QString customerVat)
{
    PosEmailSuggestionResult result;
    result.vat = normalizeVat(customerVat);
    EmailCandidateCollector collector;
    // The order of the sources sets the order of the candidates and, for an address found twice,
    // which source it shows.
    collector.add(userName, PosEmailSource::user);
    const QStringList entityZero = co_await _entityEmails(lookups, QStringLiteral("0"));
    collector.addAll(entityZero, PosEmailSource::entityZero);
    // Without a real tax number the search ends here with entityFound false, and
    // rememberManualEmail applies the same test before storing.
    if (_hasRealVat(result.vat)) {
        const QString found = co_await _findEntityByVat(lookups, result.vat);
        const QString code = found.trimmed();
        // Code "0" does not count as a customer record: its addresses were already collected
        // above, and the tickets and the device are still worth asking.
        result.entityFound = !code.isEmpty() && code != u"0";
        // A record rules out the other two sources even when it holds no address.
        if (result.entityFound) {
            const QStringList record = co_await _entityEmails(lookups, code);
            collector.addAll(record, PosEmailSource::customerRecord);
        } else {
            const QStringList tickets = co_await _documentHistoryEmails(lookups, result.vat);
            collector.addAll(tickets, PosEmailSource::vatTickets);
            const QStringList remembered = co_await rememberedEmails(result.vat);
            collector.addAll(remembered, PosEmailSource::device);
        }
    }
    result.candidates = collector.candidates();
    co_return result;
}

QCoro::Task<QStringList> PosEmailSuggestionService::rememberedEmails(QString vat)
{
    // The number becomes part of the key as given, so it must already be normalised; otherwise the
    // list written by rememberManualEmail is not found.
    const std::optional<QString> stored = co_await PreferenceStore::instance()->getString(storeKeyPrefix + vat);
    co_return _decodeList(stored);
}

QCoro::Task<PosEmailRememberOutcome> PosEmailSuggestionService::rememberManualEmail(QString email,
                                                                                    PosEmailSuggestionResult result)
{
    const QString address = email.trimmed();
    if (result.entityFound || !_hasRealVat(result.vat) || !isValidEmailAddress(address))
        co_return PosEmailRememberOutcome::notNeeded;
    const QString key = storeKeyPrefix + result.vat;
    // Turns true only when the store confirms the write, so an exception and a refusal both end as
    // failed.
    bool written = false;
    try {
        const QStringList stored = co_await rememberedEmails(result.vat);
        QStringList emails{address};
        for (const QString &earlier : stored) {
            // The new address leads and its earlier copy is skipped: b, a, c with a typed again
            // gives a, b, c. With eight others stored, seven are kept and the last one falls off.
            if (emails.size() < rememberedLimit && earlier.compare(address, Qt::CaseInsensitive) != 0)
                emails.append(earlier);
        }
        const QString list = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(emails)).toJson(QJsonDocument::Compact));
        const bool confirmed = co_await PreferenceStore::instance()->setString(key, list);
        written = confirmed;
    } catch (const std::exception &error) {
        qWarning("e-mail address not remembered: %s", error.what());
    }
    co_return written ? PosEmailRememberOutcome::remembered : PosEmailRememberOutcome::failed;
}

// The record's addresses are every e-mail element in it, at any depth of
// the documents it carries.
QCoro::Task<QStringList> PosSessionEmailLookups::readEntityDetail(QString entityCode)
{
    // Uses the member session in a coroutine, so this object must outlive the task; _entityEmails
    // sees to that by holding a shared pointer to it.
    const QString reply = co_await PosService::_answer(
        _session, PosService::_request(_session, u"ReadEntity").readOnly().version(u"1.0").query(entityCode.trimmed()),
        PosService::Confirm::unfailed);
    co_return emailsFromXmlResponse(reply);
}

QCoro::Task<RowList> PosSessionEmailLookups::searchEntities(QString search)
{
    // Hands back the customer service's task without awaiting it, so a failure surfaces where the
    // caller awaits, inside the try block of _findEntityByVat.
    return PosCustomerService::searchEntities(_session, std::move(search));
}

QCoro::Task<QStringList> PosSessionEmailLookups::searchDocumentEmailsByVat(QString vat)
{
    // Passed on in the same way; _documentHistoryEmails awaits the task and catches its failures.
    return PosMailService::searchDocumentEmailsByVat(_session, std::move(vat));
}
