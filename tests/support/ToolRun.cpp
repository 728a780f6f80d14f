#include "ToolRun.h"

#include <QProcess>

#include <gtest/gtest.h>

QByteArray RunTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    const bool done = process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (ok)
        *ok = done;
    else if (!done)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QString MakeSound(const QString &path, double seconds, int frequency)
{
    RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(frequency).arg(seconds),
                       "-ac", "1", path});
    return path;
}
