/*
 * Checks InstallEngineLibraries: it writes the eight stored libraries into the engine folder,
 * records each one's version in QxStoreFile.ini, and loads them through a TEngineHost, retrying
 * once after a failed load. The Installer fixture points the engine folder into a temporary
 * directory and clears the process-wide installed flag around every test. Calling
 * SetEngineInstalled(false) inside a test stands for a later run of the program. Comparing inodes
 * tells whether a file was rewritten or left in place. The last tests start an installation on a
 * worker with StartEngineInstallation and check how the next call waits for it and passes on its
 * result.
 */
#include "StoredDataMaker.h"
#include "support/ErrorOf.h"
#include "support/TempDir.h"

#include "common/EngineInstaller.h"
#include "common/StoreVersionFile.h"
#include "platform/EngineHost.h"
#include "platform/Error.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <sys/stat.h>

namespace {

// An encoder whose loading answers are scripted.
class FakeEngineHost : public TEngineHost {
public:
    // Each LoadLibraries call takes one answer from the front, so {false, true} fails once and
    // then succeeds; a default host succeeds at once.
    std::deque<bool> answers; // one per LoadLibraries call; true when exhausted
    QStringList loadedFrom;
    bool loaded = false;
    // Runs at the start of every load, before an answer is taken; the GUI-thread test uses it to
    // hold the worker until an event has run.
    std::function<void()> beforeLoad;

    bool LibrariesLoaded() const override { return loaded; }
    bool LoadLibraries(const QString &folder) override
    {
        if (beforeLoad)
            beforeLoad();
        loadedFrom << folder;
        const bool ok = answers.empty() ? true : answers.front();
        if (!answers.empty())
            answers.pop_front();
        loaded = ok;
        // On failure the message has the form of a loader error; the tests expect it after a fixed
        // prefix and CRLF in the raised QxError.
        lastError_ = ok ? QString() : QStringLiteral("libavcodec.so.59: cannot open shared object file");
        return ok;
    }
    QString LastErrorMessage() const override { return lastError_; }

private:
    QString lastError_;
};

// Store file i gets payload(i), so this order must match the order StoreFiles() returns; the first
// test checks it.
const QStringList LibraryNames{"libavcodec.so.59",  "libavdevice.so.59", "libavfilter.so.8",
                               "libavformat.so.59", "libavutil.so.57",   "libSDL2-2.0.so.0",
                               "libswresample.so.4", "libswscale.so.6"};

// Sizes (1000, 1300, 1600, ...) and patterns differ per index, so a library written under another
// name's place would not match.
QByteArray payload(int i)
{
    return PatternBytes(1000 + 300 * i, i);
}

// Returns 0 when stat fails. A replaced file gets a new inode, while one left alone keeps its
// inode.
ino_t inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class Installer : public ::testing::Test {
protected:
    TempDir temp;
    QString engine = temp.path() + "home/qxsoft/ffmpeg/";
    QString versionFile = engine + "QxStoreFile.ini";
    QString softVer = "59037100";
    // Cutting that component's stored data to half its size makes expanding it raise a QxError.
    int damagedIndex = -1; // a component whose data is damaged

    void SetUp() override
    {
        SetEngineFolderOverride(engine);
        SetEngineInstalled(false);
    }
    void TearDown() override
    {
        SetEngineFolderOverride(QString());
        SetEngineInstalled(false);
    }

    // The installer gets its store only through this factory, so each call builds new stored data
    // carrying the current softVer and damage setting.
    std::unique_ptr<Tf_ffmpegdll> makeStore()
    {
        auto store = std::make_unique<Tf_ffmpegdll>();
        int i = 0;
        for (TQxStoreFile *file : store->StoreFiles()) {
            QByteArray data = MakeStoredData(payload(i));
            if (i == damagedIndex)
                data.chop(data.size() / 2);
            file->SetFileData(data);
            file->SoftVer = softVer;
            ++i;
        }
        return store;
    }

    void install(TEngineHost *host)
    {
        QString folder;
        // folder is an out parameter that receives the engine folder; every call must report it.
        InstallEngineLibraries(host, folder, [this] { return makeStore(); });
        EXPECT_EQ(folder, engine);
    }

    QByteArray read(const QString &name) const
    {
        QFile f(engine + name);
        // The "<missing>" marker compares unequal to every payload, so an absent file fails the
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST(EngineStore, HoldsTheEightLibrariesInOrder)
{
    Tf_ffmpegdll store;
    QStringList names;
    for (TQxStoreFile *file : store.StoreFiles()) {
        names << file->DataFile();
        EXPECT_EQ(file->FileName(), file->DataFile());
    }
    EXPECT_EQ(names, LibraryNames);
}

TEST_F(Installer, FirstRunWritesAllEightIntoAPrivateFolderThenLoads)
{
    FakeEngineHost host;
    install(&host);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(engine).constData(), &st), 0);
    // The engine folder must be private to the owner: 0700, with no group or other bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (int i = 0; i < LibraryNames.size(); ++i) {
        EXPECT_EQ(read(LibraryNames[i]), payload(i)) << LibraryNames[i].toStdString();
        EXPECT_EQ(ReadStoreVersion(versionFile, LibraryNames[i]), softVer);
    }
    // Sections appear in the order the files were written.
    QString text = QString::fromUtf8(read("QxStoreFile.ini"));
    // Starting at -1 lets the first section sit at offset 0; a missing section yields -1 and fails
    // EXPECT_GT.
    qsizetype at = -1;
    for (const QString &name : LibraryNames) {
        const qsizetype next = text.indexOf('[' + name + ']');
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    EXPECT_EQ(host.loadedFrom, QStringList({engine}));
    EXPECT_TRUE(EngineInstalled());
}

TEST_F(Installer, SecondCallInTheSameRunReturnsAtOnce)
{
    FakeEngineHost first;
    install(&first);
    // The installed flag is still set, so the second call neither restores the deleted library nor
    // loads the second host.
    QFile::remove(engine + LibraryNames[0]);
    FakeEngineHost second; // an encoder of another window, not loaded itself
    install(&second);
    EXPECT_TRUE(second.loadedFrom.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(engine + LibraryNames[0]));
}

TEST_F(Installer, LaterRunWritesNothingAndOnlyLoads)
{
    FakeEngineHost first;
    install(&first);
    std::vector<ino_t> before;
    for (const QString &name : LibraryNames)
        before.push_back(inode(engine + name));
    const ino_t versionBefore = inode(versionFile);

    // With the flag cleared, the installer checks the folder again; unchanged inodes for every
    // library and for the version file show nothing was rewritten.
    SetEngineInstalled(false); // a new run
    FakeEngineHost host;
    install(&host);
    for (int i = 0; i < LibraryNames.size(); ++i)
        EXPECT_EQ(inode(engine + LibraryNames[i]), before[i]) << LibraryNames[i].toStdString();
    EXPECT_EQ(inode(versionFile), versionBefore);
    EXPECT_EQ(host.loadedFrom.size(), 1);
}

TEST_F(Installer, DeletedOrDamagedLibraryIsWrittenAgain)
{
    FakeEngineHost first;
    install(&first);
    QFile::remove(engine + LibraryNames[2]);
    // A shorter file under a library's name counts as damaged and is written again, while intact
    // libraries keep their inodes.
    temp.write("home/qxsoft/ffmpeg/" + LibraryNames[5], "cut short");
    const ino_t untouched = inode(engine + LibraryNames[0]);

    SetEngineInstalled(false);
    FakeEngineHost host;
    install(&host);
    EXPECT_EQ(read(LibraryNames[2]), payload(2));
    EXPECT_EQ(read(LibraryNames[5]), payload(5));
    EXPECT_EQ(inode(engine + LibraryNames[0]), untouched);
}

TEST_F(Installer, NewerBuildRewritesTheFolder)
{
    FakeEngineHost first;
    install(&first);
    SetEngineInstalled(false);
    // A differing SoftVer against the version file makes every library be written again with the
    // new version.
    softVer = "59037101";
    FakeEngineHost host;
    install(&host);
    for (const QString &name : LibraryNames)
        EXPECT_EQ(ReadStoreVersion(versionFile, name), "59037101");
}

TEST_F(Installer, LoadFailingTwiceRaisesTheEngineMessage)
{
    FakeEngineHost host;
    // Two failures exhaust the one retry. The error is "ffmpeg初始化失败!", CRLF, and the host's last
    // message, and the flag stays cleared.
    host.answers = {false, false};
    QString folder;
    try {
        InstallEngineLibraries(&host, folder, [this] { return makeStore(); });
        FAIL() << "no exception";
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("ffmpeg初始化失败!\r\nlibavcodec.so.59: cannot open shared object file"));
    }
    EXPECT_EQ(host.loadedFrom.size(), 2);
    EXPECT_FALSE(EngineInstalled());
}

TEST_F(Installer, LoadFailingOnceIsRetried)
{
    FakeEngineHost host;
    host.answers = {false, true};
    install(&host);
    EXPECT_EQ(host.loadedFrom.size(), 2);
    EXPECT_TRUE(EngineInstalled());
}

TEST_F(Installer, WithoutEncoderWritesButLoadsNothing)
{
    // With no host, the libraries are written and the run counts as installed even though nothing
    // is loaded.
    install(nullptr);
    EXPECT_EQ(read(LibraryNames[7]), payload(7));
    EXPECT_TRUE(EngineInstalled());
}

TEST_F(Installer, LoadedEncoderStopsBeforeWriting)
{
    FakeEngineHost host;
    // A host that already has libraries loaded makes the installer return before writing, without
    // setting the installed flag.
    host.loaded = true;
    install(&host);
    EXPECT_FALSE(QFileInfo::exists(engine + LibraryNames[0]));
    EXPECT_TRUE(host.loadedFrom.isEmpty());
    EXPECT_FALSE(EngineInstalled());
}

TEST_F(Installer, DamagedStoreRaisesAfterTheRetryAndKeepsWhatWasWritten)
{
    // Writing stops at the damaged component. Components 0 to 2 stay on disk with their versions,
    // component 3 is neither written nor recorded, and no load is tried, even after the retry.
    damagedIndex = 3;
    FakeEngineHost host;
    QString folder;
    EXPECT_THROW(InstallEngineLibraries(&host, folder, [this] { return makeStore(); }), QxError);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadStoreVersion(versionFile, LibraryNames[i]), softVer);
    EXPECT_EQ(ReadStoreVersion(versionFile, LibraryNames[3]), QString());
    EXPECT_FALSE(QFileInfo::exists(engine + LibraryNames[3]));
    EXPECT_TRUE(host.loadedFrom.isEmpty());
    EXPECT_FALSE(EngineInstalled());
}

TEST_F(Installer, OpenEngineFolderIsClosedToOthers)
{
    QDir().mkpath(engine);
    ::chmod(QFile::encodeName(engine).constData(), 0777);
    install(nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(engine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Installer, LinkInPlaceOfTheEngineFolderIsRefused)
{
    QDir().mkpath(temp.path() + "elsewhere");
    QDir().mkpath(temp.path() + "home/qxsoft");
    // A symbolic link in the engine folder's place makes the installer raise, and nothing is
    // written into the folder it points at.
    QFile::link(temp.path() + "elsewhere", temp.path() + "home/qxsoft/ffmpeg");
    QString folder;
    EXPECT_THROW(InstallEngineLibraries(nullptr, folder, [this] { return makeStore(); }), QxError);
    EXPECT_TRUE(QDir(temp.path() + "elsewhere").isEmpty());
}

// Entries of the engine folder are never followed: whatever sits in a
// library's place that is not a regular file is replaced by the library, and
// what a link pointed at stays as it was.
TEST_F(Installer, EntriesInALibrarysPlaceAreReplacedNeverFollowed)
{
    FakeEngineHost first;
    install(&first);
    const QString text = temp.write("notes.txt", "the user's own text");
    // The link target has the library's exact contents, so a check that followed the link would
    // find nothing wrong; the entry must still be replaced because it is a link.
    const QString sameSize = temp.write("same size.bin", payload(1)); // a link of the library's size
    struct Entry {
        const char *what;
        int library;
        std::function<void(const QString &)> make;
    };
    const Entry entries[] = {
        {"link to a text file", 0, [&](const QString &p) { QFile::link(text, p); }},
        {"link to a file of the library's size", 1, [&](const QString &p) { QFile::link(sameSize, p); }},
        {"dangling link", 2, [&](const QString &p) { QFile::link(temp.path() + "nothing", p); }},
        {"named pipe", 3, [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"folder", 4, [](const QString &p) { QDir().mkpath(p + "/inner"); }},
    };
    for (const Entry &e : entries) {
        QFile::remove(engine + LibraryNames[e.library]);
        e.make(engine + LibraryNames[e.library]);
    }
    SetEngineInstalled(false);
    FakeEngineHost host;
    install(&host);
    for (const Entry &e : entries) {
        const QString path = engine + LibraryNames[e.library];
        struct stat st {};
        // lstat reports a link still in place as a link rather than as its target, so only a real
        // regular file passes.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << e.what;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << e.what;
        EXPECT_EQ(read(LibraryNames[e.library]), payload(e.library)) << e.what;
    }
    QFile t(text), s(sameSize);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly) && s.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "the user's own text");
    EXPECT_EQ(s.readAll(), payload(1));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "nothing"));
}

// A library damaged in place keeps its size: junk, or a single flipped bit.
TEST_F(Installer, ALibraryDamagedInPlaceIsRewrittenAtTheNextStart)
{
    FakeEngineHost first;
    install(&first);
    // The junk has the library's size, so only a check of the contents finds the damage.
    QByteArray junk(payload(0).size(), 'j');
    QByteArray rot = payload(6);
    // A single bit in the middle of library 6 is flipped, again without changing the size.
    rot[rot.size() / 2] = char(rot[rot.size() / 2] ^ 0x10);
    temp.write("home/qxsoft/ffmpeg/" + LibraryNames[0], junk);
    temp.write("home/qxsoft/ffmpeg/" + LibraryNames[6], rot);
    const ino_t untouched = inode(engine + LibraryNames[3]);

    SetEngineInstalled(false);
    FakeEngineHost host;
    install(&host);
    EXPECT_EQ(read(LibraryNames[0]), payload(0));
    EXPECT_EQ(read(LibraryNames[6]), payload(6));
    EXPECT_EQ(inode(engine + LibraryNames[3]), untouched);
}

// The retry after a failed load rewrites every library, whatever the
// version file says: the load may have failed on a damage no check sees.
TEST_F(Installer, TheRetryAfterAFailedLoadRewritesEveryLibrary)
{
    FakeEngineHost first;
    install(&first);
    std::vector<ino_t> before;
    for (const QString &name : LibraryNames)
        before.push_back(inode(engine + name));
    SetEngineInstalled(false);
    FakeEngineHost host;
    host.answers = {false, true};
    install(&host);
    for (int i = 0; i < LibraryNames.size(); ++i) {
        // Every inode changes, including those of libraries no check would call damaged.
        EXPECT_NE(inode(engine + LibraryNames[i]), before[i]) << LibraryNames[i].toStdString();
        EXPECT_EQ(read(LibraryNames[i]), payload(i));
    }
    EXPECT_TRUE(EngineInstalled());
}

} // namespace

TEST_F(Installer, InstallationStartedOnAWorkerIsWaitedForByTheNextCall)
{
    auto worker = std::make_shared<FakeEngineHost>();
    // The worker's host is shared, so it stays alive while the installation runs after this call
    // returns.
    StartEngineInstallation(worker, [this] { return makeStore(); });
    FakeEngineHost caller;
    install(&caller);
    EXPECT_EQ(worker->loadedFrom, QStringList({engine}));
    // The caller waits for the worker's result instead of installing and loading again.
    EXPECT_TRUE(caller.loadedFrom.isEmpty()); // installed and loaded once, by the worker
    for (int i = 0; i < LibraryNames.size(); ++i)
        EXPECT_EQ(read(LibraryNames[i]), payload(i)) << LibraryNames[i].toStdString();
    EXPECT_TRUE(EngineInstalled());
}

TEST_F(Installer, FailureOnTheWorkerIsRaisedByTheNextCallOnlyAndTriedAgainAfter)
{
    auto worker = std::make_shared<FakeEngineHost>();
    worker->answers = {false, false};
    StartEngineInstallation(worker, [this] { return makeStore(); });
    FakeEngineHost caller;
    QString folder;
    // ErrorOf returns the message of the QxError raised by the call, which here is the worker's
    // failure.
    EXPECT_EQ(ErrorOf([&] { InstallEngineLibraries(&caller, folder, [this] { return makeStore(); }); }),
              QStringLiteral("ffmpeg初始化失败!\r\nlibavcodec.so.59: cannot open shared object file"));
    EXPECT_EQ(worker->loadedFrom.size(), 2); // the worker tried twice, as a call does
    EXPECT_TRUE(caller.loadedFrom.isEmpty());
    EXPECT_FALSE(EngineInstalled());

    // Once the failure has been raised, the next call runs its own installation, which loads the
    // caller's host.
    install(&caller);
    EXPECT_EQ(caller.loadedFrom, QStringList({engine}));
    EXPECT_TRUE(EngineInstalled());
}

TEST_F(Installer, WaitingForTheWorkerInTheGuiThreadLetsEventsRun)
{
    // The worker loads only once an event posted to the GUI thread has run;
    // a wait that blocked the GUI thread would keep it waiting.
    std::promise<void> eventRan;
    std::future<void> eventHasRun = eventRan.get_future();
    bool loadedAfterTheEvent = false;
    auto worker = std::make_shared<FakeEngineHost>();
    worker->beforeLoad = [&] {
        // The 20-second bound ends the worker's wait if the event never runs, leaving the flag
        // false instead of hanging the test.
        loadedAfterTheEvent = eventHasRun.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    };
    StartEngineInstallation(worker, [this] { return makeStore(); });
    // A zero-delay single shot runs only when the GUI thread's event loop processes events, which
    // must happen while install waits for the worker.
    QTimer::singleShot(0, [&] { eventRan.set_value(); });
    install(nullptr);
    EXPECT_TRUE(loadedAfterTheEvent);
    EXPECT_EQ(worker->loadedFrom, QStringList({engine}));
}
