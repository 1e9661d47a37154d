/*
 * Keeps the document's series, its credit note origin, and the seller and warehouse, and fills the
 * choice lists from server reads. Setters store a value, and some also emit changed() so that
 * listeners redraw. Each read runs as a started task that catches std::exception, checks that the
 * object still exists, and only then stores its rows. Series reads also carry a ticket, because
 * the type can change while one is under way. A chosen value missing from a freshly read list is
 * replaced or cleared.
 */
#include "screens/pos/payment/classic_payment_document.h"

#include "pos/services/close/classic_payment_lookups.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"

#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

QString ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

} // namespace

ClassicPaymentDocument::ClassicPaymentDocument(GlobalData session, QString seller, QString warehouse, QObject *parent)
    : QObject(parent), _session(std::move(session)), _seller(std::move(seller)), _warehouse(std::move(warehouse))
{ }

bool ClassicPaymentDocument::isNoPaymentType(const QString &type)
{
    return type == u"TL" || type == u"VM";
}

bool ClassicPaymentDocument::isCreditNoteType(const QString &type)
{
    return type == u"DB" || type == u"NC";
}

void ClassicPaymentDocument::loadChoices()
{
    TaskStarter::start(this, _readSellers());
    TaskStarter::start(this, _readWarehouses());
}

void ClassicPaymentDocument::clearSeries()
{
    // With no options numbered() is false, so "A" stands only as a provisional choice until a read
    // confirms it.
    _seriesOptions.clear();
    _series = QStringLiteral("A");
}

void ClassicPaymentDocument::loadSeries(const QString &type)
{
    _type = type;
    // Taking a new ticket makes the earlier ones stale, so a slow reply for the previous type
    // cannot overwrite this one's series.
    const LatestRequest::Ticket id = _seriesReads.next();
    _loadingSeries = true;
    TaskStarter::start(this, _readSeries(id, type));
}

void ClassicPaymentDocument::setSeries(const QString &series)
{
    _series = series;
    Q_EMIT changed();
}

void ClassicPaymentDocument::setOriginalDocumentType(const QString &type)
{
    // " vb " is stored as "VB"; any code other than VB or RC leaves the earlier choice in place.
    const QString code = type.trimmed().toUpper();
    if (code != u"VB" && code != u"RC")
        return;
    _originalType = code;
    Q_EMIT changed();
}

std::optional<QString> ClassicPaymentDocument::creditNoteRefusal() const
{
    // The checks follow a fixed order and stop at the first gap: type, series, number, reason.
    // Text made only of spaces counts as missing.
    if (_originalType != u"VB" && _originalType != u"RC")
        return ui("documentNumberingMissing");
    if (_originalSeries.trimmed().isEmpty())
        return ui("originalSeriesRequired");
    if (_originalNumber.trimmed().isEmpty())
        return ui("originalNumberRequired");
    if (_reason.trimmed().isEmpty())
        return ui("creditNoteReasonRequired");
    return std::nullopt;
}

void ClassicPaymentDocument::setSeller(const QString &seller)
{
    _seller = seller;
    Q_EMIT changed();
}

void ClassicPaymentDocument::setWarehouse(const QString &code)
{
    _warehouse = code;
    Q_EMIT changed();
}

void ClassicPaymentDocument::fill(ClassicPaymentRequest &request) const
{
    request.series = _series.trimmed();
    request.originalDocumentType = _originalType;
    request.originalSeries = _originalSeries.trimmed();
    request.originalNumber = _originalNumber.trimmed();
    request.reason = _reason.trimmed();
}

// The lookups catch every failure, OwnerGone too, so they keep their own
// check of this object after the await.

QCoro::Task<> ClassicPaymentDocument::_readSeries(quint64 id, QString type)
{
    QPointer<ClassicPaymentDocument> self(this);
    std::optional<RowList> rows;
    try {
        rows = co_await ClassicPaymentLookups::readSeries(_session, type);
    } catch (const std::exception &) {
        // An ended session is handled by the transport; here it is a failed read.
    }
    // The object is tested first, since the ticket check reads a member. An overtaken read leaves
    // the loading flag alone, as it now belongs to the newer read.
    if (!self || !_seriesReads.isCurrent(id))
        co_return;
    // A failed read ends the loading state but keeps the options as they were.
    if (!rows) {
        _loadingSeries = false;
        Q_EMIT changed();
        co_return;
    }
    if (_type != type)
        co_return;
    QStringList options = ClassicPaymentLookups::series(*rows);
    // TL and VM can go on without a series from the server: "A" becomes the single option, which
    // makes numbered() true for it.
    if (options.isEmpty() && isNoPaymentType(type))
        options = {QStringLiteral("A")};
    _loadingSeries = false;
    _seriesOptions = options;
    // A series still on offer is kept. With options "B" and "C" and "A" chosen, the choice becomes
    // "B"; with no options it stays "A".
    if (!options.isEmpty() && !options.contains(_series.trimmed()))
        _series = options.first();
    Q_EMIT changed();
}

QCoro::Task<> ClassicPaymentDocument::_readSellers()
{
    QPointer<ClassicPaymentDocument> self(this);
    std::optional<RowList> rows;
    try {
        rows = co_await ClassicPaymentLookups::readSellers(_session);
    } catch (const std::exception &) {
    }
    if (!self || !rows)
        co_return;
    _sellers = ClassicPaymentLookups::sellers(*rows);
    // An empty list says nothing about the seller, so the current one is kept. A list without the
    // seller clears it, leaving the choice open.
    if (!_sellers.isEmpty() && !_sellers.contains(_seller))
        _seller.clear();
    Q_EMIT changed();
}

QCoro::Task<> ClassicPaymentDocument::_readWarehouses()
{
    QPointer<ClassicPaymentDocument> self(this);
    std::optional<RowList> rows;
    try {
        rows = co_await ClassicPaymentLookups::readWarehouses(_session);
    } catch (const std::exception &) {
    }
    // A reply without rows tells nothing, as a failed read.
    if (!self || !rows || rows->isEmpty())
        co_return;
    _warehouses = ClassicPaymentLookups::warehouses(*rows);
    // Only the code, the first of each pair, identifies a warehouse; the second is the label the
    // screen shows.
    const bool known = std::any_of(_warehouses.cbegin(), _warehouses.cend(),
                                   [&](const auto &entry) { return entry.first == _warehouse; });
    if (!known)
        _warehouse.clear();
    Q_EMIT changed();
}
