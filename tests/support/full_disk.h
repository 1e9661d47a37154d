#pragma once

#include <csignal>
#include <sys/resource.h>

// A disk that takes the first bytes of a file and refuses the rest, for as
// long as it lives: the process may write files of `bytes` at most, and a
// write past that fails (its signal ignored) instead of ending the test.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        _set = getrlimit(RLIMIT_FSIZE, &_kept) == 0;
        rlimit limit = _kept;
        limit.rlim_cur = bytes;
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        _set = _set && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &_kept);
        std::signal(SIGXFSZ, _handler);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Whether the limit took hold.
    bool isSet() const { return _set; }

private:
    rlimit _kept{};
    void (*_handler)(int) = SIG_DFL;
    bool _set = false;
};
