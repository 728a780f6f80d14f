#include "app/ThumbnailCache.h"

#include "compose/GifFrame.h"
#include "compose/Pictures.h"
#include "platform/ImageResample.h"
#include "platform/PictureReader.h"
#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Queued requests beyond this are the oldest, long scrolled out of view; they
// are asked for again when their slots are drawn.
constexpr size_t MaxQueued = 512;

QSize fitted(const QSize &size, const QSize &box)
{
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QImage DecodeThumbnail(const QString &path, const QSize &box)
{
    if (!IsRegularFile(path))
        return {};
    try {
        RaiseImageAllocationLimit();
        const QString ext = QFileInfo(path).suffix().toLower();
        QImage picture;
        if (ext != QLatin1String("gif")) {
            QImageReader reader(path);
            reader.setAutoTransform(false);
            const QSize size = reader.size();
            if (size.isValid()) {
                CheckPicturePixels(size);
                const QSize target = fitted(size, box);
                // The JPEG decoder scales by powers of two while decoding;
                // ask for twice the thumbnail so the final step still
                // filters properly.
                if (target != size && reader.supportsOption(QImageIOHandler::ScaledSize))
                    reader.setScaledSize(fitted(size, target * 2));
                picture = reader.read();
            }
        }
        // GIF files and whatever Qt's readers refuse go through the program's
        // own loaders. A GIF's first frame is composed on its whole screen,
        // which a tiny file can declare giant.
        if (picture.isNull()) {
            if (const QSize screen = GifFileScreen(path); screen.isValid())
                CheckPicturePixels(screen);
            LoadPictureFile(path, picture, QImage::Format_BGR888, false);
        }
        if (picture.isNull())
            return {};
        if (picture.hasAlphaChannel())
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QSize target = fitted(picture.size(), box);
        if (target != picture.size())
            picture = ResampleTriangle(picture, target.width(), target.height());
        return picture.hasAlphaChannel() ? picture : picture.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception &) {
        return {}; // shown as an empty thumbnail
    }
}

ThumbnailCache::ThumbnailCache(const QSize &box, QObject *parent) : QObject(parent), box_(box)
{
    // About 4,000 grid thumbnails.
    entries_.setMaxCost(256 * 1024 * 1024);
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

void ThumbnailCache::setWorkerCount(int count)
{
    pool_.setMaxThreadCount(std::max(1, count));
}

ThumbnailCache::~ThumbnailCache()
{
    {
        std::lock_guard lock(queueLock_);
        queue_.clear();
    }
    pool_.waitForDone();
}

ThumbnailCache::Stamp ThumbnailCache::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

ThumbnailCache::State ThumbnailCache::thumbnail(const QString &path, QImage &image)
{
    const Stamp stamp = stampOf(path);
    if (const Entry *entry = entries_.object(path); entry && entry->stamp == stamp) {
        image = entry->image;
        return entry->image.isNull() ? State::Failed : State::Ready;
    }
    image = QImage();
    const auto pending = pending_.constFind(path);
    if (pending != pending_.cend() && *pending == stamp)
        return State::Pending;
    pending_.insert(path, stamp);
    {
        std::lock_guard lock(queueLock_);
        queue_.push_back({path, stamp});
        if (queue_.size() > MaxQueued) {
            pending_.remove(queue_.front().path);
            queue_.pop_front();
        }
    }
    pool_.start([this] { decodeNewest(); });
    return State::Pending;
}

void ThumbnailCache::decodeNewest()
{
    Request request;
    {
        std::lock_guard lock(queueLock_);
        if (queue_.empty())
            return; // taken by an earlier worker, or dropped
        request = std::move(queue_.back());
        queue_.pop_back();
    }
    const QImage image = DecodeThumbnail(request.path, box_);
    QMetaObject::invokeMethod(this, [this, request, image] { store(request, image); }, Qt::QueuedConnection);
}

void ThumbnailCache::store(const Request &request, const QImage &image)
{
    const auto pending = pending_.constFind(request.path);
    if (pending == pending_.cend() || !(*pending == request.stamp))
        return; // forgotten, or asked for again for a newer file
    pending_.erase(pending);
    const qsizetype cost = std::max<qsizetype>(image.sizeInBytes(), 1024);
    entries_.insert(request.path, new Entry{request.stamp, image}, cost);
    emit ready(request.path);
}

void ThumbnailCache::forget(const QString &path)
{
    entries_.remove(path);
    pending_.remove(path);
}

void ThumbnailCache::waitForIdle()
{
    pool_.waitForDone();
}
