#pragma once

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/services/tickets/classic_pos_repository.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class ManualClock;
class Pause;

// One tapped line, fixed when it is queued.
struct ClassicPendingMutation {
    ClassicArticle article; // its code is the reference sent
    QString table; // the active table or card at the tap
    QString command; // "I" inserts, "E" removes
    int quantity = 1;
    QString price; // "3.00", or "0" for the article's own price
    QString discount; // "10.5", or "0"
    QString positionFlag; // "-1" on card terminals, else "00"
    QString version; // "2.0" on card terminals, else "1.0"
    bool entryOnly = false; // goes to the temporary entry

    bool operator==(const ClassicPendingMutation &other) const = default;
};

// The serial queue of the touch point of sale's line insertions: taps are
// queued at once and sent one at a time, in tap order, while the user keeps
// tapping; 450 ms after the last one has finished the ticket is read back
// once. A failed insertion is dropped, never sent again, and reported
// (lineFailed); the queue goes on with the next tap. Insertions already
// queued are still sent when the queue is destroyed, their results dropped.
class ClassicLineQueue : public QObject {
    Q_OBJECT
public:
    // Sends one insertion; what it throws is reported as lineFailed.
    using Sender = std::function<QCoro::Task<>(ClassicPendingMutation)>;
    // Reads the ticket back; what it throws is ignored (the next read
    // corrects the panel).
    using Refresh = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds refreshDelay{450};

    ClassicLineQueue(Sender sender, Refresh refresh, QObject *parent = nullptr);
    // The queue of the signed-in session: each line is one POS.Insert,
    // complete once the server confirmed it, or on entry-only terminals one
    // insertion into the table's entry, whose lines then come as
    // entryLinesRead.
    ClassicLineQueue(GlobalData session, Refresh refresh, QObject *parent = nullptr);
    ~ClassicLineQueue() override;

    void enqueue(ClassicPendingMutation mutation);
    // Queued and not yet finished, the one being sent included.
    int pending() const;
    // Completes when nothing is pending (at once when nothing is).
    QCoro::Task<> drained();

    // (Re)starts the read-back: 450 ms from now, or later while insertions
    // are pending or a read-back runs. Reads asked for during a read-back
    // give exactly one more.
    void scheduleRefresh();
    bool refreshRunning() const { return _refreshRunning; }
    bool refreshScheduled() const;
    // The read-back's pause runs on this clock (tests).
    void setClock(ManualClock *clock);

    // Why a sending failed, in words PosText::message reads: a write the
    // server did not take in the point of sale's words
    // (ClassicPosRepository::writeFailureMessage), else the point of sale's
    // text for the error; never a programmer's text. Empty without a
    // failure.
    static QString failureReason(std::exception_ptr error);

Q_SIGNALS:
    // A queued line that did not reach the ticket: dropped, not sent again.
    void lineFailed(const QString &table, const QString &reference, const QString &reason);
    // The entry's lines as the reply to an entry-only insertion carries them.
    void entryLinesRead(const QString &table, const QList<LinhaPos> &lines);
    void pendingChanged(int pending);
    // The last pending insertion has finished.
    void idle();
    // A read-back has ended, well or not.
    void refreshFinished();

private:
    struct State;
    static QCoro::Task<> _work(std::shared_ptr<State> state, QPointer<ClassicLineQueue> queue);
    static QCoro::Task<> _sendToServer(GlobalData session, QPointer<ClassicLineQueue> queue,
                                       ClassicPendingMutation mutation);
    void _afterSend();
    void _fire();
    QCoro::Task<> _runRefresh();

    std::shared_ptr<State> _state;
    Refresh _refresh;
    Pause *_refreshPause = nullptr;
    bool _refreshRunning = false;
    bool _refreshRequested = false;
};
