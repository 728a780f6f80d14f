/*
 * Tests the driver that checks a media file, hands it to a probe and fills the summary, using a
 * fake probe that logs its calls. The path must be an existing, regular, non-empty file before the
 * probe is touched. The probe's tasks are then cleared, the file loaded, the record read and the
 * file closed, and CloseFile is reached even when an earlier step raises. Compressed Flash files
 * are inflated to a temporary copy that is probed instead and removed afterwards. Failures raise
 * QxError, and those checked here leave the same message in InfoText.
 */
#include "support/TempDir.h"

#include "common/FileUtils.h"
#include "compose/MediaProbe.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

namespace {

// An encoder whose decoder answers from a prepared record.
class FakeProbe : public TMediaProbeAccess {
public:
    // When set, ClearTasks raises, which exercises the cleanup path.
    bool working = false;
    // Value returned by LoadFile; false simulates an open failure.
    bool opens = true;
    TProbeRecord record;
    // Names of the logged calls in order; ReadRecord and LastErrorMessage are not logged.
    QStringList calls;
    QString openedPath;
    // The bytes LoadFile saw, so a test can check what a temporary copy held after that copy is
    // deleted.
    QByteArray openedBytes;

    void ClearTasks() override
    {
        // The call is logged before raising, so the busy case still shows it.
        calls << "ClearTasks";
        if (working)
            throw QxError("Cannot ClearTasks while working.");
    }
    QString LastErrorMessage() const override { return "Invalid data found when processing input"; }
    bool LoadFile(const QString &path) override
    {
        calls << "LoadFile";
        openedPath = path;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            openedBytes = f.readAll();
        return opens;
    }
    TProbeRecord ReadRecord() override { return record; }
    void CloseFile() override { calls << "CloseFile"; }
};

// Runs the driver expecting a QxError and checks that InfoText carries the same message; if
// nothing is raised, the test fails and an empty string comes back.
QString expectFailure(FakeProbe &probe, const QString &path, TMultiMediaInfo &info)
{
    try {
        GetMultiMediaInfo(probe, path, info);
    } catch (const QxError &e) {
        EXPECT_EQ(info.InfoText, e.message());
        return e.message();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

QStringList probeCopies()
{
    // Lists leftover probe copies by their name prefix, so counts can be compared before and
    // after.
    return QDir(GetUtilityTempFolder(true)).entryList({"qxsoft_temp_GetMultiMediaInfo*"}, QDir::Files);
}

QByteArray cwsOf(const QByteArray &fws)
{
    // Compresses everything after the 8-byte header with zlib at level 9. compressBound leaves
    // room for the worst case, and the buffer is then shrunk to the real output size.
    uLongf size = compressBound(fws.size() - 8);
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
              reinterpret_cast<const Bytef *>(fws.constData() + 8), fws.size() - 8, 9);
    packed.resize(static_cast<qsizetype>(size));
    // CWS plus bytes 3 to 7 of the original keeps its version byte and its 32-bit length, which
    // still counts the uncompressed size.
    return "CWS" + fws.mid(3, 5) + packed;
}

QByteArray fwsFile()
{
    QByteArray body(3000, 'x');
    QByteArray file = QByteArray("FWS\x0a", 4);
    // The length field holds the size of the whole file, 8 + 3000 = 3008, written lowest byte
    // first.
    const quint32 length = 8 + body.size();
    for (int i = 0; i < 4; ++i)
        file += static_cast<char>(length >> (8 * i));
    return file + body;
}

TEST(GetMultiMediaInfo, MissingEmptyOrNotARegularFileNeverReachesTheEncoder)
{
    TempDir temp;
    const QString fifo = temp.file("pipe.mp3");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    // A FIFO and a directory exist but are not regular files, and both are reported as missing;
    // only the empty file gets its own message.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {temp.file("none.mp3"), QStringLiteral("文件不存在!\r\n") + temp.file("none.mp3")},
        {fifo, QStringLiteral("文件不存在!\r\n") + fifo},
        {temp.path(), QStringLiteral("文件不存在!\r\n") + temp.path()},
        {temp.write("empty.mp3", ""), QStringLiteral("文件为空!\r\n") + temp.file("empty.mp3")},
    };
    for (const auto &c : cases) {
        FakeProbe probe;
        TMultiMediaInfo info;
        // A stale width shows that the summary is reset even when the call fails early.
        info.Width = 99;
        EXPECT_EQ(expectFailure(probe, c.path, info), c.message);
        EXPECT_TRUE(probe.calls.isEmpty());
        EXPECT_EQ(info.Width, 0);
    }
}

TEST(GetMultiMediaInfo, OpenFailureCarriesTheEncoderErrorAndCloses)
{
    TempDir temp;
    const QString path = temp.write("bad.mp4", "not media");
    FakeProbe probe;
    probe.opens = false;
    TMultiMediaInfo info;
    EXPECT_EQ(expectFailure(probe, path, info),
              QStringLiteral("文件打开失败!\r\n") + path + "\r\nInvalid data found when processing input");
    // CloseFile follows a failed load as well.
    EXPECT_EQ(probe.calls, QStringList({"ClearTasks", "LoadFile", "CloseFile"}));
}

TEST(GetMultiMediaInfo, FillsInfoFromTheDecoder)
{
    TempDir temp;
    const QString path = temp.write("a.mp3", "ID3");
    FakeProbe probe;
    probe.record.FileDuration = 2000000;
    TProbeStream sound;
    sound.Kind = TProbeStreamKind::Audio;
    sound.Audio = {128000, 44100, 2, "mp3"};
    probe.record.Streams = {sound};
    TMultiMediaInfo info;
    EXPECT_TRUE(GetMultiMediaInfo(probe, path, info));
    EXPECT_EQ(probe.openedPath, path);
    // Sound only, 2 s at ten per second gives 20 frames.
    EXPECT_EQ(info.FrameCount, 20);
    EXPECT_TRUE(info.InfoText.startsWith(QStringLiteral("播放时间:2000000微秒,00:00:02.000\r\n不包含视频\r\n包含音频")));
    EXPECT_EQ(probe.calls, QStringList({"ClearTasks", "LoadFile", "CloseFile"}));
}

TEST(GetMultiMediaInfo, CompressedFlashIsProbedThroughACopyThatIsRemoved)
{
    TempDir temp;
    const QByteArray fws = fwsFile();
    // The extension is upper case, while the copy's name must end in lower-case .swf.
    const QString path = temp.write("clip.SWF", cwsOf(fws));
    FakeProbe probe;
    TMultiMediaInfo info;
    EXPECT_TRUE(GetMultiMediaInfo(probe, path, info));
    // The probe saw the inflated bytes, equal to the uncompressed original, even though the copy
    // is gone.
    EXPECT_EQ(probe.openedBytes, fws);
    EXPECT_TRUE(QFileInfo(probe.openedPath).fileName().startsWith("qxsoft_temp_GetMultiMediaInfo"));
    EXPECT_TRUE(probe.openedPath.endsWith(".swf"));
    EXPECT_FALSE(QFileInfo::exists(probe.openedPath));

    // An uncompressed one is read in place.
    const QString plain = temp.write("plain.swf", fws);
    EXPECT_TRUE(GetMultiMediaInfo(probe, plain, info));
    EXPECT_EQ(probe.openedPath, plain);
}

TEST(GetMultiMediaInfo, CopyIsRemovedOnEveryFailure)
{
    TempDir temp;
    QByteArray damaged = cwsOf(fwsFile());
    // Half the compressed stream is cut, so inflating fails before any load.
    damaged.chop(damaged.size() / 2);
    const QString good = temp.write("good.swf", cwsOf(fwsFile()));
    const QString bad = temp.write("bad.swf", damaged);
    // Copies already in the shared temp folder are recorded first, so only leftovers from this
    // test count.
    const QStringList before = probeCopies();

    FakeProbe busy;
    busy.working = true;
    TMultiMediaInfo info;
    try {
        GetMultiMediaInfo(busy, good, info);
        ADD_FAILURE() << "no exception";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), "Cannot ClearTasks while working.");
    }
    // ClearTasks raised, yet CloseFile still ran and LoadFile never did.
    EXPECT_EQ(busy.calls, QStringList({"ClearTasks", "CloseFile"}));

    FakeProbe refusing;
    refusing.opens = false;
    expectFailure(refusing, good, info);

    FakeProbe probe;
    EXPECT_THROW(GetMultiMediaInfo(probe, bad, info), QxError);
    EXPECT_FALSE(probe.calls.contains("LoadFile"));

    EXPECT_EQ(probeCopies(), before);
}

} // namespace
