#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <mutex>

// A picture scaled to fit `box` (aspect kept, never enlarged), as a 32-bit
// bitmap; a null image when the file cannot be read as a picture. Safe on any
// thread. JPEG files are decoded at a reduced scale, so a large photo costs
// little more than its thumbnail.
QImage DecodeThumbnail(const QString &path, const QSize &box);

// The thumbnails of the grid: decoded on worker threads, newest request
// first (the slots just scrolled into view), and kept by path and
// modification time, so a changed file is decoded again. Lives in the GUI
// thread; `ready` tells when a path's thumbnail arrived.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailCache(const QSize &box, QObject *parent = nullptr);
    ~ThumbnailCache() override;

    QSize box() const { return box_; }
    // Decoding threads (the processor count by default).
    void setWorkerCount(int count);

    enum class State { Ready, Pending, Failed };
    // The cached thumbnail of the file as it is now; when there is none yet,
    // asks for it (Pending) unless it failed to decode (Failed).
    State thumbnail(const QString &path, QImage &image);

    // Drops what is known of a path (a rewritten file whose time did not change).
    void forget(const QString &path);

    // Waits until no decode is queued or running (tests, benchmarks).
    void waitForIdle();

signals:
    void ready(const QString &path);

private:
    // What identifies one version of a file.
    struct Stamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    struct Entry {
        Stamp stamp;
        QImage image; // null: the file could not be decoded
    };
    struct Request {
        QString path;
        Stamp stamp;
    };
    static Stamp stampOf(const QString &path);
    void decodeNewest();
    void store(const Request &request, const QImage &image);

    QSize box_;
    QCache<QString, Entry> entries_;
    QHash<QString, Stamp> pending_; // asked for, not yet stored
    // Requests waiting for a worker; the newest is taken first. Shared with
    // the workers, under the mutex.
    std::mutex queueLock_;
    std::deque<Request> queue_;
    QThreadPool pool_;
};
