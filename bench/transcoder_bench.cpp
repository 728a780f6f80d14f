// The transcoder layer against the ffmpeg command-line tool on the same input
// with the same options; the "ratio" counter is layer time / tool time (the
// layer should not be slower, so about 1 or below).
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

#include <dlfcn.h>

namespace {

TTranscoderLibrary *Library()
{
    static TTranscoderLibrary *library = [] () -> TTranscoderLibrary * {
        const QString path = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()
                             + "/../platform/transcoder/libqxtranscoder.so";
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
    p.start("ffmpeg", QStringList{"-y", "-v", "error", "-nostdin"} + arguments);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Pump(const std::function<bool()> &done)
{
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
    if (encoder->AddTask(input, in) < 0 || encoder->SetOutput(0, output, out) < 0)
        return false;
    bool failed = false;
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
    if (!RunTool({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=10", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac",
                  input})) {
        state.SkipWithError("ffmpeg cannot make the input");
        return;
    }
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
    state.counters["ratio"] = layerSeconds / toolSeconds;
}
BENCHMARK(BM_FileConversion)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
