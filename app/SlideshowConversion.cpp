// The slideshow conversion of the main window: the convert/stop command, the
// sound pre-merge, the encoding task, the frame handler and the end report.

#include "app/CacheNames.h"
#include "app/ConversionOptions.h"
#include "app/EffectClipSteps.h"
#include "app/ListCommands.h"
#include "app/MainWindow.h"
#include "app/OutputFrameSize.h"
#include "app/OverlaySettings.h"
#include "app/PictureCheck.h"
#include "app/RadioGroup.h"
#include "app/ShootingTime.h"

#include "common/DialogFolders.h"
#include "common/EncoderTask.h"
#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/Paths.h"
#include "common/SameFile.h"
#include "common/ScopeExit.h"
#include "common/ShortErrorText.h"
#include "common/StopFlag.h"
#include "common/UnfinishedFile.h"
#include "common/UserDialogs.h"
#include "compose/EncoderProbe.h"
#include "compose/LrcFinder.h"
#include "compose/Lyrics.h"
#include "compose/LyricsMerge.h"
#include "compose/Pictures.h"
#include "platform/ButtonEdit.h"
#include "platform/Error.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"
#include "platform/Text.h"
#include "platform/TranscoderAccess.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <limits>

namespace {

const QString IdleCaption = QStringLiteral("转换");
const QString BusyCaption = QStringLiteral("停止");
const QString Interrupted = QStringLiteral("操作中断!");
constexpr int NoPosition = 11; // "无"

bool isFile(const QString &path)
{
    return IsRegularFile(path);
}

int clampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// Probes a sound file; a failure shows the lines that explain it, while
// FFmpeg's whole log stays in the encoder's last-error text.
void probeSound(TFFEncoder &encoder, const QString &path, TMultiMediaInfo &info)
{
    try {
        GetMultiMediaInfo(encoder, path, info);
    } catch (const QxError &e) {
        throw QxError(ShortErrorText(e.message()));
    }
}

// The encoder's last error as a message box shows it.
QString lastError(const TFFEncoder &encoder)
{
    return ShortErrorText(encoder.LastErrorMessage());
}

} // namespace

bool TForm1::EnsureEncoder()
{
    if (FFEncoder)
        return true;
    TTranscoderLibrary *library = LoadedTranscoderLibrary();
    if (!library)
        return false;
    library->RegisterFrameInputFormat();
    FIA = library->CreateFrameInputAdapter();
    FIA->OnReadFrameCanvas = [this](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        return FIAReadFrameCanvas(sender, canvas, info);
    };
    FFEncoder = library->CreateEncoder();
    SavedOnTerminate = [this](TFFEncoder *sender, const TTerminateInfo &info) { FFEncoderTerminate(sender, info); };
    SavedOnProgress = [this](TFFEncoder *sender, PProgressInfo info) { FFEncoderProgress(sender, info); };
    FFEncoder->OnTerminate = SavedOnTerminate;
    FFEncoder->OnProgress = SavedOnProgress;
    return true;
}

void TForm1::RequireEncoder()
{
    if (EnsureEncoder())
        return;
    if (InstallEngine)
        InstallEngine();
    if (!EnsureEncoder())
        throw QxError(QStringLiteral("ffmpeg初始化失败!\r\n") + EngineHost.LastErrorMessage());
}

void TForm1::EnableInterface(bool enabled)
{
    pgc1->setEnabled(enabled);
    lb_sound->setEnabled(enabled);
    BitmapListBox->setEnabled(enabled);
    for (QToolButton *button : {btn_add, b_del, btn5, btn6, btn8, btn1, btn7})
        button->setEnabled(enabled);
    // A folder search still running keeps its own button disabled.
    if (FolderSearchBusy)
        btn8->setEnabled(false);
    // A run that begins shows an empty bar, not where the last one ended.
    if (!enabled && pb->isHidden())
        pb->setValue(pb->minimum());
    pb->setVisible(!enabled);
}

void TForm1::b_doClick()
{
    if (b_do->text() == BusyCaption) {
        RequestStop();
        return;
    }
    // A start is still asking its questions (they let events run).
    if (startBusy_)
        return;
    startBusy_ = true;
    // The start lets events run (probes, pumps): a close asked for meanwhile
    // waits for it and ends it at its next check.
    RunScope starting(*this);
    try {
        startConversion();
    } catch (...) {
        startBusy_ = false;
        if (!EncodingScope) {
            b_do->setText(IdleCaption);
            EnableInterface(true);
        }
        throw;
    }
    startBusy_ = false;
}

void TForm1::reportInterrupt()
{
    if (Run.InterruptReported)
        return;
    Run.InterruptReported = true;
    ShowMessageBox(Interrupted);
}

void TForm1::startConversion()
{
    // Reset first: saving the window state lets events run, and a close
    // asked for there must not be forgotten.
    Run = TSlideshowRun();
    StopRequested = false;
    SaveMainSettings();
    if (Run.StopClicked)
        return;
    RequireEncoder();
    FFEncoder->OnTerminate = nullptr;
    MaskBitmap = QImage();
    LyricLines.clear();
    FFEncoder->Tag = 0;
    ButtonEdit3->setText(QString());

    const QStringList pictures = ListItems(BitmapListBox);
    if (pictures.isEmpty())
        return;
    if (ck_frame->isChecked() && CheckFileExists(e_frame->text()))
        LoadPictureFile(TrimBlanks(e_frame->text()), MaskBitmap, QImage::Format_BGR888, true);

    // The soundtrack: one sound file as it is, or several (or one with video)
    // merged into a cached mp3.
    const QStringList sounds = ListItems(lb_sound);
    bool mergeNeeded = sounds.size() >= 2;
    if (sounds.size() == 1) {
        if (!isFile(sounds[0])) {
            ShowMessageBox(QStringLiteral("文件不存在\r\n") + sounds[0]);
            return;
        }
        TMultiMediaInfo info;
        probeSound(*FFEncoder, sounds[0], info);
        if (Run.StopClicked)
            return;
        mergeNeeded = info.HasVideo;
    }
    QString soundtrack;
    if (mergeNeeded && (!mergeSounds(sounds, soundtrack) || Run.StopClicked))
        return;

    FFEncoder->OnTerminate = SavedOnTerminate;
    FFEncoder->OnProgress = nullptr;
    if (sounds.size() == 1 && !mergeNeeded)
        soundtrack = sounds[0];
    ButtonEdit3->setText(soundtrack);

    if (!soundtrack.isEmpty()) {
        if (!isFile(soundtrack)) {
            ShowMessageBox(QStringLiteral("声音文件不存在!"));
            return;
        }
        const QString lyrics = FindLrcFileFor(soundtrack);
        if (!lyrics.isEmpty())
            LyricLines = LoadLrcFile(lyrics);
    }

    // Slots: one per picture, or as many as the soundtrack needs; one more
    // for the request that ends the stream.
    SlotCount slotCount = PictureSlotCount(int(pictures.size()));
    int64_t soundSeconds = 0;
    if (!soundtrack.isEmpty()) {
        TMultiMediaInfo info;
        probeSound(*FFEncoder, soundtrack, info);
        if (Run.StopClicked)
            return;
        if (!info.HasAudio) {
            ShowMessageBox(QStringLiteral("声音文件中未发现音频!\r\n") + soundtrack);
            return;
        }
        soundSeconds = info.Duration / 1000000;
        slotCount = SoundSlotCount(info.Duration, e_delay->value());
        CheckPicturesReadable(pictures, qsizetype(std::min<int64_t>(slotCount.used, pictures.size())));
        if (!Dialogs().askOkCancel(QStringLiteral("共有") + QString::number(pictures.size()) +
                                       QStringLiteral("个图片,实际需要") + QString::number(slotCount.shown) +
                                       QStringLiteral("个,继续?"),
                                   QStringLiteral("提示")))
            return;
    }
    if (slotCount.used > std::numeric_limits<int>::max())
        throw QxError(QStringLiteral("声音文件过长!\r\n") + soundtrack);
    if (soundtrack.isEmpty())
        CheckPicturesReadable(pictures, pictures.size());

    // The output file.
    if (Run.StopClicked)
        return;
    const QString output = SaveFileRemembered(dlgSave1, SettingsPath());
    if (output.isEmpty())
        return;
    const QString outputFolder = GetPathFolder(output);
    if (!outputFolder.isEmpty()) {
        CheckFolderExists(outputFolder);
        PumpMessages();
        if (GetPathKind(outputFolder) != 2) {
            ShowMessageBox(QStringLiteral("输出目录不能被建立!"));
            return;
        }
    }
    // The overlay files, checked before an old output is given up for this run.
    const FrameOverlaySettings overlays = ReadOverlaySettings(*this);
    int watermarkFrameCount = 0;
    if (RadioGroupIndex(rg_image) != NoPosition) {
        if (!CheckFileExists(overlays.watermarkPath)) {
            ShowMessageBox(QStringLiteral("图片水印文件不存在!"));
            return;
        }
        watermarkFrameCount = GetPictureFrameCount(TrimBlanks(overlays.watermarkPath));
    }
    int maskFrameCount = 0;
    if (ck_frame->isChecked()) {
        if (!CheckFileExists(overlays.maskPath)) {
            ShowMessageBox(QStringLiteral("蒙板文件不存在!"));
            return;
        }
        maskFrameCount = GetPictureFrameCount(TrimBlanks(overlays.maskPath));
    }

    // The video is written beside the output and takes its place only when
    // the run has made it, so a failed or stopped run keeps the old file.
    QStringList used = pictures + sounds;
    used << soundtrack;
    // The lyrics the run reads (the merged ones beside a merged soundtrack).
    for (const QString &sound : sounds)
        used << FindLrcFileFor(sound);
    if (!soundtrack.isEmpty())
        used << FindLrcFileFor(soundtrack);
    if (ck_frame->isChecked())
        used << TrimBlanks(overlays.maskPath);
    if (RadioGroupIndex(rg_image) != NoPosition)
        used << TrimBlanks(overlays.watermarkPath);
    if (const QString clash = FindSameFile(output, used); !clash.isEmpty()) {
        ShowMessageBox(QStringLiteral("输出文件不能是输入文件!\r\n") + clash);
        return;
    }
    if (GetPathKind(output) == 2) {
        ShowMessageBox(QStringLiteral("输出文件已存在,不能被覆盖!"));
        return;
    }
    // Removed again on every way out until the task owns it.
    TUnfinishedFile video = TUnfinishedFile::Begin(output, used);

    const bool effects = ck_image->isChecked();
    if (effects && !PrepareClipFolder(*this))
        return;

    const QSize firstPicture = GetPictureSize(pictures[0]);
    const QSize frameSize =
        GetOutputFrameSize(ReadOutputSizeSettings(*this), firstPicture.width(), firstPicture.height());
    Run.OutputWidth = frameSize.width();
    Run.OutputHeight = frameSize.height();
    if (Run.StopClicked)
        return;

    // The task: the frames of this window, and the soundtrack.
    FFEncoder->ClearTasks();
    TInputOptions frames;
    ResetInputOptions(frames);
    frames.Options = FrameInputOptionText(Run.OutputWidth, Run.OutputHeight);
    Run.TaskIndex = FFEncoder->AddTask(QString::number(FIA->Id()), frames);
    if (Run.TaskIndex < 0) {
        ShowMessageBox(lastError(*FFEncoder));
        return;
    }
    if (!soundtrack.isEmpty()) {
        TInputOptions sound;
        ResetInputOptions(sound);
        sound.Options = SoundInputOptionText(soundSeconds);
        if (FFEncoder->AddInput(Run.TaskIndex, soundtrack, sound) < 0) {
            ShowMessageBox(QStringLiteral("声音文件加载失败!\r\n") + lastError(*FFEncoder));
            return;
        }
    }
    TOutputOptions out;
    ResetOutputOptions(out);
    out.Options = OutputOptionText(GetPathFileExt(output), Run.OutputWidth, Run.OutputHeight, !soundtrack.isEmpty());
    Run.FrameTime = int64_t(e_delay->value()) * 1000;
    if (effects)
        Run.FrameTime = ClipFrameTime(e_delay->value(), e_count->value());
    if (FFEncoder->SetOutput(Run.TaskIndex, video.Path(), out) < 0) {
        FFEncoder->RemoveTask(Run.TaskIndex);
        ShowMessageBox(QStringLiteral("设置输出文件失败!\r\n") + video.InTargetsName(lastError(*FFEncoder)));
        return;
    }

    QStringList clips;
    if (effects && !MakeMissingClips(*this, pictures, int(slotCount.used), clips))
        return;

    TSlideshowFrameSettings settings;
    settings.frameSize = frameSize;
    settings.frameTime = Run.FrameTime;
    settings.pictures = pictures;
    settings.clips = clips;
    settings.clipHeldFrames = ClipHeldFrames(e_count->value(), e_count0->value());
    settings.useMask = overlays.maskOn;
    settings.maskPath = TrimBlanks(overlays.maskPath);
    settings.mask = MaskBitmap;
    settings.maskFrameCount = maskFrameCount;
    settings.watermarkPath = TrimBlanks(overlays.watermarkPath);
    settings.watermarkFrameCount = watermarkFrameCount;
    settings.watermarkScalePercent = overlays.watermarkPercent;
    settings.watermarkPlace = overlays.watermarkPlace;
    settings.text = overlays.text;
    settings.textFont = overlays.textFont;
    settings.textPlace = overlays.textPlace;
    settings.shootingTime = GetShootingTime;
    settings.timeFont = overlays.timeFont;
    settings.timePlace = overlays.timePlace;
    settings.lyricLines = LyricLines;
    settings.lyricFont = overlays.lyricFont;
    settings.lyricPlace = overlays.lyricPlace;
    Run.Composer = std::make_unique<TFrameComposer>(std::move(settings));
    Run.Slots =
        std::make_unique<TSlotSequence>(int(slotCount.used), int(pictures.size()), effects ? e_count->value() : 0);
    // The first slots are read while the task opens its inputs and its
    // output: the first slot's frames go to the encoder once the second
    // slot's first frame is made (the frame-rate conversion needs it to end
    // them). Later on one slot is read ahead.
    for (int slot = 0; slot < std::min<qint64>(slotCount.used, TFrameComposer::ReadAheadSlots); ++slot)
        Run.Composer->PrepareSlot(slot % int(pictures.size()));
    WatermarkBitmap = TextBitmap = QImage();

    Panel1->setText(QStringLiteral("正在处理,请稍等......"));
    pb->setRange(0, Run.Slots->TotalParts);
    pb->setValue(0);
    b_do->setText(BusyCaption);
    EnableInterface(false);
    Run.OutputFile = output;
    Run.Output = std::move(video);
    EncodingScope = std::make_unique<RunScope>(*this);
    try {
        FFEncoder->StartTask(1);
    } catch (...) {
        // No end event will come: the window must not stay busy.
        EncodingScope.reset();
        Run.Composer.reset();
        Run.Output.Abandon();
        throw;
    }
}

bool TForm1::mergeSounds(const QStringList &sounds, QString &soundtrack)
{
    CheckFolderExists(WorkFolder + QStringLiteral("mp3/"));
    PumpMessages();
    if (Run.StopClicked)
        return false;
    soundtrack = SoundCacheName(WorkFolder, sounds);
    if (GetPathKind(soundtrack) == 1 &&
        Dialogs().askOkCancel(QStringLiteral("音频缓存文件已存在,删除?"), QStringLiteral("提示")))
        DeleteFileChecked(soundtrack, true);
    if (GetPathKind(soundtrack) == 1)
        return true; // reused

    RunScope running(*this);
    EnableInterface(false);
    b_do->setText(BusyCaption);
    SoundDurations.clear();
    TUnfinishedFile merged;
    auto end = [&](const QString &message) {
        merged.Abandon();
        if (!message.isEmpty())
            ShowMessageBox(message);
        b_do->setText(IdleCaption);
        Panel1->clear();
        EnableInterface(true);
        return false;
    };
    const ScopeExit detachHandlers([this] {
        if (FFEncoder) {
            FFEncoder->OnTerminate = nullptr;
            FFEncoder->OnProgress = nullptr;
        }
    });

    bool anyLyrics = false;
    for (const QString &sound : sounds) {
        PumpMessages();
        if (Run.StopClicked)
            return end(Interrupted);
        if (!isFile(sound))
            return end(QStringLiteral("文件不存在\r\n") + sound);
        TMultiMediaInfo info;
        probeSound(*FFEncoder, sound, info);
        if (!info.HasAudio)
            return end(QStringLiteral("文件中不包含音频\r\n") + sound);
        SoundDurations << QString::number(info.Duration / 1000);
        anyLyrics = anyLyrics || !FindLrcFileFor(sound).isEmpty();
    }
    if (anyLyrics)
        MergeLrcFiles(sounds, SoundDurations, MergedLyricsName(soundtrack), SoundsWithoutLyrics::ShowName);

    FFEncoder->ClearTasks();
    for (const QString &sound : sounds) {
        PumpMessages();
        if (Run.StopClicked)
            return end(Interrupted);
        TInputOptions input;
        ResetInputOptions(input);
        const int added = FFEncoder->TaskCount() == 0 ? FFEncoder->AddTask(sound, input)
                                                      : FFEncoder->AddInput(0, sound, input);
        if (added < 0)
            return end(QStringLiteral("文件打开错误!\r\n") + sound + QStringLiteral("\r\n") + lastError(*FFEncoder));
    }
    TOutputOptions out;
    ResetOutputOptions(out);
    out.Options = SoundMergeOptionText();
    out.Join = sounds.size() >= 2;
    merged = TUnfinishedFile::Begin(soundtrack, sounds);
    if (FFEncoder->SetOutput(0, merged.Path(), out) < 0)
        return end(QStringLiteral("不能转换音频文件,错误: ") + merged.InTargetsName(lastError(*FFEncoder)));

    QString failure;
    bool failed = false;
    FFEncoder->OnTerminate = KeepFirstFailure(failed, failure);
    Panel1->setText(QStringLiteral("正在合成声音文件,请稍等......"));
    FFEncoder->OnProgress = SavedOnProgress;
    FFEncoder->StartTask(1);
    PumpMessages();
    QThread::msleep(50);
    for (;;) {
        PumpMessages();
        if (FFEncoder->Finished())
            break;
        if (Run.StopClicked) {
            FFEncoder->Stop(false);
            // The unfinished file goes once the task has let go of it.
            while (!FFEncoder->Finished()) {
                PumpMessages();
                QThread::msleep(5);
            }
            return end(Interrupted);
        }
        QThread::msleep(5);
    }
    if (failed || Run.StopClicked)
        return end(failed ? QStringLiteral("不能转换音频文件,错误: ") + merged.InTargetsName(ShortErrorText(failure))
                          : Interrupted);
    try {
        merged.Commit();
    } catch (const QxError &e) {
        return end(QStringLiteral("不能转换音频文件,错误: ") + e.message());
    }
    Panel1->clear();
    b_do->setText(IdleCaption);
    EnableInterface(true);
    return true;
}

void TForm1::FFEncoderProgress(TFFEncoder *, PProgressInfo info)
{
    // Counted in milliseconds: the bar's 32-bit counts hold 24 days of sound.
    if (!pb->isVisible()) {
        pb->setValue(0);
        pb->show();
    }
    const int total = info->TotalDuration < 0 ? 0 : clampToInt(info->TotalDuration / 1000);
    if (pb->maximum() != total)
        pb->setRange(0, total);
    pb->setValue(std::min(clampToInt(info->CurrentDuration / 1000), std::max(total, 0)));
}

bool TForm1::IsNewSlot(int clipFrameIndex) const
{
    if (!Run.Slots)
        return true;
    return clipFrameIndex == -1 || Run.Slots->IsNewSlot();
}

int TForm1::FIAReadFrameCanvas(TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info)
{
    if (!Run.Slots || !Run.Composer)
        return -1;
    if (Run.StopClicked) {
        pgc1->setEnabled(true);
        FFEncoder->Stop(false);
        reportInterrupt();
        return -1;
    }
    TSlotSequence &sequence = *Run.Slots;
    if (sequence.Finished()) {
        pgc1->setEnabled(true);
        return -1;
    }
    const bool newSlot = IsNewSlot(sequence.ClipFrameIndex);
    sequence.Advance();
    Panel1->setText(QStringLiteral("正在处理,请稍等......") + QString::number(sequence.PartsComplete) +
                    QStringLiteral("/") + QString::number(sequence.TotalParts));
    pb->setValue(sequence.PartsComplete);
    if (newSlot) {
        Run.Composer->BeginSlot(sequence.PictureNumber - 1);
        e_time->setToolTip(Run.Composer->ShootingTime());
    }
    Run.Composer->ShowClipFrame(sequence.ClipFrameIndex);
    Run.Composer->ComposeFrame(canvas, info->FrameNumber);
    if (sequence.IsNewSlot())
        Run.Composer->EndSlot();
    if (Run.FrameTime > 0)
        info->Timestamp = Run.FrameTime * int64_t(info->FrameNumber - 1);
    // The next slot's picture is read while the encoder works on this frame.
    if (!sequence.Finished())
        QTimer::singleShot(0, this, [this] {
            if (Run.Composer && Run.Slots && !Run.Slots->Finished() && !Run.StopClicked &&
                Run.Composer->PictureCount() > 0)
                Run.Composer->PrepareSlot(Run.Slots->PictureNumber % Run.Composer->PictureCount());
        });
    return 0;
}

void TForm1::FFEncoderTerminate(TFFEncoder *sender, const TTerminateInfo &info)
{
    if (info.Exception && !Run.Failed) {
        Run.Failed = true;
        Run.FailureText = info.ExceptionMsg.isEmpty() ? sender->LastErrorMessage() : info.ExceptionMsg;
    }
    // Reported once, when every task has ended, so a new start never meets
    // a task that is still winding down.
    if (info.TaskIndex >= 0 || sender->Tag == 1)
        return;
    sender->Tag = 1;
    b_do->setText(IdleCaption);
    EnableInterface(true);
    std::unique_ptr<RunScope> scope = std::move(EncodingScope);
    Run.Composer.reset();
    if (Run.StopClicked)
        reportInterrupt();
    if (Run.Failed) {
        Run.Output.Abandon();
        Panel1->setText(QStringLiteral("生成失败!"));
        ShowMessageBox(QStringLiteral("生成失败!\r\n") + ShortErrorText(Run.FailureText));
    } else if (!Run.Output.Written()) {
        // A stop that came before the task opened its output leaves no file
        // to report as saved.
        Run.Output.Abandon();
        if (Run.StopClicked) {
            Panel1->setText(Interrupted);
        } else {
            Panel1->setText(QStringLiteral("生成失败!"));
            ShowMessageBox(QStringLiteral("生成失败!\r\n输出文件未生成\r\n") + Run.OutputFile);
        }
    } else if (Run.StopClicked && GetPathKind(Run.OutputFile) != 0) {
        // The part made before a stop never takes an existing video's place;
        // with none there it is kept as the saved video.
        Run.Output.Abandon();
        Panel1->setText(Interrupted);
    } else {
        try {
            Run.Output.Commit();
        } catch (const QxError &e) {
            Panel1->setText(QStringLiteral("生成失败!"));
            ShowMessageBox(QStringLiteral("生成失败!\r\n") + e.message());
            return;
        }
        Panel1->setText(QStringLiteral("生成完毕,保存到") + Run.OutputFile);
        ShowMessageBox(QStringLiteral("生成完毕!"));
    }
}
