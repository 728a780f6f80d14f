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

// A whole process as a user runs it: its wall time from start to exit and
// its own peak resident memory (kB, -1 when unknown), not the benchmark's.
struct ChildProcessRun {
    bool ok = false;       // exited with 0
    double seconds = 0;
    long peakKb = -1;
};

// Runs `command` (program and arguments, found on PATH) as a child process
// under /usr/bin/time, with `environment` ("NAME=value") set over this
// one's; its output goes to a file that is printed when it fails.
ChildProcessRun RunChildProcess(const QStringList &command, const QStringList &environment = {});

// The same for `ffmpeg -y -v error -nostdin <arguments>`.
ChildProcessRun RunFfmpegProcess(const QStringList &arguments);

// The bench driver of the whole program (program_driver), beside this
// benchmark's executable.
QString ProgramDriverPath();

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
