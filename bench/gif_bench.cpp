// Decoding a 100-frame 640 × 360 animation made by ffmpeg, and encoding its
// frames back, next to giflib doing the same (DGifSlurp; EGifPutLine). The
// ratios printed at the end are our CPU time over giflib's. One process and
// heap flatter giflib's side (its pages are already mapped), so the encoders
// are also timed each in a process of its own: BM_EncodeInSeparateProcesses
// runs this program once per side and iteration (filters ^BM_EncodeOurs$ and
// ^BM_EncodeGiflib$, in turn), and its ratio is printed too. Goal: encode
// ratio <= 1.0 in separate processes.
#include "BenchSupport.h"
#include "gif/GifPicture.h"

#include <gif_lib.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstring>

namespace {

// Folder that Animation writes anim.gif into; it is dereferenced there, so it must point at a
// folder before the first benchmark calls Animation.
QTemporaryDir *g_dir = nullptr;
// Mean CPU milliseconds per iteration that each benchmark leaves for main; a value stays 0 when
// its benchmark is filtered out, and main prints a line only from values above 0.
double g_decodeOurs = 0, g_decodeGiflib = 0, g_encodeOurs = 0, g_encodeGiflib = 0;
// Filled only by BM_EncodeInSeparateProcesses, from the times its child processes report.
double g_separateOurs = 0, g_separateGiflib = 0;

// This thread's CPU time in milliseconds: both sides run in this thread, and
// CPU time does not swing with the load of a shared machine as wall time does.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds folded into milliseconds, e.g. tv_sec 2 and tv_nsec 500000000 give
    // 2000 + 500 = 2500 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Full frames (no sub-rectangles), so every frame is 640 × 360 pixels of LZW data.
const QByteArray &Animation()
{
    // A function-local static, so ffmpeg runs once per process and every later call returns the
    // same bytes; each benchmark calls this before its timed loop.
    static const QByteArray bytes = [] {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        const QString path = g_dir->filePath(QStringLiteral("anim.gif"));
        QProcess process;
        process.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-frames:v", "100",
                               "-gifflags", "-offsetting-transdiff", "-y", path});
        // -1 waits without a timeout, so the file is complete before it is read.
        process.waitForFinished(-1);
        QFile file(path);
        // Empty when the file cannot be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

// Read cursor for giflib's input callback; bytes is borrowed and must outlive the GifFileType that
// reads through it.
struct MemoryIn {
    const QByteArray *bytes;
    qsizetype pos = 0;
};

int ReadMemory(GifFileType *gif, GifByteType *buffer, int count)
{
    auto *in = static_cast<MemoryIn *>(gif->UserData);
    // Copies the smaller of count and what is left, e.g. size 1000, pos 990, count 16 gives n = 10
    // and pos 1000; any later call returns 0.
    const int n = int(std::min<qsizetype>(count, in->bytes->size() - in->pos));
    std::memcpy(buffer, in->bytes->constData() + in->pos, size_t(n));
    in->pos += n;
    return n;
}

int WriteMemory(GifFileType *gif, const GifByteType *data, int count)
{
    // UserData is the QByteArray handed to EGifOpen; returning count reports the whole block as
    // written.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

ColorMapObject *MapOf(const TGIFColorMap &table)
{
    // No table gives a null map, so the descriptor carries no colour map.
    if (table.ColorCount() == 0)
        return nullptr;
    // GifMakeMapObject accepts only a power-of-two count, so the map is sized as 1 <<
    // BitsForColors rather than the table's own count.
    const int size = 1 << BitsForColors(table.ColorCount());
    ColorMapObject *map = GifMakeMapObject(size, nullptr);
    // Three bytes per entry, so Entries must hold at least size RGB triples.
    std::memcpy(map->Colors, table.Entries(), size_t(size) * 3);
    return map;
}

void BM_DecodeOurs(benchmark::State &state)
{
    const QByteArray &bytes = Animation();
    double total = 0;
    for (auto _ : state) {
        const double start = CpuMs();
        TGIFPicture picture;
        picture.LoadFromBytes(bytes);
        // Touching frame 0's pixels keeps the decode from being optimized away.
        benchmark::DoNotOptimize(picture.FrameList().FrameAt(0)->PixelData());
        total += CpuMs() - start;
        // Checked after the timed span, so the check costs nothing in the result.
        if (picture.FrameList().FrameTotal() != 100)
            state.SkipWithError("the animation does not have 100 frames");
    }
    g_decodeOurs = total / double(state.iterations());
}
BENCHMARK(BM_DecodeOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeGiflib(benchmark::State &state)
{
    const QByteArray &bytes = Animation();
    double total = 0;
    for (auto _ : state) {
        const double start = CpuMs();
        MemoryIn in{&bytes};
        int error = 0;
        // in lives for this iteration only; ReadMemory advances its pos through the whole
        // animation.
        GifFileType *gif = DGifOpen(&in, ReadMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &error);
        total += CpuMs() - start;
    }
    g_decodeGiflib = total / double(state.iterations());
}
BENCHMARK(BM_DecodeGiflib)->Unit(benchmark::kMillisecond);

void BM_EncodeOurs(benchmark::State &state)
{
    // Loaded once outside the loop, so only SaveToBytes is timed.
    TGIFPicture picture;
    picture.LoadFromBytes(Animation());
    double total = 0;
    for (auto _ : state) {
        const double start = CpuMs();
        const QByteArray written = picture.SaveToBytes();
        benchmark::DoNotOptimize(written.constData());
        total += CpuMs() - start;
        // Size of the last output, for comparing the two encoders' files.
        state.counters["bytes"] = double(written.size());
    }
    g_encodeOurs = total / double(state.iterations());
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);

void BM_EncodeGiflib(benchmark::State &state)
{
    TGIFPicture picture;
    picture.LoadFromBytes(Animation());
    double total = 0;
    for (auto _ : state) {
        const double start = CpuMs();
        QByteArray written;
        int error = 0;
        GifFileType *gif = EGifOpen(&written, WriteMemory, &error);
        ColorMapObject *global = MapOf(picture.GlobalColorTable());
        // 8 is the colour resolution and 0 the background colour index.
        EGifPutScreenDesc(gif, picture.Width(), picture.Height(), 8, 0, global);
        for (int i = 0; i < picture.FrameList().FrameTotal(); ++i) {
            TGIFSubImage *frame = picture.FrameList().FrameAt(i);
            // Empty frames get no image descriptor at all.
            if (frame->FrameEmpty())
                continue;
            ColorMapObject *local = MapOf(frame->FrameColorTable());
            // false writes the frame without interlacing; local is null when the frame has no
            // table of its own.
            EGifPutImageDesc(gif, frame->Left(), frame->Top(), frame->Width(), frame->Height(), false, local);
            // One EGifPutLine per row of Width pixels.
            for (int y = 0; y < frame->Height(); ++y)
                EGifPutLine(gif, frame->PixelRow(y), frame->Width());
            GifFreeMapObject(local);
        }
        EGifCloseFile(gif, &error);
        GifFreeMapObject(global);
        benchmark::DoNotOptimize(written.constData());
        total += CpuMs() - start;
        state.counters["bytes"] = double(written.size());
    }
    g_encodeGiflib = total / double(state.iterations());
}
BENCHMARK(BM_EncodeGiflib)->Unit(benchmark::kMillisecond);

// The mean CPU time one side's benchmark reports when it runs alone in a
// child process; 0 when the child fails.
double EncodeInChildProcess(const char *benchmark, const char *side)
{
    QProcess child;
    // Reruns this same executable with a filter anchored by ^ and $, so only that one benchmark
    // runs in the child and its main prints the "encode alone" line parsed below.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--benchmark_filter=^%1$").arg(QLatin1String(benchmark)),
                 QStringLiteral("--benchmark_min_time=1")});
    child.waitForFinished(-1);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // Must match main's "encode alone" format, e.g. "encode alone, ours: 12.34 ms" captures 12.34.
    const QRegularExpression pattern(QStringLiteral("encode alone, %1: ([0-9.]+) ms").arg(QLatin1String(side)));
    const QRegularExpressionMatch match = pattern.match(out);
    // 0 on a non-zero exit or a missing line, which the caller treats as a failed child.
    return child.exitCode() == 0 && match.hasMatch() ? match.captured(1).toDouble() : 0;
}

void BM_EncodeInSeparateProcesses(benchmark::State &state)
{
    double ours = 0, giflib = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternated, so a change in the machine's load falls on both sides.
        double oursMs = 0, giflibMs = 0;
        // Visits the side that goes first, then the other; the conditional assignment stores each
        // result in its own side's variable, so iteration 1 runs ours then giflib and iteration 2
        // giflib then ours.
        for (const bool runOurs : {oursFirst, !oursFirst})
            (runOurs ? oursMs : giflibMs) = runOurs ? EncodeInChildProcess("BM_EncodeOurs", "ours")
                                                    : EncodeInChildProcess("BM_EncodeGiflib", "giflib");
        // Ends the benchmark with the globals still 0, so main prints no separate-process line.
        if (oursMs <= 0 || giflibMs <= 0) {
            state.SkipWithError("a child process failed");
            return;
        }
        ours += oursMs;
        giflib += giflibMs;
        oursFirst = !oursFirst;
    }
    g_separateOurs = ours / double(state.iterations());
    g_separateGiflib = giflib / double(state.iterations());
    state.counters["ours_ms"] = g_separateOurs;
    state.counters["giflib_ms"] = g_separateGiflib;
}
// Four iterations so each side goes first twice; seconds because each iteration runs two children
// of at least one second of benchmark time each.
BENCHMARK(BM_EncodeInSeparateProcesses)->Iterations(4)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // A non-zero result from the benchmark run is returned as the exit code without printing.
    if (const int failed = RunGuiBenchmarks(argc, argv, g_dir))
        return failed;
    // Both sides must have run in this process, e.g. 12.0 ms over 10.0 ms prints ratio 1.20.
    if (g_decodeOurs > 0 && g_decodeGiflib > 0)
        std::printf("decode 100 frames 640x360 (CPU): %.1f ms, giflib %.1f ms, ratio %.2f\n", g_decodeOurs, g_decodeGiflib,
                    g_decodeOurs / g_decodeGiflib);
    if (g_encodeOurs > 0 && g_encodeGiflib > 0)
        std::printf("encode 100 frames 640x360 (CPU): %.1f ms, giflib %.1f ms, ratio %.2f\n", g_encodeOurs, g_encodeGiflib,
                    g_encodeOurs / g_encodeGiflib);
    else if (g_encodeOurs > 0)
        std::printf("encode alone, ours: %.2f ms\n", g_encodeOurs);
    else if (g_encodeGiflib > 0)
        std::printf("encode alone, giflib: %.2f ms\n", g_encodeGiflib);
    if (g_separateOurs > 0 && g_separateGiflib > 0)
        std::printf("encode 100 frames 640x360 (CPU), separate processes: %.1f ms, giflib %.1f ms, ratio %.2f\n",
                    g_separateOurs, g_separateGiflib, g_separateOurs / g_separateGiflib);
    return 0;
}
