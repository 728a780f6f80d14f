// Entry of the desktop tests: the application runs on an X server of its own
// with a window manager (not offscreen), so windows get real frames. Listing
// the tests needs no desktop.
#include "support/ScriptedDialogs.h"
#include "support/VirtualDesktop.h"

#include "platform/Application.h"

#include <gtest/gtest.h>

namespace {
std::unique_ptr<VirtualDesktop> desktop;
QString missing;

class ResetDialogs : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { TestDialogs().reset(); }
};
} // namespace

VirtualDesktop *TestDesktop() { return desktop.get(); }
QString TestDesktopMissing() { return missing; }

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests))
        desktop = VirtualDesktop::Start(missing);
    if (desktop) {
        qputenv("DISPLAY", desktop->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QxApplication app(argc, argv);
        InstallDialogService(std::make_unique<ScriptedDialogs>());
        ::testing::UnitTest::GetInstance()->listeners().Append(new ResetDialogs);
        result = RUN_ALL_TESTS();
    }
    desktop.reset();
    return result;
}
