// A named pipe in the picture list: every command that reads a picture
// refuses it at once instead of waiting for a writer that never comes.

#include "app/MainWindow.h"
#include "app/ShootingTime.h"

#include "common/StopFlag.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "support/Fifo.h"
#include "support/MainWindowTest.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Builds a main window in a fresh temporary program folder for each test, puts a named pipe made
// by FifoGuard into BitmapListBox, and drives one picture-reading command at a time: the preview
// click, a size change with a size preset, the rotate action and GetShootingTime. Commands that
// raise are run through errorOf, which turns a std::exception into its message so the test can
// check that the message ends with the pipe's path. Each test ends by checking that the guard was
// never released, which is how a command waiting on the pipe would show.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the action and returns ExceptionMessage of any std::exception it throws, or an empty
// QString when it returns normally; exceptions of other types are not caught here and reach the
// test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return ExceptionMessage(e);
    }
    return QString();
}

class NamedPipePictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the program's own files at the temporary folder before the window is made, so its
        // settings and lists are read and written there.
        SetProgramFolderOverride(dir.path());
        StopRequested = false;
        form = NewMainWindow();
        form->ck_size->setChecked(false);
        form->show();
        form->Timer1Timer();
        // Reset only after construction and the first Timer1Timer call, so each test body starts
        // from an empty scripted-dialog state.
        TestDialogs().reset();
    }
    void TearDown() override
    {
        // The window is destroyed while the folder override still points at the temporary folder.
        form.reset();
        SetProgramFolderOverride({});
    }

    QAction *action(QMenu *menu, const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); }

    TempDir dir;
    // Initialised from dir, which is declared above it and so is constructed first.
    QString fifo = dir.file("pipe.jpg");
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(NamedPipePictures, ThePreviewOfThePipeSaysItCannotBeRead)
{
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    form->BitmapListBox->addItem(fifo);
    form->BitmapListBox->setCurrentRow(0);
    const QString error = errorOf([&] { form->BitmapListBoxClick(); });
    EXPECT_TRUE(error.endsWith(fifo)) << error.toStdString();
    EXPECT_FALSE(guard.released());
}

TEST_F(NamedPipePictures, APipeAsTheFirstPictureLeavesThePreviewOfAnother)
{
    // The preview sizes every frame from the first picture.
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    // The pipe stays in row 0 while row 1 is current, so only the first-picture sizing step can
    // reach it; the error is ignored and only the non-blocking check matters.
    form->BitmapListBox->addItems({fifo, dir.write("b.png", png(40, 30))});
    form->BitmapListBox->setCurrentRow(1);
    errorOf([&] { form->BitmapListBoxClick(); });
    EXPECT_FALSE(guard.released());
}

TEST_F(NamedPipePictures, TheSizePresetOfThePipeLeavesTheSize)
{
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    form->BitmapListBox->addItem(fifo);
    form->BitmapListBox->setCurrentRow(0);
    // A size change shows the preview, which names the pipe.
    errorOf([&] { form->e_w->setValue(333); });
    errorOf([&] { form->e_h->setValue(222); });
    // With the pipe as the current picture, the preset has no picture size to give, so the width
    // and height must stay at 333 × 222.
    errorOf([&] { action(form->PopupMenu2, "N14")->trigger(); });
    EXPECT_EQ(QSize(form->e_w->value(), form->e_h->value()), QSize(333, 222));
    EXPECT_FALSE(guard.released());
}

TEST_F(NamedPipePictures, RotatingThePipeFailsNamingIt)
{
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    form->BitmapListBox->addItem(fifo);
    // Rotation acts on the selected items, so the row is selected rather than made current.
    form->BitmapListBox->item(0)->setSelected(true);
    const QString error = errorOf([&] { action(form->pm2, "N901")->trigger(); });
    EXPECT_TRUE(error.endsWith(fifo)) << error.toStdString();
    EXPECT_FALSE(guard.released());
}

TEST_F(NamedPipePictures, ThePipeHasNoShootingTime)
{
    FifoGuard guard(fifo);
    ASSERT_TRUE(guard.created());
    EXPECT_EQ(GetShootingTime(fifo), QString());
    EXPECT_FALSE(guard.released());
}
