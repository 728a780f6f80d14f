/*
 * Wraps the transcoder for the GIF tools. The engine is loaded once, then a single task is set up
 * and run, and it is stopped before the tool is destroyed.
 */
#include "tools/ToolEngine.h"

#include "common/EngineInstaller.h"
#include "platform/Error.h"
#include "platform/TranscoderAccess.h"

TTranscoderLibrary &LoadToolEngine(TEngineLibraryLoader &host)
{
    QString folder;
    InstallEngineLibraries(&host, folder);
    TTranscoderLibrary *library = LoadedTranscoderLibrary();
    if (!library)
        throw QxError(QStringLiteral("ffmpeg初始化失败!\r\n") + host.LastErrorMessage());
    return *library;
}

int SetUpToolTask(TFFEncoder &encoder, const QString &input, const QString &inputOptions, const QString &output,
                  const QString &outputOptions)
{
    // Clearing first leaves only the task added below, so tasks from an earlier conversion never
    // run with this one.
    encoder.ClearTasks();
    TInputOptions inputSettings;
    ResetInputOptions(inputSettings);
    inputSettings.Options = inputOptions;
    const int task = encoder.AddTask(input, inputSettings);
    if (task < 0)
        throw QxError(QStringLiteral("文件打开错误!") + encoder.LastErrorMessage());
    TOutputOptions outputSettings;
    ResetOutputOptions(outputSettings);
    outputSettings.Options = outputOptions;
    if (encoder.SetOutput(task, output, outputSettings) < 0) {
        // The task is removed so that a failed set-up leaves no task with an input but no output.
        encoder.RemoveTask(task);
        throw QxError(QStringLiteral("不能进行转换!") + encoder.LastErrorMessage());
    }
    return task;
}

void StopRunningTask(TFFEncoder *encoder)
{
    if (encoder && !encoder->Finished())
        encoder->Stop(true);
}
