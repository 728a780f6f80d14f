#include "app/EffectClipSteps.h"

#include "app/CacheNames.h"
#include "app/MainWindow.h"

#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/Random.h"
#include "common/ScopeExit.h"
#include "common/UserDialogs.h"
#include "compose/EffectClipFrames.h"
#include "compose/PictureBytes.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"
#include "effects/EffectClip.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <vector>

namespace {

// Whether the file ends with the GIF trailer, as every clip written whole
// does: a clip cut short inside its last frame still counts all its frames.
bool endsWithTrailer(const QString &path)
{
    if (!IsRegularFile(path)) // a named pipe would wait for a writer
        return false;
    QFile file(path);
    char last = 0;
    return file.open(QIODevice::ReadOnly) && file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) &&
           last == ';';
}

// Whether a kept clip can be shown as it is: it ends whole, decodes whole
// and has exactly the frames a slot shows. A damaged clip is made again
// rather than failing the encoding; one of another length would end its
// slot early or never show the picture whole.
bool clipUsable(const QString &clip, int frames)
{
    if (!endsWithTrailer(clip))
        return false;
    try {
        return DecodedClipFrameCount(clip) == frames;
    } catch (const std::exception &) {
        return false;
    }
}

// Whether each of the clips is kept and can be shown as it is. Each check
// decodes a whole clip (one frame at a time), so two run side by side while
// the window keeps answering.
std::vector<char> checkKeptClips(const QStringList &clips, int frames)
{
    std::vector<char> usable(size_t(clips.size()), 0);
    std::atomic<int> next{0};
    auto check = [&] {
        for (int i = next++; i < clips.size(); i = next++)
            usable[size_t(i)] = GetPathKind(clips[i]) == 1 && clipUsable(clips[i], frames);
    };
    const int workers = std::min<int>(std::clamp(QThread::idealThreadCount(), 1, 2), int(clips.size()));
    std::vector<std::future<void>> running;
    for (int w = 0; w < workers; ++w)
        running.push_back(std::async(std::launch::async, check));
    for (std::future<void> &worker : running) {
        while (worker.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            PumpMessages();
        worker.get();
    }
    return usable;
}

// Removes a kept clip that cannot be shown as it is; false (after saying so)
// when it stays.
bool removeClip(const QString &clip)
{
    DeleteFileChecked(clip, false);
    QThread::msleep(100);
    DeleteFileChecked(clip, false);
    if (CheckFileExists(clip)) {
        ShowMessageBox(QStringLiteral("文件已存在,删除失败!\r\n") + clip);
        return false;
    }
    return true;
}

} // namespace

int64_t ClipFrameTime(int delayMs, int count)
{
    return int64_t(std::nearbyint(double(delayMs) / std::max(count, 1) * 1000.0));
}

int ClipFrameDelayMs(int delayMs, int count)
{
    return int(std::nearbyint(double(delayMs) / std::max(count, 1)));
}

int ClipHeldFrames(int count, int still)
{
    return ClipCounts(count, 0, still).Still;
}

bool PrepareClipFolder(TForm1 &form)
{
    const QString folder = ClipCacheFolder(form.WorkFolder);
    if (GetPathKind(folder) == 2 &&
        Dialogs().askOkCancel(QStringLiteral("图片缓存文件夹已存在,清空该目录?"), QStringLiteral("提示")))
        DeleteFolder(folder, true);
    CheckFolderExists(folder);
    PumpMessages();
    if (GetPathKind(folder) != 2) {
        ShowMessageBox(QStringLiteral("目录建立失败\r\n") + folder);
        return false;
    }
    return true;
}

bool MakeMissingClips(TForm1 &form, const QStringList &pictures, int totalParts, QStringList &clips)
{
    clips.clear();
    const QString busyText = QStringLiteral("正在预处理特效图片,请稍等......");
    form.Panel1->setText(busyText);
    if (form.SeedClipGenerator)
        form.SeedClipGenerator();
    else
        Randomize();
    form.EnableInterface(false);
    const int n = std::min<int>(totalParts, int(pictures.size()));
    form.b_do->setText(QStringLiteral("停止"));
    form.pb->setRange(0, n);

    // Every way out leaves the interface usable; the ends that stop the run
    // also reset the caption and the status line.
    bool stopped = true;
    const ScopeExit restore([&] {
        form.EnableInterface(true);
        if (stopped) {
            form.b_do->setText(QStringLiteral("转换"));
            form.Panel1->clear();
        }
    });
    auto interrupted = [&] {
        form.reportInterrupt();
        return false;
    };

    const int count = form.e_count->value();
    const int delayMs = ClipFrameDelayMs(form.e_delay->value(), count);
    const int still = form.e_count0->value();
    TClipSource source;
    source.frameSize = QSize(form.Run.OutputWidth, form.Run.OutputHeight);
    source.frames = count;
    source.held = ClipHeldFrames(count, still);
    auto clipName = [&](const QString &picture, const QString &checksum) {
        source.picture = picture;
        source.pictureSum = checksum;
        return ClipCacheName(form.WorkFolder, source);
    };
    // Each clip is named for the picture's bytes as they are now; a picture
    // whose clip is made later is read again then, and its clip named for the
    // bytes it is made from.
    QStringList sums;
    for (int i = 0; i < n; ++i) {
        sums << PictureChecksum(ReadPictureBytes(pictures[i]));
        clips << clipName(pictures[i], sums.last());
    }
    const std::vector<char> usable = checkKeptClips(clips, count);
    for (int i = 1; i <= n; ++i) {
        if (form.Run.StopClicked)
            return interrupted();
        form.pb->setValue(i);
        form.Panel1->setText(busyText + QString::number(i) + QStringLiteral("/") + QString::number(n));
        PumpMessages();

        QString &clip = clips[i - 1];
        if (GetPathKind(clip) == 1 && !usable[size_t(i - 1)] && !removeClip(clip))
            return false;
        if (GetPathKind(clip) != 0)
            continue;
        QImage bitmap;
        {
            const TPictureBytes picture = ReadPictureBytes(pictures[i - 1]);
            const QString sum = PictureChecksum(picture);
            if (sum != sums[i - 1]) {
                // Changed since it was named: a clip of these bytes may be kept.
                clip = clipName(pictures[i - 1], sum);
                if (GetPathKind(clip) == 1 && !clipUsable(clip, count) && !removeClip(clip))
                    return false;
                if (GetPathKind(clip) != 0)
                    continue;
            }
            LoadPictureBytes(picture, bitmap, QImage::Format_BGR888, true);
        }
        PumpMessages();
        FitBitmapToFrame(bitmap, form.Run.OutputWidth, form.Run.OutputHeight);
        PumpMessages();
        // A clip the shared stop flag ended (a stop of another
        // command) is missing all the same: the run cannot go on.
        if (!MakeEffectClip(bitmap, count, delayMs, clip, still))
            return interrupted();
    }
    // A stop during the last clip ends the run here too.
    if (form.Run.StopClicked)
        return interrupted();
    stopped = false;
    return true;
}
