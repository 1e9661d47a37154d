#include "pos/services/transport/pos_data_from_session.h"

GlobalData posDataFromSession(const BrevantSession &session, const QString &endpoint)
{
    const Row &row = session.raw;
    return GlobalData({
        .empresa = session.empresa,
        .sessao = session.sessao,
        .server = session.server(),
        .codigoLingua = session.lingua,
        .lingua = row.firstNonBlank({u"Lingua"}),
        .userId = row.firstNonBlank({u"UserID", u"UserId"}),
        .pais = row.firstNonBlank({u"Pais"}),
        .utilizador = session.utilizador,
        .tela = row.firstNonBlank({u"Tela"}),
        .nivel = row.firstNonBlank({u"Nivel"}),
        .descricao = session.descricao,
        .caminho = row.firstNonBlank({u"Caminho"}),
        .tela1 = row.firstNonBlank({u"Tela1"}),
        .cabecalho = row.firstNonBlank({u"Cabecalho", u"Cabeçalho", u"Empresa_Cabecalho"}),
        .pos = row.firstNonBlank({u"POS", u"Pos", u"TPV", u"Tpv"}),
        .vendedor = row.firstNonBlank({u"Vendedor", u"Vendeddor"}),
        .iMerla = row.firstNonBlank({u"IMerla", u"iMerla"}),
        .apiUrl = endpoint,
        .empresas = std::nullopt,
    });
}
