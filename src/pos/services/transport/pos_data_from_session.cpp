/*
 * Builds the point of sale's GlobalData from a signed-in session: the fields are read out of the
 * session's row first, then the session takes the given endpoint and is moved in beside them.
 */
#include "pos/services/transport/pos_data_from_session.h"

GlobalData posDataFromSession(BrevantSession session, const QString &endpoint)
{
    // A reference into `session`, so the fields have to be read before the session is moved from
    // at the end.
    const Row &row = session.raw;
    GlobalData::PosFields fields{
        .server = session.server(),
        .lingua = row.firstNonBlank({u"Lingua"}),
        .userId = row.firstNonBlank({u"UserID", u"UserId"}),
        .pais = row.firstNonBlank({u"Pais"}),
        .tela = row.firstNonBlank({u"Tela"}),
        .nivel = row.firstNonBlank({u"Nivel"}),
        .caminho = row.firstNonBlank({u"Caminho"}),
        .tela1 = row.firstNonBlank({u"Tela1"}),
        .cabecalho = row.firstNonBlank({u"Cabecalho", u"Cabeçalho", u"Empresa_Cabecalho"}),
        .pos = row.firstNonBlank({u"POS", u"Pos", u"TPV", u"Tpv"}),
        .vendedor = row.firstNonBlank({u"Vendedor", u"Vendeddor"}),
        .iMerla = row.firstNonBlank({u"IMerla", u"iMerla"}),
        .empresas = std::nullopt,
    };
    session.endpoint = endpoint;
    return GlobalData(std::move(session), std::move(fields));
}
