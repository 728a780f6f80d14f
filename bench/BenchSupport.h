#pragma once
// What the benchmark programs share: running the benchmarks, the ffmpeg
// command-line tool as the yardstick, the system's engine and the process's
// memory.

#include <QStringList>

#include <chrono>

class QTemporaryDir;

namespace benchmark {
class State;
}

// Initializes Google Benchmark, runs the benchmarks the command line names
// and shuts it down; returns main()'s exit code.
int RunBenchmarks(int &argc, char **argv);

// Runs the benchmarks (as RunBenchmarks) in an offscreen GUI application,
// with `folder` pointing at a temporary folder for their files while they run.
int RunGuiBenchmarks(int &argc, char **argv, QTemporaryDir *&folder);

// Uses the offscreen platform unless the caller chose another.
void PreferOffscreenPlatform();

// Runs `ffmpeg -y -v error -nostdin <arguments>`; true when it exits with 0.
// With `peakKb` the tool runs under /usr/bin/time, which gives its peak
// resident memory (kB, -1 when unknown).
bool RunFfmpeg(const QStringList &arguments, long *peakKb = nullptr);

// Runs `program` with `arguments` once per iteration of `state`; the mean
// wall time of a run in milliseconds. When a run fails, the benchmark is
// skipped with `failure` and the answer is 0.
double TimeToolRuns(benchmark::State &state, const QString &program, const QStringList &arguments,
                    const char *failure);

inline double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Loads the engine libraries from the system's FFmpeg folder (and the
// transcoder layer from the build tree).
bool LoadSystemEngine();

// This process's /proc/self/status value for `key` ("VmRSS:", "VmHWM:") in
// kB, -1 when unknown.
long ProcessStatusKb(const char *key);

// Starts the peak resident memory (VmHWM) again from the current one.
void ResetPeakMemory();
