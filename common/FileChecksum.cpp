/*
 * Computes a 64-bit checksum of bytes or of a regular file and formats it as 16 lowercase hex
 * digits. TChecksum64 takes input in 32-byte blocks, one 8-byte word into each of four lanes, and
 * keeps any tail in pending_ across Add calls. Value folds in the lanes, the total length and the
 * pending bytes without changing the state, so more data can still be added afterwards.
 */
#include "common/FileChecksum.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t Multiplier1 = 0x9FB21C651E98DF25ull;
constexpr std::uint64_t Multiplier2 = 0xC2B2AE3D27D4EB4Full;

inline std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

inline std::uint64_t load64(const unsigned char *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v; // little-endian machines only, as the program's targets are
}

// One 8-byte word into one lane: multiply, rotate, multiply. Four
// independent lanes keep the multipliers of the processor busy.
inline std::uint64_t mixLane(std::uint64_t lane, std::uint64_t word)
{
    lane += word * Multiplier2;
    lane = rotl(lane, 29);
    return lane * Multiplier1;
}

inline std::uint64_t finalMix(std::uint64_t h)
{
    h ^= h >> 32;
    h *= Multiplier2;
    h ^= h >> 29;
    h *= Multiplier1;
    h ^= h >> 32;
    return h;
}

} // namespace

void TChecksum64::Add(const char *data, qint64 size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    length_ += std::uint64_t(size);
    // A tail left by an earlier call is filled to 32 bytes first, so the block boundaries, and the
    // result, do not depend on how the input is split across calls.
    if (pendingSize_ > 0) {
        const int take = int(std::min<qint64>(32 - pendingSize_, size));
        std::memcpy(pending_ + pendingSize_, p, size_t(take));
        pendingSize_ += take;
        p += take;
        size -= take;
        // Too little input to finish the block: it stays pending and the lanes are untouched.
        if (pendingSize_ < 32)
            return;
        for (int i = 0; i < 4; ++i)
            lanes_[i] = mixLane(lanes_[i], load64(pending_ + 8 * i));
        pendingSize_ = 0;
    }
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; size >= 32; p += 32, size -= 32) {
        a = mixLane(a, load64(p));
        b = mixLane(b, load64(p + 8));
        c = mixLane(c, load64(p + 16));
        d = mixLane(d, load64(p + 24));
    }
    lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
    // Fewer than 32 bytes remain here, and they fit the emptied pending_ buffer.
    std::memcpy(pending_, p, size_t(size));
    pendingSize_ = int(size);
}

std::uint64_t TChecksum64::Value() const
{
    std::uint64_t h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
    h ^= length_ * Multiplier1;
    // The last bytes, one at a time with their place, so any change counts.
    for (int i = 0; i < pendingSize_; ++i)
        h = rotl(h ^ (std::uint64_t(pending_[i]) + std::uint64_t(i + 1) * Multiplier2), 23) * Multiplier1;
    return finalMix(h);
}

QString ChecksumText(std::uint64_t value)
{
    // Width 16 with '0' fill, so the value 255 gives 00000000000000ff.
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

QString BytesChecksumText(const QByteArray &bytes)
{
    TChecksum64 sum;
    sum.Add(bytes.constData(), bytes.size());
    return ChecksumText(sum.Value());
}

QString FileChecksumText(const QString &path)
{
    // O_NOFOLLOW refuses a symbolic link at the path, and O_NONBLOCK keeps the open from waiting
    // on a FIFO or device; any failure gives an empty string.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    // Only regular files are summed; anything else, like a failed fstat, closes the descriptor and
    // gives an empty string.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    TChecksum64 sum;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // An interrupted read is retried; any other read error gives up and returns an empty
        // string.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return {};
        }
        if (got == 0)
            break;
        sum.Add(buffer.data(), got);
    }
    ::close(fd);
    return ChecksumText(sum.Value());
}
