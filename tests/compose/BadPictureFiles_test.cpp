// Picture files that are truncated, damaged, hostile or not files at all:
// loading, measuring and rotating them end in a message that names the file,
// never in a crash, a hang, a giant allocation or a wrong picture.

#include "compose/PictureRotate.h"
#include "compose/Pictures.h"
#include "gif/GifPicture.h"
#include "platform/Error.h"
#include "platform/ExifJpegFixture.h"
#include "platform/ExifMetadata.h"
#include "support/ErrorOf.h"
#include "support/Fifo.h"
#include "support/GiantGif.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <zlib.h>

namespace {

// A gradient whose red grows with x and green with y over a fixed blue of 128, so size and
// orientation show in the pixels.
QImage testPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x * 255 / width, y * 255 / height, 128);
    }
    return image;
}

// Encodes into memory through QImageWriter with the named format's plugin.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// A PNG whose header declares another size (its checksum made to fit).
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray png = encode(testPicture(16, 16), "png");
    // Signature (8), IHDR length and type (8), width and height at 16 and 20.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The CRC covers IHDR's type and its 13 data bytes, 17 bytes from offset 12, and sits right
    // after them at offset 29, so a reader does not reject the chunk on its checksum.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
    qToBigEndian(crc, png.data() + 29);
    return png;
}

// A JPEG whose frame header declares another size.
QByteArray jpegDeclaring(quint16 width, quint16 height)
{
    // Starts from a valid 16 × 16 JPEG, so everything but the declared size is well formed.
    QByteArray jpeg = EncodeJpeg(testPicture(16, 16));
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    // Marker (2), length (2), precision (1), height, width.
    qToBigEndian(height, jpeg.data() + sof + 5);
    qToBigEndian(width, jpeg.data() + sof + 7);
    return jpeg;
}

struct BadFile {
    QString name;
    QByteArray bytes;
};

// The smallest GIF (one pixel) on a logical screen of another size.
QByteArray gifOnScreen(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                   "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                   35);
    // Only the logical screen width and height, little-endian at offsets 6 and 8, are replaced;
    // the one-pixel image inside is untouched.
    qToLittleEndian(width, gif.data() + 6);
    qToLittleEndian(height, gif.data() + 8);
    return gif;
}

// A 24-bit BMP header declaring a size, with no pixels after it.
QByteArray bmpDeclaring(qint32 width, qint32 height)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header; the file size and the
    // pixel offset both say 54, so the pixels that the size promises are absent.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian(quint32(54), bmp.data() + 2);
    qToLittleEndian(quint32(54), bmp.data() + 10);
    qToLittleEndian(quint32(40), bmp.data() + 14);
    qToLittleEndian(width, bmp.data() + 18);
    qToLittleEndian(height, bmp.data() + 22);
    qToLittleEndian(quint16(1), bmp.data() + 26);
    qToLittleEndian(quint16(24), bmp.data() + 28);
    return bmp;
}

// A TIFF whose first directory names itself as the next one.
QByteArray tiffWithDirectoryLoop()
{
    QByteArray tiff = encode(testPicture(16, 16), "tiff");
    // The II or MM mark sets the byte order, so every field is read and written in the file's own
    // order; offset 4 holds where the first directory starts.
    const bool little = tiff.startsWith("II");
    const auto u32 = [&](qsizetype at) {
        return little ? qFromLittleEndian<quint32>(tiff.constData() + at) : qFromBigEndian<quint32>(tiff.constData() + at);
    };
    const quint32 first = u32(4);
    const quint16 entries = little ? qFromLittleEndian<quint16>(tiff.constData() + first)
                                   : qFromBigEndian<quint16>(tiff.constData() + first);
    // A directory is a 2-byte entry count and 12 bytes per entry, then the 4-byte offset of the
    // next directory; pointing that back at the first makes the chain endless.
    char *next = tiff.data() + first + 2 + 12 * entries;
    little ? qToLittleEndian(first, next) : qToBigEndian(first, next);
    return tiff;
}

// Each entry is a file that no loader should turn into a picture, except the GIF whose screen is
// huge but whose single frame is valid.
std::vector<BadFile> badFiles()
{
    const QByteArray jpeg = EncodeJpeg(testPicture(64, 48));
    const QByteArray png = encode(testPicture(64, 48), "png");
    const QByteArray tiff = encode(testPicture(64, 48), "tiff");
    // The JPEG, PNG and TIFF sources are cut at their signature, their header or their middle to
    // give truncated cases.
    return {
        {"empty.jpg", ""},
        {"empty.png", ""},
        {"random.jpg", RandomBytes(4096, 1)},
        {"random.png", RandomBytes(4096, 2)},
        {"jpeg signature only.jpg", jpeg.left(4)},
        {"png header only.png", png.left(33)},
        {"half a png.png", png.left(png.size() / 2)},
        {"huge png.png", pngDeclaring(100000, 100000)},
        {"huge jpeg.jpg", jpegDeclaring(65500, 65500)},
        {"png with zero width.png", pngDeclaring(0, 16)},
        {"huge gif screen.gif", gifOnScreen(65535, 65535)},
        {"huge bmp.bmp", bmpDeclaring(100000, 100000)},
        {"bmp without pixels.bmp", bmpDeclaring(4000, 4000)},
        {"tiff header only.tif", tiff.left(8)},
        {"half a tiff.tif", tiff.left(tiff.size() / 2)},
    };
}

TEST(BadPictureFiles, LoadingFailsWithTheFilesPath)
{
    TempDir dir;
    for (const BadFile &f : badFiles()) {
        const QString path = dir.write(f.name, f.bytes);
        QImage bitmap;
        const QString loadError = ErrorOf([&] { LoadPictureFile(path, bitmap); });
        if (f.name == "huge gif screen.gif") {
            // The GIF reader of the fallback loads the 1 x 1 frame, never the screen.
            EXPECT_EQ(loadError, "(no error)");
            EXPECT_EQ(bitmap.size(), QSize(1, 1));
            continue;
        }
        EXPECT_TRUE(loadError.endsWith("\r\n" + path)) << loadError.toStdString();
        EXPECT_TRUE(bitmap.isNull()) << f.name.toStdString();
        // Counting frames may succeed on a file that cannot be loaded, so only a raised message
        // has to end with the path.
        const QString countError = ErrorOf([&] { GetPictureFrameCount(path); });
        if (countError != "(no error)") {
            EXPECT_TRUE(countError.endsWith("\r\n" + path)) << countError.toStdString();
        }
        // GetPictureSize returns a size rather than raising; for these files only non-negative
        // dimensions are required.
        const QSize size = GetPictureSize(path);
        EXPECT_TRUE(size.width() >= 0 && size.height() >= 0) << f.name.toStdString();
    }
}

TEST(BadPictureFiles, AFolderIsNotAPicture)
{
    TempDir dir;
    const QString folder = dir.file("folder.jpg");
    // The .jpg name makes the folder look like a picture by its extension alone; every entry point
    // still has to refuse it.
    QDir().mkpath(folder);
    QImage bitmap;
    EXPECT_TRUE(ErrorOf([&] { LoadPictureFile(folder, bitmap); }).endsWith(folder));
    EXPECT_TRUE(ErrorOf([&] { GetPictureFrameCount(folder); }).endsWith(folder));
    // GetPictureSize reports 0 × 0 for a folder instead of raising.
    EXPECT_EQ(GetPictureSize(folder), QSize(0, 0));
    EXPECT_TRUE(ErrorOf([&] { RotatePictureFile(folder, true, QString(), 90); }).endsWith(folder));

    // A folder where the rotated picture should go: the write fails and names it.
    const QString source = dir.write("fine.jpg", EncodeJpeg(testPicture(32, 16)));
    // The source is a valid 32 × 16 JPEG, so the error can only come from writing into the folder.
    const QString error = ErrorOf([&] { RotatePictureFile(source, true, folder, 90); });
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    // The failed rotation must not replace the folder with a file.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(BadPictureFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    TempDir dir;
    const QString fifo = dir.file("pipe.jpg");
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    QImage bitmap;
    EXPECT_TRUE(ErrorOf([&] { LoadPictureFile(fifo, bitmap); }).endsWith(fifo));
    EXPECT_TRUE(ErrorOf([&] { GetPictureFrameCount(fifo); }).endsWith(fifo));
    EXPECT_EQ(GetPictureSize(fifo), QSize(0, 0));
    EXPECT_TRUE(ErrorOf([&] { RotatePictureFile(fifo, true, QString(), 90); }).endsWith(fifo));
    EXPECT_FALSE(guard.released()) << "a reader waited on the pipe";
}

// A 1-bit grey PNG of width x height zero pixels: a few hundred kilobytes
// that decode into gigabytes.
QByteArray pngBomb(quint32 width, quint32 height)
{
    // Builds one PNG chunk: the big-endian length of the data, the four-letter type, the data,
    // then a CRC-32 over type and data.
    auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        out += body;
        QByteArray crc(4, '\0');
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                     crc.data());
        return out + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    // Bytes 10 to 12 (compression, filter, interlace) also stay zero, giving the standard methods
    // and no interlacing.
    ihdr[8] = 1; // bit depth; colour type 0 (grey)
    z_stream z{};
    deflateInit(&z, 9);
    // Each row is a zero filter byte plus (width + 7) / 8 zero bytes; for 23000 that is 2875 + 1 =
    // 2876 bytes.
    const QByteArray row((width + 7) / 8 + 1, '\0'); // filter byte and the row
    QByteArray packed(1 << 16, '\0');
    QByteArray idat;
    // The loop runs height + 1 times: the last pass feeds nothing and finishes the stream with
    // Z_FINISH.
    for (quint32 y = 0; y <= height; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        z.avail_in = y < height ? uInt(row.size()) : 0;
        // Drains deflate into the 64 KB buffer until a call leaves room in it, which means all
        // pending output has been taken.
        do {
            z.next_out = reinterpret_cast<Bytef *>(packed.data());
            z.avail_out = uInt(packed.size());
            deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            idat.append(packed.constData(), packed.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

TEST(BadPictureFiles, APictureOfTooManyPixelsIsRefusedBeforeDecoding)
{
    TempDir dir;
    // 23000 × 23000 is 529 million pixels, over 2 GB as 32-bit pixels, from a file of a few
    // hundred kilobytes.
    const QString path = dir.write("bomb.png", pngBomb(23000, 23000));
    QImage bitmap;
    const QString error = ErrorOf([&] { LoadPictureFile(path, bitmap); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("文件不是合法的图像文件!"))) << error.toStdString();
    EXPECT_TRUE(error.contains("23000")) << error.toStdString();
    EXPECT_TRUE(error.endsWith("\r\n" + path)) << error.toStdString();
    EXPECT_TRUE(bitmap.isNull());
    // The header read stays cheap and tells the size.
    EXPECT_EQ(GetPictureSize(path), QSize(23000, 23000));
    EXPECT_TRUE(ErrorOf([&] { RotatePictureFile(path, true, QString(), 90); }).contains("23000"));
}

// A picture file cut short (still being copied) fails as one that cannot be
// read, also in the formats whose decoders would show what arrived as a whole
// picture (JPEG, BMP, GIF, XBM), through either loader.
TEST(BadPictureFiles, APictureCutShortFailsLikeOneThatCannotBeRead)
{
    TempDir dir;
    const QImage picture = testPicture(64, 48);
    // Progressive scans let a decoder show a cut file as a whole, coarser picture, which is the
    // case the loader must still reject.
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(picture));
    }
    // A one-frame GIF from TGIFPicture, converted to 8-bit indexed colours first.
    TGIFPicture gif;
    gif.AppendFrame(picture.convertToFormat(QImage::Format_Indexed8));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"photo.jpg", EncodeJpeg(picture)},
        {"progressive.jpg", progressive},
        {"exif.jpg", JpegWithExif(picture, "2019:05:01 10:20:30", 1, testPicture(16, 12))},
        {"picture.bmp", encode(picture, "bmp")},
        {"picture.gif", gif.SaveToBytes()},
        {"picture.xbm", encode(picture.convertToFormat(QImage::Format_Mono), "xbm")},
        {"picture.png", encode(picture, "png")},
        {"picture.tif", encode(picture, "tiff")},
        {"picture.webp", encode(picture, "webp")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = dir.write(QStringLiteral("whole ") + c.name, c.bytes);
        QImage bitmap;
        // Each whole file must load at 64 × 48 first, so a failure on a cut copy comes from the
        // cut alone.
        ASSERT_EQ(ErrorOf([&] { LoadPictureFile(whole, bitmap); }), "(no error)");
        EXPECT_EQ(bitmap.size(), QSize(64, 48));
        // Cuts at half and at four fifths of the bytes: a 10000-byte file gives 5000 and 8000.
        for (const qsizetype cut : {c.bytes.size() / 2, c.bytes.size() * 4 / 5}) {
            const QString path = dir.write(QStringLiteral("cut %1 ").arg(cut) + c.name, c.bytes.left(cut));
            QImage cutBitmap;
            const QString error = ErrorOf([&] { LoadPictureFile(path, cutBitmap); });
            EXPECT_TRUE(error.startsWith(QStringLiteral("文件不是合法的图像文件!"))) << error.toStdString();
            EXPECT_TRUE(error.endsWith("\r\n" + path)) << error.toStdString();
            EXPECT_TRUE(cutBitmap.isNull());
            QImage imaging;
            // The second loader must also fail on the cut file and leave its image null.
            EXPECT_NE(ErrorOf([&] { LoadPictureFrameImaging(path, imaging, 0); }), "(no error)");
            EXPECT_TRUE(imaging.isNull());
        }
    }
}

TEST(BadPictureFiles, ATiffDirectoryLoopEnds)
{
    TempDir dir;
    const QString path = dir.write("loop.tif", tiffWithDirectoryLoop());
    // The result is not checked; the call only has to return or raise, although the next directory
    // loops back to the first.
    const QString countError = ErrorOf([&] { GetPictureFrameCount(path); });
    QImage bitmap;
    const QString loadError = ErrorOf([&] { LoadPictureFile(path, bitmap); });
    // A reader may stop at the repeated directory and give the 16 × 16 first picture, or refuse
    // with the path.
    if (loadError == "(no error)") {
        EXPECT_EQ(bitmap.size(), QSize(16, 16));
    } else {
        EXPECT_TRUE(loadError.endsWith("\r\n" + path)) << loadError.toStdString();
    }
}

TEST(BadPictureFiles, EveryCutOfAnAnimationEndsInAPictureOrAMessage)
{
    TempDir dir;
    const QString gif = dir.file("clip.gif");
    QProcess ffmpeg;
    // ffmpeg renders one second of its test pattern at 5 frames per second as a 64 × 48 GIF; the
    // test needs ffmpeg on the PATH.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1", gif});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Cuts from 16 bytes up in steps of a 23rd of the file, about 23 lengths, each short of the
    // whole file.
    for (qsizetype n = 16; n < bytes.size(); n += bytes.size() / 23) {
        const QString path = dir.write(QString("cut %1.gif").arg(n), bytes.left(n));
        QImage bitmap;
        const QString error = ErrorOf([&] { LoadPictureFile(path, bitmap); });
        // A cut GIF may still decode, but then only at the full 64 × 48 size.
        if (error == "(no error)") {
            EXPECT_EQ(bitmap.size(), QSize(64, 48)) << n;
        } else {
            EXPECT_TRUE(error.endsWith("\r\n" + path)) << error.toStdString();
        }
        ErrorOf([&] { GetPictureFrameCount(path); });
    }
}

TEST(BadPictureFiles, RotatingABadFileLeavesItAlone)
{
    TempDir dir;
    for (const BadFile &f : badFiles()) {
        const QString path = dir.write(f.name, f.bytes);
        // No target is given; after a failure the checks below expect the source to keep its exact
        // bytes.
        const QString error = ErrorOf([&] { RotatePictureFile(path, true, QString(), 90); });
        if (f.name == "huge gif screen.gif") {
            // A valid GIF: its 1 x 1 frame turns to the screen's right edge,
            // the screen itself is never allocated.
            EXPECT_EQ(error, "(no error)");
            TGIFPicture turned;
            turned.LoadFromFile(path);
            ASSERT_EQ(turned.FrameList().FrameTotal(), 1);
            // Turning by 90 moves the pixel at the origin of a screen 65535 high to x = 65534, the
            // last column, on row 0.
            EXPECT_EQ(turned.FrameList().FrameAt(0)->FrameArea(), QRect(65534, 0, 1, 1));
            continue;
        }
        EXPECT_TRUE(error.endsWith("\r\n" + path)) << f.name.toStdString() << ": " << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Byte-for-byte equal: a failed rotation must not rewrite or truncate the source.
        EXPECT_EQ(file.readAll(), f.bytes) << f.name.toStdString();
    }
}

// A JPEG with EXIF whose block (after "Exif\0\0") has random bytes written over it.
QByteArray corruptExif(const QByteArray &jpeg, std::mt19937 &generator)
{
    QByteArray bytes = jpeg;
    // start is the first byte after "Exif" and its two NULs, where the TIFF-structured body
    // begins.
    const qsizetype start = bytes.indexOf("Exif") + 6;
    // The APP1 length sits big-endian in the two bytes just before "Exif", 8 and 7 before start;
    // it counts its own 2 bytes and the 6 identifier bytes, so subtracting 8 leaves the body
    // length.
    const int length = (uchar(bytes[start - 8]) << 8 | uchar(bytes[start - 7])) - 8;
    // One to eight bytes are overwritten, each at a random spot of the body with a random value.
    const int hits = 1 + int(generator() % 8);
    for (int i = 0; i < hits; ++i) {
        const qsizetype at = start + qsizetype(generator() % unsigned(length));
        bytes[at] = char(generator() & 0xFF);
    }
    return bytes;
}

TEST(BadPictureFiles, DamagedExifBlocksAreReadSafely)
{
    const QByteArray jpeg = JpegWithExif(testPicture(64, 48), "2019:05:01 10:20:30", 6, testPicture(16, 12));
    std::mt19937 generator(42);
    // 300 seeded corruptions; every accessor and setter must survive, and re-embedding must still
    // give a decodable JPEG.
    for (int round = 0; round < 300; ++round) {
        const QByteArray bytes = corruptExif(jpeg, generator);
        ExifMetadata exif = ExifMetadata::fromJpeg(bytes);
        exif.dateTime();
        exif.orientation();
        exif.thumbnailImage();
        exif.setOrientation(1);
        const QByteArray out = exif.embedInJpeg(EncodeJpeg(testPicture(8, 8)));
        EXPECT_FALSE(QImage::fromData(out, "jpeg").isNull()) << round;
    }
    // Every cut of the file: segment walks stop at the end of the data.
    for (qsizetype n = 0; n <= jpeg.size(); n += 7) {
        ExifMetadata::fromJpeg(jpeg.left(n)).thumbnailImage();
        ReplaceJpegExifSegment(jpeg.left(n), "Exif\0\0junk");
    }
}

// The JPEG with EXIF whose thumbnail bytes are `thumbnail`.
QByteArray jpegWithThumbnail(const QByteArray &thumbnail)
{
    // Starts from a JPEG whose EXIF has a valid 16 × 12 thumbnail, then swaps in the given bytes.
    ExifMetadata exif = ExifMetadata::fromJpeg(
        JpegWithExif(testPicture(64, 48), "2019:05:01 10:20:30", 1, testPicture(16, 12)));
    exif.setThumbnail(thumbnail);
    return exif.embedInJpeg(EncodeJpeg(testPicture(64, 48)));
}

TEST(BadPictureFiles, AGarbageThumbnailIsNotKeptAsAPicture)
{
    struct Case {
        const char *name;
        QByteArray thumbnail;
    };
    const QByteArray good = EncodeJpeg(testPicture(16, 12));
    const Case cases[] = {
        {"random", RandomBytes(2000, 3)},
        {"header only", good.left(good.indexOf("\xFF\xDA"))},
        {"declares a giant picture", jpegDeclaring(20000, 20000)},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name) + ".jpg", jpegWithThumbnail(c.thumbnail));
        const QImage thumbnail = ExifMetadata::fromJpeg(jpegWithThumbnail(c.thumbnail)).thumbnailImage();
        EXPECT_TRUE(thumbnail.isNull()) << c.name;
        const QString target = dir.file(QString::fromLatin1(c.name) + " turned.jpg");
        // Rotation still succeeds despite the bad thumbnail, and the 64 × 48 main picture comes
        // out 48 × 64.
        RotatePictureFile(path, true, target, 90);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray rotated = file.readAll();
        EXPECT_EQ(QImage::fromData(rotated, "jpeg").size(), QSize(48, 64)) << c.name;
    }
}

} // namespace

TEST(BadPictureFiles, AGifOfTooManyPixelsIsRefusedBeforeDecoding)
{
    // 16384 × 16000 pixels (262 megapixels) from 66 KB.
    const QByteArray gif = GiantGifBytes(16384, 16000);
    TempDir dir;
    const QString path = dir.write("bomb.gif", gif);
    QImage bitmap;
    const QString error = ErrorOf([&] { LoadPictureFile(path, bitmap); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("文件不是合法的图像文件!"))) << error.toStdString();
    EXPECT_TRUE(error.contains("16384")) << error.toStdString();
    EXPECT_TRUE(error.endsWith("\r\n" + path)) << error.toStdString();
    EXPECT_TRUE(bitmap.isNull());
    // GetPictureSize still reports the declared size although loading is refused.
    EXPECT_EQ(GetPictureSize(path), QSize(16384, 16000));
}
