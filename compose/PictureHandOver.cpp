#include "compose/PictureHandOver.h"

#include "common/FileChecksum.h"
#include "compose/Pictures.h"

#include <future>
#include <mutex>
#include <optional>

namespace {

struct Decoded {
    QImage picture;
    QString checksum; // empty: the file changed while it was decoded
};

struct Prefetched {
    QString path;
    std::future<Decoded> decoded; // raises what the decode raised
};

struct Fitted {
    QString path;
    QString checksum;
    QSize frameSize;
    QImage picture;
};

std::mutex lock;
std::optional<Prefetched> prefetched;
std::optional<Fitted> fitted;

// The picture and the bytes it was decoded from: the file held the bytes
// with checksum `before` before the decode and still holds them after it.
Decoded Decode(const QString &path, const QString &before)
{
    Decoded result;
    LoadPictureToFit(path, result.picture);
    if (!before.isEmpty() && FileChecksumText(path) == before)
        result.checksum = before;
    return result;
}

} // namespace

void PrefetchPicture(const QString &path)
{
    // The bytes are pinned here: a change made after this call is never
    // handed over, however late the decode runs.
    const QString before = FileChecksumText(path);
    if (before.isEmpty())
        return; // no regular file: nothing a decode could hand over
    std::optional<Prefetched> replaced; // waits for its decode when it goes: not under the lock
    std::future<Decoded> decoded = std::async(std::launch::async, [path, before] { return Decode(path, before); });
    std::lock_guard guard(lock);
    replaced.swap(prefetched);
    prefetched = Prefetched{path, std::move(decoded)};
}

QString LoadPictureToFitPrefetched(const QString &path, QImage &bitmap)
{
    std::optional<Prefetched> taken;
    {
        std::lock_guard guard(lock);
        taken.swap(prefetched);
    }
    if (taken && taken->path == path) {
        try {
            Decoded decoded = taken->decoded.get();
            if (!decoded.checksum.isEmpty() && FileChecksumText(path) == decoded.checksum) {
                bitmap = std::move(decoded.picture);
                return decoded.checksum;
            }
        } catch (const std::exception &) {
            // read again below, which reports the error as it stands now
        }
    }
    Decoded decoded = Decode(path, FileChecksumText(path));
    bitmap = std::move(decoded.picture);
    return decoded.checksum;
}

void KeepFittedPicture(const QString &path, const QString &checksum, QSize frameSize, const QImage &picture)
{
    std::lock_guard guard(lock);
    fitted.reset();
    if (!checksum.isEmpty())
        fitted = Fitted{path, checksum, frameSize, picture};
}

bool TakeFittedPicture(const QString &path, QSize frameSize, QImage &picture)
{
    std::optional<Fitted> taken;
    {
        std::lock_guard guard(lock);
        taken.swap(fitted);
    }
    if (!taken || taken->path != path || taken->frameSize != frameSize || FileChecksumText(path) != taken->checksum)
        return false;
    picture = std::move(taken->picture);
    return true;
}
