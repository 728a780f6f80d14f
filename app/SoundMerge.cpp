// The sound page as a merge tool: the summary shown on a click, and the
// popup menu that joins the listed files into one sound or video file.

#include "app/ListCommands.h"
#include "app/MainWindow.h"

#include "tools/MediaToolTexts.h"

#include "common/DialogFolders.h"
#include "common/EncoderTask.h"
#include "common/FileUtils.h"
#include "common/Paths.h"
#include "common/ScopeExit.h"
#include "common/UnfinishedFile.h"
#include "common/UserDialogs.h"
#include "compose/LrcFinder.h"
#include "compose/LyricsMerge.h"
#include "platform/DialogService.h"
#include "platform/Error.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

void TForm1::connectSoundMergeCommands()
{
    connect(lb_sound, &QListWidget::itemClicked, this, &TForm1::lb_soundClick);
    const auto item = [this](const char *name, const QString &caption, void (TForm1::*handler)()) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    item("mp31", QStringLiteral("合成为音频文件"), &TForm1::mp31Click);
    item("N7", QStringLiteral("合并为视频文件"), &TForm1::N7Click);
    item("N8", QStringLiteral("合并为视频文件(不包含音频)"), &TForm1::N8Click);
    lb_sound->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lb_sound, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(lb_sound->viewport()->mapToGlobal(at)); });
}

void TForm1::lb_soundClick()
{
    Panel5->clear();
    if (lb_sound->count() == 0)
        return;
    if (lb_sound->currentRow() < 0)
        lb_sound->setCurrentRow(0);
    const int index = lb_sound->currentRow();
    const QString path = lb_sound->item(index)->text();
    TMultiMediaInfo selected;
    ProbeMedia(path, selected);
    if (!selected.HasAudio) {
        ShowMessageBox(QStringLiteral("声音文件中未发现音频!\r\n") + path);
        return;
    }
    if (TotalSoundDuration == 0) {
        // Kept only when every file was probed, so a failed probe is not
        // remembered as the list's total.
        qint64 total = 0;
        for (int i = 0; i < lb_sound->count(); ++i) {
            TMultiMediaInfo info;
            ProbeMedia(lb_sound->item(i)->text(), info);
            total += info.Duration;
        }
        TotalSoundDuration = total;
    }
    Panel5->setText(SoundListInfoText(lb_sound->count(), TotalSoundDuration, e_delay->value(), index, selected));
}

void TForm1::mp31Click() { mergeSoundList(int(TMergeKind::Audio)); }
void TForm1::N7Click() { mergeSoundList(int(TMergeKind::Video)); }
void TForm1::N8Click() { mergeSoundList(int(TMergeKind::VideoWithoutSound)); }

void TForm1::mergeSoundList(int kindValue)
{
    const auto kind = TMergeKind(kindValue);
    const bool audio = kind == TMergeKind::Audio;
    const QStringList files = ListItems(lb_sound);
    if (files.isEmpty())
        return;
    // One encoder serves the slideshow and the merges: a merge must not
    // meet it busy, nor a slideshow start while a merge runs.
    if (Running() || (FFEncoder && !FFEncoder->Finished())) {
        ShowMessageBox(QStringLiteral("正在转换,请等当前转换结束后再合成!"));
        return;
    }
    RequireEncoder();

    RunScope running(*this);
    b_do->setEnabled(false);
    const ScopeExit restore([this] {
        b_do->setEnabled(true);
        if (FFEncoder)
            FFEncoder->OnTerminate = nullptr;
    });
    // The slideshow's end report must not run for a merge.
    FFEncoder->OnTerminate = nullptr;
    FFEncoder->OnProgress = SavedOnProgress;

    if (audio)
        SoundDurations.clear();
    bool anyLyrics = false;
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile()) {
            ShowMessageBox(QStringLiteral("文件不存在\r\n") + file);
            return;
        }
        TMultiMediaInfo info;
        ProbeMedia(file, info);
        if (audio) {
            if (!info.HasAudio) {
                ShowMessageBox(QStringLiteral("文件中不包含音频\r\n") + file);
                return;
            }
            SoundDurations << QString::number(info.Duration / 1000);
            anyLyrics = anyLyrics || !FindLrcFileFor(file).isEmpty();
        } else if (!info.HasVideo) {
            ShowMessageBox(QStringLiteral("文件中不包含视频\r\n") + file);
            return;
        }
    }

    const QString output = SaveFileRemembered(audio ? SaveDialog1 : SaveDialog2, SettingsPath());
    if (output.isEmpty() || ClosePending())
        return;
    const QString failurePrefix =
        audio ? QStringLiteral("不能转换音频文件,错误: ") : QStringLiteral("不能转换视频文件,错误: ");
    // Every file the merge reads is an input: neither the output nor the
    // merged lyrics beside it may be one of them.
    QStringList inputs = files;
    if (audio)
        for (const QString &file : files)
            inputs << FindLrcFileFor(file);
    const QString lyrics = GetPathFolder(output) + GetPathFileName(output) + QStringLiteral(".lrc");
    const bool withLyrics = audio && anyLyrics;
    CheckOutputIsNotInput(output, inputs);
    if (withLyrics)
        CheckOutputIsNotInput(lyrics, inputs);

    // The merged sound, then its lyrics, take their places only once the
    // merge is whole; a failure, or a close that ends the merge, leaves both
    // of the user's files as they were.
    TUnfinishedFile merged, mergedLyrics;
    try {
        merged = TUnfinishedFile::Begin(output, inputs);
        if (withLyrics) {
            mergedLyrics = TUnfinishedFile::Begin(lyrics, inputs);
            MergeLrcFiles(files, SoundDurations, mergedLyrics.Path(), SoundsWithoutLyrics::ShowName);
        }
        FFEncoder->ClearTasks();
        for (const QString &file : files) {
            TInputOptions input;
            ResetInputOptions(input);
            const int added =
                FFEncoder->TaskCount() == 0 ? FFEncoder->AddTask(file, input) : FFEncoder->AddInput(0, file, input);
            if (added < 0)
                throw QxError(QStringLiteral("文件打开错误!\r\n") + file + QStringLiteral("\r\n") +
                              FFEncoder->LastErrorMessage());
        }
        TOutputOptions out;
        ResetOutputOptions(out);
        out.Options = MergeOptionText(kind, output);
        out.Join = files.size() >= 2;
        if (FFEncoder->SetOutput(0, merged.Path(), out) < 0)
            throw QxError(failurePrefix + FFEncoder->LastErrorMessage());

        bool failed = false;
        QString failure;
        FFEncoder->OnTerminate = KeepFirstFailure(failed, failure);
        Panel1->setText(audio ? QStringLiteral("正在合成声音文件,请稍等......")
                              : QStringLiteral("正在合成视频文件,请稍等......"));
        RunTaskToEnd(*FFEncoder);
        FFEncoder->OnTerminate = nullptr;
        pb->hide();
        if (ClosePending())
            return; // the window closes: both unfinished files go with this scope
        if (failed)
            throw QxError(failurePrefix + failure);
        if (!merged.Written())
            throw QxError(failurePrefix + QStringLiteral("输出文件未生成\r\n") + output);
        merged.Commit();
        if (withLyrics)
            mergedLyrics.Commit();
    } catch (const QxError &e) {
        Panel1->setText(QStringLiteral("合成失败!"));
        ShowMessageBox(mergedLyrics.InTargetsName(merged.InTargetsName(e.message())));
        return;
    }
    Panel1->setText(QStringLiteral("合成完毕") + output);
    ShowMessageBox(QStringLiteral("合成完毕!"));
}
