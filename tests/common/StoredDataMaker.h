#pragma once

#include <QByteArray>

#include <optional>
#include <stdexcept>
#include <zlib.h>

// Stored data for tests: the 4-byte little-endian length (the file's own
// unless DeclaredLength says otherwise) and the file as one zlib stream.
inline QByteArray MakeStoredData(const QByteArray &file, std::optional<qint32> declaredLength = std::nullopt)
{
    uLongf packedSize = compressBound(static_cast<uLong>(file.size()));
    QByteArray out(4 + static_cast<qsizetype>(packedSize), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 4), &packedSize,
                  reinterpret_cast<const Bytef *>(file.constData()), static_cast<uLong>(file.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(4 + static_cast<qsizetype>(packedSize));
    const auto n = static_cast<quint32>(declaredLength.value_or(static_cast<qint32>(file.size())));
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(n >> (8 * i));
    return out;
}

// Deterministic bytes that compress somewhat, like a real library.
inline QByteArray PatternBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    quint32 x = 2463534242u + static_cast<quint32>(seed);
    for (int i = 0; i < size; ++i) {
        // Half repetitive, half noisy, like a library.
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        bytes[i] = static_cast<char>((i / 64) % 2 ? x : i % 7);
    }
    return bytes;
}
