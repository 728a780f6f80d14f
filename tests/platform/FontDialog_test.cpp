/*
 * Tests the built-in font dialog of the dialog service by scripting it from zero-delay timers that
 * fire inside the dialog's modal event loop. Confirming without changes must keep the family,
 * pixel size and colour, even for substitute family names. A family set in the embedded
 * QFontDialog must be taken, and Escape sent to that embedded widget must cancel the whole dialog.
 */
#include "platform/DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs the built-in font dialog, lets `change` act on its font list while it
// is open, then confirms it.
bool runFontDialog(QFont &font, QColor &color, const std::function<void(QFontDialog *)> &change = {})
{
    // The service returned here is installed again at the end, so the tests that follow keep the
    // service they had.
    auto scripted = InstallDialogService(nullptr);
    // The timer fires only once chooseFont has entered the dialog's modal loop, which is why
    // activeModalWidget is the dialog at that point.
    QTimer::singleShot(0, [change] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (change) {
            auto *fonts = dialog->findChild<QFontDialog *>();
            ASSERT_NE(fonts, nullptr);
            change(fonts);
        }
        dialog->accept();
    });
    const bool chosen = Dialogs().chooseFont(font, color);
    InstallDialogService(std::move(scripted));
    return chosen;
}

QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TEST(FontDialog, ConfirmingWithoutChangesKeepsTheFont)
{
    // "宋体" reaches the screen through a font substitute; the dialog lists
    // only real families.
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("隶书"), QFont().defaultFamily()}) {
        SCOPED_TRACE(family.toStdString());
        QFont font = pixelFont(family, 24);
        QColor color = Qt::red;
        ASSERT_TRUE(runFontDialog(font, color));
        // The family is compared as it was requested, so a substitute name such as 宋体 must come
        // back as itself, not as the real family the dialog lists.
        EXPECT_EQ(font.family().toStdString(), family.toStdString());
        EXPECT_EQ(font.pixelSize(), 24);
        EXPECT_EQ(color, QColor(Qt::red));
    }
}

TEST(FontDialog, AnotherFamilyChosenInTheDialogIsTaken)
{
    const QStringList families = QFontDatabase::families();
    // This is the real family the substitute resolves to; it is excluded so that the chosen family
    // differs from the one already shown.
    const QString shown = QFontInfo(pixelFont(QStringLiteral("宋体"), 24)).family();
    QString other;
    for (const QString &family : families)
        if (family != shown && !QFontDatabase::isPrivateFamily(family)) {
            other = family;
            break;
        }
    // With no second family available there is nothing different to pick, so the test is skipped.
    if (other.isEmpty())
        GTEST_SKIP() << "only one font family installed";
    QFont font = pixelFont(QStringLiteral("宋体"), 24);
    QColor color = Qt::red;
    ASSERT_TRUE(runFontDialog(font, color, [&](QFontDialog *dialog) {
        QFont picked(other);
        // The font is picked at 12 points but expected back as 16 pixels, which equals 12 · 96 /
        // 72 at 96 dots per inch.
        picked.setPointSize(12);
        dialog->setCurrentFont(picked);
    }));
    EXPECT_EQ(font.family().toStdString(), other.toStdString());
    EXPECT_EQ(font.pixelSize(), 16);
}

TEST(FontDialog, EscapeInTheFontListCancelsTheWholeDialog)
{
    auto scripted = InstallDialogService(nullptr);
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *fonts = dialog->findChild<QFontDialog *>();
        ASSERT_NE(fonts, nullptr);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(fonts, &escape);
        // A dialog left open with its font list gone is closed here so the test ends.
        QTimer::singleShot(0, [&stillOpen, dialog] {
            if (QApplication::activeModalWidget() == dialog) {
                stillOpen = true;
                dialog->reject();
            }
        });
    });
    QFont font = pixelFont(QStringLiteral("宋体"), 24);
    QColor color = Qt::red;
    const bool chosen = Dialogs().chooseFont(font, color);
    InstallDialogService(std::move(scripted));
    // The outer dialog must already have closed on Escape, report no choice and leave the pixel
    // size at 24.
    EXPECT_FALSE(stillOpen);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(font.pixelSize(), 24);
}
