/*
 * Tests check the engine library load order, and the list of engine libraries the layer uses,
 * against the NEEDED entries that readelf reports for the system copies of those libraries. They
 * also check that loading from a folder where a library is missing or is not a library fails. In
 * that case the error text names the library, and no state is left loaded.
 */
#include "support/TempDir.h"

#include "platform/EngineLoader.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The system's copy of a library (the one the build packs), or empty.
QString systemLibrary(const QString &name)
{
    // The directories are tried in this order and the first regular file found wins, so a library
    // present in several places is read from the earliest one.
    for (const char *dir : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib64/", "/usr/lib/", "/lib/x86_64-linux-gnu/"}) {
        const QString path = QString::fromLatin1(dir) + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// Collects the bracketed name of each NEEDED entry in readelf's order. If readelf cannot run or
// fails, its output is empty and so is the list, which a caller cannot tell from a library with no
// dependencies.
QStringList neededLibraries(const QString &path)
{
    QProcess readelf;
    readelf.start("readelf", {"-d", path});
    readelf.waitForFinished();
    QStringList needed;
    static const QRegularExpression entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    for (const auto &m : entry.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())))
        needed << m.captured(1);
    return needed;
}

// A dependency that is itself in the load order must sit at an earlier index. Dependencies outside
// the order, such as the C library, give indexOf -1 and are ignored.
TEST(EngineLoader, EveryLibraryComesAfterTheEngineLibrariesItNeeds)
{
    const QStringList order = EngineLoadOrder();
    ASSERT_EQ(order.size(), 8);
    for (int i = 0; i < order.size(); ++i) {
        const QString path = systemLibrary(order[i]);
        // One missing system copy skips the whole test rather than checking the rest.
        if (path.isEmpty())
            GTEST_SKIP() << "no system copy of " << order[i].toStdString();
        for (const QString &dependency : neededLibraries(path)) {
            const qsizetype at = order.indexOf(dependency);
            if (at >= 0) {
                EXPECT_LT(at, i) << order[i].toStdString() << " needs " << dependency.toStdString();
            }
        }
    }
}

// What is loaded must hold every engine library that the layer, or a loaded
// one, needs: one left out would be taken from the system instead.
TEST(EngineLoader, LoadsEveryEngineLibraryTheLayerNeeds)
{
    const QStringList all = EngineLoadOrder();
    const QStringList loaded = EngineLibrariesTheLayerUses();
    // The layer comes first and is followed by the system copy of each loaded library. Every
    // engine dependency of any of them must itself be among the loaded ones.
    QStringList users{TranscoderLayerPath()};
    for (const QString &name : loaded) {
        ASSERT_TRUE(all.contains(name)) << name.toStdString();
        const QString path = systemLibrary(name);
        if (path.isEmpty())
            GTEST_SKIP() << "no system copy of " << name.toStdString();
        users << path;
    }
    // Without this guard, a readelf that failed silently would give empty dependency lists and let
    // the checks below pass with nothing tested.
    ASSERT_FALSE(neededLibraries(users.first()).isEmpty()) << users.first().toStdString();
    for (const QString &user : users)
        for (const QString &dependency : neededLibraries(user)) {
            if (all.contains(dependency)) {
                EXPECT_TRUE(loaded.contains(dependency)) << user.toStdString() << " needs " << dependency.toStdString();
            }
        }
    // The loaded libraries must keep the relative order they have in EngineLoadOrder.
    for (int i = 1; i < loaded.size(); ++i)
        EXPECT_LT(all.indexOf(loaded[i - 1]), all.indexOf(loaded[i]));
}

// The free function and the loader class are both checked. Each must fail, name libavutil.so.57 in
// its error and report nothing loaded, and the layer handle must stay null.
TEST(EngineLoader, MissingLibraryFailsWithTheLoaderText)
{
    TempDir empty;
    QString error;
    EXPECT_FALSE(LoadEngineLibraries(empty.path(), error));
    EXPECT_TRUE(error.contains("libavutil.so.57")) << error.toStdString();
    EXPECT_FALSE(EngineLibrariesLoaded());
    EXPECT_EQ(TranscoderLayerHandle(), nullptr);

    TEngineLibraryLoader loader;
    EXPECT_FALSE(loader.LoadLibraries(empty.path()));
    EXPECT_TRUE(loader.LastErrorMessage().contains("libavutil.so.57"));
    EXPECT_FALSE(loader.LibrariesLoaded());
}

// A file that exists but is not a shared object must fail with an error naming its full path in
// the folder.
TEST(EngineLoader, FileThatIsNoLibraryFailsWithTheLoaderText)
{
    TempDir folder;
    folder.write("libavutil.so.57", "not a library");
    QString error;
    EXPECT_FALSE(LoadEngineLibraries(folder.path(), error));
    EXPECT_TRUE(error.contains(folder.file("libavutil.so.57"))) << error.toStdString();
}

} // namespace
