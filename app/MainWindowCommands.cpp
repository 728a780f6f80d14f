// The main window's list commands, pickers, zoom menu and preview.

#include "app/ImageView.h"
#include "app/ListCommands.h"
#include "app/OutputFrameSize.h"
#include "app/OverlayFontField.h"
#include "app/MainWindow.h"
#include "app/OverlaySettings.h"
#include "app/PreviewComposer.h"

#include "common/DialogFolders.h"
#include "common/FileSearch.h"
#include "common/MessagePump.h"
#include "common/ScopeExit.h"
#include "common/ShortErrorText.h"
#include "common/StopFlag.h"
#include "common/UserDialogs.h"
#include "compose/EncoderProbe.h"
#include "compose/PictureRotate.h"
#include "compose/Pictures.h"
#include "platform/ButtonEdit.h"
#include "platform/DialogService.h"
#include "platform/Error.h"
#include "platform/TranscoderAccess.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Handles the main window's picture and sound list commands, file and font pickers, zoom menu,
// output size presets and picture preview. PicturePage and SoundPage are the tab indices that
// every list command switches on. connectListCommands wires all the handlers, and it also sets up
// small event filters for clicks, double clicks and key moves. The preview is built by
// BitmapListBoxClick, and several pieces of window state tie the handlers together: PreviewBusy,
// TotalSoundDuration and the remembered preview paths. refreshPreviewIfStale compares the current
// and first pictures with the remembered paths and rebuilds the preview only when one of them has
// changed.
constexpr int PicturePage = 0;
constexpr int SoundPage = 1;

QString pictureCountText(int count) { return QStringLiteral("共%1张图片").arg(count); }
QString soundCountText(int count) { return QStringLiteral("共%1个音频文件").arg(count); }

// Runs an action on a widget's double click.
class DoubleClickFilter final : public QObject {
public:
    DoubleClickFilter(QWidget *widget, std::function<void()> action) : QObject(widget), action_(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    // Returning true consumes the double click, so the widget itself never handles it; every other
    // event passes on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            action_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> action_;
};

// Runs an action when a widget is clicked with the left button.
class ClickFilter final : public QObject {
public:
    ClickFilter(QWidget *widget, std::function<void()> action) : QObject(widget), action_(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    // Always returns false, so the label still receives the click after the action has run.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            action_();
        return false;
    }

private:
    std::function<void()> action_;
};

// Runs an action after a key moved a list's current item.
class KeyMoveFilter final : public QObject {
public:
    KeyMoveFilter(QListWidget *list, std::function<void()> action) : QObject(list), list_(list), action_(std::move(action))
    {
        list->installEventFilter(this);
    }

protected:
    // The row is recorded on key press and compared on key release, so keys that leave the current
    // row unchanged run nothing.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            rowBefore_ = list_->currentRow();
        } else if (event->type() == QEvent::KeyRelease && list_->currentRow() != rowBefore_) {
            rowBefore_ = list_->currentRow();
            action_();
        }
        return false;
    }

private:
    QListWidget *list_;
    std::function<void()> action_;
    int rowBefore_ = -1;
};

// The encoder whose decoder probes the sound files, made on first use and
// released with the window.
class ProbeEncoder final : public QObject {
public:
    using QObject::QObject;
    // The encoder is created lazily. If no transcoder library is loaded, it throws a QxError and
    // leaves encoder_ empty, so the next call tries again.
    TFFEncoder &encoder()
    {
        if (!encoder_) {
            TTranscoderLibrary *library = LoadedTranscoderLibrary();
            if (!library)
                throw QxError(QStringLiteral("ffmpeg初始化失败!"));
            encoder_ = library->CreateEncoder();
        }
        return *encoder_;
    }

private:
    std::unique_ptr<TFFEncoder> encoder_;
};

// Adds a captioned action to the menu and gives it an object name.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

void TForm1::connectListCommands()
{
    auto *probe = new ProbeEncoder(this);
    // The probe object is parented to the window, so the encoder it holds lives as long as the
    // window. Only QxError is shortened here; any other exception passes through unchanged.
    ProbeMedia = [probe](const QString &path, TMultiMediaInfo &info) {
        try {
            GetMultiMediaInfo(probe->encoder(), path, info);
        } catch (const QxError &e) {
            // The lines that explain it, not FFmpeg's whole log.
            throw QxError(ShortErrorText(e.message()));
        }
    };

    connect(btn_add, &QToolButton::clicked, this, &TForm1::btn_addClick);
    connect(b_del, &QToolButton::clicked, this, &TForm1::b_delClick);
    connect(btn5, &QToolButton::clicked, this, &TForm1::btn5Click);
    connect(btn6, &QToolButton::clicked, this, &TForm1::btn6Click);
    connect(btn1, &QToolButton::clicked, this, &TForm1::btn1Click);
    connect(btn8, &QToolButton::clicked, this, &TForm1::btn8Click);
    connect(btn7, &QToolButton::clicked, this, &TForm1::btn7Click);

    // The picture list's menu.
    connect(menuItem(pm2, "N11", QStringLiteral("设置为第1个")), &QAction::triggered, this, &TForm1::N11Click);
    connect(menuItem(pm2, "N901", QStringLiteral("顺时针旋转90度")), &QAction::triggered, this,
            &TForm1::N901Click);
    connect(menuItem(pm2, "N902", QStringLiteral("逆时针旋转90度")), &QAction::triggered, this,
            &TForm1::N902Click);
    connect(menuItem(pm2, "N1801", QStringLiteral("旋转180度")), &QAction::triggered, this, &TForm1::N1801Click);
    connect(menuItem(pm2, "N16", QStringLiteral("全选")), &QAction::triggered, this, &TForm1::N16Click);
    connect(menuItem(pm2, "N10", QStringLiteral("生成特效图片")), &QAction::triggered, this, &TForm1::N10Click);
    // The context menu opens at the click point, which is mapped from the list's viewport into
    // global coordinates.
    BitmapListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BitmapListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm2->popup(BitmapListBox->viewport()->mapToGlobal(at)); });

    // The preview's zoom menu.
    connect(menuItem(pm1, "N6", QStringLiteral("实际大小")), &QAction::triggered, this, &TForm1::N6Click);
    connect(menuItem(pm1, "N1", QStringLiteral("适合页面")), &QAction::triggered, this, &TForm1::N1Click);
    connect(menuItem(pm1, "N2", QStringLiteral("适合高度")), &QAction::triggered, this, &TForm1::N2Click);
    connect(menuItem(pm1, "N3", QStringLiteral("适合宽度")), &QAction::triggered, this, &TForm1::N3Click);
    connect(menuItem(pm1, "N4", QStringLiteral("放大")), &QAction::triggered, this, &TForm1::N4Click);
    connect(menuItem(pm1, "N5", QStringLiteral("缩小")), &QAction::triggered, this, &TForm1::N5Click);
    ImgView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImgView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(ImgView1->mapToGlobal(at)); });
    // The zoom panel keeps its height when its first text comes, so the view
    // is not shrunk right after a picture was fitted into it.
    pnl5->setMinimumHeight(pnl5->fontMetrics().height() + 2 * pnl5->frameWidth() + 2);
    connect(ImgView1, &ImageView::zoomIn, this, &TForm1::ImgView1ZoomIn);
    // Both the zoom in and zoom out signals only redisplay the percentage, so they share one
    // handler.
    connect(ImgView1, &ImageView::zoomOut, this, &TForm1::ImgView1ZoomIn);

    // Size presets: a click on the "指定宽度" label opens them.
    connect(menuItem(PopupMenu2, "p1", SizePresetCaption(SizePreset::Screen)), &QAction::triggered, this,
            &TForm1::p1Click);
    connect(menuItem(PopupMenu2, "N12", SizePresetCaption(SizePreset::WorkArea)), &QAction::triggered, this,
            &TForm1::N12Click);
    connect(menuItem(PopupMenu2, "N13", SizePresetCaption(SizePreset::Default)), &QAction::triggered, this,
            &TForm1::N13Click);
    connect(menuItem(PopupMenu2, "N14", SizePresetCaption(SizePreset::CurrentPicture)), &QAction::triggered,
            this, &TForm1::N14Click);
    new ClickFilter(Label19, [this] { Label19Click(); });

    // Pickers: the button and a double click on the field.
    const std::pair<ButtonEdit *, void (TForm1::*)()> pickers[] = {
        {e_image, &TForm1::e_imageButtonClick}, {e_frame, &TForm1::e_frameButtonClick},
        {e_text, &TForm1::e_textButtonClick},   {e_lrc, &TForm1::e_lrcButtonClick},
        {e_time, &TForm1::e_timeButtonClick}};
    for (const auto &[field, handler] : pickers) {
        connect(field, &ButtonEdit::buttonClicked, this, handler);
        // The member pointer is copied into the lambda as a separate capture, since a structured
        // binding cannot be captured by name under every language standard.
        new DoubleClickFilter(field, [this, handler = handler] { (this->*handler)(); });
    }

    // Every setting the preview shows refreshes it. Changes made while the
    // window state is restored at start-up do not: the start-up step shows
    // the first preview once everything is in place.
    const auto refresh = [this] {
        // SettingsRefreshPreview gates every refresh, so changes made during start-up restore do
        // not build previews.
        if (SettingsRefreshPreview())
            BitmapListBoxClick();
    };
    // The picture list previews on the user's click or keyboard move, not
    // when a command rearranges it.
    connect(BitmapListBox, &QListWidget::itemClicked, this, refresh);
    new KeyMoveFilter(BitmapListBox, refresh);
    connect(cb_size, &QComboBox::currentIndexChanged, this, refresh);
    for (QSpinBox *spin : {e_w, e_h, e_sfbl, e_x_i, e_y_i, e_x_t, e_y_t, e_x_l, e_y_l, e_time_x, e_time_y})
        connect(spin, &QSpinBox::valueChanged, this, refresh);
    for (QGroupBox *group : {rg_image, rg_text, rg_lrc, rg_time})
        if (auto *buttons = group->findChild<QButtonGroup *>(QString(), Qt::FindDirectChildrenOnly))
            connect(buttons, &QButtonGroup::idClicked, this, refresh);
    connect(ck_frame, &QCheckBox::clicked, this, refresh);
    // Both pages count the pictures the sound needs at the delay: the picture
    // page's status and the sound page's summary follow it.
    connect(e_delay, &QSpinBox::valueChanged, this, [this, refresh] {
        refresh();
        if (SettingsRefreshPreview())
            refreshSoundSummary();
    });

    // Typed texts (the watermark text, the lyric sample) refresh the preview
    // as the user types, at most a few times a second.
    auto *typing = new QTimer(this);
    typing->setObjectName(QStringLiteral("TypingPreviewTimer"));
    typing->setSingleShot(true);
    typing->setInterval(250);
    // If a preview is still running when the timer fires, the timer restarts, so the newest text
    // is previewed once the current preview finishes.
    connect(typing, &QTimer::timeout, this, [this, typing] {
        if (PreviewBusy)
            typing->start(); // a preview running now may have read the old text
        else if (SettingsRefreshPreview())
            BitmapListBoxClick();
    });
    for (ButtonEdit *field : {e_text, e_lrc})
        connect(field, &QLineEdit::textChanged, typing, [typing] {
            // Keystrokes start the timer only when it is idle and never push the deadline back.
            // Steady typing therefore refreshes about every 250 ms, roughly four times a second,
            // rather than waiting for the typing to stop.
            if (!typing->isActive())
                typing->start();
        });
}

void TForm1::btn_addClick()
{
    switch (PageControl1->currentIndex()) {
    case PicturePage:
        AppendItems(BitmapListBox, OpenFilesRemembered(OpenPictureDialog1, SettingsPath()));
        // The preview refresh runs before the count text is set, because BitmapListBoxClick writes
        // its own status into Panel4; setting the count afterwards leaves it on show.
        refreshPreviewIfStale();
        Panel4->setText(pictureCountText(BitmapListBox->count()));
        break;
    case SoundPage:
        AppendItems(lb_sound, OpenFilesRemembered(dlgOpen1, SettingsPath()));
        Panel5->setText(soundCountText(lb_sound->count()));
        // Zero marks the total sound duration as unknown. The next preview probes every sound file
        // again and sums the durations.
        TotalSoundDuration = 0;
        break;
    }
}

void TForm1::b_delClick()
{
    switch (PageControl1->currentIndex()) {
    case PicturePage:
        if (!HasSelection(BitmapListBox)) {
            ShowMessageBox(QStringLiteral("请选择图片"));
            return;
        }
        DeleteSelected(BitmapListBox);
        // This refreshes the preview only if the shown picture or the first picture was deleted.
        refreshPreviewIfStale();
        Panel4->setText(pictureCountText(BitmapListBox->count()));
        break;
    case SoundPage:
        if (!HasSelection(lb_sound)) {
            ShowMessageBox(QStringLiteral("请选择声音文件"));
            return;
        }
        DeleteSelected(lb_sound);
        Panel5->setText(soundCountText(lb_sound->count()));
        TotalSoundDuration = 0;
        break;
    }
}

// up chooses between MoveSelectedUp and MoveSelectedDown. On any tab other than the two list
// pages, the method does nothing.
void TForm1::moveSelected(bool up)
{
    QListWidget *list = nullptr;
    QString nothingSelected;
    switch (PageControl1->currentIndex()) {
    case PicturePage:
        list = BitmapListBox;
        nothingSelected = QStringLiteral("请选择图片");
        break;
    case SoundPage:
        list = lb_sound;
        nothingSelected = QStringLiteral("请选择声音文件");
        break;
    default:
        return;
    }
    if (!HasSelection(list)) {
        ShowMessageBox(nothingSelected);
        return;
    }
    up ? MoveSelectedUp(list) : MoveSelectedDown(list);
    // Moving pictures can change which picture is current or first, so the preview is checked.
    // Moving sounds can change the current file's place, so the summary is renewed.
    if (list == BitmapListBox)
        refreshPreviewIfStale();
    else
        refreshSoundSummary();
}

void TForm1::refreshSoundSummary()
{
    // Only a summary on show is renewed (it names the current file's place
    // and the pictures needed); a count of files stays as it is.
    if (Panel5->text().contains(QStringLiteral(",共需要")))
        lb_soundClick();
}

void TForm1::btn5Click() { moveSelected(true); }
void TForm1::btn6Click() { moveSelected(false); }

void TForm1::btn1Click()
{
    switch (PageControl1->currentIndex()) {
    case PicturePage:
        BitmapListBox->clear();
        // clearPreview also forgets the remembered paths, so the next added picture counts as
        // stale and is previewed.
        clearPreview();
        Panel4->setText(QStringLiteral("共0张图片"));
        break;
    case SoundPage:
        lb_sound->clear();
        Panel5->setText(QStringLiteral("共0个音频文件"));
        TotalSoundDuration = 0;
        break;
    }
}

void TForm1::btn8Click()
{
    const int pageIndex = PageControl1->currentIndex();
    if (pageIndex != PicturePage && pageIndex != SoundPage)
        return;
    const bool pictures = pageIndex == PicturePage;
    QString folder;
    if (pictures) {
        // The picture folder is remembered in the button's tooltip and offered as the starting
        // folder next time. The sound folder has no starting folder.
        folder = SelectFolder(QStringLiteral("请选择图片所在路径"), btn8->toolTip());
        btn8->setToolTip(folder);
    } else {
        folder = SelectFolder(QStringLiteral("请选择声音文件所在路径"), QString());
    }
    // An empty folder means the dialog was cancelled.
    if (folder.isEmpty() || ClosePending())
        return;

    // The search pumps messages: keep the command from starting again and
    // the window from closing under it. A stop asked for by an earlier run
    // must not empty this search.
    RunScope run(*this);
    btn8->setEnabled(false);
    FolderSearchBusy = true;
    // Resetting the flag clears a stop requested by an earlier run before this search starts.
    StopRequested = false;
    QListWidget *list = pictures ? BitmapListBox : lb_sound;
    // finish runs on both paths: before a rethrown exception and after success. The status, the
    // busy flag and the button state are therefore restored either way.
    const auto finish = [&] {
        if (pictures) {
            Panel4->setText(pictureCountText(list->count()));
        } else {
            Panel5->setText(QStringLiteral("共%1个声音文件").arg(list->count()));
            TotalSoundDuration = 0;
        }
        Panel1->setText(QStringLiteral("加载完毕!"));
        FolderSearchBusy = false;
        // A conversion started meanwhile keeps the list commands disabled.
        btn8->setEnabled(BitmapListBox->isEnabled());
    };
    try {
        Panel1->setText(QStringLiteral("正在加载文件,请稍等......"));
        PumpMessages();
        const QString filter = pictures ? OpenPictureDialog1.filter : dlgOpen1.filter;
        // The masks are the second '|'-separated field of the dialog filter; for example,
        // "Pictures|*.jpg;*.png" gives "*.jpg;*.png". A filter with no '|' gives an empty string.
        const QString masks = filter.split(QLatin1Char('|')).value(1);
        QStringList found;
        SearchFiles(folder, found, masks);
        AppendItems(list, found);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (pictures) {
        refreshPreviewIfStale();
        // The count is written again because the preview refresh may have replaced Panel4's text
        // with its status line.
        Panel4->setText(pictureCountText(list->count()));
    }
}

void TForm1::N11Click()
{
    if (!HasSelection(BitmapListBox)) {
        ShowMessageBox(QStringLiteral("请选择图片"));
        return;
    }
    MoveCurrentToFirst(BitmapListBox);
    // Moving the current picture to the top changes the first picture, so refreshPreviewIfStale
    // rebuilds the preview.
    refreshPreviewIfStale();
}

void TForm1::rotateSelectedPictures(double angle)
{
    if (!HasSelection(BitmapListBox)) {
        ShowMessageBox(QStringLiteral("请选择图片"));
        return;
    }
    for (const QString &path : SelectedItems(BitmapListBox))
        RotatePictureFile(path, true, QString(), angle, Qt::white);
    // The preview is rebuilt unconditionally. The rotated files keep their paths, so
    // refreshPreviewIfStale would not see them as stale.
    BitmapListBoxClick();
}

void TForm1::N901Click() { rotateSelectedPictures(90); }
void TForm1::N902Click() { rotateSelectedPictures(-90); }
void TForm1::N1801Click() { rotateSelectedPictures(180); }
void TForm1::N16Click() { BitmapListBox->selectAll(); }

void TForm1::N6Click()
{
    ImgView1->setZoom(100);
    ShowZoomPercent();
}

void TForm1::N1Click()
{
    ImgView1->fit();
    ShowZoomPercent();
}

void TForm1::N2Click()
{
    ImgView1->fitHeight();
    ShowZoomPercent();
}

void TForm1::N3Click()
{
    ImgView1->fitWidth();
    ShowZoomPercent();
}

void TForm1::N4Click()
{
    if (ImgView1->zoom() < 500)
        ImgView1->setZoom(ImgView1->zoom() + 5);
    // Steps up by 5 while below 500. For example, 495 becomes 500 and then stays there, while 499
    // becomes 504.
    ShowZoomPercent();
}

void TForm1::N5Click()
{
    // Steps down by 5 from 10 or more. For example, 10 becomes 5, and at 5 to 9 nothing changes,
    // so the zoom never drops below 5.
    if (ImgView1->zoom() >= 10)
        ImgView1->setZoom(ImgView1->zoom() - 5);
    ShowZoomPercent();
}

void TForm1::ImgView1ZoomIn() { ShowZoomPercent(); }

void TForm1::ShowZoomPercent()
{
    // The 'g' format with 15 digits drops trailing zeros, so 100 shows as "100%" while a fitted
    // zoom keeps its fractional digits.
    pnl5->setText(QString::number(ImgView1->zoom(), 'g', 15) + QLatin1Char('%'));
}

void TForm1::pickPicture(ButtonEdit *field)
{
    // Only the first chosen file is used. If the dialog is cancelled, the field stays unchanged.
    const QStringList chosen = OpenFilesRemembered(OpenPictureDialog1, SettingsPath());
    if (chosen.isEmpty())
        return;
    field->setText(chosen.first());
    BitmapListBoxClick();
}

void TForm1::pickFont(ButtonEdit *field)
{
    auto [font, color] = FieldOverlayFont(field);
    // A cancelled font dialog leaves the field's font and color unchanged.
    if (!Dialogs().chooseFont(font, color))
        return;
    SetFieldOverlayFont(field, font, color);
    BitmapListBoxClick();
}

void TForm1::e_imageButtonClick() { pickPicture(e_image); }
void TForm1::e_frameButtonClick() { pickPicture(e_frame); }
void TForm1::e_textButtonClick() { pickFont(e_text); }
void TForm1::e_lrcButtonClick() { pickFont(e_lrc); }
void TForm1::e_timeButtonClick() { pickFont(e_time); }

void TForm1::BitmapListBoxClick()
{
    // An empty spin box text means a number is only partly typed; the preview waits until the
    // number is complete.
    for (const QSpinBox *spin : {e_w, e_h, e_x_i, e_y_i, e_sfbl, e_x_t, e_y_t, e_x_l, e_y_l, e_time_x, e_time_y})
        if (spin->cleanText().isEmpty())
            return;
    // A zero scale, width or height would give nothing to compose. A preview already running, or a
    // pending close, also skips this one.
    if (e_sfbl->value() == 0 || e_w->value() == 0 || e_h->value() == 0 || PreviewBusy || ClosePending())
        return;
    PreviewBusy = true;
    // The loaders and probes pump messages; the window must not close under them.
    RunScope run(*this);
    // The guard clears PreviewBusy on every exit, including a thrown exception.
    const ScopeExit clearBusy([this] { PreviewBusy = false; });

    Panel4->setText(QStringLiteral("图像大小:"));
    if (BitmapListBox->count() == 0) {
        clearPreview();
        return;
    }
    // The picture on show is the selected one, so the commands on the
    // selected pictures act on what the user sees.
    if (!HasSelection(BitmapListBox))
        BitmapListBox->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    const int index = BitmapListBox->currentRow();

    PreviewRequest request;
    request.picturePath = BitmapListBox->item(index)->text();
    request.firstPicturePath = BitmapListBox->item(0)->text();
    request.size = ReadOutputSizeSettings(*this);
    request.overlays = ReadOverlaySettings(*this);
    // What this preview is of; list commands show it again only when that changes.
    previewPicture_ = request.picturePath;
    previewFirstPicture_ = request.firstPicturePath;
    PreviewFrame preview;
    try {
        preview = ComposePreview(request);
    } catch (...) {
        // The picture before must not stand in for one that failed.
        ImgView1->setBitmap(QImage());
        pnl5->clear();
        throw;
    }
    e_time->setToolTip(preview.shootingTime);
    ImgView1->setBitmap(preview.frame);
    // Each new frame is fitted to the view, and the zoom label is then updated to the fitted
    // percentage.
    ImgView1->fit();
    ShowZoomPercent();

    // The durations of all sound files are summed only when the total has been reset to zero, so
    // probing runs once per change of the sound list. With no sound files the total stays zero.
    if (TotalSoundDuration == 0) {
        for (int i = 0; i < lb_sound->count(); ++i) {
            TMultiMediaInfo info;
            ProbeMedia(lb_sound->item(i)->text(), info);
            TotalSoundDuration += info.Duration;
        }
    }
    Panel4->setText(PreviewStatusText(BitmapListBox->count(), TotalSoundDuration, e_delay->value(), index,
                                      preview.pictureSize, preview.outputSize));
}

void TForm1::refreshPreviewIfStale()
{
    if (BitmapListBox->count() == 0) {
        clearPreview();
        return;
    }
    const QListWidgetItem *current = BitmapListBox->currentItem();
    // A missing current item, or a change in either remembered path, triggers a rebuild.
    if (!current || current->text() != previewPicture_ || BitmapListBox->item(0)->text() != previewFirstPicture_)
        BitmapListBoxClick();
}

void TForm1::clearPreview()
{
    previewPicture_.clear();
    previewFirstPicture_.clear();
    ImgView1->setBitmap(QImage());
    e_time->setToolTip(QString());
    pnl5->clear();
}

void TForm1::Label19Click() { PopupMenu2->popup(QCursor::pos()); }

void TForm1::applySizePreset(int preset)
{
    std::optional<QSize> picture;
    // The picture size is offered only when there is a current item and a selection.
    if (BitmapListBox->currentItem() && HasSelection(BitmapListBox)) {
        // A picture whose header cannot be read has no size to offer; 0 × 0
        // would end up as 1 × 1 in the size fields.
        const QSize size = GetPictureSize(BitmapListBox->currentItem()->text());
        if (!size.isEmpty())
            picture = size;
    }
    // The screen is the one under the window's centre, falling back to the primary screen. If
    // there is no screen at all, the size is an empty QSize.
    const QScreen *screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    const QSize workArea = Dialogs().workArea(frameGeometry().center()).size();
    const auto size = SizePresetSize(SizePreset(preset), screenSize, workArea, picture);
    // No size is returned for the current-picture preset without a readable picture; the fields
    // then stay unchanged.
    if (!size)
        return;
    // Setting the spin boxes fires their valueChanged signals, which refresh the preview.
    e_w->setValue(size->width());
    e_h->setValue(size->height());
}

void TForm1::p1Click() { applySizePreset(int(SizePreset::Screen)); }
void TForm1::N12Click() { applySizePreset(int(SizePreset::WorkArea)); }
void TForm1::N13Click() { applySizePreset(int(SizePreset::Default)); }
void TForm1::N14Click() { applySizePreset(int(SizePreset::CurrentPicture)); }
