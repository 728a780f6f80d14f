#include "BenchSupport.h"

#include "platform/EngineLoader.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int RunGuiBenchmarks(int &argc, char **argv, QTemporaryDir *&folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    const int result = RunBenchmarks(argc, argv);
    folder = nullptr;
    return result;
}

void PreferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool RunFfmpeg(const QStringList &arguments, long *peakKb)
{
    const QStringList command = QStringList{"ffmpeg", "-y", "-v", "error", "-nostdin"} + arguments;
    QProcess p;
    if (peakKb)
        p.start("/usr/bin/time", QStringList{"-f", "%M"} + command);
    else
        p.start(command.first(), command.mid(1));
    const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (peakKb) {
        const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
        *peakKb = lines.isEmpty() ? -1 : lines.last().trimmed().toLong();
    }
    return ok;
}

double TimeToolRuns(benchmark::State &state, const QString &program, const QStringList &arguments,
                    const char *failure)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(-1);
        total += Milliseconds(std::chrono::steady_clock::now() - start);
        if (process.exitCode() != 0) {
            state.SkipWithError(failure);
            return 0;
        }
    }
    return total / double(state.iterations());
}

bool LoadSystemEngine()
{
    QString error;
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/aarch64-linux-gnu/", "/usr/lib64/", "/usr/lib/"})
        if (QFile::exists(QString::fromLatin1(folder) + EngineLoadOrder().first()) &&
            LoadEngineLibraries(QString::fromLatin1(folder), error))
            return true;
    return false;
}

long ProcessStatusKb(const char *key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

void ResetPeakMemory()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
