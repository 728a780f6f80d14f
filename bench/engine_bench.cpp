// Installing the engine libraries the program carries: a first install into
// an empty engine folder (inflate and write all eight), and a later start
// that finds them in place, checks their checksums and writes nothing (goal:
// 30 ms or less for the 33 MB of libraries), with the checksum alone.
#include "common/EngineInstaller.h"
#include "common/FileChecksum.h"
#include "platform/EmbeddedEngine.h"
#include "platform/Folders.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void install()
{
    QString folder;
    SetEngineInstalled(false);
    InstallEngineLibraries(nullptr, folder);
}

// An empty engine folder of one benchmark's own, set back when it ends.
// Not ready (the benchmark is skipped) when the program carries no engine.
class BenchEngineFolder {
public:
    explicit BenchEngineFolder(benchmark::State &state)
    {
        ready = !EmbeddedEngineLibraries().empty();
        if (!ready) {
            state.SkipWithError("no engine libraries embedded");
            return;
        }
        SetEngineFolderOverride(path() + "/");
    }
    ~BenchEngineFolder() { SetEngineFolderOverride(QString()); }
    BenchEngineFolder(const BenchEngineFolder &) = delete;
    BenchEngineFolder &operator=(const BenchEngineFolder &) = delete;

    QString path() const { return temp_.path() + "/engine"; }
    QFileInfoList files(const QStringList &patterns = {}) const
    {
        return QDir(path()).entryInfoList(patterns, QDir::Files);
    }

    bool ready = false;

private:
    QTemporaryDir temp_;
};

qint64 totalBytes(const QFileInfoList &files)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : files)
        bytes += file.size();
    return bytes;
}

void BM_FirstInstall(benchmark::State &state)
{
    BenchEngineFolder engine(state);
    if (!engine.ready)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(engine.path()).removeRecursively();
        state.ResumeTiming();
        install();
    }
    state.SetBytesProcessed(state.iterations() * totalBytes(engine.files()));
}

void BM_SecondStart(benchmark::State &state)
{
    BenchEngineFolder engine(state);
    if (!engine.ready)
        return;
    install();
    for (auto _ : state)
        install();
}

// The checksum of every installed library, as a later start computes it.
void BM_ChecksumAll(benchmark::State &state)
{
    BenchEngineFolder engine(state);
    if (!engine.ready)
        return;
    install();
    const QFileInfoList files = engine.files({"*.so*"});
    for (auto _ : state)
        for (const QFileInfo &file : files)
            benchmark::DoNotOptimize(FileChecksumText(file.filePath()));
    state.SetBytesProcessed(state.iterations() * totalBytes(files));
}

} // namespace

BENCHMARK(BM_ChecksumAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstInstall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SecondStart)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
