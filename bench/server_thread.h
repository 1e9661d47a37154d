#pragma once

#include "fake_backend.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <atomic>

// The fake back end in a thread of its own, answering every request with
// one reply, so that its work is charged to neither side of a benchmark.
// It keeps no record of the requests, only their count.
class BenchServerThread {
public:
    enum class Transport { Http, TrustedHttps };

    explicit BenchServerThread(QByteArray reply, Transport transport = Transport::Http)
    {
        _thread.start();
        _context.moveToThread(&_thread);
        QMetaObject::invokeMethod(
            &_context,
            [this, reply, transport] {
                _backend = new FakeBackend;
                if (transport == Transport::TrustedHttps)
                    _backend->listenTrusted();
                else
                    _backend->listen();
                _backend->setDefaultReply(FakeBackend::ok(reply));
                QObject::connect(_backend, &FakeBackend::requestReceived, _backend, [this] {
                    _backend->clearRequests();
                    _received.fetch_add(1);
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

    // Runs the calling thread's events until the server has received
    // `count` requests in all.
    void waitFor(int count) const
    {
        while (_received.load() < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

private:
    QThread _thread;
    QObject _context;
    FakeBackend *_backend = nullptr;
    QUrl _url;
    std::atomic<int> _received{0};
};
