#pragma once

#include <QString>

// An address as a tax register gives it ("Rua do Mercado 7\n4700-100 Braga"),
// split into the fields of a customer record where it can be read: the
// street, and the postal code with the place after it. What cannot be read
// stays whole in `street`.
struct RegisteredAddress {
    QString street;
    QString postalCode;
    QString locality;

    static RegisteredAddress split(const QString &text);
};
