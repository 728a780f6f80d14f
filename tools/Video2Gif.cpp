/*
 * Turns a span of a video into an animated GIF. VideoToGif makes a hidden form for each call. Its
 * encoder decodes the span into raw bgr24 frames, and FOAWriteFrame appends each one to the GIF
 * sink. btnStartClick checks the span and its memory needs, polls until the encoder finishes, and
 * turns the handler's flags into errors. It then picks the frame delay and saves the GIF.
 */
#include "tools/Video2Gif.h"

#include "tools/MediaToolTexts.h"
#include "tools/ToolEngine.h"

#include "common/EncoderTask.h"
#include "common/MessagePump.h"
#include "common/StopFlag.h"
#include "common/UnfinishedFile.h"
#include "compose/EncoderProbe.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <QThread>

#include <cmath>

namespace {

int roundHalfEven(double value)
{
    return int(std::nearbyint(value)); // the default rounding mode: a half to the even neighbour
}

} // namespace

int GifFrameDelay(int64_t spanSeconds, int frameCount)
{
    // With no frames the delay is 0, which also avoids dividing by zero.
    if (frameCount <= 0)
        return 0;
    const double msPerFrame = double(spanSeconds) * 1000.0 / frameCount;
    // Milliseconds are turned into hundredths: a 3-second span over 120 frames is 25 ms, or 2.5
    // cs, and the half goes to the even 2.
    return roundHalfEven(msPerFrame / 10.0);
}

namespace {

QxError memoryError(double bytes)
{
    return QxError(QStringLiteral("截取的视频约需%1MB内存,超过了%2MB的上限,请降低帧率或缩短截取时间!")
                       .arg(qint64(bytes / (1 << 20)))
                       .arg(MaxGifFrameBytes >> 20));
}

} // namespace

void CheckGifMemory(double framesPerSecond, int64_t spanSeconds, int width, int height)
{
    // Each frame costs one byte a pixel, and one extra frame is allowed beyond the rounded-up
    // count. For example, 10 s at 12.5 fps of 640 × 480 is 126 frames, or 38,707,200 bytes.
    const double frames = std::ceil(double(spanSeconds) * framesPerSecond) + 1;
    const double bytes = frames * double(width) * double(height);
    if (bytes > double(MaxGifFrameBytes))
        throw memoryError(bytes);
}

Tf_video2gif::~Tf_video2gif()
{
    StopRunningTask(FFEncoder.get());
}

void Tf_video2gif::FormCreate()
{
    Gif = GifSinkFactory()();
    TTranscoderLibrary &library = LoadToolEngine(EngineHost);
    library.RegisterFrameOutputFormat();
    FOA = library.CreateFrameOutputAdapter();
    // The handler captures this, which is why the destructor must stop a running task first.
    FOA->OnWriteFrame = [this](TFrameOutputAdapter *sender, POutputFrameInfo info) { FOAWriteFrame(sender, info); };
    FFEncoder = library.CreateEncoder();
}

void Tf_video2gif::btnStartClick()
{
    if (!FFEncoder)
        FormCreate();
    TMultiMediaInfo info;
    GetMultiMediaInfo(*FFEncoder, SourceFile, info);
    if (!info.HasVideo)
        throw QxError(QStringLiteral("文件中不包含视频\r\n") + SourceFile);
    // Duration is in microseconds, and only whole seconds are kept, so the end time is compared in
    // seconds.
    const int64_t seconds = (info.Duration / 1000) / 1000;
    if (EndSeconds > seconds || EndSeconds == 0)
        EndSeconds = seconds;
    if (EndSeconds <= StartSeconds)
        throw QxError(QStringLiteral("截止时间应大于开始时间!"));
    if (FramesPerSecond == 0)
        FramesPerSecond = info.FrameRate;
    if (!(FramesPerSecond > 0) || !std::isfinite(FramesPerSecond))
        throw QxError(QStringLiteral("不能确定视频的帧率,请指定每秒帧数!"));
    CheckGifMemory(FramesPerSecond, EndSeconds - StartSeconds, info.Width, info.Height);

    // The output is the adapter's number as text, in the adapter's raw format, so frames reach
    // FOAWriteFrame instead of a file.
    SetUpToolTask(*FFEncoder, SourceFile, VideoToGifInputOptionText(StartSeconds, EndSeconds),
                  QString::number(FOA->Id()), VideoToGifOutputOptionText(FramesPerSecond));

    bool failed = false;
    QString failure;
    FFEncoder->OnTerminate = KeepFirstFailure(failed, failure);
    const int64_t spanUs = (EndSeconds - StartSeconds) * 1000000;
    if (Progress)
        FFEncoder->OnProgress = [this, spanUs](TFFEncoder *, PProgressInfo progress) {
            Progress(progress->CurrentDuration, spanUs);
        };
    // These are reset for each run, so one run's overflow or bad frame does not stop the next.
    storedBytes_ = 0;
    overflow_ = badFrame_ = false;
    FFEncoder->StartTask(1);
    PumpMessages();
    QThread::msleep(50);
    // After a stop the conversion thread may still deliver frames: the loop
    // runs on until the encoder has ended, so nothing is freed under it.
    bool stopSent = false;
    while (!FFEncoder->Finished()) {
        // The stop is sent only once. The overflow and bad-frame flags come from the frame
        // handler, which ignores every frame after setting one.
        if (!stopSent && (StopRequested || overflow_ || badFrame_)) {
            FFEncoder->Stop(false);
            stopSent = true;
        }
        PumpMessages();
        QThread::msleep(2);
    }
    // The handlers are cleared so they no longer point at this call's local failure variables.
    FFEncoder->OnTerminate = nullptr;
    FFEncoder->OnProgress = nullptr;
    if (overflow_)
        throw memoryError(double(storedBytes_));
    if (badFrame_)
        throw QxError(QStringLiteral("不能转换视频文件,错误: ") + QStringLiteral("帧数据不完整"));
    if (failed)
        throw QxError(QStringLiteral("不能转换视频文件,错误: ") + failure);
    if (Gif->FrameCount() == 0)
        throw QxError(QStringLiteral("转换后gif中没发现图片!"));

    // A stopped run shows its frames at the rate asked for; a whole one
    // shares the span out over the frames it got.
    const int delay = StopRequested ? roundHalfEven(100.0 / FramesPerSecond)
                                    : GifFrameDelay(EndSeconds - StartSeconds, Gif->FrameCount());
    Gif->SetFrameDelay(delay);
    Gif->SaveToFile(TargetFile);
}

void Tf_video2gif::FOAWriteFrame(TFrameOutputAdapter *, POutputFrameInfo info)
{
    if (overflow_ || badFrame_ || !Gif)
        return;
    // A frame must hold at least three bytes a pixel, tightly packed, because it is appended with
    // a stride of width × 3.
    if (info->Width <= 0 || info->Height <= 0 || !info->Data ||
        info->DataSize < int64_t(info->Width) * info->Height * 3) {
        badFrame_ = true;
        return;
    }
    // Bytes are counted before the frame is appended, at one byte a pixel, so the frame that
    // crosses the limit is dropped.
    storedBytes_ += int64_t(info->Width) * info->Height;
    if (storedBytes_ > MaxGifFrameBytes) {
        overflow_ = true;
        return;
    }
    Gif->AppendFrame(info->Data, info->Width, info->Height, qsizetype(info->Width) * 3);
}

bool VideoToGif(const QString &videoFile, const QString &gifFile, double framesPerSecond, int64_t startSeconds,
                int64_t endSeconds, const TToolProgress &progress)
{
    // A named pipe or a device is no file to read: opening it could wait for ever.
    if (!IsRegularFile(videoFile))
        throw QxError(QStringLiteral("文件不存在") + videoFile);
    // A negative rate becomes 0, which btnStartClick replaces with the video's own rate.
    if (framesPerSecond < 0)
        framesPerSecond = 0;
    WriteThroughUnfinishedFile(gifFile, {videoFile}, [&](const QString &unfinished) {
        // A new form is made for each call and destroyed when the callback returns, so its encoder
        // task is stopped there.
        Tf_video2gif form;
        form.FormCreate();
        form.SourceFile = videoFile;
        form.TargetFile = unfinished;
        form.FramesPerSecond = framesPerSecond;
        form.StartSeconds = startSeconds;
        form.EndSeconds = endSeconds;
        form.Progress = progress;
        form.btnStartClick();
    });
    return !StopRequested;
}
