/*
 * Tests TChecksum64 and the text helpers built on it. The sum must not depend on how the bytes are
 * split across Add calls, and every single-bit flip and every length change must give a new value.
 * FileChecksumText must give 16 characters for a regular file, the same text as BytesChecksumText
 * on its bytes, and an empty string for missing paths, folders and links.
 */
#include "StoredDataMaker.h"
#include "support/TempDir.h"

#include "common/FileChecksum.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

// Feeds the bytes in pieces of the given size, with a shorter last piece. For example, 10 bytes in
// pieces of 3 go in as 3, 3, 3 and 1.
std::uint64_t sumOf(const QByteArray &bytes, int piece)
{
    TChecksum64 sum;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        sum.Add(bytes.constData() + at, std::min<qsizetype>(piece, bytes.size() - at));
    return sum.Value();
}

TEST(Checksum64, DoesNotDependOnHowTheBytesArrive)
{
    const QByteArray bytes = PatternBytes(100003, 7);
    const std::uint64_t whole = sumOf(bytes, int(bytes.size()));
    // The piece sizes split the input at many different offsets, from single bytes to pieces
    // larger than 64 KiB.
    for (const int piece : {1, 3, 31, 32, 33, 4096, 65537})
        EXPECT_EQ(sumOf(bytes, piece), whole) << piece;
}

TEST(Checksum64, EveryFlippedBitAndEveryLengthChangesIt)
{
    const QByteArray bytes = PatternBytes(1000, 8);
    std::set<std::uint64_t> seen{sumOf(bytes, 1000)};
    // Every bit of the first block, of a middle block and of the tail.
    for (const int at : {0, 7, 8, 31, 500, 991, 999}) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray flipped = bytes;
            flipped[at] = char(flipped[at] ^ (1 << bit));
            // The set collects every sum seen so far, so each insert must add a new value.
            EXPECT_TRUE(seen.insert(sumOf(flipped, 1000)).second) << at << " bit " << bit;
        }
    }
    // Zeros added or removed at the end.
    const QByteArray zeros(64, '\0');
    for (int n = 0; n <= 64; ++n)
        EXPECT_TRUE(seen.insert(sumOf(zeros.left(n), 64)).second) << n;
}

TEST(FileChecksumText, SixteenDigitsForAFileAndNothingForOtherEntries)
{
    TempDir dir;
    const QByteArray bytes = PatternBytes(5000, 9);
    const QString path = dir.write("a.so", bytes);
    EXPECT_EQ(FileChecksumText(path), ChecksumText(sumOf(bytes, 5000)));
    EXPECT_EQ(BytesChecksumText(bytes), FileChecksumText(path));
    EXPECT_EQ(FileChecksumText(path).size(), 16);
    EXPECT_EQ(FileChecksumText(dir.file("missing")), QString());
    EXPECT_EQ(FileChecksumText(dir.path()), QString());
    QFile::link(path, dir.file("link.so"));
    EXPECT_EQ(FileChecksumText(dir.file("link.so")), QString()); // links are not followed
}

} // namespace
