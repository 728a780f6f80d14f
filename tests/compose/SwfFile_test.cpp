/*
 * Builds uncompressed (`FWS`) and zlib-compressed (`CWS`) Flash byte images in memory. It checks
 * that `GetSwfKind` returns 1, 2 or 0 from a file's first bytes, that `InflateSwf` rebuilds the
 * uncompressed file exactly, and that bad length fields or damaged streams raise `QxError` and
 * leave no target file.
 */
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include "compose/SwfFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// An uncompressed Flash file: "FWS", version 9, total length, body.
QByteArray fwsFile(int bodySize)
{
    // A varying byte pattern keeps the compressed stream non-trivial. Values above 127 wrap when
    // cast to char.
    QByteArray body(bodySize, '\0');
    for (int i = 0; i < bodySize; ++i)
        body[i] = static_cast<char>((i * 7) % 13 + (i / 100));
    QByteArray file = QByteArray("FWS\x09", 4);
    // Little-endian total length, counting the 8-byte header plus the body.
    const quint32 length = 8 + bodySize;
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>(length >> (8 * i));
    return file + body;
}

// The compressed form of an uncompressed Flash file; the length field is kept
// unless given.
QByteArray cwsOf(const QByteArray &fws, qint64 lengthField = -1)
{
    // Compresses everything after the 8-byte header at level 9. The new header is `CWS` plus the
    // original version byte and four length bytes, so the length still describes the uncompressed
    // file.
    uLongf size = compressBound(fws.size() - 8);
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
              reinterpret_cast<const Bytef *>(fws.constData() + 8), fws.size() - 8, 9);
    packed.resize(static_cast<qsizetype>(size));
    QByteArray header = "CWS" + fws.mid(3, 5);
    // Overwrites bytes 4–7 with the given length, least significant byte first.
    if (lengthField >= 0)
        for (int i = 0; i < 4; ++i)
            header[4 + i] = static_cast<char>(quint32(lengthField) >> (8 * i));
    return header + packed;
}

TEST(GetSwfKind, ByTheFirstThreeBytes)
{
    TempDir temp;
    ::mkfifo(QFile::encodeName(temp.file("fifo.swf")).constData(), 0600);
    const struct {
        const char *what;
        QString path;
        int kind;
    } cases[] = {
        {"uncompressed", temp.write("a.swf", "FWS\x0a rest"), 1},
        {"compressed", temp.write("b.swf", "CWS\x0a rest"), 2},
        {"exactly four bytes", temp.write("c.swf", "CWS\x0a"), 2},
        {"lzma form", temp.write("d.swf", "ZWS\x0d rest"), 0},
        {"three bytes", temp.write("e.swf", "CWS"), 0},
        {"empty", temp.write("f.swf", ""), 0},
        {"missing", temp.file("none.swf"), 0},
        {"folder", temp.path(), 0},
        {"fifo, never opened", temp.file("fifo.swf"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetSwfKind(c.path), c.kind) << c.what;
}

TEST(InflateSwf, GivesBackTheUncompressedFile)
{
    TempDir temp;
    const QByteArray fws = fwsFile(200000);
    // The target already holds other content, so the test checks that it is fully replaced.
    const QString target = temp.write("out.swf", "an older file that is longer than nothing at all");
    InflateSwf(temp.write("in.swf", cwsOf(fws)), target);
    EXPECT_EQ(FileBytesOrMissing(target), fws);
}

TEST(InflateSwf, BadLengthOrDataRaisesAndLeavesNoTarget)
{
    TempDir temp;
    const QByteArray fws = fwsFile(5000);
    QByteArray damaged = cwsOf(fws);
    // Drops the second half of the compressed stream so that inflation runs out of data.
    damaged.chop(damaged.size() / 2);
    const struct {
        const char *what;
        QByteArray source;
    } cases[] = {
        {"length below 8", cwsOf(fws, 7)},
        {"length 0", cwsOf(fws, 0)},
        {"length 4 GiB", cwsOf(fws, 0xFFFFFFFFLL)},
        {"length beyond 1000 times the file", cwsOf(fws, 8 + 1000LL * 5000)},
        {"stream shorter than the length", cwsOf(fws, fws.size() + 100)},
        {"truncated stream", damaged},
        {"header cut short", QByteArray("CWS\x0a\x10", 5)},
    };
    for (const auto &c : cases) {
        // Each case reuses the same input and target paths, and the target must be absent after
        // every throw.
        const QString target = temp.file("out.swf");
        EXPECT_THROW(InflateSwf(temp.write("in.swf", c.source), target), QxError) << c.what;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
    }
}

} // namespace
