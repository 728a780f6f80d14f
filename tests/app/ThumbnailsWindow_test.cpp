/*
 * Drives the thumbnails window (TForm2) over a live main window (TForm1), with dialog answers
 * scripted through TestDialogs. Every list command must keep the main window's list and the grid's
 * slots in the same order, with the expected captions and selection. Rotation, deletion and EXIF
 * thumbnail updates must rewrite or remove the files on disk. The fixture points the program
 * folder at a temporary directory, stubs the engine install and media probe, and runs the main
 * window's timer by hand. open() fills the main list first and only then builds TForm2 from it.
 * ThumbnailCache and DecodeThumbnail are also tested alone: a changed file must be decoded again,
 * and pictures must fit a 128 x 96 box without being enlarged.
 */
#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailGrid.h"
#include "app/ThumbnailsWindow.h"

#include "platform/ExifJpegFixture.h"
#include "platform/ExifMetadata.h"
#include "platform/Folders.h"
#include "support/ErrorOf.h"
#include "support/ScriptedDialogs.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A picture whose top row is black, so its orientation can be told.
QImage marked(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fill has a lightness of (192 + 48) / 2 = 120, which keeps it above the threshold of 90
    // that the thumbnail checks use to tell it from the black row.
    image.fill(QColor(0x30, 0x90, 0xc0));
    for (int x = 0; x < w; ++x)
        image.setPixelColor(x, 0, Qt::black);
    return image;
}

// A 200-byte GIF whose 15000 x 14000 screen holds two 1 x 1 frames.
QByteArray giantScreenGif()
{
    // Writes v as two bytes, low byte first; the header's width and height are built this way.
    const auto word = [](int v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    QByteArray gif = "GIF89a" + word(15000) + word(14000) + QByteArray("\x80\x00\x00\x00\x00\x00\xff\x00\x00", 9);
    for (int i = 0; i < 2; ++i)
        gif += QByteArray("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8) + QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10) +
               QByteArray("\x02\x02\x44\x01\x00", 5);
    return gif + ';';
}

// Holds the expected captions of one slot, compared with the slot's top and bottom texts.
struct SlotText {
    const char *name; // file name inside the test folder
    const char *top;
    const char *bottom;
};

class ThumbnailsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The override is set before TForm1 is built, so the main window sees the temporary
        // directory as its program folder.
        SetProgramFolderOverride(dir.path());
        main = std::make_unique<TForm1>();
        // Both hooks are replaced with no-ops, so the main window starts without installing
        // anything or probing media.
        main->InstallEngine = [] {};
        main->ProbeMedia = [](const QString &, TMultiMediaInfo &) {};
        main->show();
        // Calls the timer handler directly so its startup work is done before any test body runs.
        main->Timer1Timer();
    }
    void TearDown() override
    {
        // thumbs is destroyed first because TForm2 was built from *main and must not outlive it.
        thumbs.reset();
        main.reset();
        // The override is cleared so that later tests see the default program folder.
        SetProgramFolderOverride({});
    }

    QString picture(const QString &name, int w = 40, int h = 30)
    {
        // mkpath creates folders such as sub/ first; save picks the format from the file suffix.
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(marked(w, h).save(path));
        return path;
    }

    // Opens the thumbnails window over the main list and runs its fill.
    void open(const QStringList &names)
    {
        // The names go into the main list before TForm2 exists, because the window is expected to
        // take its slots from that list.
        for (const QString &name : names)
            main->BitmapListBox->addItem(dir.file(name));
        thumbs = std::make_unique<TForm2>(*main);
        thumbs->show();
        // Runs the fill at once, so the slots and the selection are in place when open() returns.
        thumbs->Timer1Timer();
    }

    QStringList mainList() const
    {
        QStringList items;
        for (int i = 0; i < main->BitmapListBox->count(); ++i)
            items << main->BitmapListBox->item(i)->text();
        return items;
    }

    // Slot i shows list item i, with the captions expected.
    void expectSlots(const std::vector<SlotText> &expected)
    {
        const ThumbnailModel &grid = thumbs->gridModel();
        QStringList paths;
        for (const SlotText &s : expected)
            paths << dir.file(QString::fromUtf8(s.name));
        // Both the main list and the grid are compared with the same paths, so a command that
        // changes only one of them fails here.
        EXPECT_EQ(mainList(), paths);
        ASSERT_EQ(grid.count(), int(expected.size()));
        for (int i = 0; i < grid.count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(grid.slot(i).path, paths[i]);
            EXPECT_EQ(grid.slot(i).top, QString::fromUtf8(expected[size_t(i)].top));
            EXPECT_EQ(grid.slot(i).bottom, QString::fromUtf8(expected[size_t(i)].bottom));
        }
    }

    // An index of -1 clears the selection.
    void select(int index) { thumbs->ImgMView1->selectIndex(index); }

    TempDir dir;
    std::unique_ptr<TForm1> main;
    std::unique_ptr<TForm2> thumbs;
};

} // namespace

TEST_F(ThumbnailsWindowTest, DesignedControls)
{
    open({});
    EXPECT_EQ(thumbs->windowTitle(), QStringLiteral("缩略图查看"));
    const std::pair<const char *, const char *> hints[] = {
        {"btn3", "添加图片"}, {"btn4", "移除图片"}, {"btn5", "向上移动"}, {"btn6", "向下移动"}, {"btn8", "从目录添加图片"}};
    for (const auto &[name, hint] : hints)
        EXPECT_EQ(thumbs->findChild<QToolButton *>(name)->toolTip(), QString::fromUtf8(hint)) << name;
    EXPECT_EQ(thumbs->btn2->text(), QStringLiteral("清空列表"));
    EXPECT_EQ(thumbs->btn1->text(), QStringLiteral("退出"));
    QStringList menu;
    for (QAction *action : thumbs->pm2->actions())
        menu << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + ' ' + action->text());
    EXPECT_EQ(menu, QStringList({"N2 新增", "N1 移除", "N5 上移", "N4 下移", "-", "N11 设置为第1个",
                                 "N901 顺时针旋转90度", "N902 逆时针旋转90度", "N1801 旋转180度", "-",
                                 "ge1 缩略图更新", "-", "N6 删除图片"}));
    for (const char *name : {"pnl1", "ImgMView1", "SizePanel1", "ImgView1", "pnl2", "pb1", "Timer1"})
        EXPECT_NE(thumbs->findChild<QObject *>(name), nullptr) << name;
    EXPECT_EQ(thumbs->dlgOpenPic1.filter, main->OpenPictureDialog1.filter);
    EXPECT_EQ(thumbs->dlgOpenPic1.name, QStringLiteral("dlgOpenPic1"));
    EXPECT_TRUE(thumbs->dlgOpenPic1.multiple);

    // An empty list: no slot, nothing selected, no progress shown; the fill
    // spreads the window over the work area.
    EXPECT_EQ(thumbs->gridModel().count(), 0);
    EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), -1);
    EXPECT_TRUE(thumbs->pb1->isHidden());
    // The whole frame, decorations included, must match the work area that TestDialogs reports.
    EXPECT_EQ(thumbs->frameGeometry(), TestDialogs().area); // its frame included
}

TEST_F(ThumbnailsWindowTest, FillsTheWorkAreaBesideAPanel)
{
    // A desktop panel along the top: the window starts below it, not under it.
    TestDialogs().area = QRect(0, 32, 1024, 700);
    // The area is set before open() because the window is placed during its fill.
    open({});
    EXPECT_EQ(thumbs->frameGeometry(), TestDialogs().area);
}

TEST_F(ThumbnailsWindowTest, EveryListOperationKeepsGridAndListInStep)
{
    for (const char *name : {"a.jpg", "b.png", "c.JPG", "d.jpg", "e.png", "sub/f.jpg", "sub/g.bmp"})
        picture(QString::fromUtf8(name));
    // The text file sits beside the pictures in sub, and the folder step later expects it to be
    // skipped.
    dir.write(QStringLiteral("sub/notes.txt"), "not a picture");
    open({"a.jpg", "b.png", "c.JPG"});
    // Items present at opening get their 1-based position on top and the lower-cased file name
    // below, so c.JPG shows as c.jpg.
    expectSlots({{"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"}});
    EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), 0);
    EXPECT_TRUE(thumbs->pb1->isHidden());

    // Each step has a label, an action, the slots expected afterwards, and the selected index
    // expected afterwards.
    struct Step {
        const char *what;
        std::function<void()> act;
        std::vector<SlotText> expected;
        int selected;
    };
    const std::vector<Step> steps = {
        {"add two",
         [&] {
             // One dialog answer holding two files. The added slots get an empty top caption and
             // "position.name" below (4.d.jpg, 5.e.png), and the selection stays on slot 0.
             TestDialogs().openAnswers = {{dir.file("d.jpg"), dir.file("e.png")}};
             thumbs->btn3->click();
         },
         {{"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"}, {"d.jpg", "", "4.d.jpg"},
          {"e.png", "", "5.e.png"}},
         0},
        {"move the last up",
         [&] {
             // Slot 4 moved up swaps with slot 3, and the selection follows it to 3. Captions
             // travel with their pictures, so e.png keeps 5.e.png.
             select(4);
             thumbs->btn5->click();
         },
         {{"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"}, {"e.png", "", "5.e.png"},
          {"d.jpg", "", "4.d.jpg"}},
         3},
        {"set as first", [&] { thumbs->N11->trigger(); },
         {{"e.png", "", "5.e.png"}, {"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"},
          {"d.jpg", "", "4.d.jpg"}},
         0},
        {"the first moves neither up nor to the front",
         [&] {
             // With slot 0 selected, neither "up" nor "set as first" changes the order, and
             // neither raises a message.
             thumbs->N5->trigger();
             thumbs->N11->trigger();
         },
         {{"e.png", "", "5.e.png"}, {"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"},
          {"d.jpg", "", "4.d.jpg"}},
         0},
        {"the last does not move down",
         [&] {
             select(4);
             // "Down" on the last slot keeps both the order and the selection at 4.
             thumbs->btn6->click();
         },
         {{"e.png", "", "5.e.png"}, {"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"},
          {"d.jpg", "", "4.d.jpg"}},
         4},
        {"move down",
         [&] {
             select(1);
             // Slot 1 moved down swaps with slot 2, and the selection follows to 2.
             thumbs->N4->trigger();
         },
         {{"e.png", "", "5.e.png"}, {"b.png", "2", "b.png"}, {"a.jpg", "1", "a.jpg"}, {"c.JPG", "3", "c.jpg"},
          {"d.jpg", "", "4.d.jpg"}},
         2},
        {"remove", [&] { thumbs->btn4->click(); },
         {{"e.png", "", "5.e.png"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"}, {"d.jpg", "", "4.d.jpg"}}, 2},
        {"remove the last",
         [&] {
             select(3);
             // Removing the last slot, 3, moves the selection to the new last slot, 2. The earlier
             // remove at 2 kept index 2, which then pointed at the next picture.
             thumbs->N1->trigger();
         },
         {{"e.png", "", "5.e.png"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"}}, 2},
        {"add a folder",
         [&] {
             TestDialogs().folderAnswers = {dir.file("sub")};
             // Only f.jpg and g.bmp are appended, numbered 4 and 5 after the three remaining
             // slots. The selection stays at 2, and the button's hint becomes the folder with a
             // trailing slash.
             thumbs->btn8->click();
         },
         {{"e.png", "", "5.e.png"}, {"b.png", "2", "b.png"}, {"c.JPG", "3", "c.jpg"}, {"sub/f.jpg", "", "4.f.jpg"},
          {"sub/g.bmp", "", "5.g.bmp"}},
         2},
        {"clear", [&] { thumbs->btn2->click(); }, {}, -1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        expectSlots(step.expected);
        EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), step.selected);
        // The progress bar must be hidden again after every step.
        EXPECT_TRUE(thumbs->pb1->isHidden());
    }
    // None of the steps may show a message.
    EXPECT_TRUE(TestDialogs().messages.isEmpty()) << TestDialogs().messages.join('|').toStdString();
    // After the final clear, the main window's status line shows a count of zero.
    EXPECT_EQ(main->Panel1->text(), QStringLiteral("共0张图片"));
    EXPECT_EQ(thumbs->btn8->toolTip(), dir.file("sub/"));
    ASSERT_EQ(TestDialogs().folderRequests.size(), 1u);
    // Exactly one folder dialog was asked for, with the expected prompt.
    EXPECT_EQ(TestDialogs().folderRequests[0].first, QStringLiteral("请选择图片所在路径"));
}

TEST_F(ThumbnailsWindowTest, AddingWritesTheCountOnTheStatusLine)
{
    picture("a.jpg");
    open({});
    TestDialogs().openAnswers = {{dir.file("a.jpg")}};
    thumbs->N2->trigger();
    EXPECT_EQ(main->Panel1->text(), QStringLiteral("共1张图片"));
    // A cancelled dialog adds nothing; a cancelled folder dialog keeps the hint.
    thumbs->N2->trigger();
    thumbs->btn8->click();
    expectSlots({{"a.jpg", "", "1.a.jpg"}});
    EXPECT_EQ(thumbs->btn8->toolTip(), QStringLiteral("从目录添加图片"));
}

TEST_F(ThumbnailsWindowTest, CommandsWithoutSelectionSaySoAndChangeNothing)
{
    picture("a.jpg");
    picture("b.png");
    open({"a.jpg", "b.png"});
    select(-1);
    const QByteArray before = FileBytes(dir.file("a.jpg"));
    // A yes answer is queued so that a delete would go ahead if it asked, yet no question is
    // expected at all.
    TestDialogs().questionAnswers = {true};
    const std::vector<QAction *> actions = {thumbs->N1, thumbs->N5,    thumbs->N4,  thumbs->N11, thumbs->N901,
                                            thumbs->N902, thumbs->N1801, thumbs->ge1, thumbs->N6};
    for (QAction *action : actions)
        action->trigger();
    for (QToolButton *button : {thumbs->btn4, thumbs->btn5, thumbs->btn6})
        button->click();
    // Nine menu actions and three buttons give twelve copies of the same message.
    EXPECT_EQ(TestDialogs().messages, QStringList(int(actions.size()) + 3, QStringLiteral("请选择图片")));
    EXPECT_TRUE(TestDialogs().questions.isEmpty());
    expectSlots({{"a.jpg", "1", "a.jpg"}, {"b.png", "2", "b.png"}});
    // The file bytes are unchanged, so no rotation or thumbnail update touched the file.
    EXPECT_EQ(FileBytes(dir.file("a.jpg")), before);
}

TEST_F(ThumbnailsWindowTest, RemovingTheOnlySlotLeavesNothingSelected)
{
    picture("a.jpg");
    open({"a.jpg"});
    thumbs->btn4->click();
    expectSlots({});
    EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), -1);
    // With nothing selected, the preview holds no picture.
    EXPECT_TRUE(thumbs->ImgView1->bitmap().isNull());
}

TEST_F(ThumbnailsWindowTest, SelectingShowsThePictureInThePreview)
{
    picture("a.jpg", 40, 30);
    picture("b.png", 24, 60);
    dir.write(QStringLiteral("broken.png"), "not a picture");
    open({"a.jpg", "b.png", "broken.png"});
    // The first slot is selected at opening, so the preview already shows its 40 x 30 picture.
    EXPECT_EQ(thumbs->ImgView1->bitmap().size(), QSize(40, 30));
    select(1);
    EXPECT_EQ(thumbs->ImgView1->bitmap().size(), QSize(24, 60));
    select(2);
    // A file that cannot be decoded leaves the preview empty rather than showing the previous
    // picture.
    EXPECT_TRUE(thumbs->ImgView1->bitmap().isNull());
}

TEST_F(ThumbnailsWindowTest, RotationRewritesTheFileAndRefreshesItsSlot)
{
    picture("a.png", 40, 20);
    picture("b.png", 40, 20);
    picture("c.png", 40, 20);
    open({"a.png", "b.png", "c.png"});
    ThumbnailCache &cache = thumbs->gridModel().cache();
    QImage thumbnail;
    // The cache decodes in the background and reports Pending until the thumbnail is Ready, so
    // this waits for b.png's first thumbnail before any rotation.
    ASSERT_TRUE(WaitFor([&] { return cache.thumbnail(dir.file("b.png"), thumbnail) == ThumbnailCache::State::Ready; }));
    EXPECT_EQ(thumbnail.size(), QSize(40, 20));

    struct Case {
        QAction *action;
        QSize size;
        QPoint black; // a pixel of the former top row
    };
    // The rotations build on each other. The 40 x 20 start with a black row y = 0 turned clockwise
    // is 20 x 40 with the black column at x = 19. Turning it back gives 40 x 20 with black at y =
    // 0, and a half turn then puts the black row at y = 19.
    const Case cases[] = {{thumbs->N901, {20, 40}, {19, 20}},
                          {thumbs->N902, {40, 20}, {20, 0}},
                          {thumbs->N1801, {40, 20}, {20, 19}}};
    select(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        c.action->trigger();
        const QImage file(dir.file("b.png"));
        ASSERT_EQ(file.size(), c.size);
        EXPECT_EQ(file.pixelColor(c.black), QColor(Qt::black));
        // Only the rotated slot changes its captions, to an empty top and "2.b.png"; its
        // neighbours keep theirs.
        expectSlots({{"a.png", "1", "a.png"}, {"b.png", "", "2.b.png"}, {"c.png", "3", "c.png"}});
        EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), 1);
        EXPECT_EQ(thumbs->ImgView1->bitmap().size(), c.size);
        // The slot's thumbnail is decoded again from the new file, even
        // though the rotation kept the file's time.
        ASSERT_TRUE(
            WaitFor([&] { return cache.thumbnail(dir.file("b.png"), thumbnail) == ThumbnailCache::State::Ready; }));
        EXPECT_EQ(thumbnail.size(), c.size);
    }
}

TEST_F(ThumbnailsWindowTest, DeleteRemovesTheFileAndBothEntries)
{
    picture("a.jpg");
    picture("b.jpg");
    picture("c.jpg");
    // A folder named like a picture, so deleting it as a file is expected to fail.
    QDir().mkpath(dir.file("folder.jpg"));
    open({"a.jpg", "b.jpg", "folder.jpg", "c.jpg"});

    // Cancelled: nothing happens.
    select(1);
    // No answer is queued, so the question counts as declined.
    thumbs->N6->trigger();
    EXPECT_EQ(TestDialogs().questions, QStringList{QStringLiteral("确实要删除图片?")});
    EXPECT_TRUE(QFile::exists(dir.file("b.jpg")));
    expectSlots({{"a.jpg", "1", "a.jpg"}, {"b.jpg", "2", "b.jpg"}, {"folder.jpg", "3", "folder.jpg"},
                 {"c.jpg", "4", "c.jpg"}});

    TestDialogs().questionAnswers = {true};
    thumbs->N6->trigger();
    EXPECT_FALSE(QFile::exists(dir.file("b.jpg")));
    // The remaining slots keep their captions, and the selection stays at 1, which now holds
    // folder.jpg.
    expectSlots({{"a.jpg", "1", "a.jpg"}, {"folder.jpg", "3", "folder.jpg"}, {"c.jpg", "4", "c.jpg"}});
    EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), 1);

    // Not a regular file: reported, nothing removed.
    TestDialogs().questionAnswers = {true};
    thumbs->N6->trigger();
    // The failure message ends with CR LF and the path, and both lists stay as they were.
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("文件删除失败\r\n") + dir.file("folder.jpg")});
    EXPECT_TRUE(QFileInfo(dir.file("folder.jpg")).isDir());
    expectSlots({{"a.jpg", "1", "a.jpg"}, {"folder.jpg", "3", "folder.jpg"}, {"c.jpg", "4", "c.jpg"}});

    // The last one: the one before it is selected.
    select(2);
    TestDialogs().questionAnswers = {true};
    // c.jpg is the last slot, so after it goes the selection moves back to index 1.
    thumbs->N6->trigger();
    EXPECT_FALSE(QFile::exists(dir.file("c.jpg")));
    expectSlots({{"a.jpg", "1", "a.jpg"}, {"folder.jpg", "3", "folder.jpg"}});
    EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), 1);

    // A file already gone from the disk leaves the lists without a word.
    ASSERT_TRUE(QFile::remove(dir.file("a.jpg")));
    select(0);
    TestDialogs().messages.clear();
    TestDialogs().questionAnswers = {true};
    // The file is already gone from disk, yet both entries are still removed and no message is
    // shown.
    thumbs->N6->trigger();
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
    expectSlots({{"folder.jpg", "3", "folder.jpg"}});
}

TEST_F(ThumbnailsWindowTest, ThumbnailUpdateRebuildsTheExifThumbnail)
{
    const QImage photo = marked(320, 200);
    const QString withThumb = dir.write(QStringLiteral("thumb.jpg"),
                                        JpegWithExif(photo, "2020:01:02 03:04:05", 6, QImage(8, 8, QImage::Format_RGB32)));
    // Same photo and date as thumb.jpg, but with a null image, so the file carries no embedded
    // thumbnail.
    const QString without = dir.write(QStringLiteral("plain.jpg"), JpegWithExif(photo, "2020:01:02 03:04:05", 6, QImage()));
    open({"thumb.jpg", "plain.jpg"});

    select(1);
    const QByteArray plainBefore = FileBytes(without);
    thumbs->ge1->trigger();
    // Without an embedded thumbnail the update only reports that fact, leaving the file bytes and
    // the captions unchanged.
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("图片中没有缩略图")});
    EXPECT_EQ(FileBytes(without), plainBefore);
    expectSlots({{"thumb.jpg", "1", "thumb.jpg"}, {"plain.jpg", "2", "plain.jpg"}});

    // Clears the messages recorded so far, so the next check sees only the success message.
    TestDialogs().reset();
    select(0);
    thumbs->ge1->trigger();
    EXPECT_EQ(TestDialogs().messages, QStringList{QStringLiteral("更新成功!")});
    const ExifMetadata exif = ExifMetadata::fromJpeg(FileBytes(withThumb));
    EXPECT_EQ(exif.orientation(), 1);
    // The rebuilt thumbnail is 160 x 100, half of 320 x 200 each way. The date is kept and the
    // main picture's size is unchanged.
    EXPECT_EQ(exif.thumbnailImage().size(), QSize(160, 100));
    EXPECT_EQ(exif.dateTime(), QStringLiteral("2020:01:02 03:04:05"));
    EXPECT_EQ(QImageReader(withThumb).size(), QSize(320, 200));
    // The updated slot gets the changed-item captions, and the selection stays on it.
    expectSlots({{"thumb.jpg", "", "1.thumb.jpg"}, {"plain.jpg", "2", "plain.jpg"}});
    EXPECT_EQ(thumbs->ImgMView1->selectedIndex(), 0);
}

TEST_F(ThumbnailsWindowTest, MainWindowButtonOpensTheWindowWithItsFolderHint)
{
    main->btn8->setToolTip(dir.path());
    TestDialogs().folderAnswers = {dir.file("pics")};
    // The checks after the click expect the window already closed, so it is driven from a
    // zero-delay timer that fires inside the event loop the click runs.
    QTimer::singleShot(0, [&] {
        auto *window = main->findChild<TForm2 *>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->btn8->toolTip(), dir.path());
        window->btn8->click();
        window->btn1->click();
    });
    picture("pics/a.png", 40, 20);
    main->btn7->click();
    // The folder chosen in the thumbnails window comes back to the main window's hint, with a
    // trailing slash.
    EXPECT_EQ(main->btn8->toolTip(), dir.file("pics/"));
    EXPECT_EQ(main->findChild<TForm2 *>(), nullptr);
    // The main window shows what the thumbnails window left in its list.
    EXPECT_EQ(mainList(), QStringList{dir.file("pics/a.png")});
    EXPECT_EQ(main->Panel4->text(), QStringLiteral("共1张图片"));
    EXPECT_FALSE(main->ImgView1->bitmap().isNull());
}

TEST(ThumbnailCache, AChangedFileGetsANewThumbnailWithoutBeingForgotten)
{
    TempDir dir;
    // Thumbnails are fitted into a 128 x 96 box.
    ThumbnailCache cache(QSize(128, 96));
    const QString path = dir.file("p.bmp");
    // Start lies an hour back, so every step's time (0, 10 or 20 seconds later) is still in the
    // past.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    // Each step rewrites the file; its modification time or its length (or
    // both) tells the new version from the one whose thumbnail is cached.
    const struct {
        const char *change;
        QSize size;
        QRgb colour;
        int secondsLater;
    } steps[] = {
        {"first version", {40, 30}, qRgb(255, 0, 0), 0},
        {"same length, later time", {40, 30}, qRgb(0, 0, 255), 10},
        {"other length, same time", {20, 40}, qRgb(0, 255, 0), 10},
        {"other length, later time", {60, 20}, qRgb(255, 255, 0), 20},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.change);
        QImage picture(step.size, QImage::Format_RGB32);
        picture.fill(step.colour);
        ASSERT_TRUE(picture.save(path, "BMP"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The modification time is set after saving, because saving the picture changes it.
        ASSERT_TRUE(file.setFileTime(start.addSecs(step.secondsLater), QFileDevice::FileModificationTime));
        file.close();

        QImage thumbnail;
        // Each new version is Pending at first even though an older thumbnail of the path is
        // cached, then Ready with the new size and colour.
        EXPECT_EQ(cache.thumbnail(path, thumbnail), ThumbnailCache::State::Pending);
        ASSERT_TRUE(WaitFor([&] { return cache.thumbnail(path, thumbnail) == ThumbnailCache::State::Ready; }));
        EXPECT_EQ(thumbnail.size(), step.size);
        EXPECT_EQ(thumbnail.pixel(0, 0), step.colour);
    }
}

TEST(DecodeThumbnail, FitsTheBoxAndKeepsSmallPictures)
{
    TempDir dir;
    const struct {
        const char *name;
        QSize size;
        QSize expected;
    } cases[] = {
        {"big.jpg", {1600, 1200}, {128, 96}}, {"tall.png", {300, 900}, {32, 96}}, {"small.bmp", {50, 20}, {50, 20}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(c.name);
        // The top third black: it stays dark however far the picture shrinks.
        QImage picture = marked(c.size.width(), c.size.height());
        for (int y = 0; y < c.size.height() / 3; ++y)
            std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)), c.size.width(), qRgb(0, 0, 0));
        ASSERT_TRUE(picture.save(path));
        // For 1600 x 1200 both ratios are 0.08, giving 128 x 96. For 300 x 900 the height decides:
        // 96 / 900 of 300 is 32, giving 32 x 96. 50 x 20 already fits and is not enlarged.
        const QImage thumbnail = DecodeThumbnail(path, QSize(128, 96));
        ASSERT_EQ(thumbnail.size(), c.expected);
        // The middle of the top row must stay dark and the bottom row light, so the picture was
        // neither flipped nor rotated.
        EXPECT_LT(thumbnail.pixelColor(thumbnail.width() / 2, 0).lightness(), 90);
        EXPECT_GT(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() - 1).lightness(), 90);
    }
    // Both unreadable bytes and a missing file give a null image rather than an error.
    EXPECT_TRUE(DecodeThumbnail(dir.write("bad.jpg", "nothing"), QSize(128, 96)).isNull());
    EXPECT_TRUE(DecodeThumbnail(dir.file("missing.jpg"), QSize(128, 96)).isNull());
    // Refused from its header, as a giant photograph is, before gigabytes
    // are taken for its screen.
    EXPECT_TRUE(DecodeThumbnail(dir.write("giant.gif", giantScreenGif()), QSize(128, 96)).isNull());
}
