#pragma once

#include <QJsonObject>

class FakeBackend;

// Sign-in and companies for running the client by hand: known users sign
// in, the company list comes from the data file, a switch moves the user and
// a switch to an "unconfirmed" company answers with a row that does not
// confirm it, so the way back can be tried. "sessionFields" go into every
// session row (access level, point-of-sale flags, country...).
void installDemoSignIn(FakeBackend &backend, const QJsonObject &config);
