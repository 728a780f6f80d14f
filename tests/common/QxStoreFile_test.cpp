/*
 * Tests the stored-library writer. Stored data is a 4-byte little-endian length followed by one
 * zlib stream. WriteOut expands it into the target and records a padded version and a checksum in
 * QxStoreFile.ini beside the target. NeedsWrite compares the file on disk and that record against
 * SoftVer. Failures raise QxError, keep any old file and record nothing.
 */
#include "StoredDataMaker.h"
#include "support/ErrorOf.h"
#include "support/Fifo.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include "common/FileChecksum.h"
#include "common/QxStoreFile.h"
#include "common/StoreVersionFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Builds a store from a name, stored data and a version; the name is also the section name in the
// version file.
TQxStoreFile makeStore(const QString &name, const QByteArray &data, const QString &version)
{
    TQxStoreFile store;
    store.SetDataFile(name);
    store.SetFileData(data);
    store.SoftVer = version;
    return store;
}

TEST(PadStoreVersion, PadsCutsAndTrims)
{
    const struct {
        const char *in, *out;
    } cases[] = {
        {"", "00000000"},         {"   ", "00000000"},       {"12", "00000012"},
        {" 12\t", "00000012"},    {"1234567890", "12345678"}, {"59037100", "59037100"},
        {"a b", "00000a b"},
    };
    // Trims, keeps at most eight characters and left-pads with '0', so '12' becomes '00000012'
    // while inner blanks, as in 'a b', stay.
    for (const auto &c : cases)
        EXPECT_EQ(PadStoreVersion(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(QxStoreFile, FileNameAndDataFileAreOneField)
{
    TQxStoreFile store;
    // A new store's version equals the padded form of an empty version.
    EXPECT_EQ(store.SoftVer, "00000000");
    store.SetFileName("a.so");
    EXPECT_EQ(store.DataFile(), "a.so");
    store.SetDataFile("b.so");
    EXPECT_EQ(store.FileName(), "b.so");
}

TEST(ExpandStoredData, RoundTripsAndTakesExactlyTheDeclaredLength)
{
    const QByteArray file = PatternBytes(300000, 1);
    EXPECT_EQ(ExpandStoredData(MakeStoredData(file)), file);
    // Both an empty array with no length field and a length field declaring zero bytes expand to
    // nothing.
    EXPECT_EQ(ExpandStoredData(QByteArray()), QByteArray());
    EXPECT_EQ(ExpandStoredData(MakeStoredData(QByteArray())), QByteArray());
    // Output beyond the declared length is not read.
    EXPECT_EQ(ExpandStoredData(MakeStoredData(file, 1000)), file.left(1000));
}

TEST(ExpandStoredData, DamagedDataRaises)
{
    const QByteArray file = PatternBytes(100000, 2);
    QByteArray flipped = MakeStoredData(file);
    // Damage in the middle of the stream must raise rather than yield wrong bytes.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    QByteArray badHeader = MakeStoredData(file);
    // Byte 4 is the first byte of the zlib stream, right after the 4-byte length.
    badHeader[4] = 0x00; // not a zlib header
    const struct {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"corrupt stream", flipped},
        {"bad zlib header", badHeader},
        {"stream shorter than declared", MakeStoredData(file, file.size() + 10)},
        {"truncated stream", MakeStoredData(file).left(200)},
        {"negative length", MakeStoredData(file, -5)},
        {"length far beyond the data", MakeStoredData(QByteArray("x"), 2000000000)},
        {"header cut short", QByteArray("\x05\x00", 2)},
    };
    // Every case must raise QxError: a declared length longer than the stream, a negative or huge
    // length, and a length field shorter than four bytes.
    for (const auto &c : cases)
        EXPECT_THROW(ExpandStoredData(c.data), QxError) << c.what;
}

// The target and its version file lie in an engine/ subfolder that does not exist yet, so WriteOut
// has to create it.
class StoreFolder : public ::testing::Test {
protected:
    TempDir temp;
    QString folder = temp.path() + "engine/";
    QString target = folder + "libx.so.1";
    QString ini = folder + "QxStoreFile.ini";
    QByteArray file = PatternBytes(5000, 3);
};

TEST_F(StoreFolder, WriteOutCreatesFolderWritesFileAndRecordsVersion)
{
    const TQxStoreFile store = makeStore("libx.so.1", MakeStoredData(file), "12");
    store.WriteOut(target);
    EXPECT_EQ(FileBytes(target), file);
    EXPECT_EQ(ReadStoreVersion(ini, "libx.so.1"), "00000012");
    // Hidden files are listed too, so a leftover temporary file would show here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              QStringList({"QxStoreFile.ini", "libx.so.1"}));
    EXPECT_FALSE(store.NeedsWrite(target));
}

TEST_F(StoreFolder, EmptyDataWritesAnEmptyFileAndStillRecordsTheVersion)
{
    // The old contents are replaced even when the stored file is empty.
    temp.write("engine/libx.so.1", "old contents");
    const TQxStoreFile store = makeStore("libx.so.1", QByteArray(), "00000000");
    store.WriteOut(target);
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(QFileInfo(target).size(), 0);
    EXPECT_EQ(ReadStoreVersion(ini, "libx.so.1"), "00000000");
}

TEST_F(StoreFolder, DamagedDataLeavesTheOldFileAndRecordsNothing)
{
    temp.write("engine/libx.so.1", "old contents");
    QByteArray damaged = MakeStoredData(file);
    // Halving the data truncates the zlib stream, so expansion fails before the target is touched.
    damaged.chop(damaged.size() / 2);
    const TQxStoreFile store = makeStore("libx.so.1", damaged, "00000001");
    EXPECT_THROW(store.WriteOut(target), QxError);
    EXPECT_EQ(FileBytes(target), "old contents");
    // With no version file written, NeedsWrite keeps reporting true for this target.
    EXPECT_FALSE(QFileInfo::exists(ini));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"libx.so.1"}));
}

TEST_F(StoreFolder, NeedsWriteFollowsFileSizeAndRecordedVersion)
{
    const QByteArray data = MakeStoredData(file);
    temp.write("whole.so", file);
    const QString wholeFileSum = FileChecksumText(temp.file("whole.so"));
    const struct {
        const char *what;
        bool writeFile;
        int fileSize;     // bytes of the file on disk
        const char *ver;  // nullptr: no version file
        const char *softVer;
        bool expected;
    } cases[] = {
        {"no file, no version file", false, 0, nullptr, "00000000", true},
        {"file but no version file", true, 5000, nullptr, "00000000", true},
        {"equal version", true, 5000, "00000000", "00000000", false},
        {"recorded 1 against 00000000", true, 5000, "1", "00000000", false},
        {"recorded empty", true, 5000, "", "00000000", true},
        {"recorded blanks", true, 5000, "   ", "00000000", true},
        {"recorded older", true, 5000, "59037099", "59037100", true},
        {"recorded newer", true, 5000, "59038000", "59037100", false},
        {"recorded longer than 8, compared by its first 8", true, 5000, "590371009", "59037100", false},
        {"recorded longer than 8, older by its first 8", true, 5000, "590370999", "59037100", true},
        {"file deleted, version current", false, 0, "59037100", "59037100", true},
        {"file of another size, version current", true, 4999, "59037100", "59037100", true},
    };
    // A missing file, a size mismatch, or an empty or blank record means a write. Versions compare
    // after padding to eight characters, so '1' becomes '00000001', which is not older than
    // '00000000'. Only the first eight characters of a longer record count, so '590370999' reads
    // as '59037099'.
    for (const auto &c : cases) {
        // Each case starts from an empty engine folder so nothing carries over from the previous
        // case.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.writeFile)
            temp.write("engine/libx.so.1", file.left(c.fileSize));
        // The checksum of the whole file, as WriteOut records it.
        if (c.ver)
            temp.write("engine/QxStoreFile.ini", QByteArray("[libx.so.1]\r\nver=") + c.ver + "\r\nsum=" +
                                                     wholeFileSum.toLatin1() + "\r\n");
        const TQxStoreFile store = makeStore("libx.so.1", data, c.softVer);
        EXPECT_EQ(store.NeedsWrite(target), c.expected) << c.what;
    }
}

TEST_F(StoreFolder, UnreadableVersionFileMeansWrite)
{
    temp.write("engine/libx.so.1", file);
    // A folder at the version file's path cannot be read as a file; that counts as no record, so a
    // write is needed.
    QDir().mkpath(ini); // a folder where the version file should be
    const TQxStoreFile store = makeStore("libx.so.1", MakeStoredData(file), "00000000");
    EXPECT_TRUE(store.NeedsWrite(target));
}

TEST_F(StoreFolder, VersionFileKeepsOtherSections)
{
    makeStore("a.so", MakeStoredData("aaa"), "1").WriteOut(folder + "a.so");
    makeStore("b.so", MakeStoredData("bb"), "2").WriteOut(folder + "b.so");
    // Rewriting a.so updates only its own section, and the b.so record written in between stays.
    makeStore("a.so", MakeStoredData("aaaa"), "3").WriteOut(folder + "a.so");
    EXPECT_EQ(ReadStoreVersion(ini, "a.so"), "00000003");
    EXPECT_EQ(ReadStoreVersion(ini, "b.so"), "00000002");
    EXPECT_EQ(FileBytes(folder + "a.so"), "aaaa");
}

// A file-size limit stands in for a full disk. Sizes around the buffer of a
// buffered write, so that some fail only when the last bytes are flushed.
TEST_F(StoreFolder, AFullDiskRaisesAndKeepsTheOldLibrary)
{
    // 256 KiB plus 50 bytes; the library sizes below exceed it by 50, 5000 and 16000 bytes and by
    // three times the limit.
    const qint64 limit = 256 * 1024 + 50;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int size : {int(limit) + 50, int(limit) + 5000, int(limit) + 16000, int(limit) * 3}) {
        temp.write("engine/libx.so.1", "old library");
        const QByteArray library = PatternBytes(size, 4);
        const TQxStoreFile store = makeStore("libx.so.1", MakeStoredData(library), "00000002");
        rlimit small = saved;
        small.rlim_cur = rlim_t(limit);
        // The limit is lowered only around WriteOut and restored right after, so the test's own
        // writes, such as the old library at the loop's start, are not cut short.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString error = ErrorOf([&] { store.WriteOut(target); });
        setrlimit(RLIMIT_FSIZE, &saved);
        // The message starts with the constant prefix and the target path, not the path of a
        // temporary file.
        EXPECT_TRUE(error.startsWith(QStringLiteral("文件保存失败!\r\n") + target)) << size << ": " << error.toStdString();
        EXPECT_EQ(FileBytes(target), "old library") << size;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"libx.so.1"}))
            << size;
    }
}

// The checksum recorded beside the version finds a library damaged in place.
TEST_F(StoreFolder, ALibraryOfTheRightSizeButOtherBytesNeedsWriting)
{
    const TQxStoreFile store = makeStore("libx.so.1", MakeStoredData(file), "00000001");
    store.WriteOut(target);
    EXPECT_FALSE(store.NeedsWrite(target));
    QByteArray flipped = file;
    // Flipping one bit at offset 4321 keeps the size at 5000 bytes, so only the recorded checksum
    // can show the change.
    flipped[4321] = char(flipped[4321] ^ 1);
    temp.write("engine/libx.so.1", flipped);
    EXPECT_TRUE(store.NeedsWrite(target));
    store.WriteOut(target);
    EXPECT_FALSE(store.NeedsWrite(target));
    // A version file from before checksums were recorded: written once more.
    temp.write("engine/QxStoreFile.ini", "[libx.so.1]\r\nver=00000001\r\n");
    EXPECT_TRUE(store.NeedsWrite(target));
}

// The version file is the engine folder's own too: a link or a pipe in its
// place is replaced, never written through or waited on.
TEST_F(StoreFolder, ALinkOrPipeInTheVersionFilesPlaceIsReplacedNeverFollowed)
{
    const TQxStoreFile store = makeStore("libx.so.1", MakeStoredData(file), "00000001");
    const QString text = temp.write("notes.txt", "[libx.so.1]\r\nver=00000001\r\nuser's own text\r\n");
    QDir().mkpath(folder);
    // The version file's path is now a symbolic link to a user's text file that already holds a
    // matching section.
    ASSERT_TRUE(QFile::link(text, ini));
    store.WriteOut(target);
    EXPECT_EQ(FileBytes(text), QByteArray("[libx.so.1]\r\nver=00000001\r\nuser's own text\r\n"));
    EXPECT_FALSE(QFileInfo(ini).isSymLink());
    EXPECT_EQ(ReadStoreVersion(ini, "libx.so.1"), "00000001");

    QFile::remove(ini);
    // With a named pipe at the version file's path, NeedsWrite treats it as no record and WriteOut
    // replaces it.
    FifoGuard pipe(ini);
    ASSERT_TRUE(pipe.created());
    EXPECT_TRUE(store.NeedsWrite(target));
    store.WriteOut(target);
    EXPECT_FALSE(pipe.released());
    EXPECT_FALSE(store.NeedsWrite(target));
}

} // namespace
