#pragma once

#include "fake_backend.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <functional>

// The fake back end in a thread of its own, answering every request with
// one reply, so that its work is charged to neither side of a benchmark.
// It keeps no record of the requests, only their count.
class BenchServerThread {
public:
    enum class Transport { Http, TrustedHttps };

    // Counts only the requests of `countedAction` when one is given;
    // `configure`, when given, sets further replies on the server's thread.
    // The clients send nothing over plain http: Http only shows a refusal.
    explicit BenchServerThread(QByteArray reply, Transport transport = Transport::TrustedHttps,
                               QString countedAction = {}, std::function<void(FakeBackend &)> configure = {})
    {
        _thread.start();
        _context.moveToThread(&_thread);
        QMetaObject::invokeMethod(
            &_context,
            [this, reply, transport, countedAction, configure] {
                _backend = new FakeBackend;
                if (transport == Transport::TrustedHttps)
                    _backend->listenTrusted();
                else
                    _backend->listen();
                _backend->setDefaultReply(FakeBackend::ok(reply));
                if (configure)
                    configure(*_backend);
                QObject::connect(_backend, &FakeBackend::requestReceived, _backend, [this, countedAction] {
                    const bool counted = countedAction.isEmpty()
                        || _backend->requests().constLast().action == countedAction;
                    _backend->clearRequests();
                    if (!counted)
                        return;
                    _received.fetch_add(1);
                    // Wakes the waiting thread without it spinning.
                    QMetaObject::invokeMethod(&_waiter, [this] {
                        if (_loop && _received.load() >= _target)
                            _loop->quit();
                    });
                });
                _url = _backend->url();
            },
            Qt::BlockingQueuedConnection);
    }

    ~BenchServerThread()
    {
        QThread *here = QThread::currentThread();
        QMetaObject::invokeMethod(
            &_context,
            [this, here] {
                delete _backend;
                _context.moveToThread(here); // only its own thread may hand it back
            },
            Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    const QUrl &url() const { return _url; }
    int received() const { return _received.load(); }
    // Requests whose client left before their answer was written.
    int abandoned()
    {
        int count = 0;
        QMetaObject::invokeMethod(
            &_context, [this, &count] { count = _backend->abandonedRequests(); }, Qt::BlockingQueuedConnection);
        return count;
    }

    // Runs the calling thread's events until the server has received
    // `count` requests in all.
    void waitFor(int count)
    {
        if (_received.load() >= count)
            return;
        QEventLoop loop;
        _target = count;
        _loop = &loop;
        if (_received.load() < count)
            loop.exec();
        _loop = nullptr;
    }

private:
    QThread _thread;
    QObject _context;
    QObject _waiter; // lives in the waiting thread
    QEventLoop *_loop = nullptr;
    int _target = 0;
    FakeBackend *_backend = nullptr;
    QUrl _url;
    std::atomic<int> _received{0};
};
