#pragma once

#include <QString>

// Keeps a second copy of the program from running for the same user: the
// first copy holds an exclusive lock on a small file for its whole life; the
// kernel drops the lock when the process ends, however it ends.
class SingleInstanceLock {
public:
    // Tries once, without waiting, to take the lock `name` in `folder`
    // (empty: LockFolder()).
    explicit SingleInstanceLock(const QString &name, const QString &folder = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this object holds the lock.
    bool acquired() const { return fd_ >= 0; }
    // True when another process holds it (another copy runs). When the lock
    // file cannot be opened at all, neither this nor acquired() is true.
    bool heldElsewhere() const { return heldElsewhere_; }
    // The lock file; while held it contains the holder's process id.
    const QString &path() const { return path_; }

    // The per-user runtime folder ($XDG_RUNTIME_DIR), else the temp folder.
    static QString LockFolder();
    // The lock file of a name in a folder; in the shared temp folder the
    // user id is added so that users do not block each other.
    static QString LockPath(const QString &name, const QString &folder = {});

private:
    QString path_;
    int fd_ = -1;
    bool heldElsewhere_ = false;
};
