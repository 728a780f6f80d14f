// Settings files that are damaged or hostile: junk bytes, enormous lines, NUL
// bytes, invalid UTF-8, and values far out of range. Reading them never
// crashes; what cannot be used falls back to the defaults.

#include "common/FastIniFile.h"
#include "common/FontText.h"
#include "common/FormState.h"
#include "platform/Error.h"
#include "support/RandomBytes.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Each junk file must open, answer reads, take an added key, save, and show that key again when
// opened anew.
TEST(BadSettingsFiles, JunkFilesReadAsFarAsTheyGoAndSaveBackSafely)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *value; // what [s] k reads as
    };
    // A value of nullptr means the read value is not checked. A NUL ends the text, so "nul ends
    // the text" reads v and never sees w; its explicit length of 17 keeps the bytes after the NUL.
    // In "random then ours" the NULs are replaced so the junk cannot hide the section after it.
    const Case cases[] = {
        {"random", RandomBytes(256 * 1024, 3), "default"},
        {"random then ours", RandomBytes(4096, 5).replace('\0', '\1') + "\r\n[s]\r\nk=v\r\n", "v"},
        {"nul ends the text", QByteArray("[s]\nk=v\0\n[s]\nk=w\n", 17), "v"},
        {"invalid utf-8", "[s]\nk=\xC3\x28\xFF\xFE\n", nullptr},
        {"enormous line", "[s]\nk=" + QByteArray(8 << 20, 'x') + "\n", nullptr},
        {"enormous header", "[" + QByteArray(1 << 20, 's') + "]\nk=v\n", "default"},
        {"brackets and equals only", QByteArray(100000, '[') + "\n" + QByteArray(100000, '=') + "\n]\n[]\n=\n", "default"},
        {"lf cr pairs", QByteArray("\n\r", 2).repeated(50000) + "[s]\rk=v\r", "v"},
    };
    TempDir dir;
    for (const Case &c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name) + ".ini", c.bytes);
        {
            TFastIniFile ini(path);
            const QString value = ini.ReadString("s", "k", "default");
            if (c.value) {
                EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.name;
            }
            // None of the cases holds a number under [s] k, so the default 7 must come back.
            EXPECT_EQ(ini.ReadInteger("s", "k", 7), 7) << c.name;
            ini.ReadSections();
            ini.ReadSectionValues("s");
            ini.WriteString("s", "added", "1");
            // Saving must succeed whatever junk was read.
            ASSERT_NO_THROW(ini.UpdateFile()) << c.name;
        }
        // A second object reads the saved file from disk, after the first one has gone out of
        // scope.
        TFastIniFile again(path);
        EXPECT_EQ(again.ReadString("s", "added", ""), "1") << c.name;
    }
}

// Junk made of the characters that mean something in an INI file, then
// random reads, writes and removals: a written value always reads back.
TEST(BadSettingsFiles, RandomEditsOfJunkKeepTheStoreConsistent)
{
    // Built from the characters that have meaning in an INI file, plus whole lines that open
    // sections or set k.
    static const char *const pieces[] = {"[", "]", "=", ";", " ", "\r", "\n", "\r\n", "a", "b", "k", "K", "\"", "[a]\n", "[b]\r\n", "k=1\n"};
    static const char *const names[] = {"a", "b", "A", "k", "K", "x", ""};
    TempDir dir;
    std::mt19937 generator(23);
    for (int file = 0; file < 12; ++file) {
        // Every third file has sections large enough to switch key indexes on.
        const bool indexed = file % 3 == 0;
        // A section [a] of 2000 keys, followed by junk drawn only from the first 13 pieces, which
        // leaves out the three that open sections or add k=1.
        QByteArray text = indexed ? "[a]\n" + QByteArray("k=0\nx=0\n").repeated(1000) : QByteArray();
        for (int i = 0; i < 300; ++i)
            text += pieces[generator() % (indexed ? 13 : std::size(pieces))];
        const QString path = dir.write(QString::number(file) + ".ini", text);
        TFastIniFile ini(path);
        ini.ReadString("a", "k", "");
        // The first read loads the file, after which the index mode must be on exactly for the
        // large files.
        EXPECT_EQ(ini.KeyIndexMode(), indexed) << file;
        for (int step = 0; step < 200; ++step) {
            const QString section = names[generator() % std::size(names)];
            const QString key = names[generator() % std::size(names)];
            // Choices 3 to 5 all write, so about half of the steps are writes.
            switch (generator() % 6) {
            case 0:
                ini.EraseSection(section);
                break;
            case 1:
                ini.DeleteKey(section, key);
                break;
            case 2:
                ini.ReadSectionValues(section);
                ini.ReadSections();
                break;
            default: {
                const QString value = QString::number(step);
                ini.WriteString(section, key, value);
                if (!key.isEmpty()) {
                    // Empty keys are not checked. A value written under an empty section name
                    // reads back as the default, not as the value.
                    EXPECT_EQ(ini.ReadString(section, key, "missing"), section.isEmpty() ? "missing" : value)
                        << file << " " << step;
                }
                break;
            }
            }
        }
        ASSERT_NO_THROW(ini.UpdateFile());
        TFastIniFile again(path);
        // The saved file must load again after all the random edits.
        again.ReadSections();
    }
}

TEST(BadSettingsFiles, AFolderInPlaceOfTheFileRaisesWithItsPath)
{
    TempDir dir;
    const QString path = dir.file("QxPhotoreel.ini");
    QDir().mkpath(path);
    TFastIniFile ini(path);
    try {
        // The error is expected on the first read, since the constructor ran outside the try
        // block.
        ini.ReadString("s", "k", "");
        ADD_FAILURE() << "read a folder";
    } catch (const QxError &e) {
        // The message must end with CR LF and the path of the folder.
        EXPECT_TRUE(e.message().endsWith("\r\n" + path)) << e.message().toStdString();
    }
}

TEST(BadSettingsFiles, DamagedFontTextsChangeNothing)
{
    const char *texts[] = {
        "",
        "0000000",
        "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
        "00000000FFFFFFF4000900600860FFFFArial",      // name length far past the text
        "0000000080000000000900600860000" "7Arial",   // smallest height: the size counts
        "0000000000000000000000600860000" "5Arial",   // no height and no size
        "00000000FFFF0000000900600860000" "5Arial",   // height beyond any font
        "0000000080000000FFFF00600860000" "5Arial",   // smallest height, size beyond any font
        "00000000FFFFFFF4000900600860000" "5\xE4\xB8\xAD\xE6\x96",
    };
    for (const char *text : texts) {
        QFont font("Sans");
        font.setPixelSize(10);
        QColor color(Qt::red);
        const QString input = QString::fromUtf8(text);
        // A text that is accepted must give a pixel size from 1 to 32767. A text that is refused
        // must leave both the font and the colour as they were.
        if (TextToFont(input, font, color)) {
            EXPECT_GT(font.pixelSize(), 0) << text;
            EXPECT_LE(font.pixelSize(), 32767) << text;
        } else {
            EXPECT_EQ(font.pixelSize(), 10) << text;
            EXPECT_EQ(color, QColor(Qt::red)) << text;
        }
    }
}

TEST(BadSettingsFiles, FormStateValuesOutOfRangeStayInTheControlsRanges)
{
    TempDir dir;
    // The numbers include the 32-bit limits, a number too big for 32 bits, and 1e308. The line
    // breaks and NULs are taken out of the random text so it stays one value on one line.
    const QString path = dir.write("state.ini",
                                   "[Form1]\nleft=-2147483648\ntop=2147483647\nwidth=2147483647\nheight=-5\n"
                                   "e_delay=99999999999999\nratio=1e308\nsize=123456\nalpha=-2147483648\nview=1e308\n"
                                   "e_text=" + RandomBytes(300, 9).replace('\n', ' ').replace('\r', ' ').replace('\0', ' ')
                                   + "\n");
    QWidget window;
    window.setObjectName("Form1");
    auto *delay = new QSpinBox(&window);
    delay->setObjectName("e_delay");
    delay->setRange(1, 1000);
    delay->setValue(5);
    auto *ratio = new QDoubleSpinBox(&window);
    ratio->setObjectName("ratio");
    ratio->setRange(0, 10);
    auto *size = new QComboBox(&window);
    size->setObjectName("size");
    size->addItems({"a", "b"});
    auto *alpha = new QSlider(&window);
    alpha->setObjectName("alpha");
    alpha->setRange(0, 255);
    auto *text = new QLineEdit(&window);
    text->setObjectName("e_text");
    auto *view = new QGraphicsView(&window);
    view->setObjectName("view");
    auto *scene = new QGraphicsScene(view);
    scene->addRect(0, 0, 100, 100);
    view->setScene(scene);
    // Loading must not throw, whatever the values.
    ASSERT_NO_THROW(LoadFormState(&window, path, -1));
    window.show();
    // grab() renders the window, so painting runs with whatever the loaded values left behind.
    window.grab();
    EXPECT_EQ(delay->value(), 5); // not a 32-bit number: kept
    // Values out of range end up inside the ranges of their controls rather than being stored as
    // they are.
    EXPECT_LE(ratio->value(), 10);
    EXPECT_GE(alpha->value(), 0);
    // The window size values from the file still leave a window of at least 100 x 80.
    EXPECT_GE(window.width(), 100);
    EXPECT_GE(window.height(), 80);
    EXPECT_FALSE(text->text().isEmpty());
}

} // namespace
