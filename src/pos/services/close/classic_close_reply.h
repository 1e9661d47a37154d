#pragma once

#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "texts/pos_text.h"

#include <QString>
#include <QStringList>
#include <optional>

// A failure of the classic close whose text is already the user's, in the
// interface language: shown as it is.
class ClassicCloseError : public ClassicPosException {
public:
    using ClassicPosException::ClassicPosException;
};

// What a reply to a write of the classic close (Pos.Vat, the payment
// writes, POS.Close) says: the judge's verdict (pos_reply_judge.h), and the
// close's own rule for what confirms a write.
class ClassicCloseReply {
public:
    static ClassicCloseReply read(const QString &reply);

    // The write was taken: a readable reply with no fault, no refusing
    // Status and no error, that says OK (a Status or a value "OK") or is a
    // point-of-sale response at all.
    bool soapOk() const;
    static bool soapOk(const std::optional<QString> &reply);
    // The close reply reports an error: a fault, a refusing Status, an error
    // element, an error code ("ERRO_...") where the server puts them, an
    // exception in place of the result, or a reply that is not XML at all.
    bool hasCloseError() const;
    // The user text of a close reply that reports an error: the known error
    // codes by their text, else the server's close error, else that the
    // close could not be confirmed.
    QString closeErrorText(const PosText &text) const;
    // What the server said about the failure (fault string, error text, a
    // refusing status), for messages; empty when it said nothing.
    QString detail() const;

    bool readable() const { return _verdict.readable(); }
    bool fault() const { return _verdict.fault(); }
    const QStringList &statuses() const { return _verdict.statuses(); }
    const QStringList &errors() const { return _verdict.errors(); }

private:
    bool _hasCode(QStringView code) const;

    PosReplyVerdict _verdict;
};
