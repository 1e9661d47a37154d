/*
 * Turns the server's replies into the button layout of the touch point of sale, picks open tickets
 * out of reply rows and words the failures a user reads. A load runs in one direction: _read
 * fetches the replies, parseLayout turns the first into families, and _apply joins them with the
 * catalogue's images and replaces the three member lists together at the end. Until then nothing
 * in the object changes, so a failed load leaves the earlier layout in place. The ticket readers
 * and the write checks are static: they work on the rows, reply or error handed to them and touch
 * no loaded list.
 */
#include "pos/services/tickets/classic_pos_repository.h"

#include "pos/services/transport/pos_error.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/transport/pos_service.h"
#include "services/client/reply_document.h"
#include "support/money_text.h"
#include "support/xml_parse_exception.h"
#include "support/xml_reading.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(_catalogueLog, "brevant.pos.catalogue")

constexpr int _layoutDeepest = 6; // a layout is read at depths 0 to 6
// Counting starts at 0, so 5 admits six levels of nested documents, one fewer than a layout may
// have.
constexpr int _rowsDeepest = 5; // rows are read at depths 0 to 5

QStringView _local(QStringView qualifiedName)
{
    return ReplyDocument::localName(qualifiedName);
}

// The value of the attribute with this local name, or none.
std::optional<QString> _attribute(const QXmlStreamAttributes &attributes, QStringView name)
{
    // The first match wins. An attribute that is present but empty gives an empty text and not
    // none, a difference _apply relies on: an empty Codigo is kept as the family's code, only an
    // absent one is replaced by the position.
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (_local(attribute.qualifiedName()) == name)
            return attribute.value().toString();
    }
    return std::nullopt;
}

// ---- layout -----------------------------------------------------------------

// The families of the first Familias element, in the reply or a document it
// carries; none when there is none. Throws as ClassicPosRepository::parseLayout.
std::optional<QList<ClassicLayoutFamily>> _readLayout(const QString &reply)
{
    // None and an empty list differ here: none means no Familias element was met, which
    // parseLayout turns into an exception, while an empty list is a Familias without families.
    std::optional<QList<ClassicLayoutFamily>> result;
    qsizetype depth = 0; // open elements of the document being read
    qsizetype familiasDepth = -1; // while inside the first Familias
    bool inFamily = false; // a Codigo_Familia child of it is open
    PosReplyReader::Reading reading;
    reading.deepest = _layoutDeepest;
    // The element count belongs to one document, so it restarts with each; a count left over from
    // another would put the level tests in start and end out of step.
    reading.document = [&] {
        depth = 0;
        return result.has_value(); // the first Familias found ends the reading
    };
    // The level tests use the depth before this element is counted. With Familias opened at depth
    // 2, familiasDepth is 2, a Codigo_Familia counts only at depth 3 and a Produto only at depth
    // 4, so elements of the same names elsewhere are passed over. The test on result keeps a
    // second Familias from starting the list again.
    reading.start = [&](QStringView name, const QXmlStreamAttributes &attributes) {
        if (!result && name == u"Familias") {
            result.emplace();
            familiasDepth = depth;
        } else if (familiasDepth >= 0 && depth == familiasDepth + 1 && name == u"Codigo_Familia") {
            ClassicLayoutFamily family;
            // Kept optional, unlike the description, so that _apply can tell a missing code from
            // an empty one.
            family.code = _attribute(attributes, u"Codigo");
            family.description = _attribute(attributes, u"Descricao").value_or(QString());
            result->append(std::move(family));
            inFamily = true;
        } else if (inFamily && depth == familiasDepth + 2 && name == u"Produto") {
            // last() is the family now open: inFamily is set only after one has been appended, so
            // the list cannot be empty here.
            result->last().products.append({_attribute(attributes, u"Codigo_Produto").value_or(QString()),
                                            _attribute(attributes, u"Descricao_Produto").value_or(QString()),
                                            _attribute(attributes, u"Imagem").value_or(QString())});
        }
        ++depth;
    };
    reading.end = [&](QStringView) {
        // Lowered first, so that depth is again the value the closing element had when it was
        // opened and can be compared with familiasDepth. Closing a family stops products from
        // being added to it; closing Familias sets -1, which shuts out later families as well.
        --depth;
        if (depth == familiasDepth + 1)
            inFamily = false;
        else if (depth == familiasDepth)
            familiasDepth = -1;
        return false;
    };
    // Leaf texts matter only while no families are found.
    reading.carries = [&result](QStringView, QStringView trimmed) {
        return !result && PosReplyReader::startsLikeXml(trimmed);
    };
    // Throwing from the callback abandons the reading, families already collected included. The
    // fault's own text is dropped, so the user gets the fixed message.
    reading.fault = [](const QString &) { throw ClassicPosException(ClassicPosRepository::layoutFaultMessage()); };
    PosReplyReader::read(reply, reading);
    return result;
}

// ---- rows -------------------------------------------------------------------

// Each Table or Empresa element with a leaf child and no XML_ part gives one
// row of its children's whole texts, trimmed.
std::optional<Row> _tableRow(const PosReplyReader::Element &element)
{
    if (element.name != u"Table" && element.name != u"Empresa")
        return std::nullopt;
    // One XML_ child rejects the whole element, even after a leaf has been seen, so the loop has
    // to run to its end before hasLeaf decides.
    bool hasLeaf = false;
    for (const PosReplyReader::Field &field : element.fields) {
        if (PosReplyReader::isXmlPart(field.name))
            return std::nullopt;
        hasLeaf = hasLeaf || field.leaf;
    }
    if (!hasLeaf)
        return std::nullopt;
    return PosReplyReader::trimmedRow(element);
}

// Built on the first call and shared by later ones. That works because its callbacks capture
// nothing; those of _readLayout hold references to locals, so that reading is made anew for each
// reply.
const PosReplyReader::Reading &_rowsReading()
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r;
        r.row = _tableRow;
        r.carries = [](QStringView, QStringView trimmed) { return PosReplyReader::startsLikeXml(trimmed); };
        r.deepest = _rowsDeepest;
        r.fault = [](const QString &) { throw ClassicPosException(ClassicPosRepository::rowsFaultMessage()); };
        return r;
    }();
    return reading;
}

// ---- tickets ----------------------------------------------------------------

QString _table(const QString &value)
{
    // Padding evens out the spellings of a table: "5" and " 05" both give "05", "12" stays, and
    // "123" is not cut. Both sides of a comparison must go through here.
    return value.trimmed().rightJustified(2, u'0');
}

// Data_Talao in local time; an unreadable date counts as 1 January 1900.
qint64 _ticketTime(const QString &value)
{
    // Lies before 1970, so it is a negative number of milliseconds; openTicket must not compare it
    // with 0. It lets a ticket with an unreadable date still be chosen when no later one exists.
    static const qint64 unreadable = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    QString text = value;
    text.replace(u' ', u'T');
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text that does not read as date and time gets a second chance as a date alone, which
    // counts as midnight.
    if (!time.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            time = QDateTime(date, QTime(0, 0));
    }
    return time.isValid() ? time.toMSecsSinceEpoch() : unreadable;
}

// A table number of 0 or more, or none.
std::optional<qint64> _tableNumber(const QString &value)
{
    bool ok = false;
    // Text such as "BAR", an empty text and "-1" all give none, while "05" gives 5.
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    return number;
}

} // namespace

// ---- repository -----------------------------------------------------------------

ClassicPosRepository::ClassicPosRepository(GlobalData session, QObject *parent)
    : QObject(parent), _session(std::move(session))
{ }

// Static, with its arguments taken by value: they live in the coroutine's own frame, so neither
// the repository nor the caller's variables need to outlive the wait for the server. Null and
// blank replies both end as noReplyMessage, so callers receive a text with some content.
QCoro::Task<QString> ClassicPosRepository::_read(GlobalData session, QString action,
                                                 QList<std::pair<QString, QString>> fields)
{
    PosServiceEnvelope envelope(session, PosService::newComId(session), action, PosServiceEnvelope::Form::compact);
    envelope.readOnly().version(u"1.0");
    for (const auto &[name, value] : fields)
        envelope.element(name, value);
    const std::optional<QString> reply = co_await PosService::send(session, std::move(envelope));
    if (!reply || reply->trimmed().isEmpty())
        throw ClassicPosException(noReplyMessage());
    co_return *reply;
}

// Members are read only before the first co_await and after the last one. The repository can be
// destroyed while a reply is awaited, so the session is copied up front and the guarded pointer is
// asked before _apply touches the object. When two loads overlap, the lists of the one finishing
// last remain.
QCoro::Task<> ClassicPosRepository::loadLayout()
{
    QPointer<ClassicPosRepository> self(this);
    const GlobalData session = _session;
    const QList<std::pair<QString, QString>> noFields;
    const QString layout = co_await _read(session, QStringLiteral("POS.XML"), noFields);
    // Read before the catalogue is asked for: a layout that cannot be read
    // ends here.
    const QList<ClassicLayoutFamily> families = parseLayout(layout);
    // Stays none when the request fails in whatever way: both handlers only log, and _apply then
    // works with the layout's own images. A failed layout request has no such handler and ends the
    // load.
    std::optional<QString> catalogue;
    try {
        const QList<std::pair<QString, QString>> allCategories{{QStringLiteral("Category"), QString()}};
        QString reply = co_await _read(session, QStringLiteral("POS.Catalog"), allCategories);
        catalogue = std::move(reply);
    } catch (const std::exception &error) {
        qCInfo(_catalogueLog) << "catalogue not read; images come from the layout only:" << error.what();
    } catch (...) {
        qCInfo(_catalogueLog) << "catalogue not read; images come from the layout only";
    }
    if (!self)
        co_return;
    _apply(families, catalogue);
}

// The layout is parsed before _apply is entered, so an exception from it leaves the lists alone.
void ClassicPosRepository::applyLayout(const QString &layoutReply, const std::optional<QString> &catalogueReply)
{
    _apply(parseLayout(layoutReply), catalogueReply);
}

// Works on local lists throughout and moves them into the members as its last step, so categories,
// articles and the index by category always come from the same layout.
void ClassicPosRepository::_apply(const QList<ClassicLayoutFamily> &families,
                                  const std::optional<QString> &catalogueReply)
{
    QHash<QString, QString> catalogueImages; // Referencia → Imagem, the last row winning
    if (catalogueReply) {
        try {
            for (const Row &row : rows(*catalogueReply))
                catalogueImages.insert(row.value(u"Referencia", QString()), row.value(u"Imagem", QString()));
        } catch (const std::exception &error) {
            // rows() throws on a fault or on text that is not XML. The failure ends here, in the
            // log, because buttons without pictures are still usable.
            qCInfo(_catalogueLog) << "catalogue reply not read:" << error.what();
            catalogueImages.clear();
        }
    }

    // Worked out once, since the session's Caminho is the same for each article.
    const ImageBase base = _imageBase();
    QList<ClassicCategory> categories;
    QList<ClassicArticle> articles;
    QHash<QString, QList<ClassicArticle>> byCategory;
    categories.reserve(families.size());
    for (qsizetype i = 0; i < families.size(); ++i) {
        const ClassicLayoutFamily &family = families[i];
        // The third family without a Codigo gets "2", its index counted from 0 over all families,
        // those with a code included.
        const QString code = family.code ? *family.code : QString::number(i);
        categories.append({code, family.description});
        // Families sharing a code share this list: two with Codigo "7" give two categories, and
        // articles("7") returns the products of both. The reference holds because nothing else is
        // inserted into the hash while the products are added; an insertion could move the
        // entries.
        QList<ClassicArticle> &placed = byCategory[code];
        for (const ClassicLayoutFamily::Product &product : family.products) {
            // The layout's own image wins, and the catalogue is asked only when that is blank. A
            // code the catalogue lacks gives an empty path, which _imageUri turns into no image.
            const QString path = product.image.trimmed().isEmpty() ? catalogueImages.value(product.code)
                                                                   : product.image;
            ClassicArticle article{product.code, product.description, code, _imageUri(path, base)};
            // Copied here first and moved on the next line; the other way round this list would
            // receive an emptied article.
            placed.append(article);
            articles.append(std::move(article));
        }
    }
    _categories = std::move(categories);
    _articles = std::move(articles);
    _byCategory = std::move(byCategory);
}

// ---- image addresses ----------------------------------------------------------

namespace {

// Scheme, host, port (when given), path, query and fragment (when not
// empty); never user information.
std::optional<QUrl> _rebuildSafely(const QUrl &address)
{
    // Copying the parts one by one leaves the user name and password behind. They are taken in
    // encoded form and set strictly, so a space in a path travels as %20.
    QUrl safe;
    safe.setScheme(address.scheme());
    safe.setHost(address.host(QUrl::FullyEncoded), QUrl::StrictMode);
    if (address.port() != -1)
        safe.setPort(address.port());
    safe.setPath(address.path(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!address.query(QUrl::FullyEncoded).isEmpty())
        safe.setQuery(address.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!address.fragment(QUrl::FullyEncoded).isEmpty())
        safe.setFragment(address.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    if (safe.isValid() && !safe.host().isEmpty())
        return safe;
    // Second way, for an address whose rebuilt form is invalid or has no host: the whole text
    // without user information, its spaces encoded, is parsed strictly, and failing that there is
    // no address.
    QUrl again(address.toString(QUrl::RemoveUserInfo).replace(u' ', QLatin1String("%20")), QUrl::StrictMode);
    if (!again.isValid())
        return std::nullopt;
    return again;
}

QString _slashes(const QString &path)
{
    // Paths may be written the Windows way: "img\cafe.png" becomes "img/cafe.png", which QUrl can
    // split into segments.
    QString text = path.trimmed();
    text.replace(u'\\', u'/');
    return text;
}

} // namespace

ClassicPosRepository::ImageBase ClassicPosRepository::_imageBase() const
{
    // A Caminho of "\\server\share" turns into "//server/share", which has the host server and no
    // scheme, so the root is https. A plain "share/img" has no host and gives an empty base;
    // relative images then have no address, while full http(s) ones still work.
    const QUrl caminho(_slashes(_session.caminho()), QUrl::TolerantMode);
    if (!caminho.isValid() || caminho.host().isEmpty())
        return {};
    QUrl root;
    // An image server named http:// stays so: the image cache asks it over
    // https, and names it so when it finds no https there. Any other scheme,
    // or none, is https.
    root.setScheme(caminho.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ? QStringLiteral("http")
                                                                               : QStringLiteral("https"));
    root.setHost(caminho.host());
    if (caminho.port() != -1)
        root.setPort(caminho.port());
    // Only scheme, host and port of Caminho are taken over; its own path is replaced by "/", so
    // relative images are resolved from the top of the server.
    root.setPath(QStringLiteral("/"));
    if (!root.isValid())
        return {};
    return {root};
}

std::optional<QUrl> ClassicPosRepository::imageUri(const QString &path) const
{
    return _imageUri(path, _imageBase());
}

std::optional<QUrl> ClassicPosRepository::_imageUri(const QString &path, const ImageBase &base)
{
    const QString text = _slashes(path);
    if (text.isEmpty() || text == u".")
        return std::nullopt;
    QUrl address(text, QUrl::TolerantMode);
    if (!address.isValid())
        return std::nullopt;
    // A drive path such as "C:/img/a.png" parses with the scheme "c" and is refused here, as are
    // file and data addresses.
    if (!address.scheme().isEmpty()) {
        const QString scheme = address.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            return std::nullopt;
        // An http address is fetched over https by the image cache.
        address.setScheme(scheme);
        return _rebuildSafely(address);
    }
    if (!base.root)
        return std::nullopt;
    // From the root of the image server, whatever path Caminho holds.
    const QUrl relative(text.startsWith(u'/') ? text.mid(1) : text, QUrl::TolerantMode);
    // With one leading slash removed, "/img/a.png" and "img/a.png" lead to the same address. It
    // also keeps "//other/a.png" a path on the image server; with both slashes, resolved() would
    // take "other" as the host.
    if (!relative.isValid())
        return std::nullopt;
    return _rebuildSafely(base.root->resolved(relative));
}

// ---- static readers -----------------------------------------------------------

QList<ClassicLayoutFamily> ClassicPosRepository::parseLayout(const QString &reply)
{
    std::optional<QList<ClassicLayoutFamily>> result = _readLayout(reply);
    // Only a missing Familias throws. An empty one is a valid layout, and loading it empties the
    // lists.
    if (!result)
        throw ClassicPosException(noFamiliesMessage());
    return *std::move(result);
}

RowList ClassicPosRepository::rows(const QString &reply)
{
    return PosReplyReader::read(reply, _rowsReading()).rows;
}

std::optional<Row> ClassicPosRepository::openTicket(const RowList &rows, const QString &table,
                                                    const QString &documentType)
{
    // Both wanted values are normalised once, in the same way as each row's, so table "5" with
    // type " fs" finds a row with "05" and "FS".
    const QString wantedTable = _table(table);
    const QString wantedType = documentType.trimmed().toUpper();
    std::optional<Row> newest;
    qint64 newestTime = 0;
    for (const Row &row : rows) {
        if (_table(row.value(u"Mesa", QString())) != wantedTable)
            continue;
        if (row.value(u"Tipo_Documento", QString()).trimmed().toUpper() != wantedType)
            continue;
        // A row is skipped when it is voided, closed, in state F or without a ticket number; a
        // column the row lacks reads as empty and does not exclude it, except Talao, which must be
        // filled.
        if (row.value(u"Anulado", QString()).trimmed() == u"1" || row.value(u"Fechado", QString()).trimmed() == u"1")
            continue;
        if (row.value(u"Estado", QString()).trimmed().toUpper() == u"F" || row.value(u"Talao", QString()).isEmpty())
            continue;
        const qint64 time = _ticketTime(row.value(u"Data_Talao", QString()));
        // The test on newest lets the first open ticket in whatever its time, since times before
        // 1970 are negative and would lose to the initial 0. The strict comparison keeps the
        // earlier row on a tie: of tickets at 10:00, 12:00 and 12:00 the second is returned.
        if (!newest || time > newestTime) {
            newest = row;
            newestTime = time;
        }
    }
    return newest;
}

RowList ClassicPosRepository::joinTableCandidates(const RowList &rows, const QString &documentType,
                                                  const QString &currentTicket)
{
    QStringList tables;
    for (const Row &row : rows) {
        const QString table = row.value(u"Mesa", QString());
        if (!tables.contains(table))
            tables.append(table);
    }
    std::vector<std::pair<qint64, Row>> candidates;
    for (const QString &table : std::as_const(tables)) {
        // Tables whose Mesa is not a number of 0 or more have no place in the numeric order and
        // are left out.
        const std::optional<qint64> number = _tableNumber(table);
        if (!number)
            continue;
        // openTicket decides which ticket stands for the table, so a table offers its newest open
        // one or nothing. When that is the current ticket the table is skipped, as a ticket cannot
        // be joined into itself.
        std::optional<Row> ticket = openTicket(rows, table, documentType);
        if (!ticket || ticket->value(u"Talao", QString()) == currentTicket)
            continue;
        candidates.emplace_back(*number, std::move(*ticket));
    }
    // Sorting by the parsed number puts table 9 before table 10, which a sort by text would not.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    RowList out;
    out.reserve(qsizetype(candidates.size()));
    for (auto &[number, row] : candidates)
        out.append(std::move(row));
    return out;
}

void ClassicPosRepository::requireNoFault(const std::optional<QString> &reply)
{
    // The checks run from no answer at all to an answer that says no, and the first that applies
    // chooses the text. A reply has to pass all of them: silence or an unreadable body counts as
    // not confirmed, since the write may have happened.
    if (!reply || reply->trimmed().isEmpty())
        throw ClassicPosException(unconfirmedMessage());
    const PosReplyVerdict verdict = PosReplyJudge::judge(*reply);
    // An HTML error page or a cut-off body confirms nothing.
    if (!verdict.readable() || !verdict.envelope())
        throw ClassicPosException(unreadableConfirmationMessage());
    if (verdict.fault())
        throw ClassicPosException(writeFaultMessage());
    if (verdict.failed())
        throw ClassicPosException(writeRefusedMessage());
}

namespace {

// A reason for no reply that the user can act on, rather than a retry.
bool _saysWhy(const PosRequestError &error)
{
    using NoReply = SharedFunctions::NoReply;
    // Other reasons for no reply, and errors of another kind, give false, so readFailureMessage
    // shows the caller's fallback for them.
    return error.kind() == PosRequestError::Kind::noReply
        && (error.noReply() == NoReply::untrustedCertificate || error.noReply() == NoReply::tooLarge
            || error.noReply() == NoReply::notHttps);
}

} // namespace

QString ClassicPosRepository::writeFailureMessage(const PosRequestError &error)
{
    // Chosen by what is known of the write before the kind of error: only an unknown outcome gets
    // the texts that ask for the ticket to be refreshed. They are the ones requireNoFault raises,
    // so the user reads the same words whether a reply or an error object was judged.
    switch (error.outcome()) {
    case WriteOutcome::notSent:
        // Nothing left the device: why, and repeating is safe.
        return error.message();
    case WriteOutcome::unknown:
        // Sent: the ticket is read again before anything is repeated.
        if (error.kind() == PosRequestError::Kind::unreadable
            || error.noReply() == SharedFunctions::NoReply::unreadable)
            return unreadableConfirmationMessage();
        return unconfirmedMessage();
    case WriteOutcome::refused:
    case WriteOutcome::confirmed:
        break;
    }
    return error.kind() == PosRequestError::Kind::fault ? writeFaultMessage() : writeRefusedMessage();
}

QString ClassicPosRepository::readFailureMessage(const PosRequestError &error, const QString &fallback)
{
    // The fallback comes from the caller, who knows what was being read.
    return _saysWhy(error) ? error.message() : fallback;
}

double ClassicPosRepository::number(const std::optional<QString> &value)
{
    return value ? MoneyText::readNumber(*value) : 0.0;
}

// ---- texts ------------------------------------------------------------------

QString ClassicPosRepository::noReplyMessage()
{
    return QStringLiteral("Sem resposta do servidor SOAP.");
}

QString ClassicPosRepository::layoutFaultMessage()
{
    return QStringLiteral("Erro SOAP ao ler o XML do POS.");
}

QString ClassicPosRepository::noFamiliesMessage()
{
    return QStringLiteral("O Vuda_Dur não devolveu Familias de S_POS_XML.");
}

QString ClassicPosRepository::rowsFaultMessage()
{
    return QStringLiteral("O servidor SOAP devolveu um erro.");
}

QString ClassicPosRepository::unconfirmedMessage()
{
    // Asks for a refresh first because the write may have reached the ticket; repeating it blindly
    // could add the same line twice.
    return QStringLiteral("Sem confirmação do Vuda_Dur. Atualize o talão antes de repetir.");
}

QString ClassicPosRepository::unreadableConfirmationMessage()
{
    return QStringLiteral("A resposta do Vuda_Dur não é legível e não confirma a operação. "
                          "Atualize o talão antes de repetir.");
}

QString ClassicPosRepository::writeFaultMessage()
{
    // Unlike the unconfirmed texts, this one and the refusal below do not ask for a refresh: the
    // server did answer, and its answer was no.
    return QStringLiteral("O Vuda_Dur devolveu um erro.");
}

QString ClassicPosRepository::writeRefusedMessage()
{
    return QStringLiteral("O Vuda_Dur recusou a operação.");
}
