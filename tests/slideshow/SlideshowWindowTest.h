#pragma once

// What the slideshow end-to-end tests share: a program folder of the test's
// own and the main window opened offscreen on the real engine.

#include "support/EngineEnvironment.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include "app/MainWindow.h"
#include "app/RadioGroup.h"
#include "common/StopFlag.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

#include <memory>

// A picture of one colour.
inline QString MakeFlatPicture(const QString &path, const QColor &color, QSize size = QSize(160, 120))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path));
    return path;
}

class SlideshowWindowTest : public ::testing::Test {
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

    // A new main window (the old one closed first) with its encoder: pictures
    // at their own size, no frame, no picture watermark, and empty lists (an
    // earlier window of the test saved its own).
    void openWindow()
    {
        form.reset();
        form = std::make_unique<TForm1>();
        form->InstallEngine = [] {};
        form->show();
        WaitFor([&] { return form->FormStateRestored(); }, 10000);
        ASSERT_TRUE(form->EnsureEncoder());
        form->ck_size->setChecked(false);
        form->ck_frame->setChecked(false);
        SetRadioGroupIndex(form->rg_image, 11);
        form->cb_size->setCurrentIndex(0); // the picture's own size
        form->BitmapListBox->clear();
        form->lb_sound->clear();
    }
};
