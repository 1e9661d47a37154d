#pragma once

// The shared table of every write that settles an unclear outcome: each
// screen's write through its controller against a back end that keeps what
// it was sent. tst_write_outcome runs every row in each mode; the rows live
// in write_cases_<area>.cpp.
#include "fake_backend.h"

#include "models/brevant_session.h"
#include "services/client/write_outcome.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BrevantService;

namespace WriteTable {

extern const BrevantSession testSession;

// A character no request can carry: the client refuses the write before
// anything leaves.
extern const QString uncarriable;

FakeBackend::Reply confirmed();
// The server's refusal, as every row's write answers it.
FakeBackend::Reply refusal();

// Another user's write like this one, differing from it in one value: the
// request as sent with the text of its first element of this local name
// set to `value` (added to the request's xml element when it has none).
struct Colleague {
    QString element;
    QString value;

    FakeBackend::Request of(const FakeBackend::Request &request) const;
};

// The server's side of one write: what it holds, whether it refuses, how
// many times it wrote. With `colleague` set, this write is never applied:
// the colleague's is, in its place.
struct Server {
    RowList rows;
    bool refuse = false;
    int applied = 0;
    std::optional<Colleague> colleague;
    int colleagues = 0;
};

// Installs a write that, unless refused, applies `apply` and answers
// `answer`; refused, it answers a SOAP fault and writes nothing.
void serveWrite(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server,
                std::function<void(Server &, const FakeBackend::Request &)> apply,
                FakeBackend::Reply answer = FakeBackend::okRows({}));
// The same, with an answer made from the request it applied.
void serveWriteAnswered(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server,
                        std::function<FakeBackend::Reply(Server &, const FakeBackend::Request &)> apply);
// A read that answers the server's rows.
void serveRead(FakeBackend &backend, const QString &key, std::shared_ptr<Server> server);

// One screen's write, as a user makes it: fill the inputs (with a character
// the request cannot carry, unless `carriable`), then send.
class Screen {
public:
    virtual ~Screen() = default;
    virtual QCoro::Task<> write(bool carriable) = 0;
    // What the screen says after the write.
    virtual QString shown() const = 0;
    // What it says when the write could not be sent.
    virtual QString notSentWords() const { return QStringLiteral("não podem ser enviados"); }
    // What it says when the server refused the write (`refusal`).
    virtual QString refusedWords() const { return QStringLiteral("A referência não existe."); }
    // Whether an unknown outcome reads the data again, and what it then says.
    virtual bool rereads() const { return true; }
    virtual QString unknownWords() const { return WriteOutcomes::rereadText(WriteOutcomes::Reread::shown); }
    // What the server holds of the write; 1 once written, whatever was repeated.
    virtual int held(const Server &server) const { return server.applied; }
    // After an outcome not counted as done: the screen still holds what the
    // user typed (checked where the screen can tell).
    virtual bool keepsTyped() const { return true; }
};

// A write whose data comes from the server and the user's ticks carries
// nothing the client refuses: it is not sent when the address is no https.
class UnsentByAddress {
protected:
    explicit UnsentByAddress(std::shared_ptr<BrevantService> service);
    void sendable(bool carriable);

private:
    std::shared_ptr<BrevantService> _service;
    QString _api;
};

struct Case {
    QString writeKey;
    QString readKey; // the read that shows the write
    std::function<std::unique_ptr<Screen>(FakeBackend &, std::shared_ptr<BrevantService>, std::shared_ptr<Server>)>
        open;
    // A write no read can find (a document made elsewhere): what the screen
    // says when its outcome is unknown, in place of the re-read's words.
    QString unfound = {};
    // The screen reads again after any failed write, refused or not sent
    // (the receipt's payments).
    bool readsAfterEveryFailure = false;
    // Another user's like write, which must never pass for this one.
    std::optional<Colleague> colleague = {};
    // The screen reads the data once as the write starts, before sending,
    // to tell a new record from one already there: that read is not the
    // read-back.
    bool readsFirst = false;
    // After a lost reply it cannot count as done, the screen sends nothing
    // more until the user has checked elsewhere (a receipt, an order sent).
    bool barredWhenUnclear = false;
};

using Cases = QHash<QString, Case>;

// The rows, by area.
const Cases &repairWrites();
const Cases &workspaceWrites();
const Cases &documentWrites();
const Cases &entityWrites();
const Cases &catalogWrites();
const Cases &financeWrites();
const Cases &posWrites();
const Cases &stockWrites();

} // namespace WriteTable
