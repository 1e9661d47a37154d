/*
 * Turns a point-of-sale reply into rows. A web page is refused first, then PosReplyReader walks
 * the document and calls back into the functions set up here: _row picks the elements that become
 * rows, and the other two turn excess depth and faults into FormatException.
 */
#include "pos/services/transport/pos_soap_rows.h"

#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "support/format_exception.h"

namespace {

bool _isKey(QStringView name)
{
    return name == u"Referencia" || name == u"Talao" || name == u"Tipo_Documento" || name == u"Numero_Documento";
}

// Rows are alike: a row's leaves, trimmed; "XML_" parts are never keys.
std::optional<Row> _row(const PosReplyReader::Element &element)
{
    // Only a leaf counts as a key: a Talao with child elements does not make its parent a row.
    bool keyed = false;
    for (const PosReplyReader::Field &field : element.fields)
        keyed = keyed || (field.leaf && _isKey(field.name));
    if (!keyed)
        return std::nullopt;
    return PosReplyReader::trimmedRow(element, true);
}

const PosReplyReader::Reading &_reading()
{
    // Built once and shared by all calls, which works because its callbacks hold no state.
    static const PosReplyReader::Reading reading = [] {
        PosReplyReader::Reading r;
        r.row = _row;
        r.tooDeep = [] { throw FormatException(QStringLiteral("Resposta SOAP demasiado aninhada.")); };
        r.fault = [](const QString &document) {
            throw FormatException(PosReplyJudge::judge(document).sessionExpired()
                                      ? QStringLiteral("Sessão terminada. Volte a entrar no POS.")
                                      : QStringLiteral("O servidor devolveu um erro SOAP."));
        };
        return r;
    }();
    return reading;
}

} // namespace

RowList readPosSoapRows(const QString &response)
{
    // A page read as XML would give no rows, which reads as "nothing found".
    if (PosReplyReader::isPage(response))
        throw FormatException(QStringLiteral("Não foi possível ler a resposta do servidor. Tente novamente."));
    return PosReplyReader::read(response, _reading()).rows;
}
