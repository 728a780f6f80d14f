#pragma once

// What the tests of the main window share: the window made as the program
// makes it, with the engine counted as installed, and a fixture that opens it
// on the real engine in a program folder of the test's own.

#include "support/EngineEnvironment.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include "app/MainWindow.h"
#include "common/StopFlag.h"
#include "platform/Error.h"
#include "platform/Folders.h"

#include <QDir>
#include <QListWidget>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A new main window, not yet shown, that takes the engine as installed.
inline std::unique_ptr<TForm1> NewMainWindow()
{
    auto form = std::make_unique<TForm1>();
    form->InstallEngine = [] {};
    return form;
}

// Shows `form`; whether it restored its saved state within the guard.
inline bool ShowRestored(TForm1 &form)
{
    form.show();
    return WaitFor([&] { return form.FormStateRestored(); }, 10000);
}

// A window after its first show and its start-up step, as at program start;
// the error of its first preview, if any, goes to `startError`.
inline std::unique_ptr<TForm1> StartMainWindow(QString *startError = nullptr)
{
    auto form = NewMainWindow();
    form->show();
    try {
        form->Timer1Timer();
    } catch (const QxError &e) {
        if (startError)
            *startError = e.message();
    }
    return form;
}

// The texts of a list's lines, in order.
inline QStringList ListItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// A main window on the real engine, its program folder "program/" in the
// test's folder; the stop flag is lowered again after each test.
class EngineWindowTest : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<TForm1> form;

    void SetUp() override
    {
        ASSERT_TRUE(EngineLibrariesLoaded());
        SetProgramFolderOverride(dir.path() + "program/");
        QDir().mkpath(dir.path() + "program/");
    }
    void TearDown() override
    {
        form.reset();
        SetProgramFolderOverride({});
        StopRequested = false;
    }

    // A new main window (the old one closed first), shown, with its encoder.
    void openWindow()
    {
        form.reset();
        form = NewMainWindow();
        ASSERT_TRUE(ShowRestored(*form));
        ASSERT_TRUE(form->EnsureEncoder());
    }
};
