// The picture menu's "生成特效图片": the effect clip of the current picture,
// saved as a GIF file of the user's choice.

#include "app/EffectClipSteps.h"
#include "app/MainWindow.h"
#include "app/OutputFrameSize.h"
#include "app/OverlaySettings.h"

#include "common/DialogFolders.h"
#include "common/MessagePump.h"
#include "common/StopFlag.h"
#include "common/UserDialogs.h"
#include "compose/PictureFit.h"
#include "compose/Pictures.h"
#include "effects/EffectClip.h"
#include "platform/RegularFile.h"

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
    // The frame size a conversion of this list would use.
    const QSize first = GetPictureSize(BitmapListBox->item(0)->text());
    const QSize frameSize = GetOutputFrameSize(ReadOutputSizeSettings(*this), first.width(), first.height());
    Run.OutputWidth = frameSize.width();
    Run.OutputHeight = frameSize.height();

    // A close asked for meanwhile stops the clip and waits for it.
    RunScope running(*this);
    BitmapListBox->setEnabled(false);
    struct Restore {
        TForm1 &form;
        ~Restore()
        {
            form.Panel1->clear();
            form.BitmapListBox->setEnabled(true);
        }
    } restore{*this};

    QImage bitmap;
    LoadPictureFile(picture, bitmap, QImage::Format_BGR888, true);
    PumpMessages();
    FitBitmapToFrame(bitmap, frameSize.width(), frameSize.height());
    Panel1->setText(QStringLiteral("正在生成,请稍等......"));
    PumpMessages();
    const int count = e_count->value();
    const bool written =
        MakeEffectClip(bitmap, count, ClipFrameDelayMs(e_delay->value(), count), file, e_count0->value());
    Panel1->clear();
    if (written && IsRegularFile(file))
        ShowMessageBox(QStringLiteral("生成完毕!\r\n") + file);
    else
        ShowMessageBox(QStringLiteral("操作中断!"));
}
