#pragma once

#include "models/brevant_session.h"
#include "pos/models/accessible_company.h"

#include <QList>
#include <QString>
#include <optional>

// The point-of-sale session: a view over the signed-in session (the same
// BrevantSession the back office holds) and what the point of sale reads from
// its row, handed down to every point-of-sale screen and service. Every
// request takes its session identifier and address from it. It never
// changes; a company switch makes a new one (copyWithCompany).
class GlobalData {
public:
    // Every text as the host read it (a value the session lacks is empty):
    // the flat form, for building one by hand.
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

    // What the point of sale reads beyond the session itself.
    struct PosFields {
        QString server;
        QString lingua;
        QString userId;
        QString pais;
        QString tela;
        QString nivel;
        QString caminho;
        QString tela1;
        QString cabecalho;
        QString pos;
        QString vendedor;
        QString iMerla;
        std::optional<QList<AccessibleCompany>> empresas;

        bool operator==(const PosFields &other) const = default;
    };

    explicit GlobalData(Fields fields);
    GlobalData(BrevantSession session, PosFields fields);

    // The signed-in session this view reads: company, session identifier,
    // user, language and address.
    const BrevantSession &session() const { return _session; }

    const QString &empresa() const { return _session.empresa; }
    const QString &sessao() const { return _session.sessao; }
    const QString &server() const { return _pos.server; }
    const QString &codigoLingua() const { return _session.lingua; }
    const QString &lingua() const { return _pos.lingua; }
    const QString &userId() const { return _pos.userId; }
    const QString &pais() const { return _pos.pais; }
    const QString &utilizador() const { return _session.utilizador; }
    const QString &tela() const { return _pos.tela; }
    const QString &nivel() const { return _pos.nivel; }
    const QString &descricao() const { return _session.descricao; }
    const QString &caminho() const { return _pos.caminho; }
    const QString &tela1() const { return _pos.tela1; }
    const QString &cabecalho() const { return _pos.cabecalho; }
    const QString &pos() const { return _pos.pos; }
    const QString &vendedor() const { return _pos.vendedor; }
    const QString &iMerla() const { return _pos.iMerla; }
    const QString &apiUrl() const { return _session.endpoint; }
    const QList<AccessibleCompany> &empresas() const { return *_pos.empresas; }

    // Company header, name and code replaced; everything else, the session,
    // the address and the company list included, carried over unchanged.
    GlobalData copyWith(QString cabecalho, QString descricao, QString empresa) const;
    GlobalData copyWithCompany(const AccessibleCompany &company) const;

    bool operator==(const GlobalData &other) const = default;

private:
    BrevantSession _session;
    PosFields _pos; // empresas always set
};
