#pragma once

#include <QString>
#include <functional>

class QObject;

// QtKeychain, reached only through this interface: it lives in a module of
// its own, opened on the keychain's thread by the first secret read, so the
// interface's thread never loads it. The module uses Qt alone.
class KeychainEngine {
public:
    enum class Kind { read, write, remove };
    enum class Result { done, notFound, failed };
    using Finished = std::function<void(Result result, QString errorText, QString text)>;

    virtual ~KeychainEngine() = default;

    // Starts one job for the key of the service on the calling thread (its
    // event loop runs it); `finished` runs there once, with the text read.
    virtual void start(Kind kind, const QString &service, const QString &key, const QString &text,
                       Finished finished) = 0;

    // The module's engine, opened on the first call; null (with a warning)
    // when the module cannot be opened.
    static KeychainEngine *instance();
};
