#include "compose/PictureHandOver.h"

#include "compose/PictureBytes.h"
#include "compose/Pictures.h"

#include <future>
#include <mutex>
#include <optional>

namespace {

struct Decoded {
    QImage picture;
    QString checksum; // of the bytes it was decoded from
};

struct Prefetched {
    QString path;
    std::future<Decoded> decoded; // raises what the read or the decode raised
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

// The picture and the checksum of the very bytes it was decoded from.
Decoded Decode(const QString &path)
{
    const TPictureBytes bytes = ReadPictureBytes(path);
    Decoded result;
    LoadPictureBytesToFit(bytes, result.picture);
    result.checksum = PictureChecksum(bytes);
    return result;
}

// Whether the file at `path` holds the bytes with `checksum` now.
bool HoldsBytes(const QString &path, const QString &checksum)
{
    try {
        return PictureChecksum(ReadPictureBytes(path)) == checksum;
    } catch (const std::exception &) {
        return false; // gone, or no longer a file
    }
}

} // namespace

void PrefetchPicture(const QString &path)
{
    std::optional<Prefetched> replaced; // waits for its decode when it goes: not under the lock
    std::future<Decoded> decoded = std::async(std::launch::async, [path] { return Decode(path); });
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
            if (HoldsBytes(path, decoded.checksum)) {
                bitmap = std::move(decoded.picture);
                return decoded.checksum;
            }
        } catch (const std::exception &) {
            // read again below, which reports the error as it stands now
        }
    }
    Decoded decoded = Decode(path);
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
    if (!taken || taken->path != path || taken->frameSize != frameSize || !HoldsBytes(path, taken->checksum))
        return false;
    picture = std::move(taken->picture);
    return true;
}
