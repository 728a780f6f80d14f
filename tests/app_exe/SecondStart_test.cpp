// Starts the built program twice: the second copy must end at once, with
// exit code 0, without creating any window.
#include "app/SingleInstance.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// A private environment: own runtime folder (where the lock lives), own data
// and config folders, so the test touches nothing of the user's.
QProcessEnvironment programEnvironment(const TempDir &dir, const QString &platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir.file("run"));
    env.insert("XDG_DATA_HOME", dir.file("data"));
    env.insert("XDG_CONFIG_HOME", dir.file("config"));
    env.insert("XDG_CACHE_HOME", dir.file("cache"));
    env.insert("QT_QPA_PLATFORM", platform);
    return env;
}

QByteArray lockHolder(const QString &lockPath)
{
    QFile file(lockPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}
} // namespace

TEST(SecondStart, EndsAtOnceWithCodeZeroAndNoWindow)
{
    TempDir dir;
    for (const char *sub : {"run", "data", "config", "cache"})
        ASSERT_TRUE(QDir().mkpath(dir.file(sub)));
    QFile::setPermissions(dir.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lockPath = SingleInstanceLock::LockPath("qxsoft_picreel_1", dir.file("run"));

    QProcess first;
    first.setProcessEnvironment(programEnvironment(dir, "offscreen"));
    first.start(QString::fromUtf8(QX_PROGRAM_EXE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QByteArray firstPid = QByteArray::number(first.processId());
    // The first copy writes its id into the lock once it holds it.
    for (int i = 0; i < 1000 && lockHolder(lockPath) != firstPid; ++i) {
        ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
        QThread::msleep(10);
    }
    ASSERT_EQ(lockHolder(lockPath), firstPid);

    // No platform plugin of that name exists: had the second copy created its
    // application object (the start of any window), it would abort, not exit 0.
    QProcess second;
    second.setProcessEnvironment(programEnvironment(dir, "no-such-platform"));
    second.start(QString::fromUtf8(QX_PROGRAM_EXE), {});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(second.readAllStandardError().isEmpty());

    // The first copy is untouched and still holds the lock.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockHolder(lockPath), firstPid);
    first.kill();
    first.waitForFinished(10000);

    // Once it is gone, a new start is the first again and would not exit at once.
    SingleInstanceLock free("qxsoft_picreel_1", dir.file("run"));
    EXPECT_TRUE(free.acquired());
}
