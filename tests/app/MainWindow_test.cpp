/*
 * GoogleTest checks for the main form TForm1: its designed controls, texts and dialog settings,
 * and how it behaves at start-up, on close and across a restart. Each test gets a fresh TempDir as
 * the program folder, so the list and ini files one form writes on close are exactly what the next
 * start() reads. Start-up work runs in Timer1Timer, which tests either call directly or reach
 * through the real timer. Dialogs, screen sizes, messages and font answers come from TestDialogs,
 * so results can be checked without user input. captionOf, valueOf and rangeOf turn any control
 * into plain text, so a whole table or list of changes can be compared row by row.
 */
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/OverlayFontField.h"
#include "app/RadioGroup.h"

#include "common/StopFlag.h"
#include "platform/ButtonEdit.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "support/MainWindowTest.h"
#include "support/ScriptedDialogs.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <map>

#include <gtest/gtest.h>

namespace {
// The caption the user sees for a control: its own text, or its label's.
QString captionOf(const QWidget *form, const QWidget *control)
{
    // Buttons are checked first and fall back to their tool tip when their text is empty, as an
    // icon-only tool button's caption lives there. A control that is none of these kinds takes the
    // text of the form label whose buddy it is, and gets an empty string when no label points at
    // it.
    if (auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text().isEmpty() ? button->toolTip() : button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(control))
        return group->title();
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    for (const QLabel *label : form->findChildren<QLabel *>())
        if (label->buddy() == control)
            return label->text();
    return {};
}

// The control's value as text, and its range as "min..max" when it has one.
QString valueOf(const QWidget *control)
{
    // The order of the casts decides which rule applies. A group box reports its checked radio
    // index as a number, and a QTimeEdit reports its display format rather than its time, which is
    // why both time rows in the table read "HH:mm:ss". ButtonEdit fields fall into the QLineEdit
    // case and report their text.
    if (auto *spin = qobject_cast<const QSpinBox *>(control))
        return QString::number(spin->value());
    if (auto *check = qobject_cast<const QCheckBox *>(control))
        return check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (auto *group = qobject_cast<const QGroupBox *>(control))
        return QString::number(RadioGroupIndex(group));
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *time = qobject_cast<const QTimeEdit *>(control))
        return time->displayFormat();
    return {};
}

QString rangeOf(const QWidget *control)
{
    // Only spin boxes have a range. For example, e_sfbl with minimum 10 and maximum 500 gives
    // "10..500", and every other kind gives an empty string.
    if (auto *spin = qobject_cast<const QSpinBox *>(control))
        return QStringLiteral("%1..%2").arg(spin->minimum()).arg(spin->maximum());
    return {};
}

// One expected row per named control. kind is matched with inherits(), so a subclass of that class
// also passes. tag is compared with the dynamic "tag" property read as an int, and a control
// without that property reads 0.
struct ControlRow {
    const char *name;
    const char *kind;
    const char *caption;
    const char *value;
    const char *range;
    int tag;
};

// Rows are looked up by object name, so their order does not matter. An empty caption, value or
// range means the helpers give nothing for that kind, for example a QProgressBar or a QMenu.
// Because the menus are found with findChild<QWidget *>, they must be widget children of the form.
const ControlRow controlTable[] = {
    {"SpeedButton7", "QToolButton", "关于", "", "", 99},
    {"SpeedButton8", "QToolButton", "退出", "", "", 99},
    {"pb", "QProgressBar", "", "", "", 0},
    {"Panel1", "QLabel", "", "", "", 0},
    {"btn_add", "QToolButton", "添加图片/声音文件", "", "", 0},
    {"b_del", "QToolButton", "移除图片/声音文件", "", "", 0},
    {"btn5", "QToolButton", "向上移动", "", "", 0},
    {"btn6", "QToolButton", "向下移动", "", "", 0},
    {"btn8", "QToolButton", "从目录添加图片", "", "", 0},
    {"btn1", "QToolButton", "清空列表", "", "", 0},
    {"btn7", "QToolButton", "缩略图", "", "", 0},
    {"b_do", "QPushButton", "转换", "", "", 0},
    {"PageControl1", "QTabWidget", "", "", "", 0},
    {"BitmapListBox", "QListWidget", "", "", "", 0},
    {"Panel6", "QLabel", "提示:图像超大，会导致软件报错和生成失败。对超大图像,可先使用其他工具进行缩小，然后再进行转换", "", "", 0},
    {"Panel4", "QLabel", "", "", "", 0},
    {"lb_sound", "QListWidget", "", "", "", 0},
    {"ButtonEdit3", "ButtonEdit", "", "", "", 0},
    {"Panel5", "QLabel", "", "", "", 0},
    {"SpeedButton2", "QToolButton", "选视频文件", "", "", 0},
    {"Edit2", "QLineEdit", "", "", "", 1},
    {"Edit5", "QLineEdit", "", "", "", 1},
    {"Edit1", "QLineEdit", "每秒", "0", "", 0},
    {"dt1", "QTimeEdit", "开始时间", "HH:mm:ss", "", 1},
    {"dt2", "QTimeEdit", "截止时间", "HH:mm:ss", "", 1},
    {"b_video2gif", "QPushButton", "转gif", "", "", 0},
    {"SpeedButton3", "QToolButton", "gif转视频", "", "", 0},
    {"pgc1", "QTabWidget", "", "", "", 0},
    {"ImgView1", "QWidget", "", "", "", 0},
    {"pnl5", "QLabel", "", "", "", 0},
    {"e_delay", "QSpinBox", "每图片延时", "2000", "1..1000000", 0},
    {"cb_size", "QComboBox", "生成图像尺寸", "原尺寸", "", 0},
    {"Label19", "QLabel", "指定宽度", "", "", 0},
    {"e_w", "QSpinBox", "指定宽度", "320", "1..9999", 0},
    {"e_h", "QSpinBox", "指定高度", "240", "1..9999", 0},
    {"ck_size", "QCheckBox", "图像不超出屏幕大小", "checked", "", 99},
    {"ck_image", "QCheckBox", "使用图像特效", "checked", "", 99},
    {"e_count", "QSpinBox", "每特效", "10", "2..100", 0},
    {"e_count0", "QSpinBox", "其中", "5", "0..100", 0},
    {"rg_image", "QGroupBox", "图片水印位置", "11", "", 0},
    {"e_x_i", "QSpinBox", "x坐标", "10", "1..9999", 0},
    {"e_y_i", "QSpinBox", "y坐标", "10", "1..9999", 0},
    {"e_sfbl", "QSpinBox", "缩放比例", "100", "10..500", 0},
    {"e_image", "ButtonEdit", "图片路径", "", "", 0},
    {"rg_text", "QGroupBox", "文字水印位置", "4", "", 0},
    {"e_x_t", "QSpinBox", "x坐标", "10", "1..9999", 0},
    {"e_y_t", "QSpinBox", "y坐标", "10", "1..9999", 0},
    {"e_text", "ButtonEdit", "文字内容", "", "", 0},
    {"rg_lrc", "QGroupBox", "文字水印位置", "2", "", 0},
    {"e_x_l", "QSpinBox", "x坐标", "10", "1..9999", 0},
    {"e_y_l", "QSpinBox", "y坐标", "10", "1..9999", 0},
    {"e_lrc", "ButtonEdit", "", "歌词字体", "", 1},
    {"ck_frame", "QCheckBox", "使用蒙板", "unchecked", "", 99},
    {"e_frame", "ButtonEdit", "蒙板路径", "", "", 0},
    {"rg_time", "QGroupBox", "拍摄时间位置", "6", "", 0},
    {"e_time_x", "QSpinBox", "x坐标", "10", "1..9999", 0},
    {"e_time_y", "QSpinBox", "y坐标", "10", "1..9999", 0},
    {"e_time", "ButtonEdit", "", "拍摄时间字体", "", 1},
    {"pm1", "QMenu", "", "", "", 0},
    {"pm2", "QMenu", "", "", "", 0},
    {"PopupMenu1", "QMenu", "", "", "", 0},
    {"PopupMenu2", "QMenu", "", "", "", 0},
};

// Each test starts with the program folder redirected into its own temporary directory, so no file
// from another test or a real install is read. StopRequested is a shared flag that a run-scope
// close sets, so it is cleared here before every test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramFolderOverride(dir.path());
        StopRequested = false;
    }
    void TearDown() override { SetProgramFolderOverride({}); }

    // StartMainWindow fills startError, and ListsSurviveARestart reads it after its second start
    // to see the first missing picture reported.
    std::unique_ptr<TForm1> start() { return StartMainWindow(&startError); }

    TempDir dir;
    QString startError;
};
} // namespace

TEST_F(MainWindowTest, EveryNamedControlHasItsCaptionDefaultAndRange)
{
    // The form is built but never shown, so every check here sees the design-time state before any
    // start-up step.
    TForm1 form;
    for (const ControlRow &row : controlTable) {
        SCOPED_TRACE(row.name);
        auto *control = form.findChild<QWidget *>(QString::fromLatin1(row.name));
        // ASSERT rather than EXPECT ends the test at a missing name, because the lines after it
        // dereference the control.
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->inherits(row.kind)) << control->metaObject()->className();
        EXPECT_EQ(captionOf(&form, control), QString::fromUtf8(row.caption));
        EXPECT_EQ(valueOf(control), QString::fromUtf8(row.value));
        EXPECT_EQ(rangeOf(control), QString::fromUtf8(row.range));
        // Controls tagged 1 (Edit2, Edit5, dt1, dt2, e_lrc, e_time) are the ones
        // SettingsOfEveryPageSurviveARestart expects back at their design values.
        EXPECT_EQ(control->property("tag").toInt(), row.tag);
    }
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    EXPECT_FALSE(form.b_video2gif->isEnabled());
    EXPECT_TRUE(form.Edit2->isReadOnly());
    EXPECT_TRUE(form.Edit5->isReadOnly());
    EXPECT_TRUE(form.pb->isHidden());
    EXPECT_TRUE(form.ButtonEdit3->isHidden());
    EXPECT_EQ(form.BitmapListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(form.lb_sound->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Before the first show the start-up timer is idle. FirstShowSetsCaptionPagesAndLoadsTheLists
    // expects it to be running once the form has been shown.
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 1);
}

TEST_F(MainWindowTest, PagesItemsAndSideTexts)
{
    TForm1 form;
    auto tabs = [](const QTabWidget *w) {
        QStringList texts;
        for (int i = 0; i < w->count(); ++i)
            texts << w->tabText(i);
        return texts;
    };
    EXPECT_EQ(tabs(form.PageControl1), QStringList({"图片列表", "声音列表", "其他工具"}));
    EXPECT_EQ(tabs(form.pgc1), QStringList({"参数设置", "图片水印", "文字水印", "lrc歌词", "蒙板", "拍摄时间"}));

    QStringList sizes;
    for (int i = 0; i < form.cb_size->count(); ++i)
        sizes << form.cb_size->itemText(i);
    EXPECT_EQ(sizes, QStringList({"原尺寸", "2/3", "1/2", "1/3", "1/4", "1/5", "指定大小"}));
    EXPECT_FALSE(form.cb_size->isEditable());

    const QStringList positions = {"左上", "左中", "左下", "中上", "中间", "中下",
                                   "右上", "右中", "右下", "随机", "指定", "无"};
    for (QGroupBox *group : {form.rg_image, form.rg_text, form.rg_lrc, form.rg_time}) {
        QStringList items;
        // FindDirectChildrenOnly keeps the list to the group's own buttons in creation order, so
        // all four groups must list the same twelve positions in the same order.
        for (QRadioButton *b : group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            items << b->text();
        EXPECT_EQ(items, positions) << group->objectName().toStdString();
    }

    QStringList labels;
    // Only membership is checked, so the order in which labels are found and any repeated texts do
    // not matter.
    for (QLabel *label : form.findChildren<QLabel *>())
        labels << label->text();
    for (const char *text : {"毫秒", "图片", "静态图片", "%", "每秒", "帧图像(0表示按视频原帧率)",
                             "提示:帧率设置太大或截取时间过长，都会导致生成gif的过程中资源耗尽!"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
}

TEST_F(MainWindowTest, DialogFiltersAndDefaultExtensions)
{
    TForm1 form;
    // Each Row refers to a FileDialogRequest member of form, which lives longer than the rows
    // array. Each filter is a list of description and pattern pairs separated by '|'.
    struct Row {
        const FileDialogRequest &dialog;
        const char *filter;
        const char *ext;
        bool multiple;
    };
    const Row rows[] = {
        {form.dlgOpen1,
         "所有支持格式(*.wav;*.mp3;*.mp4;*.flv;*.avi;*.rm;*.wma;*.ram;*.rmvb;*.3gp)|*.wav;*.mp3;*.mp4;*.flv;*.avi;"
         "*.rm;*.wma;*.ram;*.rmvb;*.3gp|*.mp3|*.mp3|*.flv|*.flv|*.mp4|*.mp4|*.wav|*.wav|*.avi|*.avi|*.rm|*.rm|"
         "*.wma|*.wma|*.ram|*.ram|*.rmvb|*.rmvb|*.3gp|*.3gp",
         "mp3", true},
        {form.dlgSave1, "*.mp4|*.mp4|*.flv|*.flv|*.swf|*.swf|*.avi|*.avi|*.wav|*.wav|*.mp3|*.mp3|*.3gp|*.3gp",
         "mp4", false},
        {form.SaveDialog1, "*.mp3|*.mp3|*.wav|*.wav", "mp3", false},
        {form.SaveDialog2, "*.mp4|*.mp4", "mp4", false},
        {form.SavePictureDialog1, "*.gif|*.gif", "gif", false},
        {form.OpenPictureDialog_gif, "GIF Image (*.gif)|*.gif", "gif", false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.dialog.filter, QString::fromUtf8(row.filter));
        EXPECT_EQ(row.dialog.defaultExt, QString::fromLatin1(row.ext));
        EXPECT_EQ(row.dialog.multiple, row.multiple);
    }
    // Item 1 of the picture filter is the pattern list of every format.
    EXPECT_TRUE(form.OpenPictureDialog1.multiple);
    // value(1) takes the second '|' field, the pattern list, and returns an empty string if there
    // are fewer fields, which makes every contains check fail. For example, "All|*.bmp;*.gif|..."
    // gives {"*.bmp", "*.gif"}.
    const QStringList patterns = form.OpenPictureDialog1.filter.split('|').value(1).split(';');
    for (const char *p : {"*.bmp", "*.gif", "*.jpg", "*.jpeg", "*.png"})
        EXPECT_TRUE(patterns.contains(QString::fromLatin1(p))) << p;
}

TEST_F(MainWindowTest, FirstShowSetsCaptionPagesAndLoadsTheLists)
{
    // The list files are written before the form exists, because they are read when the form is
    // first shown. A path to a missing file is still listed, and "\r\n" line ends are split the
    // same way as "\n".
    dir.write("imagelist.txt", "/p/3.jpg\n/p/1.jpg\n/missing/2.png\n");
    dir.write("soundlist.txt", "/s/b.mp3\r\n/s/a.wav\r\n");
    TForm1 form;
    // A no-op engine install lets the start-up step reach the list preview without needing the
    // engine.
    form.InstallEngine = [] {};
    // The pages are moved away from 0 before the show to prove that showing resets both tab
    // widgets to their first page.
    form.pgc1->setCurrentIndex(3);
    form.PageControl1->setCurrentIndex(2);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("青禾photoreel转换器 ver:1.20"));
    EXPECT_EQ(form.pgc1->currentIndex(), 0);
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(form.Panel1->text().isEmpty());
    EXPECT_EQ(form.WorkFolder, dir.path() + "temp/");
    EXPECT_EQ(ListItems(form.BitmapListBox), QStringList({"/p/3.jpg", "/p/1.jpg", "/missing/2.png"}));
    EXPECT_EQ(ListItems(form.lb_sound), QStringList({"/s/b.mp3", "/s/a.wav"}));
    EXPECT_TRUE(form.Timer1->isActive());
    // The start-up's preview cannot load the first picture: its message ends
    // the start-up step once the state is restored.
    EXPECT_THROW(form.Timer1Timer(), QxError);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.FormStateRestored());
}

TEST_F(MainWindowTest, MissingListFilesLeaveTheListsEmpty)
{
    auto form = start();
    EXPECT_EQ(form->BitmapListBox->count(), 0);
    EXPECT_EQ(form->lb_sound->count(), 0);
}

TEST_F(MainWindowTest, ListsSurviveARestartInOrder)
{
    // The second entry names a missing file and the whole list is non-ASCII, so the saved bytes
    // must be UTF-8 with one '\n' after every entry, the last one included.
    const QStringList pictures = {"/照片/z.jpg", "/no/longer/there.png", "/照片/a.jpg"};
    const QStringList sounds = {"/音乐/2.mp3", "/音乐/1.wav"};
    {
        // The inner block destroys the first form after close() and before the file is read, so
        // the list files have been written.
        auto form = start();
        form->BitmapListBox->addItems(pictures);
        form->lb_sound->addItems(sounds);
        form->close();
    }
    EXPECT_EQ(FileBytes(dir.file("imagelist.txt")), (pictures.join('\n') + '\n').toUtf8());
    auto again = start();
    // The first entry, not the second missing path, is the one reported, and missing entries are
    // still restored in their saved order.
    EXPECT_EQ(startError, QStringLiteral("文件不存在!/照片/z.jpg"));
    EXPECT_EQ(ListItems(again->BitmapListBox), pictures);
    EXPECT_EQ(ListItems(again->lb_sound), sounds);
}

TEST_F(MainWindowTest, StartUpWidensTheWindowWhereTheScreenAllows)
{
    // The work area is set separately from the screen so the cases can show which of the two the
    // widening depends on.
    struct Case {
        int screenWidth;
        int areaWidth; // a panel at the side narrows the work area only
        int windowWidth;
        int expected;
    };
    // The cases trace one rule: a window narrower than 900 grows to 900 when the screen is at
    // least 900 wide. So 780 on 1920 becomes 900, 780 on 899 stays 780, 1000 is never shrunk, and
    // 899 on 900 becomes 900. Screens 1024 and 960 still widen although their work areas are 880
    // and 850, so only the screen width counts.
    for (const Case c : {Case{1920, 1920, 780, 900}, Case{899, 899, 780, 780}, Case{1920, 1920, 1000, 1000},
                         Case{900, 900, 899, 900}, Case{1024, 880, 780, 900}, Case{960, 850, 780, 900},
                         Case{880, 880, 780, 780}}) {
        TestDialogs().screen = QRect(0, 0, c.screenWidth, 1000);
        TestDialogs().area = QRect(0, 0, c.areaWidth, 1000);
        TForm1 form;
        form.InstallEngine = [] {};
        form.resize(c.windowWidth, 500);
        form.show();
        // The widening happens in the start-up step, so it is called directly after the show.
        form.Timer1Timer();
        EXPECT_EQ(form.width(), c.expected) << c.screenWidth << " " << c.areaWidth << " " << c.windowWidth;
    }
}

TEST_F(MainWindowTest, EngineFailureStopsTheStartUpAndKeepsTheSavedState)
{
    // These saved values differ from the current size, so after the failure the test can tell
    // whether the window was left alone or restored and saved again.
    const QByteArray saved = "[Form1]\nleft=10\ntop=20\nwidth=1234\nheight=700\n";
    dir.write("QxPhotoreel.ini", saved);
    TForm1 form;
    form.InstallEngine = [] { throw QxError(QStringLiteral("ffmpeg初始化失败!\r\nno library")); };
    form.resize(700, 500);
    form.show();
    EXPECT_THROW(form.Timer1Timer(), QxError);
    EXPECT_FALSE(form.FormStateRestored());
    // Because the step stopped at the engine, neither the saved 1234 nor the widening to 900 was
    // applied.
    EXPECT_EQ(form.width(), 700); // not widened either
    form.BitmapListBox->addItem("/p/kept.jpg");
    form.close();
    // Closing a form whose state was never restored keeps the earlier saved geometry in the ini,
    // while the lists are still saved.
    EXPECT_TRUE(FileBytes(dir.file("QxPhotoreel.ini")).contains("width=1234"));
    EXPECT_EQ(FileBytes(dir.file("imagelist.txt")), QByteArray("/p/kept.jpg\n"));
}

TEST_F(MainWindowTest, CloseDuringARunWaitsForItsEnd)
{
    auto form = start();
    form->BitmapListBox->addItem("/p/a.jpg");
    form->FrameBitmap = QImage(8, 8, QImage::Format_BGR888);
    {
        // While a RunScope is alive, close() only asks the run to stop: it sets StopRequested and
        // ClosePending, and leaves the window, FrameBitmap and the files as they were.
        TForm1::RunScope run(*form);
        form->close();
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(StopRequested);
        EXPECT_TRUE(form->ClosePending());
        EXPECT_FALSE(form->FrameBitmap.isNull()); // still in use by the run
        EXPECT_FALSE(QFile::exists(dir.file("imagelist.txt")));
    }
    // Leaving the scope does not close the form by itself. The close arrives as a queued event, so
    // it takes effect only at the processEvents below, which also releases FrameBitmap and saves
    // the lists.
    EXPECT_TRUE(form->isVisible()); // the close comes once the run has unwound
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->FrameBitmap.isNull());
    EXPECT_EQ(FileBytes(dir.file("imagelist.txt")), QByteArray("/p/a.jpg\n"));
}

TEST_F(MainWindowTest, ExitButtonClosesAndSaves)
{
    auto form = start();
    form->lb_sound->addItem("/s/x.mp3");
    // No processEvents is needed here: the click hides the form and writes soundlist.txt straight
    // away.
    form->SpeedButton8->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FileBytes(dir.file("soundlist.txt")), QByteArray("/s/x.mp3\n"));
}

TEST_F(MainWindowTest, HeaderButtonsKeepTheirDistanceFromTheRightEnd)
{
    auto form = start();
    for (int width : {900, 1300, 760}) {
        form->resize(width, 600);
        // processEvents lets the resize lay the header out again before positions are read.
        QCoreApplication::processEvents();
        const int right = form->Image3->width();
        EXPECT_EQ(form->Image3->width(), form->Panel2->width());
        // Both buttons keep a fixed distance from Image3's right edge. For example, a 900-wide
        // Image3 puts SpeedButton7 at 900-144-77 = 679 and SpeedButton8 at 900-125 = 775.
        EXPECT_EQ(form->SpeedButton7->x(), right - 144 - 77) << width;
        EXPECT_EQ(form->SpeedButton8->x(), right - 125) << width;
    }
}

TEST_F(MainWindowTest, TheTitleStaysClearOfTheHeaderButtonsAtEveryWidth)
{
    auto form = start();
    // The first width is the form's own minimum size hint, the narrowest layout the test can ask
    // for.
    for (int width : {form->minimumSizeHint().width(), 630, 760, 900, 1300}) {
        form->resize(width, 600);
        QCoreApplication::processEvents();
        // The form may refuse a width below its minimum, so the test stops if it came out narrower
        // than requested.
        ASSERT_GE(form->width(), width);
        // The title is drawn in white; find where its letters end.
        const QImage title = form->Image3->grab().toImage();
        // left starts past the last column and right at -1, so right stays negative only if no
        // white pixel is found, which the ASSERT below catches.
        int left = title.width(), right = -1;
        for (int y = 0; y < title.height(); ++y)
            for (int x = 0; x < title.width(); ++x)
                if (QColor(title.pixel(x, y)) == QColor(Qt::white)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << width;
        // The last white column must lie left of the about button's x, so the title never runs
        // under the header buttons.
        EXPECT_LT(right, form->SpeedButton7->x()) << width;
        EXPECT_GE(left, 0) << width;
        // Where there is room, the title stays in the middle.
        if (width >= 900) {
            // At 900 or wider, the middle of the white columns must be within 6 pixels of Image3's
            // middle.
            EXPECT_NEAR((left + right) / 2.0, form->Image3->width() / 2.0, 6) << width;
        }
    }
}

TEST_F(MainWindowTest, GifToVideoIsDrawnAsAButton)
{
    auto form = start();
    form->PageControl1->setCurrentIndex(2);
    QCoreApplication::processEvents();
    QToolButton *button = form->SpeedButton3;
    EXPECT_TRUE(button->icon().isNull()); // no arrow to take for a section to unfold
    // A button's edge is drawn (a flat tool button shows the page through it),
    // as the edge of the page's other button "转gif" is.
    const QImage drawn = button->grab().toImage();
    // The edge is sampled at column 0, half-way down, and compared by grey level with the page
    // background. A difference over 30 shows a drawn frame instead of the page showing through.
    const QColor page = form->PageControl1->widget(2)->palette().color(QPalette::Window);
    const QColor edge = drawn.pixelColor(0, drawn.height() / 2);
    EXPECT_GT(std::abs(qGray(edge.rgb()) - qGray(page.rgb())), 30)
        << edge.name().toStdString() << " on " << page.name().toStdString();
    // The button must be at least as wide as the preferred width of b_video2gif on the same page.
    EXPECT_GE(button->width(), form->b_video2gif->sizeHint().width());
}

TEST_F(MainWindowTest, AboutButtonShowsTheAboutBoxModally)
{
    auto form = start();
    QString title, version;
    QWidget *owner = nullptr;
    // SpeedButton7's click opens a modal loop and only returns once the box closes. This
    // zero-delay timer runs inside that loop, reads the box, and clicks BitBtn1 so that click()
    // can return.
    QTimer::singleShot(0, form.get(), [&] {
        auto *about = qobject_cast<Tf_about *>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->Label1->text();
        version = about->Label2->text();
        owner = about->parentWidget();
        about->BitBtn1->click();
    });
    form->SpeedButton7->click();
    EXPECT_EQ(title, QStringLiteral("青禾photoreel转换器"));
    EXPECT_EQ(version, QStringLiteral("(Ver1.20 2017-07-11)"));
    EXPECT_EQ(owner, form.get());
    // Once click() has returned, no Tf_about is left among the form's children.
    EXPECT_EQ(form->findChild<Tf_about *>(), nullptr); // freed after it closed
}

namespace {
// A setting changed on one page, and the value it must show after a restart.
struct SettingChange {
    const char *name;
    std::function<void(QWidget *)> change;
    const char *restored; // as valueOf shows it
};

template <class W, class F>
std::function<void(QWidget *)> on(F f)
{
    // qobject_cast gives null when the control is not a W, so each change must be paired with a
    // name of that kind.
    return [f](QWidget *w) { f(qobject_cast<W *>(w)); };
}

// The value is captured by copy, so the returned callbacks remain usable after the helper returns.
// radio() writes through SetRadioGroupIndex, which valueOf reads back through RadioGroupIndex.
std::function<void(QWidget *)> spin(int v) { return on<QSpinBox>([v](QSpinBox *s) { s->setValue(v); }); }
std::function<void(QWidget *)> text(const char *t)
{
    return on<QLineEdit>([t](QLineEdit *e) { e->setText(QString::fromUtf8(t)); });
}
std::function<void(QWidget *)> check(bool c) { return on<QCheckBox>([c](QCheckBox *b) { b->setChecked(c); }); }
std::function<void(QWidget *)> radio(int i) { return on<QGroupBox>([i](QGroupBox *g) { SetRadioGroupIndex(g, i); }); }
} // namespace

TEST_F(MainWindowTest, SettingsOfEveryPageSurviveARestart)
{
    // Each row is applied to the first form and its restored value is checked in the second. The
    // quotes in the picture path and the ';' in the overlay text make sure such characters come
    // back unchanged.
    const SettingChange changes[] = {
        // 参数设置
        {"e_delay", spin(3500), "3500"},
        {"cb_size", on<QComboBox>([](QComboBox *c) { c->setCurrentIndex(6); }), "指定大小"},
        {"e_w", spin(640), "640"},
        {"e_h", spin(480), "480"},
        {"ck_size", check(false), "unchecked"},
        {"ck_image", check(false), "unchecked"},
        {"e_count", spin(20), "20"},
        {"e_count0", spin(7), "7"},
        // 图片水印
        {"rg_image", radio(9), "9"},
        {"e_x_i", spin(11), "11"},
        {"e_y_i", spin(12), "12"},
        {"e_sfbl", spin(150), "150"},
        {"e_image", text("/水印/w \"1\".png"), "/水印/w \"1\".png"},
        // 文字水印
        {"rg_text", radio(0), "0"},
        {"e_x_t", spin(13), "13"},
        {"e_y_t", spin(14), "14"},
        {"e_text", text("青禾 a;b"), "青禾 a;b"},
        // lrc歌词
        {"rg_lrc", radio(10), "10"},
        {"e_x_l", spin(15), "15"},
        {"e_y_l", spin(16), "16"},
        // 蒙板
        {"ck_frame", check(true), "checked"},
        {"e_frame", text("/蒙板/m.png"), "/蒙板/m.png"},
        // 拍摄时间
        {"rg_time", radio(8), "8"},
        {"e_time_x", spin(17), "17"},
        {"e_time_y", spin(18), "18"},
        // 其他工具
        {"Edit1", text("12"), "12"},
        // Tagged controls start from their design values on every run.
        {"e_lrc", text("改过的样本"), "歌词字体"},
        {"e_time", text("改过的字体"), "拍摄时间字体"},
        {"Edit2", text("/v/a.mp4"), ""},
        {"Edit5", text("info"), ""},
    };
    {
        auto form = start();
        // A geometry that is neither the design size nor the widened 900 is set, so its exact
        // return after the restart can be checked.
        form->setGeometry(30, 40, 950, 620);
        for (const SettingChange &c : changes)
            c.change(form->findChild<QWidget *>(QString::fromLatin1(c.name)));
        // dt1 is tagged 1 like the fields above, so its changed time must not come back.
        form->dt1->setTime(QTime(0, 1, 2));
        // btn8's tool tip holds the last picture folder, and it is expected to survive the
        // restart.
        form->btn8->setToolTip(QStringLiteral("/照片/上次/"));
        form->close();
    }
    auto form = start();
    for (const SettingChange &c : changes)
        EXPECT_EQ(valueOf(form->findChild<QWidget *>(QString::fromLatin1(c.name))), QString::fromUtf8(c.restored))
            << c.name;
    EXPECT_EQ(form->dt1->time(), QTime(0, 0));
    EXPECT_EQ(form->btn8->toolTip(), QStringLiteral("/照片/上次/"));
    EXPECT_EQ(form->geometry().size(), QSize(950, 620));
    EXPECT_EQ(form->geometry().topLeft(), QPoint(30, 40));
}

TEST_F(MainWindowTest, OverlayFontsSurviveARestart)
{
    struct FontCase {
        const char *field;
        const char *family;
        int pixels;
        bool bold, italic, underline;
        QColor color;
    };
    const FontCase cases[] = {
        {"e_text", "隶书", 36, true, false, false, QColor(0, 0, 255)},
        {"e_lrc", "微软雅黑", 18, false, true, false, QColor(12, 200, 34)},
        {"e_time", "宋体", 11, false, false, true, QColor(255, 255, 255)},
    };
    {
        auto form = start();
        for (const FontCase &c : cases) {
            // SetFieldOverlayFont stores both a font and a colour per field. After the restart,
            // FieldOverlayFont must give back the family, pixel size, style flags and colour one
            // by one.
            auto *field = form->findChild<ButtonEdit *>(QString::fromLatin1(c.field));
            QFont font(QString::fromUtf8(c.family));
            font.setPixelSize(c.pixels);
            font.setBold(c.bold);
            font.setItalic(c.italic);
            font.setUnderline(c.underline);
            SetFieldOverlayFont(field, font, c.color);
        }
        form->close();
    }
    auto form = start();
    for (const FontCase &c : cases) {
        SCOPED_TRACE(c.field);
        auto *field = form->findChild<ButtonEdit *>(QString::fromLatin1(c.field));
        const OverlayFont kept = FieldOverlayFont(field);
        EXPECT_EQ(kept.font.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(kept.font.pixelSize(), c.pixels);
        EXPECT_EQ(kept.font.bold(), c.bold);
        EXPECT_EQ(kept.font.italic(), c.italic);
        EXPECT_EQ(kept.font.underline(), c.underline);
        EXPECT_EQ(kept.color, c.color);
    }
}

TEST_F(MainWindowTest, MissingOrBadFontTextsKeepTheDesignFonts)
{
    // design is built before the ini file exists, so its fonts and colours are the design values
    // that each field must keep.
    const TForm1 design;
    // One section has an empty font value and the other two have values this test treats as bad.
    // All three must be ignored rather than half applied.
    dir.write("QxPhotoreel.ini", "[e_text]\nfont=\n[e_lrc]\nfont=0000FF00FFFFFFE0\n"
                                 "[e_time]\nfont=0000FF00FFFFFFE0000C00600860000ZZ宋体\n");
    auto form = start();
    for (ButtonEdit *field : {form->e_text, form->e_lrc, form->e_time}) {
        auto *original = design.findChild<ButtonEdit *>(field->objectName());
        EXPECT_EQ(FieldOverlayFont(field).font, FieldOverlayFont(original).font) << field->objectName().toStdString();
        EXPECT_EQ(FieldOverlayFont(field).color, FieldOverlayFont(original).color);
    }
}

TEST_F(MainWindowTest, SettingsAreaHeightSurvivesARestart)
{
    int saved = 0;
    {
        auto form = start();
        form->resize(900, 700);
        QCoreApplication::processEvents();
        // The settings area is held by the splitter as its first pane, so setSizes keeps the total
        // and gives the first pane 210 pixels.
        auto *splitter = qobject_cast<QSplitter *>(form->SizePanel2->parentWidget());
        ASSERT_NE(splitter, nullptr);
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({210, sizes[0] + sizes[1] - 210});
        saved = form->SizePanel2->height();
        ASSERT_EQ(saved, 210);
        form->close();
    }
    auto form = start();
    // Events are processed so the restored splitter sizes are laid out before the height is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->SizePanel2->height(), saved);
}

TEST_F(MainWindowTest, StartUpTimerReportsAnEngineFailureAndRunsOnce)
{
    int installs = 0;
    TForm1 form;
    form.InstallEngine = [&] {
        ++installs;
        throw QxError(QStringLiteral("ffmpeg初始化失败!\r\nno library"));
    };
    form.show();
    // Here the real timer runs instead of a direct call. Events are processed in steps of at most
    // 5 ms with a 1 ms sleep between them, until a message is recorded or 1000 steps have passed.
    for (int i = 0; i < 1000 && TestDialogs().messages.isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // One more pass of events would let a timer that was still running install the engine again,
    // which installs == 1 rules out.
    QCoreApplication::processEvents();
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("ffmpeg初始化失败!\r\nno library")});
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.FormStateRestored());
    form.hide();
    // The step belongs to the first show only. Hiding and showing again must leave Timer1 stopped.
    form.show(); // showing again does not start the start-up step again
    EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(MainWindowTest, PastedLineBreaksStayOutOfTheFieldsSoEverythingIsSaved)
{
    {
        auto form = start();
        form->BitmapListBox->addItem("/p/a.jpg");
        // Text copied from several lines, or a path copied with its line end.
        struct Paste {
            QLineEdit *field;
            const char *clip;
        };
        // Each case pastes into a cleared field a text with "\r\n", "\n" or a lone "\r" in it.
        for (const Paste &p : {Paste{form->e_text, "第一行\r\n第二行\n"}, Paste{form->e_image, "/水印/w.png\n"},
                               Paste{form->Edit1, "15\r"}}) {
            p.field->clear();
            QApplication::clipboard()->setText(QString::fromUtf8(p.clip));
            p.field->paste();
        }
        form->close();
        // The close must raise no message, and the list file below must still be written.
        EXPECT_EQ(TestDialogs().messages, QStringList());
    }
    EXPECT_EQ(FileBytes(dir.file("imagelist.txt")), QByteArray("/p/a.jpg\n"));
    auto again = start();
    // After the restart, the inner line break has become one space and the trailing breaks are
    // gone. The same holds for the path and for "15\r".
    EXPECT_EQ(again->e_text->text(), QStringLiteral("第一行 第二行"));
    EXPECT_EQ(again->e_image->text(), QStringLiteral("/水印/w.png"));
    EXPECT_EQ(again->Edit1->text(), QStringLiteral("15"));
}

TEST_F(MainWindowTest, SettingsPagesAreNotCrushedWhenTheSettingsAreaIsAtItsSmallest)
{
    auto form = start();
    form->resize(900, 700);
    QCoreApplication::processEvents();
    // At first the whole page shows.
    const QWidget *firstPage = form->pgc1->widget(0)->findChild<QWidget *>(QStringLiteral("ts_parameters"));
    ASSERT_NE(firstPage, nullptr);
    EXPECT_GE(firstPage->height(), firstPage->minimumSizeHint().height());
    EXPECT_LE(firstPage->height(), form->pgc1->currentWidget()->height());

    auto *splitter = qobject_cast<QSplitter *>(form->SizePanel2->parentWidget());
    ASSERT_NE(splitter, nullptr);
    const QList<int> sizes = splitter->sizes();
    // Asking for a zero-height first pane pushes the settings area down to the smallest height the
    // splitter allows, which the ASSERT checks is its minimumHeight.
    splitter->setSizes({0, sizes[0] + sizes[1]});
    QCoreApplication::processEvents();
    ASSERT_EQ(form->SizePanel2->height(), form->SizePanel2->minimumHeight());
    for (int page = 0; page < form->pgc1->count(); ++page) {
        form->pgc1->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (const QWidget *control : form->pgc1->widget(page)->findChildren<QWidget *>()) {
            // The program's own controls; a control's inner parts follow it.
            if (!control->isVisibleTo(form.get()) || control->objectName().isEmpty() ||
                control->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            EXPECT_GE(control->height(), control->minimumSizeHint().height())
                << control->objectName().toStdString() << " on page " << page;
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << control->objectName().toStdString() << " on page " << page;
        }
    }
}

TEST_F(MainWindowTest, AfterAnEngineFailureAtStartThePictureListStillPreviews)
{
    // A real 40x30 image is written so the preview can load it and show its size.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString picture = dir.file("a.png");
    ASSERT_TRUE(image.save(picture));
    dir.write("imagelist.txt", (picture + '\n').toUtf8());
    TForm1 form;
    form.InstallEngine = [] { throw QxError(QStringLiteral("ffmpeg初始化失败!\r\nno library")); };
    form.show();
    EXPECT_THROW(form.Timer1Timer(), QxError);

    form.BitmapListBox->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal is emitted by hand, the way a mouse
    // click would send it.
    emit form.BitmapListBox->itemClicked(form.BitmapListBox->item(0));
    EXPECT_TRUE(form.Panel4->text().startsWith(QStringLiteral("共1个图像,当前第1个,图像大小:40*30")))
        << form.Panel4->text().toStdString();
    form.Panel4->clear();
    // Panel4 is cleared first, so new text proves that changing an overlay setting refreshes the
    // preview, even though the engine failed at start.
    form.e_x_t->setValue(33);
    EXPECT_FALSE(form.Panel4->text().isEmpty());
}

TEST_F(MainWindowTest, FileDialogsOpenWhereTheyWereLastConfirmedAlsoAfterARestart)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QDir().mkpath(dir.file("照片"));
    const QString picture = dir.file("照片/a.png");
    ASSERT_TRUE(image.save(picture));
    const QString sound = dir.write("音乐/s.mp3", "x");
    {
        auto form = start();
        // Answers are used in order: the picture-page add receives the picture, and the sound-page
        // add receives the sound.
        TestDialogs().openAnswers = {{picture}, {sound}};
        form->PageControl1->setCurrentIndex(0);
        form->btn_add->click();
        form->PageControl1->setCurrentIndex(1);
        form->btn_add->click();
        ASSERT_EQ(TestDialogs().fileRequests.size(), 2u);
        // With no saved folder, the first picture dialog opens in the home folder.
        EXPECT_EQ(TestDialogs().fileRequests[0].initialFolder, QDir::homePath());
        form->close();
    }
    // reset() drops the recorded requests and answers of the first run, so the request indices
    // below count only the second start.
    TestDialogs().reset();
    auto form = start();
    form->PageControl1->setCurrentIndex(0);
    form->btn_add->click();
    form->e_frame->buttonClicked(); // the same picture dialog
    form->PageControl1->setCurrentIndex(1);
    form->btn_add->click();
    const auto &requests = TestDialogs().fileRequests;
    ASSERT_EQ(requests.size(), 3u);
    // The picture add and e_frame's button share one picture dialog, so both open in the picture's
    // folder. The sound dialog opens in the sound's folder, each folder with a trailing separator.
    EXPECT_EQ(requests[0].initialFolder, dir.file("照片/"));
    EXPECT_EQ(requests[1].initialFolder, dir.file("照片/"));
    EXPECT_EQ(requests[2].initialFolder, dir.file("音乐/"));
    EXPECT_EQ(requests[2].name, QStringLiteral("dlgOpen1"));
}

TEST_F(MainWindowTest, ALargeOverlayFontLeavesItsFieldAsDesigned)
{
    struct Designed {
        int height;
        QSize hint;
        QRect button;
    };
    std::map<QString, Designed> designed;
    {
        auto form = start();
        form->resize(900, 700);
        for (ButtonEdit *field : {form->e_text, form->e_lrc, form->e_time}) {
            // The page index follows the field: e_text is on page 2, e_lrc on page 3 and e_time on
            // page 5. Each page is made current so its field is laid out before it is measured.
            form->pgc1->setCurrentWidget(form->pgc1->widget(field == form->e_text ? 2 : field == form->e_lrc ? 3 : 5));
            QCoreApplication::processEvents();
            // The height, size hint and button geometry are taken before any font is chosen, as
            // the reference for after the restart.
            designed[field->objectName()] = {field->height(), field->sizeHint(), field->button()->geometry()};
            // 48 points, as the font dialog gives it.
            QFont large(QStringLiteral("隶书"));
            large.setPixelSize(64);
            large.setBold(true);
            // The scripted font answer is used by the font dialog that the field's button opens.
            TestDialogs().fontAnswers = {{large, QColor(0, 0, 255)}};
            field->button()->click();
        }
        form->close();
    }
    auto form = start(); // and after a restart
    form->resize(900, 700);
    const int pageTextSize = QFontInfo(form->pgc1->widget(2)->font()).pixelSize();
    for (ButtonEdit *field : {form->e_text, form->e_lrc, form->e_time}) {
        SCOPED_TRACE(field->objectName().toStdString());
        form->pgc1->setCurrentWidget(form->pgc1->widget(field == form->e_text ? 2 : field == form->e_lrc ? 3 : 5));
        QCoreApplication::processEvents();
        const Designed &d = designed[field->objectName()];
        // The overlay keeps the full 64 pixels. The field itself takes only the family and bold
        // style at the page's text size, and the colour as its text colour, so its height, size
        // hint and button geometry stay as designed.
        EXPECT_EQ(FieldOverlayFont(field).font.pixelSize(), 64); // what the overlay is drawn in
        EXPECT_EQ(field->font().family(), QStringLiteral("隶书"));
        EXPECT_TRUE(field->font().bold());
        EXPECT_EQ(QFontInfo(field->font()).pixelSize(), pageTextSize);
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(0, 0, 255));
        EXPECT_EQ(field->height(), d.height);
        EXPECT_EQ(field->sizeHint().height(), d.hint.height());
        EXPECT_EQ(field->button()->geometry(), d.button);
    }
}
