#include "app/EffectClipSteps.h"

#include "app/CacheNames.h"
#include "app/MainWindow.h"

#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/Random.h"
#include "common/UserDialogs.h"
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

#include <cmath>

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

// Frames a cached clip holds; 0 for a file that is no readable picture or
// was cut short, so a damaged clip is made again like a short one.
int clipFrameCount(const QString &clip)
{
    if (!endsWithTrailer(clip))
        return 0;
    try {
        return GetPictureFrameCount(clip);
    } catch (const std::exception &) {
        return 0;
    }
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

bool MakeMissingClips(TForm1 &form, const QStringList &pictures, int totalParts)
{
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
    struct Restore {
        TForm1 &form;
        bool stopped = true;
        ~Restore()
        {
            form.EnableInterface(true);
            if (stopped) {
                form.b_do->setText(QStringLiteral("转换"));
                form.Panel1->clear();
            }
        }
    } restore{form};
    auto interrupted = [&] {
        if (!form.Run.InterruptReported) {
            form.Run.InterruptReported = true;
            ShowMessageBox(QStringLiteral("操作中断!"));
        }
        return false;
    };

    const int count = form.e_count->value();
    const int delayMs = ClipFrameDelayMs(form.e_delay->value(), count);
    for (int i = 1; i <= n; ++i) {
        if (form.Run.StopClicked)
            return interrupted();
        form.pb->setValue(i);
        form.Panel1->setText(busyText + QString::number(i) + QStringLiteral("/") + QString::number(n));
        PumpMessages();

        const QString clip = ClipCacheName(form.WorkFolder, pictures[i - 1]);
        if (GetPathKind(clip) == 1 && clipFrameCount(clip) < count) {
            DeleteFileChecked(clip, false);
            QThread::msleep(100);
            DeleteFileChecked(clip, false);
            if (CheckFileExists(clip)) {
                ShowMessageBox(QStringLiteral("文件已存在,删除失败!\r\n") + clip);
                return false;
            }
        }
        if (GetPathKind(clip) == 0) {
            QImage bitmap;
            LoadPictureFile(pictures[i - 1], bitmap, QImage::Format_BGR888, true);
            PumpMessages();
            FitBitmapToFrame(bitmap, form.Run.OutputWidth, form.Run.OutputHeight);
            PumpMessages();
            MakeEffectClip(bitmap, count, delayMs, clip, form.e_count0->value());
        }
    }
    // A stop during the last clip ends the run here too.
    if (form.Run.StopClicked)
        return interrupted();
    restore.stopped = false;
    return true;
}
