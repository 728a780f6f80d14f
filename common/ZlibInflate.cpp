/*
 * Inflates a zlib stream from a device, reading 64 KiB of input at a time into an output buffer of
 * at most 256 KiB and handing each piece to the caller's sink. InflateStream ties inflateInit to
 * inflateEnd, so each raise inside the loop still frees zlib's state.
 */
#include "common/ZlibInflate.h"

#include "platform/Error.h"

#include <QIODevice>

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {
constexpr qint64 InputChunk = 64 * 1024;
constexpr qint64 OutputChunk = 256 * 1024;

[[noreturn]] void raise(const char *detail)
{
    throw QxError(QStringLiteral("数据解压失败!\r\n") + QString::fromLatin1(detail ? detail : "zlib error"));
}

struct InflateStream {
    z_stream z{};
    InflateStream()
    {
        if (inflateInit(&z) != Z_OK)
            raise(z.msg);
    }
    ~InflateStream() { inflateEnd(&z); }
};
} // namespace

void InflateExactly(QIODevice &source, qint64 outputSize,
                    const std::function<void(const char *, qint64)> &sink, bool checkEnd)
{
    if (outputSize <= 0 && !checkEnd)
        return;
    InflateStream stream;
    z_stream &z = stream.z;
    std::vector<char> in(InputChunk);
    // The buffer follows the wanted size, clamped to 4096..262144 bytes: 1000 wanted gives 4096
    // and 10 MB gives 256 KiB.
    std::vector<char> out(static_cast<size_t>(std::clamp<qint64>(outputSize, 4096, OutputChunk)));
    qint64 remaining = outputSize;
    bool sourceEnded = false;

    for (;;) {
        if (z.avail_in == 0 && !sourceEnded) {
            const qint64 got = source.read(in.data(), InputChunk);
            if (got < 0)
                raise("read error");
            sourceEnded = got == 0;
            z.next_in = reinterpret_cast<Bytef *>(in.data());
            z.avail_in = static_cast<uInt>(got);
        }
        // Once the wanted bytes are out, the rest only goes through the checksum.
        const qint64 want = remaining > 0 ? std::min<qint64>(remaining, static_cast<qint64>(out.size()))
                                          : static_cast<qint64>(out.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = static_cast<uInt>(want);
        const int rc = inflate(&z, Z_NO_FLUSH);
        // In a checkEnd drain, remaining is 0, so produced clamps to 0 and bytes past outputSize
        // never reach the sink.
        const qint64 produced = std::min(want - static_cast<qint64>(z.avail_out), remaining);
        if (produced > 0) {
            sink(out.data(), produced);
            remaining -= produced;
        }
        // Without checkEnd the loop stops as soon as the last wanted byte is out; with it, it
        // stops only at Z_STREAM_END.
        if (remaining == 0 && (!checkEnd || rc == Z_STREAM_END))
            break;
        if (rc == Z_STREAM_END)
            raise("stream shorter than its declared length");
        // Z_BUF_ERROR with no input left and none to come means the data stopped before the stream
        // ended.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && sourceEnded)
            raise("unexpected end of data");
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            raise(z.msg);
    }
}
