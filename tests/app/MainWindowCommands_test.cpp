/*
 * Drives the main window through its buttons, menu actions and setting fields, then checks the
 * lists, status texts, preview and progress bar they leave behind. The fixture points the program
 * folder at a temporary directory and replaces the media probe with a table of durations. File,
 * folder, font and message dialogs are fed from scripted answers in TestDialogs, so no real dialog
 * opens. Pictures are real PNG files written into the temporary directory, while sound paths need
 * not exist because only the replaced probe looks at them.
 */
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/OverlayFontField.h"
#include "app/PreviewComposer.h"
#include "app/ShootingTime.h"

#include "common/StopFlag.h"
#include "platform/ButtonEdit.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "support/MainWindowTest.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QProgressBar>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Writes a w × h PNG filled with color whose top row is black, so a rotated file shows where its
// top went.
QByteArray png(int w, int h, const QColor &color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    for (int x = 0; x < w; ++x)
        image.setPixelColor(x, 0, Qt::black); // the top row tells the orientation
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QAction *menuAction(QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QString::fromLatin1(name));
}

class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window is built, so the window is constructed with the temporary
        // directory as its program folder.
        SetProgramFolderOverride(dir.path());
        // StopRequested is shared state that an earlier test may leave set; clearing it keeps the
        // tests independent.
        StopRequested = false;
        form = NewMainWindow();
        // Records every path it is asked about and fills Duration from durations, in microseconds.
        // An unknown path raises QxError, which is how a broken sound file is simulated.
        form->ProbeMedia = [this](const QString &path, TMultiMediaInfo &info) {
            probed << path;
            if (!durations.contains(path))
                throw QxError(QStringLiteral("文件不存在!\r\n") + path);
            info.Duration = durations.value(path);
        };
        form->ck_size->setChecked(false);
        form->show();
        form->Timer1Timer();
    }
    void TearDown() override
    {
        // The window is destroyed while the program-folder override still points at the temporary
        // directory.
        form.reset();
        SetProgramFolderOverride({});
    }

    QString picture(const QString &name, int w, int h, const QColor &color = Qt::darkCyan)
    {
        return dir.write(name, png(w, h, color));
    }

    TempDir dir;
    std::unique_ptr<TForm1> form;
    QMap<QString, qint64> durations; // sound file -> microseconds
    QStringList probed;
};

// Expected texts for the picture page (0) and the sound page (1). The two pages share the list
// buttons but keep separate lists, status panels and dialog filters.
struct PageCase {
    int page;
    const char *countText;     // after adding two
    const char *nothingChosen; // message when nothing is selected
    const char *clearedText;
};

const PageCase pageCases[] = {
    {0, "共2张图片", "请选择图片", "共0张图片"},
    {1, "共2个音频文件", "请选择声音文件", "共0个音频文件"},
};

} // namespace

TEST_F(MainWindowCommandsTest, AddDeleteMoveAndClearOnEitherPage)
{
    for (const PageCase &c : pageCases) {
        SCOPED_TRACE(c.page);
        TestDialogs().reset();
        form->PageControl1->setCurrentIndex(c.page);
        QListWidget *list = c.page == 0 ? form->BitmapListBox : form->lb_sound;
        QLabel *panel = c.page == 0 ? form->Panel4 : form->Panel5;
        list->clear();
        // Pictures must be readable: adding them shows the first.
        const QString b = c.page == 0 ? picture("x/b.png", 8, 6) : QStringLiteral("/x/b");
        const QString a = c.page == 0 ? picture("x/a.png", 8, 6) : QStringLiteral("/x/a");

        // Both files come from one multiple-selection answer and are appended in the order given.
        TestDialogs().openAnswers = {{b, a}};
        form->TotalSoundDuration = 7;
        form->btn_add->click();
        EXPECT_EQ(ListItems(list), QStringList({b, a}));
        EXPECT_EQ(panel->text(), QString::fromUtf8(c.countText));
        ASSERT_EQ(TestDialogs().fileRequests.size(), 1u);
        EXPECT_EQ(TestDialogs().fileRequests[0].filter,
                  c.page == 0 ? form->OpenPictureDialog1.filter : form->dlgOpen1.filter);
        EXPECT_TRUE(TestDialogs().fileRequests[0].multiple);
        // Adding sounds resets TotalSoundDuration to 0, so it is probed again; the picture page
        // leaves it at 7. Deleting and clearing below follow the same rule.
        EXPECT_EQ(form->TotalSoundDuration, c.page == 0 ? 7 : 0);

        // Commands that need a selection say so and change nothing.
        list->clearSelection();
        // With nothing selected, delete, move up and move down each show the same message and
        // leave the list unchanged.
        for (QToolButton *button : {form->b_del, form->btn5, form->btn6})
            button->click();
        EXPECT_EQ(TestDialogs().messages, QStringList(3, QString::fromUtf8(c.nothingChosen)));
        EXPECT_EQ(ListItems(list), QStringList({b, a}));

        list->item(1)->setSelected(true);
        form->btn6->click(); // the last stays last
        EXPECT_EQ(ListItems(list), QStringList({b, a}));
        form->btn5->click();
        EXPECT_EQ(ListItems(list), QStringList({a, b}));
        form->btn5->click(); // the first stays first
        EXPECT_EQ(ListItems(list), QStringList({a, b}));

        form->TotalSoundDuration = 7;
        form->b_del->click();
        EXPECT_EQ(ListItems(list), QStringList({b}));
        EXPECT_EQ(form->TotalSoundDuration, c.page == 0 ? 7 : 0);

        form->TotalSoundDuration = 7;
        form->btn1->click();
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(panel->text(), QString::fromUtf8(c.clearedText));
        EXPECT_EQ(form->TotalSoundDuration, c.page == 0 ? 7 : 0);
    }
}

TEST_F(MainWindowCommandsTest, ListCommandsDoNothingOnTheToolsPage)
{
    // Index 2 is the tools page. Every list command there, the folder search included, must return
    // without opening a dialog or changing the picture list.
    form->PageControl1->setCurrentIndex(2);
    form->BitmapListBox->addItem("/x/a");
    TestDialogs().openAnswers = {{"/x/b"}};
    TestDialogs().folderAnswers = {dir.path()};
    for (QToolButton *button : {form->btn_add, form->b_del, form->btn5, form->btn6, form->btn1, form->btn8})
        button->click();
    EXPECT_EQ(ListItems(form->BitmapListBox), QStringList({"/x/a"}));
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
    EXPECT_TRUE(TestDialogs().fileRequests.empty());
    EXPECT_TRUE(TestDialogs().folderRequests.empty());
}

TEST_F(MainWindowCommandsTest, AddFromAFolderAppendsMatchingFilesInSortedOrder)
{
    const QString root = dir.path() + "pics/";
    dir.write("pics/b.jpg", "x");
    dir.write("pics/a.PNG", "x");
    dir.write("pics/sub/c.jpeg", "x");
    dir.write("pics/notes.txt", "x");
    dir.write("pics/Thumbs.db", "x");
    dir.write("pics/~$d.jpg", "x");
    dir.write("music/2.mp3", "x");
    dir.write("music/1.wav", "x");
    dir.write("music/cover.jpg", "x");
    const QString kept = picture("kept/first.png", 8, 6);
    form->BitmapListBox->addItem(kept);
    dir.write("before/x", "");
    form->btn8->setToolTip(dir.path() + "before/");
    StopRequested = true; // left over from a stopped run: must not empty the search

    // While the search runs, the command cannot start again.
    bool enabledDuringSearch = true, runningDuringSearch = false;
    QString statusDuringSearch;
    // Fires from inside the search's own event processing, so it samples the window while the
    // search is still running.
    QTimer::singleShot(0, form.get(), [&] {
        enabledDuringSearch = form->btn8->isEnabled();
        runningDuringSearch = form->Running();
        statusDuringSearch = form->Panel1->text();
    });
    TestDialogs().folderAnswers = {root};
    form->btn8->click();

    // The picture search starts from the folder remembered in the button's tooltip.
    EXPECT_EQ(TestDialogs().folderRequests.at(0),
              std::make_pair(QStringLiteral("请选择图片所在路径"), dir.path() + "before/"));
    // Only picture extensions match, case-insensitively and in subfolders too. Thumbs.db,
    // notes.txt and the file starting with ~$ are skipped. Found files come sorted and are placed
    // after the entry already in the list.
    EXPECT_EQ(ListItems(form->BitmapListBox),
              QStringList({kept, root + "a.PNG", root + "b.jpg", root + "sub/c.jpeg"}));
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("共4张图片"));
    EXPECT_EQ(form->Panel1->text(), QStringLiteral("加载完毕!"));
    // The chosen folder replaces the remembered one.
    EXPECT_EQ(form->btn8->toolTip(), root);
    EXPECT_FALSE(enabledDuringSearch);
    EXPECT_TRUE(runningDuringSearch);
    EXPECT_EQ(statusDuringSearch, QStringLiteral("正在加载文件,请稍等......"));
    EXPECT_TRUE(form->btn8->isEnabled());
    EXPECT_FALSE(form->Running());

    // Sounds: their own title, no start folder, nothing remembered.
    form->PageControl1->setCurrentIndex(1);
    form->TotalSoundDuration = 9;
    TestDialogs().folderAnswers = {dir.path() + "music"};
    form->btn8->click();
    EXPECT_EQ(TestDialogs().folderRequests.at(1), std::make_pair(QStringLiteral("请选择声音文件所在路径"), QString()));
    // The sound search takes 1.wav and 2.mp3, sorted, but not cover.jpg, and it resets the cached
    // TotalSoundDuration.
    EXPECT_EQ(ListItems(form->lb_sound), QStringList({dir.path() + "music/1.wav", dir.path() + "music/2.mp3"}));
    EXPECT_EQ(form->Panel5->text(), QStringLiteral("共2个声音文件"));
    EXPECT_EQ(form->TotalSoundDuration, 0);
    // The picture folder remembered earlier is left alone.
    EXPECT_EQ(form->btn8->toolTip(), root);

    // A conversion that starts while the search runs keeps the list commands disabled.
    QTimer::singleShot(0, form.get(), [&] { form->EnableInterface(false); });
    TestDialogs().folderAnswers = {dir.path() + "music"};
    form->btn8->click();
    EXPECT_FALSE(form->btn8->isEnabled());
    // The same two sounds are found again and appended, so the list now holds four.
    EXPECT_EQ(form->lb_sound->count(), 4);
    form->EnableInterface(true);

    // A conversion that starts and ends while the search runs must not give
    // the search's button back before the search has ended.
    bool enabledAfterTheRunEnded = true;
    QTimer::singleShot(0, form.get(), [&] {
        form->EnableInterface(false);
        form->EnableInterface(true);
        enabledAfterTheRunEnded = form->btn8->isEnabled();
    });
    TestDialogs().folderAnswers = {dir.path() + "music"};
    form->btn8->click();
    // The run that ended inside the search does not re-enable the button; only the end of the
    // search does.
    EXPECT_FALSE(enabledAfterTheRunEnded);
    EXPECT_TRUE(form->btn8->isEnabled());
}

TEST_F(MainWindowCommandsTest, CancellingThePictureFolderForgetsTheRememberedOne)
{
    form->btn8->setToolTip(dir.path());
    form->Panel1->setText(QStringLiteral("就绪"));
    // No folder answer is scripted, and the scripted dialogs treat that as a cancel.
    form->btn8->click(); // no answer: cancelled
    EXPECT_EQ(form->btn8->toolTip(), QString());
    EXPECT_EQ(form->Panel1->text(), QStringLiteral("就绪"));
    EXPECT_EQ(form->BitmapListBox->count(), 0);
}

TEST_F(MainWindowCommandsTest, PictureMenuSetsFirstSelectsAllAndRotates)
{
    const QString a = picture("a.png", 40, 20);
    const QString b = picture("b.png", 30, 10);
    form->BitmapListBox->addItems({"/x/1", a, b});
    QAction *first = menuAction(form->pm2, "N11");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("设置为第1个"));

    // With nothing selected, the action only reports that a picture must be chosen.
    first->trigger();
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("请选择图片")});

    // The list now reads b, /x/1, a. b was both focused and selected, so it moved to the front and
    // stayed current.
    form->BitmapListBox->setCurrentRow(2); // selects b, the focused item
    first->trigger();
    EXPECT_EQ(ListItems(form->BitmapListBox), QStringList({b, "/x/1", a}));
    EXPECT_EQ(form->BitmapListBox->currentRow(), 0);

    menuAction(form->pm2, "N16")->trigger();
    EXPECT_EQ(form->BitmapListBox->selectedItems().size(), 3);

    // Rotating: every selected file in place, then the preview.
    form->BitmapListBox->clearSelection();
    // Rows 0 and 2 now hold b and a, and /x/1 is left unselected.
    form->BitmapListBox->item(0)->setSelected(true);
    form->BitmapListBox->item(2)->setSelected(true);
    struct Rotation {
        const char *action;
        const char *caption;
        QSize aSize;
    };
    // a starts at 40 × 20. Clockwise gives 20 × 40, counter-clockwise brings back 40 × 20, and 180
    // degrees keeps that size. Each action rewrites the selected files and refreshes the preview
    // status.
    for (const Rotation r : {Rotation{"N901", "顺时针旋转90度", QSize(20, 40)},
                             Rotation{"N902", "逆时针旋转90度", QSize(40, 20)},
                             Rotation{"N1801", "旋转180度", QSize(40, 20)}}) {
        QAction *action = menuAction(form->pm2, r.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(r.caption));
        form->Panel4->clear();
        action->trigger();
        EXPECT_EQ(QImage(a).size(), r.aSize) << r.action;
        EXPECT_TRUE(form->Panel4->text().startsWith(QStringLiteral("共3个图像,"))) << r.action;
    }
    // Clockwise then counter-clockwise, then 180: the top row is now the bottom row.
    const QImage turned(a);
    EXPECT_EQ(turned.pixelColor(5, turned.height() - 1), QColor(Qt::black));
    // b went through the same three turns, which leave it at 30 × 10 as before.
    EXPECT_EQ(QImage(b).size(), QSize(30, 10));

    form->BitmapListBox->clearSelection();
    TestDialogs().messages.clear();
    menuAction(form->pm2, "N901")->trigger();
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("请选择图片")});
}

TEST_F(MainWindowCommandsTest, ZoomMenuStepsAndShowsThePercent)
{
    form->BitmapListBox->addItem(picture("a.png", 400, 300));
    form->BitmapListBoxClick();
    struct Case {
        double from;
        const char *action;
        double to;
    };
    // Zoom in and zoom out move by 5 percent, and the limit is checked on the value before the
    // step. So 497 still goes to 502 but 500 stays, and 10 goes to 5 but 9 stays. N6 sets 100
    // whatever the current zoom.
    const Case cases[] = {
        {497, "N4", 502}, {500, "N4", 500}, {50, "N4", 55}, {10, "N5", 5},
        {9, "N5", 9},     {250, "N5", 245}, {33, "N6", 100},
    };
    for (const Case &c : cases) {
        form->ImgView1->setZoom(c.from);
        menuAction(form->pm1, c.action)->trigger();
        EXPECT_DOUBLE_EQ(form->ImgView1->zoom(), c.to) << c.action << " from " << c.from;
        // pnl5 shows the zoom with up to 15 significant digits followed by a percent sign.
        EXPECT_EQ(form->pnl5->text(), QString::number(c.to, 'g', 15) + "%");
    }
    menuAction(form->pm1, "N1")->trigger();
    EXPECT_DOUBLE_EQ(form->ImgView1->zoom(), form->ImgView1->fitZoom());
    EXPECT_EQ(form->pnl5->text(), QString::number(form->ImgView1->fitZoom(), 'g', 15) + "%");
    // The menu must list exactly these six actions, in this order.
    const QStringList captions = {"实际大小", "适合页面", "适合高度", "适合宽度", "放大", "缩小"};
    QStringList shown;
    for (QAction *action : form->pm1->actions())
        shown << action->text();
    EXPECT_EQ(shown, captions);
}

TEST_F(MainWindowCommandsTest, PickersFillTheFieldAndRefreshThePreview)
{
    form->BitmapListBox->addItem(picture("a.png", 40, 20));
    const QString mark = picture("mark.png", 8, 8, Qt::red);
    TestDialogs().openAnswers = {{mark}};
    // Picking a watermark picture fills the field and refreshes the preview status.
    form->e_image->button()->click();
    EXPECT_EQ(form->e_image->text(), mark);
    EXPECT_EQ(TestDialogs().fileRequests.at(0).filter, form->OpenPictureDialog1.filter);
    EXPECT_TRUE(form->Panel4->text().startsWith(QStringLiteral("共1个图像,")));

    // A double click on the field does the same; cancelling changes nothing.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // This second request finds no scripted answer left, so it acts as a cancel and the frame
    // field stays empty.
    QCoreApplication::sendEvent(form->e_frame, &click);
    EXPECT_EQ(TestDialogs().fileRequests.size(), 2u);
    EXPECT_EQ(form->e_frame->text(), QString());

    // Font fields: the dialog starts from the field's font and colour.
    for (ButtonEdit *field : {form->e_text, form->e_lrc, form->e_time}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QFont chosen(QStringLiteral("宋体"));
        chosen.setPixelSize(31);
        chosen.setItalic(true);
        const QFont before = FieldOverlayFont(field).font;
        const QColor beforeColor = FieldOverlayFont(field).color;
        TestDialogs().fontAnswers = {{chosen, QColor(10, 20, 30)}};
        form->Panel4->clear();
        field->button()->click();
        ASSERT_FALSE(TestDialogs().fontRequests.empty());
        EXPECT_EQ(TestDialogs().fontRequests.back().first, before);
        EXPECT_EQ(TestDialogs().fontRequests.back().second, beforeColor);
        EXPECT_EQ(FieldOverlayFont(field).font, chosen);
        EXPECT_EQ(FieldOverlayFont(field).color, QColor(10, 20, 30));
        EXPECT_FALSE(form->Panel4->text().isEmpty());

        form->Panel4->clear();
        field->button()->click(); // cancelled
        EXPECT_EQ(FieldOverlayFont(field).font, chosen);
        EXPECT_TRUE(form->Panel4->text().isEmpty());
    }
}

TEST_F(MainWindowCommandsTest, PreviewStatusCountsThePicturesTheSoundNeeds)
{
    const QString first = picture("first.png", 64, 48);
    const QString second = picture("second.png", 30, 60);
    form->BitmapListBox->addItems({first, second, picture("third.png", 10, 10)});
    struct Case {
        QList<qint64> sounds; // seconds
        const char *status;
    };
    // The needed count is the sound length divided by the picture delay. 40 + 22 = 62 seconds need
    // 31 pictures, which matches two seconds per picture. 61 seconds need 30, so the count rounds
    // down. Without sounds, the needed count is left out. The output size is the first picture's
    // 64 × 48.
    const Case cases[] = {
        {{40, 22}, "共3个图像,实际需要31个,当前第2个,图像大小:30*60 生成大小:64*48"},
        {{61}, "共3个图像,实际需要30个,当前第2个,图像大小:30*60 生成大小:64*48"},
        {{}, "共3个图像,当前第2个,图像大小:30*60 生成大小:64*48"},
    };
    for (const Case &c : cases) {
        form->lb_sound->clear();
        for (int i = 0; i < c.sounds.size(); ++i) {
            const QString sound = QStringLiteral("/s/%1.mp3").arg(i);
            // Probe durations are in microseconds.
            durations[sound] = c.sounds[i] * 1'000'000;
            form->lb_sound->addItem(sound);
        }
        // Zeroing the cached total makes the next preview probe the new sounds.
        form->TotalSoundDuration = 0;
        form->BitmapListBox->setCurrentRow(1);
        form->BitmapListBoxClick();
        EXPECT_EQ(form->Panel4->text(), QString::fromUtf8(c.status));
    }

    // The shown frame: the selected picture at the first picture's output size.
    EXPECT_EQ(form->ImgView1->bitmap().size(), QSize(64, 48));
    // The shown frame must equal what ComposePreview returns for the settings read from the
    // window: the selected picture drawn at the first picture's size.
    PreviewRequest request;
    request.picturePath = second;
    request.firstPicturePath = first;
    request.size.fitToScreen = false;
    request.overlays = ReadOverlaySettings(*form);
    EXPECT_EQ(form->ImgView1->bitmap(), ComposePreview(request).frame);
    // The time field's tooltip shows the selected picture's shooting time.
    EXPECT_EQ(form->e_time->toolTip(), GetShootingTime(second));
    EXPECT_DOUBLE_EQ(form->ImgView1->zoom(), form->ImgView1->fitZoom());
    EXPECT_EQ(form->pnl5->text(), QString::number(form->ImgView1->zoom(), 'g', 15) + "%");
}

TEST_F(MainWindowCommandsTest, BothPagesCountThePicturesTheSoundNeedsAtTheDelayShown)
{
    form->BitmapListBox->addItem(picture("a.png", 20, 20));
    durations["/s/a.mp3"] = 40'000'000;
    durations["/s/b.mp3"] = 22'000'000;
    const auto designed = form->ProbeMedia;
    // Wraps the fixture's probe so that every sound also reports audio.
    form->ProbeMedia = [designed](const QString &path, TMultiMediaInfo &info) {
        designed(path, info);
        info.HasAudio = true;
    };
    form->lb_sound->addItems({"/s/a.mp3", "/s/b.mp3"});
    form->TotalSoundDuration = 0;
    form->BitmapListBoxClick();
    form->lb_sound->setCurrentRow(1);
    form->lb_soundClick();
    EXPECT_TRUE(form->Panel4->text().contains("实际需要31个")) << form->Panel4->text().toStdString();
    EXPECT_TRUE(form->Panel5->text().contains("共需要31个图片,当前第2个")) << form->Panel5->text().toStdString();

    // Halving the delay to 1000 doubles the needed count to 62 on both pages at once.
    form->e_delay->setValue(1000);
    EXPECT_TRUE(form->Panel4->text().contains("实际需要62个")) << form->Panel4->text().toStdString();
    EXPECT_TRUE(form->Panel5->text().contains("共需要62个图片,当前第2个")) << form->Panel5->text().toStdString();

    // The summary follows the selected file when the list is rearranged.
    form->PageControl1->setCurrentIndex(1);
    // Moving the selected second sound up makes it the first, and the sound page's summary follows
    // that change.
    form->btn5->click();
    EXPECT_TRUE(form->Panel5->text().contains("共需要62个图片,当前第1个")) << form->Panel5->text().toStdString();

    // A count of files (after an add) is no summary and stays.
    TestDialogs().openAnswers = {{"/s/a.mp3"}};
    form->btn_add->click();
    // After an add, Panel5 holds the file count, and a later delay change does not replace it with
    // a summary.
    form->e_delay->setValue(2000);
    EXPECT_EQ(form->Panel5->text(), "共3个音频文件");
}

TEST_F(MainWindowCommandsTest, SoundDurationsAreProbedOnceUntilTheSoundListChanges)
{
    form->BitmapListBox->addItem(picture("a.png", 20, 20));
    durations["/s/a.mp3"] = 30'000'000;
    form->lb_sound->addItem("/s/a.mp3");
    form->TotalSoundDuration = 0;
    form->BitmapListBoxClick();
    // The second preview reuses the cached TotalSoundDuration, so the probe ran only once.
    form->BitmapListBoxClick();
    EXPECT_EQ(probed, QStringList({"/s/a.mp3"}));
    EXPECT_EQ(form->TotalSoundDuration, 30'000'000);

    // A file that fails to probe ends the preview; the sum so far stays.
    form->PageControl1->setCurrentIndex(1);
    TestDialogs().openAnswers = {{"/s/broken.mp3"}};
    form->btn_add->click();
    // Adding a sound clears the cached total.
    EXPECT_EQ(form->TotalSoundDuration, 0);
    // Probing broken.mp3 throws out of the preview. a.mp3 was summed before it, and the busy flag
    // and running state are reset on the way out.
    EXPECT_THROW(form->BitmapListBoxClick(), QxError);
    EXPECT_EQ(form->TotalSoundDuration, 30'000'000);
    EXPECT_FALSE(form->PreviewBusy);
    EXPECT_FALSE(form->Running());
}

TEST_F(MainWindowCommandsTest, PreviewDoesNothingWhileBusyOrWithBlankSettings)
{
    form->BitmapListBox->addItem(picture("a.png", 20, 20));
    // While a preview is already in progress, a new request returns without touching the status.
    form->PreviewBusy = true;
    form->Panel4->setText(QStringLiteral("x"));
    form->BitmapListBoxClick();
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("x"));
    form->PreviewBusy = false;

    // Emptying the spin box's text leaves that setting blank, which also stops the preview.
    form->e_x_t->findChild<QLineEdit *>()->clear();
    form->BitmapListBoxClick();
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("x"));

    form->e_x_t->setValue(12); // a setting change shows the preview
    EXPECT_TRUE(form->Panel4->text().startsWith(QStringLiteral("共1个图像,"))) << form->Panel4->text().toStdString();

    form->BitmapListBox->clear();
    form->BitmapListBoxClick();
    // With no pictures, the status keeps only the size label with nothing after it.
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("图像大小:"));
}

TEST_F(MainWindowCommandsTest, APictureThatFailsToLoadEndsThePreviewWithItsMessage)
{
    form->BitmapListBox->addItem(dir.file("gone.jpg"));
    try {
        form->BitmapListBoxClick();
        FAIL() << "no error";
    } catch (const QxError &e) {
        // The message is the missing-file text followed directly by the path, with no line break
        // between them.
        EXPECT_EQ(e.message(), QStringLiteral("文件不存在!") + dir.file("gone.jpg"));
    }
    EXPECT_FALSE(form->PreviewBusy);
    // The failing picture was still made current.
    EXPECT_EQ(form->BitmapListBox->currentRow(), 0);
}

TEST_F(MainWindowCommandsTest, SizePresetsFillTheSizeFields)
{
    const QString a = picture("a.png", 123, 45);
    form->BitmapListBox->addItem(a);
    TestDialogs().area = QRect(0, 0, 1000, 700);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        const char *item;
        const char *caption;
        QSize size;
    };
    // p1 takes the primary screen's size, N12 the work area the scripted dialogs report, N13 a
    // fixed 320 × 240, and N14 the size of the selected picture.
    const Case cases[] = {
        {"p1", "屏幕大小", screen},
        {"N12", "屏幕工作区域大小", QSize(1000, 700)},
        {"N13", "默认大小", QSize(320, 240)},
        {"N14", "当前图像大小", QSize(123, 45)},
    };
    for (const Case &c : cases) {
        form->e_w->setValue(11);
        form->e_h->setValue(12);
        form->BitmapListBox->setCurrentRow(0);
        QAction *action = menuAction(form->PopupMenu2, c.item);
        ASSERT_NE(action, nullptr) << c.item;
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        action->trigger();
        EXPECT_EQ(QSize(form->e_w->value(), form->e_h->value()), c.size) << c.item;
    }
    // The picture's size needs a selected picture.
    form->e_w->setValue(11);
    form->BitmapListBox->clearSelection();
    menuAction(form->PopupMenu2, "N14")->trigger();
    EXPECT_EQ(form->e_w->value(), 11);
}

TEST_F(MainWindowCommandsTest, APreviewWithNothingSelectedSelectsTheFirstPicture)
{
    const QString a = picture("a.png", 120, 40, Qt::red);
    const QString b = picture("b.png", 60, 90, Qt::blue);
    const QString c = picture("c.png", 50, 50, Qt::green);
    form->BitmapListBox->addItems({a, b, c});
    // The picture shown is removed: nothing is left selected.
    form->BitmapListBox->setCurrentRow(0);
    form->b_del->click();
    // The Current flag only moves the focus to row 1 without selecting it; after clearSelection,
    // nothing is selected.
    form->BitmapListBox->setCurrentRow(1, QItemSelectionModel::Current);
    form->BitmapListBox->clearSelection();
    // The preview then selects row 0, which holds b at 60 × 90, rather than the focused row.
    form->BitmapListBoxClick();
    EXPECT_TRUE(form->BitmapListBox->item(0)->isSelected());
    EXPECT_TRUE(form->Panel4->text().contains(QStringLiteral("当前第1个,图像大小:60*90"))) << form->Panel4->text().toStdString();
    // So the commands on the selected picture act on the one shown.
    menuAction(form->PopupMenu2, "N14")->trigger();
    EXPECT_EQ(QSize(form->e_w->value(), form->e_h->value()), QSize(60, 90));
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
}

TEST_F(MainWindowCommandsTest, PictureSizePresetLeavesTheSizeWhenThePictureCannotBeRead)
{
    // A broken JPEG header, a missing file and an empty file must each leave 333 × 222 unchanged.
    const char *const unreadable[] = {"corrupt.jpg", "missing.jpg", "empty.png"};
    dir.write("corrupt.jpg", QByteArray("\xFF\xD8 not really a picture"));
    dir.write("empty.png", QByteArray());
    for (const char *name : unreadable) {
        form->BitmapListBox->clear();
        form->e_w->setValue(333);
        form->e_h->setValue(222);
        form->BitmapListBox->addItem(dir.file(QString::fromLatin1(name)));
        form->BitmapListBox->setCurrentRow(0);
        menuAction(form->PopupMenu2, "N14")->trigger();
        EXPECT_EQ(QSize(form->e_w->value(), form->e_h->value()), QSize(333, 222)) << name;
    }
}

TEST_F(MainWindowCommandsTest, ClosingDuringTheFolderSearchStopsItAndClosesAfterwards)
{
    for (int i = 0; i < 20; ++i)
        dir.write(QStringLiteral("many/%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "x");
    bool closedDuringSearch = true;
    // Runs during the search. The close is put off, so the window must still be visible at this
    // point.
    QTimer::singleShot(0, form.get(), [&] {
        form->close();
        closedDuringSearch = !form->isVisible();
    });
    TestDialogs().folderAnswers = {dir.path() + "many"};
    form->btn8->click();
    EXPECT_FALSE(closedDuringSearch);
    // The close stops the search before all twenty files are added, yet the usual completion text
    // is still shown.
    EXPECT_LT(form->BitmapListBox->count(), 20); // the search stopped early
    EXPECT_EQ(form->Panel1->text(), QStringLiteral("加载完毕!"));
    // The postponed close happens once events are processed after the search.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

namespace {
// Colour at the centre of the frame the view holds. Because the test pictures are each a single
// colour, this tells which picture is shown.
QColor centreOf(const ImageView *view)
{
    const QImage &frame = view->bitmap();
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
}
} // namespace

TEST_F(MainWindowCommandsTest, ThePreviewFollowsAddingDeletingAndClearingPictures)
{
    const QString red = picture("red.png", 80, 60, Qt::red);
    const QString blue = picture("blue.png", 80, 60, Qt::blue);
    const QString green = picture("green.png", 80, 60, Qt::green);
    ASSERT_TRUE(form->ImgView1->bitmap().isNull());

    // Added to an empty list: the first is shown.
    TestDialogs().openAnswers = {{red, blue}, {green}};
    form->btn_add->click();
    ASSERT_FALSE(form->ImgView1->bitmap().isNull());
    EXPECT_EQ(centreOf(form->ImgView1), QColor(Qt::red));
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("共2张图片"));
    EXPECT_FALSE(form->pnl5->text().isEmpty());
    // Added behind it: it stays.
    form->btn_add->click();
    EXPECT_EQ(centreOf(form->ImgView1), QColor(Qt::red));
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("共3张图片"));

    // The picture on show removed: the one now first is shown.
    form->BitmapListBox->clearSelection();
    form->BitmapListBox->setCurrentRow(0);
    form->b_del->click();
    EXPECT_EQ(centreOf(form->ImgView1), QColor(Qt::blue));
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("共2张图片"));

    // Cleared: nothing shown, and a setting changed afterwards shows nothing either.
    form->btn1->click();
    EXPECT_TRUE(form->ImgView1->bitmap().isNull());
    EXPECT_TRUE(form->pnl5->text().isEmpty());
    EXPECT_EQ(form->Panel4->text(), QStringLiteral("共0张图片"));
    // A setting change after clearing must not bring a preview back.
    form->e_x_t->setValue(form->e_x_t->value() + 1);
    EXPECT_TRUE(form->ImgView1->bitmap().isNull());
}

TEST_F(MainWindowCommandsTest, APictureThatFailsToPreviewDoesNotLeaveTheOneBefore)
{
    const QString red = picture("red.png", 80, 60, Qt::red);
    const QString broken = dir.write("broken.png", "not a picture");
    form->BitmapListBox->addItems({red, broken});
    form->BitmapListBoxClick();
    ASSERT_FALSE(form->ImgView1->bitmap().isNull());
    form->BitmapListBox->setCurrentRow(1);
    EXPECT_THROW(form->BitmapListBoxClick(), QxError);
    // A failed preview clears the view rather than leaving red on show.
    EXPECT_TRUE(form->ImgView1->bitmap().isNull());
}

TEST_F(MainWindowCommandsTest, TypingAWatermarkTextRefreshesThePreviewAFewTimesASecond)
{
    form->BitmapListBox->addItem(picture("white.png", 240, 120, Qt::white));
    form->BitmapListBoxClick();
    const auto shown = [&] { return form->ImgView1->bitmap().cacheKey(); };
    const qint64 before = shown();

    // A single character does not refresh the preview at once; a timer brings the refresh later.
    form->e_text->insert(QStringLiteral("青"));
    EXPECT_EQ(shown(), before); // not at every key
    ASSERT_TRUE(WaitFor([&] { return shown() != before; }, 10000));

    // Two keys a tenth of a second apart for over a second.
    QElapsedTimer typing;
    typing.start();
    int refreshes = 0;
    qint64 last = shown();
    // Twelve keys 100 ms apart take about 1.2 s. The preview must refresh at least twice while
    // typing, and at most once per 250 ms plus one, which is about 5 times for 1200 ms.
    for (int i = 0; i < 12; ++i) {
        form->e_text->insert(QString(QChar(u'禾')));
        QElapsedTimer key;
        key.start();
        while (key.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (shown() != last) {
            ++refreshes;
            last = shown();
        }
    }
    EXPECT_GE(refreshes, 2); // while typing, not only after it
    EXPECT_LE(refreshes, typing.elapsed() / 250 + 1);

    // The last text typed is the one shown in the end.
    ASSERT_TRUE(WaitFor([&] { return !form->findChild<QTimer *>(QStringLiteral("TypingPreviewTimer"))->isActive(); }, 10000));
    QCoreApplication::processEvents();
    const QImage settled = form->ImgView1->bitmap();
    form->BitmapListBoxClick();
    EXPECT_EQ(form->ImgView1->bitmap(), settled);
}

TEST_F(MainWindowCommandsTest, TheProgressBarGivesTheFittedPreviewNoScrollBars)
{
    form->resize(900, 700);
    form->BitmapListBox->addItem(picture("tall.png", 300, 1600));
    form->BitmapListBoxClick();
    QCoreApplication::processEvents();
    const double fitted = form->ImgView1->zoom();
    // Showing the progress bar shrinks the view. The fitted 300 × 1600 picture is fitted again to
    // the smaller height without scroll bars, and pnl5 shows the new zoom.
    form->EnableInterface(false); // the progress bar shows below
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->pb->isVisible());
    EXPECT_LT(form->ImgView1->zoom(), fitted);
    EXPECT_DOUBLE_EQ(form->ImgView1->zoom(), form->ImgView1->fitZoom());
    EXPECT_FALSE(form->ImgView1->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form->ImgView1->verticalScrollBar()->isVisible());
    EXPECT_EQ(form->pnl5->text(), QString::number(form->ImgView1->zoom(), 'g', 15) + "%");
    form->EnableInterface(true);
}

TEST_F(MainWindowCommandsTest, TheProgressBarOfANewRunStartsEmpty)
{
    // Where the last merge or conversion left it.
    form->pb->setRange(0, 5000);
    form->pb->setValue(4900);
    // Hiding the bar and showing it again starts a new run, which resets its value from 4900 to 0.
    form->EnableInterface(true);
    form->EnableInterface(false);
    EXPECT_TRUE(form->pb->isVisible());
    EXPECT_EQ(form->pb->value(), 0);
    // A bar already on show (a stage of the same run) keeps its count.
    form->pb->setValue(2000);
    form->EnableInterface(false);
    EXPECT_EQ(form->pb->value(), 2000);
    form->EnableInterface(true);
}
