#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe where a user's file is expected. Code that opens it without
// checking blocks until a writer comes; after a grace period the guard keeps
// playing that writer (open, close: end of file) so a faulty test ends and
// says so instead of hanging.
class FifoGuard {
public:
    explicit FifoGuard(const QString &path, int graceMs = 3000) : path_(QFile::encodeName(path))
    {
        created_ = ::mkfifo(path_.constData(), 0600) == 0;
        thread_ = std::thread([this, graceMs] {
            const auto start = std::chrono::steady_clock::now();
            while (!stop_) {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(graceMs)) {
                    const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        released_ = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~FifoGuard()
    {
        stop_ = true;
        thread_.join();
    }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    bool created() const { return created_; }
    // True when something opened the pipe and had to be released.
    bool released() const { return released_; }

private:
    QByteArray path_;
    bool created_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};
