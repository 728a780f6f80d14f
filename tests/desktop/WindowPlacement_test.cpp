// Where the windows go on a desktop whose window manager draws title bars:
// the main window reopens exactly where it was closed, frame to frame, and
// never with its title bar off the screen; the thumbnails window fits the
// work area frame and all. Frames are read from the X server.
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/VirtualDesktop.h"
#include "support/WaitFor.h"

#include "app/MainWindow.h"
#include "app/ThumbnailsWindow.h"
#include "platform/Folders.h"
#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << p.x() << "," << p.y();
}

namespace {

// Only keeps a broken test from hanging: a window manager frames and places
// a window in a fraction of this, even on a busy machine.
constexpr int FrameGuardMs = 20000;

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestDesktop())
            GTEST_SKIP() << "needs a desktop: " << TestDesktopMissing().toStdString();
        SetProgramFolderOverride(dir.path());
        TestDialogs().area = QGuiApplication::primaryScreen()->availableGeometry();
        TestDialogs().screen = QGuiApplication::primaryScreen()->geometry();
    }
    void TearDown() override { SetProgramFolderOverride({}); }

    QRect frameOf(const QWidget &window) const { return TestDesktop()->frameOf(window.winId()); }

    // The main window as the program starts it, once the window manager has
    // framed it and its start-up step has restored its state.
    std::unique_ptr<TForm1> start()
    {
        auto form = std::make_unique<TForm1>();
        form->InstallEngine = [] {};
        form->ProbeMedia = [](const QString &, TMultiMediaInfo &) {};
        form->show();
        // Framed, and the program has heard where (as it has by the time a
        // user closes it).
        EXPECT_TRUE(WaitFor(
            [&] {
                const QRect frame = frameOf(*form);
                return form->FormStateRestored() && !frame.isEmpty() && WindowFrameGeometry(form.get()) == frame;
            },
            FrameGuardMs));
        return form;
    }

    QRect savedBounds() const
    {
        QSettings ini(dir.file("QxPhotoreel.ini"), QSettings::IniFormat);
        return QRect(ini.value("Form1/left").toInt(), ini.value("Form1/top").toInt(), ini.value("Form1/width").toInt(),
                     ini.value("Form1/height").toInt());
    }

    void saveBounds(const QRect &bounds) const
    {
        dir.write("QxPhotoreel.ini", QStringLiteral("[Form1]\nleft=%1\ntop=%2\nwidth=%3\nheight=%4\n")
                                         .arg(bounds.x())
                                         .arg(bounds.y())
                                         .arg(bounds.width())
                                         .arg(bounds.height())
                                         .toUtf8());
    }

    TempDir dir;
};

TEST_F(WindowPlacement, TheMainWindowReopensWhereItWasClosedFrameToFrame)
{
    const QRect saved(190, 100, 900, 560);
    saveBounds(saved);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        auto form = start();
        // The frame's top left corner is the one saved, and stays there; the
        // window manager may confirm the restored size a moment later.
        EXPECT_TRUE(WaitFor([&] { return frameOf(*form).topLeft() == saved.topLeft() && form->size() == saved.size(); },
                            FrameGuardMs))
            << "frame at " << frameOf(*form).x() << "," << frameOf(*form).y();
        EXPECT_EQ(form->size(), saved.size());
        const QRect frame = frameOf(*form);
        form->close();
        EXPECT_EQ(savedBounds(), saved);
        EXPECT_EQ(frame.topLeft(), saved.topLeft());
    }
}

TEST_F(WindowPlacement, AFirstStartLeavesTheWindowWhereTheWindowManagerPutItAndReopensThere)
{
    QRect placed;
    {
        auto form = start();
        // The window manager places a window that asks for no place away
        // from the corner (openbox centres it).
        placed = frameOf(*form);
        EXPECT_NE(placed.topLeft(), TestDialogs().area.topLeft());
        form->close();
    }
    EXPECT_EQ(savedBounds().topLeft(), placed.topLeft());
    auto form = start();
    EXPECT_TRUE(WaitFor([&] { return frameOf(*form).topLeft() == placed.topLeft(); }, FrameGuardMs))
        << ::testing::PrintToString(frameOf(*form));
    form->close();
}

TEST_F(WindowPlacement, ASavedTitleBarOffTheScreenIsBroughtBack)
{
    const QRect area = TestDialogs().area;
    struct Case {
        const char *name;
        QPoint saved;
    };
    const Case cases[] = {
        {"above the screen", {100, -20}},
        {"far above and left", {-3000, -900}},
        {"below the screen", {100, area.bottom() + 50}},
        {"right of the screen", {area.right() + 10, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        saveBounds(QRect(c.saved, QSize(700, 500)));
        auto form = start();
        // The title bar is on the screen, from its left end on, where the
        // user can take hold of it.
        EXPECT_TRUE(WaitFor([&] { return area.contains(frameOf(*form).topLeft()); }, FrameGuardMs))
            << "frame at " << frameOf(*form).x() << "," << frameOf(*form).y();
        form->close();
    }
}

TEST_F(WindowPlacement, TheThumbnailsWindowFitsTheWorkAreaFrameIncluded)
{
    auto form = start();
    for (int i = 0; i < 3; ++i)
        form->BitmapListBox->addItem(dir.file(QStringLiteral("missing%1.png").arg(i)));
    TForm2 thumbnails(*form);
    thumbnails.show();
    const QRect area = TestDialogs().area;
    // It covers the work area: nothing of it, title bar and progress bar
    // included, lies outside, and little of the area is left uncovered.
    EXPECT_TRUE(WaitFor(
        [&] {
            const QRect frame = frameOf(thumbnails);
            return !thumbnails.Timer1->isActive() && area.contains(frame) && frame.width() >= area.width() - 2
                   && frame.height() >= area.height() - 2;
        },
        FrameGuardMs))
        << "frame " << frameOf(thumbnails).x() << "," << frameOf(thumbnails).y() << " "
        << frameOf(thumbnails).width() << "x" << frameOf(thumbnails).height();
    thumbnails.close();
    form->close();
}

} // namespace
