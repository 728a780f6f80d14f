#pragma once

#include "app/SlideshowRun.h"
#include "compose/MultiMediaInfo.h"
#include "platform/DialogService.h"
#include "platform/EngineLoader.h"
#include "platform/transcoder/Transcoder.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class ButtonEdit;
class ImageView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QToolButton;

// The main window: the picture and sound lists on the left, the settings
// pages and the preview on the right. Controls carry their names as
// objectName and a "tag" property (1: not stored in the window state).
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Header.
    QWidget *Panel2;
    QLabel *Image4;             // stretched background
    QLabel *Image3;             // centred header picture
    QToolButton *SpeedButton7;  // "关于"
    QToolButton *SpeedButton8;  // "退出"
    // Bottom.
    QProgressBar *pb;
    QLabel *Panel1;             // status line
    // Left half.
    QToolButton *btn_add, *b_del, *btn5, *btn6, *btn8, *btn1, *btn7;
    QPushButton *b_do;
    QTabWidget *PageControl1;
    QListWidget *BitmapListBox;
    QLabel *Panel6, *Panel4;
    QListWidget *lb_sound;
    ButtonEdit *ButtonEdit3;    // path of the current soundtrack, never shown
    QLabel *Panel5;
    QToolButton *SpeedButton2, *SpeedButton3;
    QLineEdit *Edit2, *Edit5, *Edit1;
    QTimeEdit *dt1, *dt2;
    QPushButton *b_video2gif;
    // Right half.
    QWidget *SizePanel1;        // the right half
    QWidget *SizePanel2;        // the settings area above the preview
    QTabWidget *pgc1;
    ImageView *ImgView1;        // the preview
    QLabel *pnl5;               // zoom
    // Page "参数设置".
    QSpinBox *e_delay;
    QComboBox *cb_size;
    QLabel *Label19;            // "指定宽度": opens the size presets
    QSpinBox *e_w, *e_h;
    QCheckBox *ck_size, *ck_image;
    QSpinBox *e_count, *e_count0;
    // Page "图片水印".
    QGroupBox *rg_image;
    QSpinBox *e_x_i, *e_y_i, *e_sfbl;
    ButtonEdit *e_image;
    // Page "文字水印".
    QGroupBox *rg_text;
    QSpinBox *e_x_t, *e_y_t;
    ButtonEdit *e_text;
    // Page "lrc歌词".
    QGroupBox *rg_lrc;
    QSpinBox *e_x_l, *e_y_l;
    ButtonEdit *e_lrc;
    // Page "蒙板".
    QCheckBox *ck_frame;
    ButtonEdit *e_frame;
    // Page "拍摄时间".
    QGroupBox *rg_time;
    QSpinBox *e_time_x, *e_time_y;
    ButtonEdit *e_time;
    // File dialogs (shown through the dialog service).
    FileDialogRequest OpenPictureDialog1, dlgOpen1, dlgSave1, SaveDialog1, SaveDialog2,
        SavePictureDialog1, OpenPictureDialog_gif;
    // Menus, filled by the commands that own them.
    QMenu *pm1, *pm2, *PopupMenu1, *PopupMenu2;
    QTimer *Timer1;

    // Working members, made by the first show and released on close.
    qint64 TotalSoundDuration = 0; // microseconds; 0 = not computed yet
    bool PreviewBusy = false;
    bool FolderSearchBusy = false; // re-entry guard of add-from-folder
    QStringList LyricLines;
    QStringList SoundDurations;
    QImage WatermarkBitmap, TextBitmap, LyricBitmap, MaskBitmap, FrameBitmap;
    QString WorkFolder;

    // Loads the engine libraries for this window's encoding.
    TEngineLibraryLoader EngineHost;
    // Installs and loads the engine libraries into EngineHost; tests replace it.
    std::function<void()> InstallEngine;

    // The slideshow's frame source and the encoder, made once the engine is
    // loaded (EnsureEncoder); null before. The encoder goes first, so no task
    // outlives the adapter it reads.
    std::unique_ptr<TFrameInputAdapter> FIA;
    std::unique_ptr<TFFEncoder> FFEncoder;
    // The encoder's handlers as designed; the commands detach and re-attach them.
    TFFEncoder::TTerminateEvent SavedOnTerminate;
    TFFEncoder::TProgressEvent SavedOnProgress;
    // Makes FFEncoder and FIA when the engine is loaded; false when it is not.
    bool EnsureEncoder();
    // The same, installing the engine first when it is not loaded; raises
    // "ffmpeg初始化失败!" with the loader's error when it still cannot.
    void RequireEncoder();

    // The slideshow conversion (SlideshowConversion.cpp).
    TSlideshowRun Run;
    void b_doClick();
    void EnableInterface(bool enabled);
    void FFEncoderProgress(TFFEncoder *sender, PProgressInfo info);
    int FIAReadFrameCanvas(TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info);
    bool IsNewSlot(int clipFrameIndex) const;
    void FFEncoderTerminate(TFFEncoder *sender, const TTerminateInfo &info);
    // Says "操作中断!" once per run, however many of its steps see the stop.
    void reportInterrupt();
    // Seeds the random generator before the clips of a run are made; not
    // set: from the clock. Tests set a fixed seed.
    std::function<void()> SeedClipGenerator;
    // The picture menu's "生成特效图片": one picture's clip saved as a GIF.
    void N10Click();

    // Lists, preview, pickers and zoom menu (MainWindowCommands.cpp).
    void BitmapListBoxClick(); // the preview
    void btn_addClick();
    void b_delClick();
    void btn5Click();
    void btn6Click();
    void btn1Click();
    void btn8Click();
    void btn7Click(); // the thumbnails window (ThumbnailsCommand.cpp)
    void N11Click();
    void N901Click();
    void N902Click();
    void N1801Click();
    void N16Click();
    void N6Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    void ImgView1ZoomIn();
    void ShowZoomPercent();
    void e_imageButtonClick();
    void e_frameButtonClick();
    void e_textButtonClick();
    void e_lrcButtonClick();
    void e_timeButtonClick();
    // Size presets ("指定宽度" label and its menu).
    void Label19Click();
    void p1Click();
    void N12Click();
    void N13Click();
    void N14Click();
    // Probes a media file for the preview's sound length (GetMultiMediaInfo);
    // tests replace it.
    std::function<void(const QString &path, TMultiMediaInfo &info)> ProbeMedia;

    // The sound page's summary and merges (SoundMerge.cpp).
    void lb_soundClick();
    void mp31Click();
    void N7Click();
    void N8Click();
    // The tools page: video to GIF, GIF to video (ToolsPage.cpp).
    void SpeedButton2Click();
    void b_video2gifClick();
    void SpeedButton3Click();

    void FormShow();
    void Timer1Timer();
    void SaveMainSettings();
    void FormClose();
    void FormResize();
    void SpeedButton7Click();
    void SpeedButton8Click();

    // True once the window state was restored from the settings file.
    bool FormStateRestored() const { return formStateRestored_; }
    // Setting changes refresh the preview once the start-up step has begun,
    // except while it restores the saved state (a failed engine install skips
    // that restore, and the preview must still follow the settings).
    bool SettingsRefreshPreview() const { return startUpBegun_ && !restoringState_; }

    // Held by a running task or waiting loop. A close asked for meanwhile
    // requests a stop and happens when the last scope ends, so nothing the
    // run uses is freed under it.
    class RunScope {
    public:
        explicit RunScope(TForm1 &form);
        ~RunScope();
        RunScope(const RunScope &) = delete;
        RunScope &operator=(const RunScope &) = delete;

    private:
        TForm1 &form_;
    };
    bool Running() const { return runDepth_ > 0; }
    // Held from the start of an encoding task until its end event.
    std::unique_ptr<RunScope> EncodingScope;
    bool ClosePending() const { return closePending_; }
    // Asks every running stage, the encoder included, to stop at its next check.
    void RequestStop();

    // The files the window keeps in the program's folder.
    static QString SettingsPath();
    static QString ImageListPath();
    static QString SoundListPath();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void setUpDialogs();
    QWidget *buildLeftHalf();
    QWidget *buildRightHalf();
    QWidget *buildPicturePage();
    QWidget *buildSoundPage();
    QWidget *buildToolsPage();
    QWidget *buildParameterPage();
    QWidget *buildImageWatermarkPage();
    QWidget *buildTextWatermarkPage();
    QWidget *buildLyricPage();
    QWidget *buildMaskPage();
    QWidget *buildShootingTimePage();
    void restoreWindowState();
    void storeWindowState();
    QList<std::pair<QString, ButtonEdit *>> overlayFontFields() const;
    void loadFonts();
    void saveFonts();
    void connectListCommands();
    void connectSoundMergeCommands();
    void connectToolsPageCommands();
    void mergeSoundList(int kind);
    void moveSelected(bool up);
    void rotateSelectedPictures(double angle);
    void pickPicture(ButtonEdit *field);
    void pickFont(ButtonEdit *field);
    void applySizePreset(int preset);
    // The preview after a change of the picture list: shown again when the
    // picture on show or the first picture (which sizes the frame) changed,
    // cleared when the list is empty.
    void refreshPreviewIfStale();
    // The sound page's summary, shown again when it is on show.
    void refreshSoundSummary();
    void clearPreview();
    QString previewPicture_, previewFirstPicture_;
    void startConversion();
    bool mergeSounds(const QStringList &sounds, QString &soundtrack);
    // Deletes the video a run was writing when it does not take the output's place.
    bool startBusy_ = false;

    QSplitter *settingsSplitter_ = nullptr;
    bool shown_ = false;
    bool formStateRestored_ = false;
    bool startUpBegun_ = false;
    bool restoringState_ = false;
    int runDepth_ = 0;
    bool closePending_ = false;
};
