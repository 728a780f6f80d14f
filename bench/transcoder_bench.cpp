// The transcoder layer against the ffmpeg command-line tool on the same work.
// BM_FileConversion: the same file and options; "ratio" is layer time / tool
// time (the layer should not be slower: about 1 or below).
// BM_FrameInput: frames handed over by the frame-input adapter; "ratio" is
// layer frames per second / tool frames per second (about 1 or above).
//
// The layer is loaded as the program loads it: dlopen of the shared library,
// found in the build tree next to this benchmark.

#include "platform/transcoder/Transcoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <dlfcn.h>

namespace {

TTranscoderLibrary *Library()
{
    // Loaded on the first call only; a failed load or a missing entry symbol leaves nullptr, which
    // is kept, so later calls get nullptr without retrying.
    static TTranscoderLibrary *library = [] () -> TTranscoderLibrary * {
        // The library path is relative to this executable's folder: its parent, then
        // platform/transcoder.
        const QString path = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()
                             + "/../platform/transcoder/libqxtranscoder.so";
        // RTLD_NOW resolves every symbol before dlopen returns, so an unresolved one fails here;
        // RTLD_GLOBAL makes the library's symbols visible to libraries loaded after it.
        void *handle = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle)
            return nullptr;
        auto entry = reinterpret_cast<TranscoderEntryFunction>(dlsym(handle, TranscoderEntryName));
        return entry ? entry() : nullptr;
    }();
    return library;
}

bool RunTool(const QStringList &arguments)
{
    QProcess p;
    // -y overwrites the output, -v error limits messages to errors and -nostdin stops ffmpeg
    // reading standard input.
    p.start("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments);
    // Waits up to 600000 ms, ten minutes; a timeout, a crash or a nonzero exit code all give
    // false.
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Pump(const std::function<bool()> &done)
{
    // Keeps the event loop turning while polling: events for up to 5 ms, then a 200 µs sleep,
    // until done returns true.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// One file through the layer; returns false on failure.
bool RunLayer(const QString &input, const QString &inputText, const QString &output, const QString &outputText)
{
    auto encoder = Library()->CreateEncoder();
    TInputOptions in;
    in.Options = inputText;
    TOutputOptions out;
    out.Options = outputText;
    // A negative result from adding the task or from setting its output counts as failure before
    // anything starts.
    if (encoder->AddTask(input, in) < 0 || encoder->SetOutput(0, output, out) < 0)
        return false;
    bool failed = false;
    // Set before StartTask, so a termination reported at any point is seen; failed is ORed, so one
    // exception is enough to fail the run.
    encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &info) { failed |= info.Exception; };
    encoder->StartTask(1);
    Pump([&] { return encoder->Finished(); });
    return !failed;
}

void BM_FileConversion(benchmark::State &state)
{
    if (!Library()) {
        state.SkipWithError("libqxtranscoder.so not found beside the build's bench folder");
        return;
    }
    QTemporaryDir dir;
    const QString input = dir.filePath("input.mp4");
    // Ten seconds of a 640x360, 25 fps test pattern with a 440 Hz tone, made once so every round
    // converts the same file.
    if (!RunTool({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=10", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac",
                  input})) {
        state.SkipWithError("ffmpeg cannot make the input");
        return;
    }
    // The layer takes this text as it is; the tool gets it split on spaces with empty parts
    // dropped: -c:v mpeg4 -c:a mp2 -s 640x360 -qscale 4.
    const QString outputText = " -c:v mpeg4  -c:a  mp2  -s 640x360 -qscale 4 ";
    double layerSeconds = 0, toolSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!RunLayer(input, "", dir.filePath("layer.mp4"), outputText)) {
            state.SkipWithError("the layer failed");
            return;
        }
        layerSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        if (!RunTool(QStringList{"-i", input} + outputText.split(u' ', Qt::SkipEmptyParts) + QStringList{dir.filePath("tool.mp4")})) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        toolSeconds += timer.nsecsElapsed() / 1e9;
    }
    state.counters["layer_s"] = layerSeconds / state.iterations();
    state.counters["tool_s"] = toolSeconds / state.iterations();
    // A ratio of totals equals the ratio of averages, as both sums cover the same rounds; 6 s
    // against 5 s over three rounds gives 1.2.
    state.counters["ratio"] = layerSeconds / toolSeconds;
}
BENCHMARK(BM_FileConversion)->Iterations(3)->Unit(benchmark::kMillisecond);

// Frames that change from one to the next, so the encoder has real work.
std::vector<QImage> MakeFrames(int count, int width, int height)
{
    std::vector<QImage> frames;
    for (int i = 0; i < count; ++i) {
        QImage image(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                // Each channel shifts with the frame number and wraps as a byte, so neighbouring
                // frames always differ; x = 300 in frame 0 gives 44.
                row[3 * x] = uchar(x + 4 * i);
                row[3 * x + 1] = uchar(y + 2 * i);
                row[3 * x + 2] = uchar((x ^ y) + i);
            }
        }
        frames.push_back(image);
    }
    return frames;
}

// Frame input at 1280x720 into mpeg4, against the tool reading the same raw
// frames from a pipe; "ratio" is layer frames per second / tool frames per second.
void BM_FrameInput(benchmark::State &state)
{
    if (!Library()) {
        state.SkipWithError("libqxtranscoder.so not found beside the build's bench folder");
        return;
    }
    // 90 frames at the 15 fps given to both sides make six seconds of video.
    constexpr int Width = 1280, Height = 720, Count = 90;
    const std::vector<QImage> frames = MakeFrames(Count, Width, Height);
    QTemporaryDir dir;
    const QString size = QStringLiteral("%1x%2").arg(Width).arg(Height);
    Library()->RegisterFrameInputFormat();
    double layerSeconds = 0, toolSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            auto encoder = Library()->CreateEncoder();
            auto adapter = Library()->CreateFrameInputAdapter();
            adapter->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
                // Frame numbers count from 1; returning -1 after frame 90 ends the input.
                if (info->FrameNumber > Count)
                    return -1;
                const QImage &source = frames[info->FrameNumber - 1];
                // Copied row by row so each image's own line stride is respected; a row holds 1280
                // × 3 = 3840 bytes of pixels.
                for (int y = 0; y < Height; ++y)
                    std::memcpy(canvas.scanLine(y), source.constScanLine(y), size_t(Width) * 3);
                return 0;
            };
            TInputOptions in;
            in.Options = "-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s " + size;
            TOutputOptions out;
            out.Options = " -c:v mpeg4 -s " + size + " -qscale 4 ";
            if (encoder->AddTask(QString::number(adapter->Id()), in) < 0
                || encoder->SetOutput(0, dir.filePath("layer.mp4"), out) < 0) {
                state.SkipWithError("the layer refused the task");
                return;
            }
            encoder->StartTask(1);
            Pump([&] { return encoder->Finished(); });
        }
        layerSeconds += timer.nsecsElapsed() / 1e9;

        timer.restart();
        QProcess tool;
        tool.start("ffmpeg", {"-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", size, "-r", "15", "-i",
                              "-", "-c:v", "mpeg4", "-s", size, "-qscale", "4", dir.filePath("tool.mp4")});
        tool.waitForStarted();
        for (const QImage &frame : frames) {
            // One frame is 1280 × 720 × 3 = 2,764,800 bytes; the inner loop waits until it is all
            // written before the next, so the write buffer holds at most one frame.
            tool.write(reinterpret_cast<const char *>(frame.constBits()), frame.sizeInBytes());
            while (tool.bytesToWrite() > 0)
                tool.waitForBytesWritten(-1);
        }
        // Closing the write channel gives ffmpeg the end of its input, so it can finish the file.
        tool.closeWriteChannel();
        tool.waitForFinished(-1);
        toolSeconds += timer.nsecsElapsed() / 1e9;
    }
    const double frameCount = double(Count) * state.iterations();
    state.counters["layer_fps"] = frameCount / layerSeconds;
    state.counters["tool_fps"] = frameCount / toolSeconds;
    // Both sides encode the same frame count, so tool time over layer time equals layer fps over
    // tool fps; 3 s against 4 s gives 1.33.
    state.counters["ratio"] = toolSeconds / layerSeconds;
}
BENCHMARK(BM_FrameInput)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before Library() asks for the application's path and
    // before events are pumped.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
