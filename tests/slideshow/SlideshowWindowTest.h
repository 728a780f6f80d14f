#pragma once

// What the slideshow end-to-end tests share: a program folder of the test's
// own and the main window opened offscreen on the real engine.

#include "support/MainWindowTest.h"
#include "support/ScriptedDialogs.h"

#include "app/RadioGroup.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QListWidget>

// A picture of one colour.
inline QString MakeFlatPicture(const QString &path, const QColor &color, QSize size = QSize(160, 120))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path));
    return path;
}

class SlideshowWindowTest : public EngineWindowTest {
protected:
    // A new main window (the old one closed first) with its encoder: pictures
    // at their own size, no frame, no picture watermark, and empty lists (an
    // earlier window of the test saved its own).
    void openWindow()
    {
        ASSERT_NO_FATAL_FAILURE(EngineWindowTest::openWindow());
        form->ck_size->setChecked(false);
        form->ck_frame->setChecked(false);
        SetRadioGroupIndex(form->rg_image, 11);
        form->cb_size->setCurrentIndex(0); // the picture's own size
        form->BitmapListBox->clear();
        form->lb_sound->clear();
    }

    // Clicks "转换" as the user does (an error is reported, not thrown) and
    // waits until the conversion has ended.
    void clickConvert()
    {
        try {
            form->b_doClick();
        } catch (const std::exception &e) {
            TestDialogs().messages << ExceptionMessage(e);
        }
        ASSERT_TRUE(WaitFor(
            [&] { return !form->EncodingScope && (!form->FFEncoder || form->FFEncoder->Finished()); }, 120000));
    }
};
