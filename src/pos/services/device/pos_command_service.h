#pragma once

#include <QCoroTask>
#include <QString>

class GlobalData;

// The name and telephone of the customer who holds a command card.
struct PosCommandRegistration {
    QString name;
    QString phone;

    bool operator==(const PosCommandRegistration &other) const = default;
};

// Reads and registers who holds a numbered command card (POS.Command, Read
// and Register), with the compact request, the single repeat of a request
// that brought no reply and the reply inspection of the temporary entries.
// A reply counts only when it holds exactly one PosCommand that echoes the
// request; a registration must also name the card's ticket.
class PosCommandService {
public:
    static QCoro::Task<PosCommandRegistration> read(GlobalData session, QString card);
    // ("register" itself is a reserved word.)
    static QCoro::Task<PosCommandRegistration> registerCommand(GlobalData session, QString card, QString name,
                                                               QString phone);

    static constexpr int maxTextLength = 50; // name and telephone, trimmed

    // Throws FormatException for the first rule the reply breaks.
    static PosCommandRegistration parseResponse(const QString &reply, const QString &comId, const QString &card,
                                                const QString &query);
};
