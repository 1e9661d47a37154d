#pragma once

#include "pos/models/accessible_company.h"

#include <QList>
#include <QString>
#include <optional>

// The point-of-sale session: one value made by the point-of-sale host from
// the back-office session and handed down to every point-of-sale screen and
// service. Every request takes its session identifier and address from it.
// It never changes; a company switch makes a new one (copyWithCompany).
class GlobalData {
public:
    // Every text as the host read it (a value the session lacks is empty).
    struct Fields {
        QString empresa; // company code
        QString sessao; // session identifier, sent as Session in every request
        QString server; // the session row's Server
        QString codigoLingua; // session language ("PT" when the session has none)
        QString lingua;
        QString userId;
        QString pais; // company country; readers take "PT" when empty
        QString utilizador; // signed-in user name
        QString tela;
        QString nivel; // access level, a whole number as text
        QString descricao; // company name
        QString caminho; // base address of article images
        QString tela1;
        QString cabecalho; // company header printed on documents
        QString pos; // point-of-sale flag
        QString vendedor; // salesperson flag
        QString iMerla; // stock-count flag
        QString apiUrl; // the back-office client's service address; requests go there
        // Not given: this record's own company alone.
        std::optional<QList<AccessibleCompany>> empresas;
    };

    explicit GlobalData(Fields fields);

    const QString &empresa() const { return _f.empresa; }
    const QString &sessao() const { return _f.sessao; }
    const QString &server() const { return _f.server; }
    const QString &codigoLingua() const { return _f.codigoLingua; }
    const QString &lingua() const { return _f.lingua; }
    const QString &userId() const { return _f.userId; }
    const QString &pais() const { return _f.pais; }
    const QString &utilizador() const { return _f.utilizador; }
    const QString &tela() const { return _f.tela; }
    const QString &nivel() const { return _f.nivel; }
    const QString &descricao() const { return _f.descricao; }
    const QString &caminho() const { return _f.caminho; }
    const QString &tela1() const { return _f.tela1; }
    const QString &cabecalho() const { return _f.cabecalho; }
    const QString &pos() const { return _f.pos; }
    const QString &vendedor() const { return _f.vendedor; }
    const QString &iMerla() const { return _f.iMerla; }
    const QString &apiUrl() const { return _f.apiUrl; }
    const QList<AccessibleCompany> &empresas() const { return *_f.empresas; }

    // Company header, name and code replaced; everything else, the session,
    // the address and the company list included, carried over unchanged.
    GlobalData copyWith(QString cabecalho, QString descricao, QString empresa) const;
    GlobalData copyWithCompany(const AccessibleCompany &company) const;

    bool operator==(const GlobalData &other) const;

private:
    Fields _f; // empresas always set
};
