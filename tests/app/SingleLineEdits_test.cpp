/*
 * Checks that line breaks become spaces inside a text and are dropped at its ends. SingleLineText
 * is tested directly. KeepLineEditsSingleLine is applied to a window, after which every line edit
 * in it behaves the same way while other controls such as spin boxes keep their normal text.
 */
#include "app/SingleLineEdits.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TEST(SingleLineEdits, LineBreaksInsideBecomeSpacesAndAtTheEndsGo)
{
    // A CR LF pair counts as one break, so "a\r\nb" gives one space, while two breaks in a row
    // ("a\n\nb") give two spaces.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"\r\n/p/a.png\n", "/p/a.png"},
        {"a\r\nb\rc\nd", "a b c d"},
        {"a\n\nb", "a  b"},
        {"\n\r\n", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(SingleLineText(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(SingleLineEdits, EveryLineEditOfTheWindowKeepsOneLine)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit;
    auto *spin = new QSpinBox;
    layout->addWidget(edit);
    layout->addWidget(spin);
    KeepLineEditsSingleLine(&window);

    edit->setText(QStringLiteral("水印\n文字\n"));
    EXPECT_EQ(edit->text(), QStringLiteral("水印 文字"));
    spin->setValue(7);
    EXPECT_EQ(spin->text(), QStringLiteral("7"));
}
