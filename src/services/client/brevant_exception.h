#pragma once

#include "models/brevant_session.h"

#include <QString>
#include <exception>
#include <optional>

// The one failure of the back-office road, as plain data: the text as raised
// (a program text, a server text or a code), its code and whether the server
// sent it. Screens show BrevantErrorText::forDisplay of it.
class BrevantException : public std::exception {
public:
    BrevantException(QString rawMessage, std::optional<QString> code = std::nullopt, bool fromServer = false);

    const QString &rawMessage() const { return _rawMessage; }
    const std::optional<QString> &code() const { return _code; }
    bool fromServer() const { return _fromServer; }
    bool hasCode(QStringView code) const { return _code && *_code == code; }

    // The raw text, for logs.
    const char *what() const noexcept override { return _what.constData(); }

    static inline const QString invalidRequest = QStringLiteral("INVALID_REQUEST");
    static inline const QString serviceError = QStringLiteral("SERVICE_ERROR");
    static inline const QString timeout = QStringLiteral("TIMEOUT");
    static inline const QString connection = QStringLiteral("CONNECTION");
    // Refused before the request left (the certificate): nothing was sent.
    static inline const QString notSent = QStringLiteral("NOT_SENT");
    // The server answered, but its reply could not be read.
    static inline const QString unreadableReply = QStringLiteral("UNREADABLE_REPLY");
    // A reply without the confirmation the write needs: it may have been written.
    static inline const QString unconfirmed = QStringLiteral("UNCONFIRMED");
    static inline const QString loginInvalid = QStringLiteral("LOGIN_INVALID");
    static inline const QString companyUnconfirmed = QStringLiteral("COMPANY_UNCONFIRMED");
    static inline const QString sessionInvalid = QStringLiteral("SESSION_INVALID");
    static inline const QString actionUnknown = QStringLiteral("ACTION_UNKNOWN");

private:
    QString _rawMessage;
    std::optional<QString> _code;
    bool _fromServer = false;
    QByteArray _what;
};

// A company switch that failed and was undone: carries the session of the
// company the user is back in.
class CompanySwitchException : public BrevantException {
public:
    CompanySwitchException(const BrevantException &first, BrevantSession restoredSession)
        : BrevantException(first.rawMessage(), first.code(), first.fromServer()),
          _restoredSession(std::move(restoredSession))
    { }

    const BrevantSession &restoredSession() const { return _restoredSession; }

private:
    BrevantSession _restoredSession;
};
