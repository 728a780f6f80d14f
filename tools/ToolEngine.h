#pragma once

#include "platform/EngineLoader.h"
#include "platform/transcoder/Transcoder.h"

#include <QString>

// What the hidden GIF tools share around their encoder: loading the engine
// when one is made, the one task of a conversion, and stopping it when the
// tool is freed.

// Installs and loads the engine libraries through `host` (waiting for the
// start-up installation when it still runs); the loaded transcoder library.
// Raises "ffmpeg初始化失败!" with the loader's last error when it is not loaded.
TTranscoderLibrary &LoadToolEngine(TEngineLibraryLoader &host);

// Replaces the encoder's tasks by one from `input` to `output`; its number.
// Raises "文件打开错误!" when the input is refused and "不能进行转换!" when
// the output is (the task is then removed), each with the encoder's last error.
int SetUpToolTask(TFFEncoder &encoder, const QString &input, const QString &inputOptions, const QString &output,
                  const QString &outputOptions);

// For a tool's destructor, before the members its frame handler uses go: a
// task still running would hand frames to, or ask them of, a freed tool.
void StopRunningTask(TFFEncoder *encoder);
