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

void BM_FirstInstall(benchmark::State &state)
{
    if (EmbeddedEngineLibraries().empty()) {
        state.SkipWithError("no engine libraries embedded");
        return;
    }
    QTemporaryDir temp;
    SetEngineFolderOverride(temp.path() + "/engine/");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(temp.path() + "/engine").removeRecursively();
        state.ResumeTiming();
        install();
    }
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(temp.path() + "/engine").entryInfoList(QDir::Files))
        bytes += file.size();
    state.SetBytesProcessed(state.iterations() * bytes);
    SetEngineFolderOverride(QString());
}

void BM_SecondStart(benchmark::State &state)
{
    if (EmbeddedEngineLibraries().empty()) {
        state.SkipWithError("no engine libraries embedded");
        return;
    }
    QTemporaryDir temp;
    SetEngineFolderOverride(temp.path() + "/engine/");
    install();
    for (auto _ : state)
        install();
    SetEngineFolderOverride(QString());
}

// The checksum of every installed library, as a later start computes it.
void BM_ChecksumAll(benchmark::State &state)
{
    if (EmbeddedEngineLibraries().empty()) {
        state.SkipWithError("no engine libraries embedded");
        return;
    }
    QTemporaryDir temp;
    SetEngineFolderOverride(temp.path() + "/engine/");
    install();
    const QFileInfoList files = QDir(temp.path() + "/engine").entryInfoList({"*.so*"}, QDir::Files);
    qint64 bytes = 0;
    for (const QFileInfo &file : files)
        bytes += file.size();
    for (auto _ : state)
        for (const QFileInfo &file : files)
            benchmark::DoNotOptimize(FileChecksumText(file.filePath()));
    state.SetBytesProcessed(state.iterations() * bytes);
    SetEngineFolderOverride(QString());
}

} // namespace

BENCHMARK(BM_ChecksumAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstInstall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SecondStart)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
