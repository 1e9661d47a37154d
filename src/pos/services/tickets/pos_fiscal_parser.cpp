#include "pos/services/tickets/pos_fiscal_parser.h"

#include "pos/services/transport/pos_reply_reader.h"

namespace {

// Every leaf with a name and a text is a field.
std::optional<Row> _field(const PosReplyReader::Element &element)
{
    if (!element.fields.empty() || element.name.isEmpty())
        return std::nullopt;
    const QStringView value = element.text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    Row field;
    field.append(element.name.toString(), value);
    return field;
}

// Any element whose text is a document of its own carries it, two levels
// down at most, read right after the element, before its children; one
// that does not read is only text.
const PosReplyReader::Reading &_reading()
{
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r = PosReplyReader::asWritten();
        r.row = _field;
        r.carries = PosReplyReader::carriesAnyDocument;
        r.rowsCarry = true;
        r.parentsCarry = true;
        r.deepest = 2;
        r.failure = PosReplyReader::Failure::replyThrows;
        return r;
    }();
    return reading;
}

// A name met again keeps its first value, unless that was blank or a
// placeholder zero and the later one is real.
void _storeField(Row &fields, const QString &name, const QString &value)
{
    if (!fields.contains(name)) {
        fields.append(name, value);
        return;
    }
    const QString existing = fields.value(name);
    if (existing.trimmed().isEmpty() || (PosFiscalParser::isZeroLike(existing) && !PosFiscalParser::isZeroLike(value)))
        fields.insert(name, value);
}

} // namespace

Row PosFiscalParser::parseFields(const QString &reply)
{
    Row fields;
    if (reply.trimmed().isEmpty())
        return fields;
    for (const Row &field : PosReplyReader::read(reply, _reading()).rows) {
        for (const auto &[name, value] : field)
            _storeField(fields, name, value);
    }
    return fields;
}

PosFiscalData PosFiscalParser::parse(const QString &reply)
{
    return fromFields(parseFields(reply));
}
