#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A fast 64-bit checksum of a file's bytes (not cryptographic): it finds
// files damaged in place (junk written over them, a flipped bit), at several
// gigabytes a second, so a start-up can check every engine library.
class TChecksum64 {
public:
    void Add(const char *data, qint64 size);
    std::uint64_t Value() const;

private:
    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xD6E8FEB86659FD93ull, 0xA0761D6478BD642Full,
                               0xE7037ED1A0B428DBull};
    std::uint64_t length_ = 0;
    unsigned char pending_[32] = {};
    int pendingSize_ = 0;
};

// The checksum as 16 lower-case hexadecimal digits.
QString ChecksumText(std::uint64_t value);

// The checksum text of bytes in memory.
QString BytesChecksumText(const QByteArray &bytes);

// The checksum text of the regular file at Path (links not followed: it is
// for the program's own files, never written or read through a link), or an
// empty text when it is no regular file or cannot be read.
QString FileChecksumText(const QString &path);
