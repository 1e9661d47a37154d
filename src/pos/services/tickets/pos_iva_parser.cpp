#include "pos/services/tickets/pos_iva_parser.h"

#include "models/row.h"
#include "pos/services/transport/pos_reply_reader.h"

namespace {

// Any element with children may be a VAT row: its children's trimmed
// texts, the first non-blank one of each name.
std::optional<Row> _fields(const PosReplyReader::Element &element)
{
    if (element.fields.empty())
        return std::nullopt;
    Row fields;
    for (const PosReplyReader::Field &field : element.fields) {
        const QString value = field.text.trimmed().toString();
        if (!field.name.isEmpty() && !value.isEmpty() && !fields.contains(field.name))
            fields.append(field.name, value);
    }
    return fields;
}

const PosReplyReader::Reading &_reading()
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r = PosReplyReader::asWritten();
        r.row = _fields;
        // A leaf whose text is a document of its own, two levels down at
        // most; one that does not read is only text.
        r.carries = PosReplyReader::carriesAnyDocument;
        r.deepest = 2;
        r.failure = PosReplyReader::Failure::replyThrows;
        return r;
    }();
    return reading;
}

} // namespace

QList<PosIvaSummary> PosIvaParser::parse(const QString &reply)
{
    QList<PosIvaSummary> rows;
    if (reply.trimmed().isEmpty())
        return rows;
    for (const Row &fields : PosReplyReader::read(reply, _reading()).rows) {
        const std::optional<PosIvaSummary> row = PosIvaSummary::fromFields(fields);
        if (row && row->hasAnyValue())
            rows.append(*row);
    }
    return rows;
}
