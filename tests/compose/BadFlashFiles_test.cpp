// Compressed Flash files that are cut short, damaged or lie about their
// length: inflating them fails with a message naming the file and leaves no
// partial copy behind.

#include "compose/SwfFile.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

namespace {

// Compresses at level 9 into a buffer sized by compressBound, then trims it to the size that
// compress2 wrote back through `size`.
QByteArray deflated(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 9);
    packed.resize(qsizetype(size));
    return packed;
}

// Builds a compressed Flash file: the CWS signature with its version byte, then the declared
// length as a little-endian 32-bit value at offset 4, then the body.
QByteArray cws(quint32 declaredLength, const QByteArray &body)
{
    QByteArray header("CWS\x0A\0\0\0\0", 8);
    qToLittleEndian(declaredLength, header.data() + 4);
    return header + body;
}

TEST(BadFlashFiles, DamagedFilesFailWithTheirPath)
{
    // The fixed seed and the values 0 to 6 give a compressible body that is the same on every run.
    QByteArray body(50000, '\0');
    std::mt19937 generator(5);
    for (char &c : body)
        c = char(generator() % 7);
    const QByteArray packed = deflated(body);
    // The declared length counts the inflated body plus the 8-byte header, so the intact stream
    // matches it exactly.
    const quint32 length = quint32(body.size() + 8);
    QByteArray flipped = packed;
    // Corrupts one byte in the middle of the deflate data.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"header only", cws(length, {})},
        {"short header", QByteArray("CWS\x0A\x10", 5)},
        {"cut stream", cws(length, packed.left(packed.size() / 2))},
        {"flipped byte", cws(length, flipped)},
        {"longer than the stream", cws(length + 1000, packed)},
        {"length below the header", cws(4, packed)},
        {"giant length", cws(0xFFFFFFFFu, packed)},
        {"not zlib", cws(length, QByteArray(1000, '\x33'))},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const QString source = dir.write(QString::fromLatin1(c.name) + ".swf", c.bytes);
        const QString target = dir.file(QString::fromLatin1(c.name) + " plain.swf");
        try {
            InflateSwf(source, target);
            ADD_FAILURE() << c.name;
        } catch (const QxError &e) {
            EXPECT_TRUE(e.message().endsWith("\r\n" + source)) << c.name << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(target)) << c.name;
    }

    // The stream goes on past the declared length: exactly that much is written.
    const QString source = dir.write("shorter.swf", cws(1008, packed));
    InflateSwf(source, dir.file("shorter plain.swf"));
    // 1008 includes the 8-byte header, so 1000 inflated body bytes follow it, fewer than the
    // stream holds.
    EXPECT_EQ(QFileInfo(dir.file("shorter plain.swf")).size(), 1008);
}

TEST(BadFlashFiles, OnlyRegularFilesAreRead)
{
    TempDir dir;
    QDir().mkpath(dir.file("folder.swf"));
    // GetSwfKind gives 0 for a folder, an empty file and a three-byte file instead of throwing.
    EXPECT_EQ(GetSwfKind(dir.file("folder.swf")), 0);
    EXPECT_EQ(GetSwfKind(dir.write("empty.swf", "")), 0);
    EXPECT_EQ(GetSwfKind(dir.write("three.swf", "CWS")), 0);
    // InflateSwf, unlike GetSwfKind, throws for a folder or a missing file.
    EXPECT_THROW(InflateSwf(dir.file("folder.swf"), dir.file("out.swf")), QxError);
    EXPECT_THROW(InflateSwf(dir.file("missing.swf"), dir.file("out.swf")), QxError);
}

} // namespace
