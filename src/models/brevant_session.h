#pragma once

#include "models/row.h"

#include <QString>

// One signed-in company session, the one value both the back office and the
// point of sale read (GlobalData is the point of sale's view over it). A
// value: screens hand it down and never change it.
struct BrevantSession {
    QString sessao; // the session GUID, sent as Session
    QString empresa; // company code
    QString descricao; // company description
    QString utilizador; // user name
    QString lingua = QStringLiteral("PT");
    Row raw; // the whole row the session was made from
    QString endpoint; // the service address it was opened at; its requests go there

    QString server() const { return raw.value(u"Server").trimmed(); }

    bool operator==(const BrevantSession &other) const = default;
};

// One company the signed-in user may enter.
struct BrevantCompany {
    QString empresa;
    QString descricao;
};
