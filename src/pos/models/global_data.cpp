/*
 * Holds the session in two parts, the signed-in session and the point-of-sale fields. The flat
 * constructor sorts its texts into them and delegates, so the company list gets its default in one
 * place.
 */
#include "pos/models/global_data.h"

// Each text is moved exactly once, so the parameter is used up here. codigoLingua becomes the
// session's lingua, while lingua goes to the point-of-sale part.
GlobalData::GlobalData(Fields fields)
    : GlobalData(
        BrevantSession{
            .sessao = std::move(fields.sessao),
            .empresa = std::move(fields.empresa),
            .descricao = std::move(fields.descricao),
            .utilizador = std::move(fields.utilizador),
            .lingua = std::move(fields.codigoLingua),
            .raw = {},
            .endpoint = std::move(fields.apiUrl),
        },
        PosFields{
            .server = std::move(fields.server),
            .lingua = std::move(fields.lingua),
            .userId = std::move(fields.userId),
            .pais = std::move(fields.pais),
            .tela = std::move(fields.tela),
            .nivel = std::move(fields.nivel),
            .caminho = std::move(fields.caminho),
            .tela1 = std::move(fields.tela1),
            .cabecalho = std::move(fields.cabecalho),
            .pos = std::move(fields.pos),
            .vendedor = std::move(fields.vendedor),
            .iMerla = std::move(fields.iMerla),
            .empresas = std::move(fields.empresas),
        })
{ }

GlobalData::GlobalData(BrevantSession session, PosFields fields) : _session(std::move(session)), _pos(std::move(fields))
{
    // empresas() dereferences the optional unchecked, so it must be set here. An empty list that
    // was given stays empty.
    if (!_pos.empresas)
        _pos.empresas = QList<AccessibleCompany>{AccessibleCompany(_session.empresa, _session.descricao, _pos.cabecalho)};
}

GlobalData GlobalData::copyWith(QString cabecalho, QString descricao, QString empresa) const
{
    // Copying bypasses the default above: a list built from the original company still names that
    // company after a switch.
    GlobalData copy = *this;
    copy._pos.cabecalho = std::move(cabecalho);
    copy._session.descricao = std::move(descricao);
    copy._session.empresa = std::move(empresa);
    return copy;
}

GlobalData GlobalData::copyWithCompany(const AccessibleCompany &company) const
{
    return copyWith(company.cabecalho(), company.descricao(), company.empresa());
}
