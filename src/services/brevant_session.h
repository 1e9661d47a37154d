#pragma once

#include "services/row.h"

#include <QString>

// One signed-in company session. A value: screens hand it down and never
// change it.
struct BrevantSession {
    QString sessao; // the session GUID, sent as Session
    QString empresa; // company code
    QString descricao; // company description
    QString utilizador; // user name
    QString lingua = QStringLiteral("PT");
    Row raw; // the whole row the session was made from

    QString server() const { return raw.value(u"Server").trimmed(); }
};

// One company the signed-in user may enter.
struct BrevantCompany {
    QString empresa;
    QString descricao;
};
