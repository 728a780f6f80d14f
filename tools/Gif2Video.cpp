/*
 * Turns an animated GIF into a video by feeding composed frames through a frame-input adapter into
 * the encoder. GifToVideo makes a form inside an unfinished-file write. FormCreate loads the
 * engine and points the adapter's read callback at FIAReadFrameCanvas. btnStartClick then checks
 * the screen size, sets up the task, collects the frames that carry a picture and runs the task to
 * its end. During the run the encoder pulls frames one at a time: each is composed on a
 * TGifCanvas, copied into the adapter's canvas and stamped with FrameTime times its place. The
 * first failure the encoder reports is raised once the run is over.
 */
#include "tools/Gif2Video.h"

#include "tools/MediaToolTexts.h"
#include "tools/ToolEngine.h"

#include "common/EncoderTask.h"
#include "common/UnfinishedFile.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

// Raised both for an empty screen and for a GIF none of whose frames carries a picture.
const QString NoPictures = QStringLiteral("转换后gif中没发现图片!");

// The logical screen as the file's header declares it, read without decoding
// anything; an invalid size when the file starts with no GIF header.
QSize declaredScreenSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    // The first 10 bytes hold the 6-byte signature and version, then width and height as 16-bit
    // little-endian words.
    const QByteArray header = file.read(10);
    if (header.size() < 10 || !header.startsWith("GIF"))
        return QSize();
    // Low byte first: bytes 0x40, 0x01 give 0x0140, a width of 320.
    const auto word = [&](int at) { return int(uchar(header[at])) | int(uchar(header[at + 1])) << 8; };
    return QSize(word(6), word(8));
}

} // namespace

Tf_gif2video::~Tf_gif2video()
{
    // Runs in the destructor body, before any member is destroyed, so the adapter and the GIF are
    // still alive here; FFEncoder is null when FormCreate never ran.
    StopRunningTask(FFEncoder.get());
}

void Tf_gif2video::FormCreate()
{
    FramesSent = 0;
    FrameTime = 0;
    TTranscoderLibrary &library = LoadToolEngine(EngineHost);
    library.RegisterFrameInputFormat();
    FIA = library.CreateFrameInputAdapter();
    // The callback captures this, so the form must outlive the adapter; it does, since FIA is one
    // of its members.
    FIA->OnReadFrameCanvas = [this](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        return FIAReadFrameCanvas(sender, canvas, info);
    };
    FFEncoder = library.CreateEncoder();
}

int64_t GifAverageFrameTime(const TGifFrameSource &gif)
{
    int64_t sumMs = 0;
    int count = 0;
    for (int i = 0; i < gif.FrameCount(); ++i) {
        const TGifFrameInfo info = gif.FrameInfo(i);
        if (!info.HasImage)
            continue;
        // Frames without a picture neither count nor add time, so the average matches the frames
        // that are actually sent.
        ++count;
        // A delay of 5 hundredths adds 50 ms; a frame without a delay adds SpeedPercent ms (100 by
        // default), or 1000 ms when that is 0 or less.
        if (info.DelayCs != 0)
            sumMs += int64_t(info.DelayCs) * 10;
        else if (gif.SpeedPercent() > 0)
            sumMs += gif.SpeedPercent();
        else
            sumMs += 1000;
    }
    // A GIF without pictures gives 0 rather than dividing by zero; FIAReadFrameCanvas then leaves
    // the timestamps as they are.
    if (count == 0)
        return 0;
    // The mean in ms times 1000, rounded: delays of 5 and 15 hundredths make 200 ms over 2 frames,
    // which gives 100000 us.
    return std::llrint(double(sumMs) / count * 1000.0);
}

void Tf_gif2video::prepareTask(QSize screen)
{
    // The size limit is checked before emptiness, so a 20000x0 screen is reported as too large.
    if (screen.width() > MaxGifScreenSide || screen.height() > MaxGifScreenSide)
        throw QxError(QStringLiteral("gif图像尺寸过大(%1x%2),不能转换!\r\n").arg(screen.width()).arg(screen.height()) +
                      SourceFile);
    // Empty means a zero or negative width or height.
    if (screen.isEmpty())
        throw QxError(NoPictures);
    // The encoder checks the sizes of its options here, before any frame exists.
    SetUpToolTask(*FFEncoder, QString::number(FIA->Id()),
                  GifToVideoInputOptionText(screen.width(), screen.height()), TargetFile,
                  GifToVideoOutputOptionText(screen.width(), screen.height()));
}

void Tf_gif2video::btnStartClick()
{
    // Lets btnStartClick run on a form that FormCreate has not yet prepared.
    if (!FFEncoder)
        FormCreate();
    // A screen the program or the encoder refuses ends the run before a
    // single frame is decoded.
    const QSize declared = declaredScreenSize(SourceFile);
    // An invalid size (no GIF header) skips this early check and leaves the check to the decoded
    // screen.
    if (declared.isValid())
        prepareTask(declared);
    Gif = GifSourceFactory()(SourceFile);
    const QSize screen = Gif->ScreenSize();
    // The task is set up a second time only when the decoded screen differs from the header's; an
    // invalid declared size always differs.
    if (screen != declared)
        prepareTask(screen);

    // Frames without a picture (a trailing comment block) are not shown.
    shownFrames_.clear();
    bool localColors = false;
    for (int i = 0; i < Gif->FrameCount(); ++i) {
        const TGifFrameInfo info = Gif->FrameInfo(i);
        if (!info.HasImage)
            continue;
        // shownFrames_ maps the encoder's frame order to GIF frame indices.
        shownFrames_.push_back(i);
        localColors = localColors || info.HasLocalColors;
    }
    if (shownFrames_.empty())
        throw QxError(NoPictures);
    FrameTime = GifAverageFrameTime(*Gif);
    if (localColors)
        Gif->SetDitherToWebPalette(true);
    // A fresh canvas for each run, starting in the default black background.
    canvas_.emplace(screen);

    // The failure state is reset so that an earlier run's failure is not raised again.
    failed_ = false;
    failure_.clear();
    FFEncoder->OnTerminate = KeepFirstFailure(failed_, failure_);
    // The whole for progress: 10 shown frames at 100000 us give 1000000 us.
    const int64_t totalUs = FrameTime * int64_t(shownFrames_.size());
    if (Progress)
        FFEncoder->OnProgress = [this, totalUs](TFFEncoder *, PProgressInfo progress) {
            Progress(progress->CurrentDuration, totalUs);
        };
    RunTaskToEnd(*FFEncoder);
    // The handlers capture this run's state, so they are removed once it ends.
    FFEncoder->OnTerminate = nullptr;
    FFEncoder->OnProgress = nullptr;
    if (failed_)
        throw QxError(QStringLiteral("不能转换视频文件,错误: ") + failure_);
}

int Tf_gif2video::FIAReadFrameCanvas(TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info)
{
    // Returns -1 once every shown frame has been sent, or when no run has been prepared.
    if (!Gif || !canvas_ || FramesSent >= int32_t(shownFrames_.size()))
        return -1;
    const int index = shownFrames_[size_t(FramesSent)];
    ++FramesSent;
    // Draw disposes of the previous frame first, so frames must arrive in order, which the
    // FramesSent counter keeps.
    const QImage &picture = canvas_->Draw(Gif->FrameInfo(index), Gif->RenderFrame(index));
    const int rows = std::min(canvas.height(), picture.height());
    // Three bytes a pixel; rows and widths are cut to the smaller image so a size mismatch never
    // writes past a line.
    const size_t bytes = size_t(std::min(canvas.width(), picture.width())) * 3;
    for (int y = 0; y < rows; ++y)
        std::memcpy(canvas.scanLine(y), picture.constScanLine(y), bytes);
    if (FrameTime > 0)
        info->Timestamp = FrameTime * int64_t(info->FrameNumber - 1);
    return 0;
}

void GifToVideo(const QString &gifFile, const QString &videoFile, const TToolProgress &progress)
{
    // A named pipe or a device is no file to read: opening it could wait for ever.
    if (!IsRegularFile(gifFile))
        throw QxError(QStringLiteral("文件不存在") + gifFile);
    // The form lives only inside the callback, so its encoder and adapter are destroyed before
    // WriteThroughUnfinishedFile decides whether the file is whole.
    const bool written = WriteThroughUnfinishedFile(videoFile, {gifFile}, [&](const QString &unfinished) {
        Tf_gif2video form;
        form.FormCreate();
        form.TargetFile = unfinished;
        form.SourceFile = gifFile;
        form.Progress = progress;
        form.btnStartClick();
    });
    // A false result means no finished file reached videoFile, even though the conversion itself
    // raised nothing.
    if (!written)
        throw QxError(QStringLiteral("输出文件未生成\r\n") + videoFile);
}
