// The picture menu's "生成特效图片": the effect clip of the current picture,
// saved as a GIF file of the user's choice.

#include "app/EffectClipSteps.h"
#include "app/ListCommands.h"
#include "app/MainWindow.h"
#include "app/OutputFrameSize.h"
#include "app/OverlaySettings.h"

#include "common/DialogFolders.h"
#include "common/FileUtils.h"
#include "common/MessagePump.h"
#include "common/ScopeExit.h"
#include "common/StopFlag.h"
#include "common/UnfinishedFile.h"
#include "common/UserDialogs.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"
#include "effects/EffectClip.h"

#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

void TForm1::N10Click()
{
    StopRequested = false;
    if (BitmapListBox->count() == 0 || BitmapListBox->currentRow() < 0)
        return;
    const QString picture = BitmapListBox->currentItem()->text();
    const QString file = SaveFileRemembered(SavePictureDialog1, SettingsPath());
    if (file.isEmpty())
        return;
    // The clip replaces the chosen file: never the picture it is made from,
    // nor another picture of the list.
    const QStringList pictures = ListItems(BitmapListBox);
    CheckOutputIsNotInput(file, pictures);
    // The frame size a conversion of this list would use.
    const QSize first = GetPictureSize(BitmapListBox->item(0)->text());
    const QSize frameSize = GetOutputFrameSize(ReadOutputSizeSettings(*this), first.width(), first.height());
    Run.OutputWidth = frameSize.width();
    Run.OutputHeight = frameSize.height();

    // A close asked for meanwhile stops the clip and waits for it.
    RunScope running(*this);
    BitmapListBox->setEnabled(false);
    const ScopeExit enableList([this] { BitmapListBox->setEnabled(true); });

    bool written = false;
    try {
        QImage bitmap;
        LoadPictureFile(picture, bitmap, QImage::Format_BGR888, true);
        PumpMessages();
        FitBitmapToFrame(bitmap, frameSize.width(), frameSize.height());
        Panel1->setText(QStringLiteral("正在生成,请稍等......"));
        PumpMessages();
        const int count = e_count->value();
        written = WriteThroughUnfinishedFile(file, pictures, [&](const QString &unfinished) {
            // A stop leaves no clip to put in the file's place.
            if (!MakeEffectClip(bitmap, count, ClipFrameDelayMs(e_delay->value(), count), unfinished,
                                e_count0->value()))
                DeleteFileChecked(unfinished, false);
        });
    } catch (...) {
        Panel1->setText(QStringLiteral("生成失败!"));
        throw;
    }
    Panel1->clear();
    if (written)
        ShowMessageBox(QStringLiteral("生成完毕!\r\n") + file);
    else
        ShowMessageBox(QStringLiteral("操作中断!"));
}
