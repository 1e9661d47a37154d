#include "pos/models/global_data.h"

GlobalData::GlobalData(Fields fields) : _f(std::move(fields))
{
    if (!_f.empresas)
        _f.empresas = QList<AccessibleCompany>{AccessibleCompany(_f.empresa, _f.descricao, _f.cabecalho)};
}

GlobalData GlobalData::copyWith(QString cabecalho, QString descricao, QString empresa) const
{
    Fields fields = _f;
    fields.cabecalho = std::move(cabecalho);
    fields.descricao = std::move(descricao);
    fields.empresa = std::move(empresa);
    return GlobalData(std::move(fields));
}

GlobalData GlobalData::copyWithCompany(const AccessibleCompany &company) const
{
    return copyWith(company.cabecalho(), company.descricao(), company.empresa());
}

bool GlobalData::operator==(const GlobalData &other) const
{
    const Fields &a = _f;
    const Fields &b = other._f;
    return a.empresa == b.empresa && a.sessao == b.sessao && a.server == b.server && a.codigoLingua == b.codigoLingua
        && a.lingua == b.lingua && a.userId == b.userId && a.pais == b.pais && a.utilizador == b.utilizador
        && a.tela == b.tela && a.nivel == b.nivel && a.descricao == b.descricao && a.caminho == b.caminho
        && a.tela1 == b.tela1 && a.cabecalho == b.cabecalho && a.pos == b.pos && a.vendedor == b.vendedor
        && a.iMerla == b.iMerla && a.apiUrl == b.apiUrl && a.empresas == b.empresas;
}
