/*
 * Helpers for the benchmark programs. They run Google Benchmark, optionally inside an offscreen Qt
 * GUI application. They run the ffmpeg tool or any command as a child process, timing its wall
 * clock and taking its peak resident memory from /usr/bin/time. They also load the engine from the
 * system library folders and read or reset this process's memory counters under /proc.
 * RunFfmpegProcess builds on RunChildProcess, while RunFfmpeg and TimeToolRuns use QProcess
 * directly. Memory values are in kB, with -1 when unknown.
 */
#include "BenchSupport.h"

#include "platform/EngineLoader.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // True when arguments remain that Initialize did not consume; the program then exits with 1
    // without running anything.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The application and the temporary folder live on this frame for the whole run. `folder` is set
// only around RunBenchmarks and cleared before both are destroyed; QTemporaryDir removes its
// folder on destruction.
int RunGuiBenchmarks(int &argc, char **argv, QTemporaryDir *&folder)
{
    // Forced, unlike PreferOffscreenPlatform, and set before QGuiApplication is built, because the
    // platform is chosen at construction.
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
    // -y overwrites outputs, -v error keeps only errors on stderr, and -nostdin stops ffmpeg from
    // reading the terminal.
    const QStringList command = QStringList{"ffmpeg", "-y", "-v", "error", "-nostdin"} + arguments;
    QProcess p;
    // With -f %M, /usr/bin/time prints the peak resident size in kB to stderr after the tool's own
    // error lines, so the last stderr line is parsed; text that does not parse gives 0 from
    // toLong.
    if (peakKb)
        p.start("/usr/bin/time", QStringList{"-f", "%M"} + command);
    else
        p.start(command.first(), command.mid(1));
    // At most ten minutes. A timeout, crash or nonzero exit all give false, but stderr is still
    // read for the peak.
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
    // Each iteration adds the wall time from start to finish. The first failed run skips the
    // benchmark and returns 0. Otherwise the mean is returned, e.g. runs of 100, 110 and 120 ms
    // give 110.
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
    // Folders are tried in order. One is used only when the first library of EngineLoadOrder
    // exists there, and a failed load moves on to the next. The error text is not reported.
    for (const char *folder : {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/aarch64-linux-gnu/", "/usr/lib64/", "/usr/lib/"})
        if (QFile::exists(QString::fromLatin1(folder) + EngineLoadOrder().first()) &&
            LoadEngineLibraries(QString::fromLatin1(folder), error))
            return true;
    return false;
}

// Lines read like "VmHWM:   1234 kB": the text after the key is trimmed and its first word parsed,
// giving 1234. A missing key or an unreadable file gives -1.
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

// On Linux, writing 5 to clear_refs resets VmHWM to the current resident size; if the file cannot
// be opened, the peak is left as it was.
void ResetPeakMemory()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

ChildProcessRun RunChildProcess(const QStringList &command, const QStringList &environment)
{
    ChildProcessRun run;
    if (command.isEmpty())
        return run;
    // Everything is prepared before the clock starts: the child's own start
    // is what is measured.
    // The peak is measured by /usr/bin/time, which starts the command from
    // its own small image: a child spawned straight from this process
    // inherits this process's peak at exec (the kernel keeps the larger of
    // the two), which hides the child's own.
    QTemporaryFile peak;
    peak.open();
    const QStringList timed = QStringList{"/usr/bin/time", "-f", "%M", "-o", peak.fileName()} + command;
    // These vectors own the bytes that argv and envp point into, so they must outlive
    // posix_spawnp. They are filled completely before any pointer is taken, since a later
    // push_back may move their elements.
    std::vector<QByteArray> argumentBytes, environmentBytes;
    for (const QString &argument : timed)
        argumentBytes.push_back(QFile::encodeName(argument));
    // An inherited variable is dropped when an entry of `environment` starts with the same text up
    // to and including '='. For example, "XDG_RUNTIME_DIR=/x" drops the inherited XDG_RUNTIME_DIR
    // and is appended below. An entry without '=' compares an empty prefix, which matches every
    // variable.
    auto overridden = [&](const QByteArray &variable) {
        for (const QString &given : environment)
            if (variable.startsWith(given.left(given.indexOf('=') + 1).toLocal8Bit()))
                return true;
        return false;
    };
    for (char **variable = environ; *variable; ++variable)
        if (!overridden(QByteArray(*variable)))
            environmentBytes.emplace_back(*variable);
    for (const QString &variable : environment)
        environmentBytes.push_back(variable.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (QByteArray &bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    for (QByteArray &bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    QTemporaryFile log;
    log.open();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets /dev/null as stdin and the log file as stdout and stderr; these actions apply
    // in the child only.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log.handle(), 1);
    posix_spawn_file_actions_adddup2(&actions, log.handle(), 2);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0], which is /usr/bin/time here, and returns an error
    // number instead of setting errno.
    const int spawned = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start /usr/bin/time\n");
        return run;
    }
    int status = 0;
    // Retried when a signal interrupts the wait, so the measured time covers the child's whole
    // run.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    bool measured = false;
    // time -o wrote the %M value into the peak file; its last line is parsed, and empty or
    // non-numeric text gives -1.
    const long peakKb = peak.readAll().trimmed().split('\n').last().trimmed().toLong(&measured);
    run.peakKb = measured ? peakKb : -1;
    if (!run.ok) {
        // The child wrote through a duplicate of this descriptor, which shares its file offset, so
        // the offset sits at the end until it is rewound.
        log.seek(0);
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(command.first()), log.readAll().constData());
    }
    return run;
}

ChildProcessRun RunFfmpegProcess(const QStringList &arguments)
{
    return RunChildProcess(QStringList{"ffmpeg", "-y", "-v", "error", "-nostdin"} + arguments);
}

QString ProgramDriverPath()
{
    // Resolved from the benchmark executable's folder, not the working directory.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/program_driver");
}
