// Shared entry of every test executable: an offscreen application object and
// the scripted dialog service, so no test waits for a person.
#include "support/ScriptedDialogs.h"

#include "platform/Application.h"

#include <gtest/gtest.h>

namespace {
class ResetDialogs : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { TestDialogs().reset(); }
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QxApplication app(argc, argv);
    InstallDialogService(std::make_unique<ScriptedDialogs>());
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetDialogs);
    return RUN_ALL_TESTS();
}
