/*
 * Checks SaveFormState and LoadFormState, which write a window's geometry and control values to an
 * INI section named after the window and read them back. TestWindow builds a form with each stored
 * control kind at design values. setUserValues moves every one away from them, and a fresh
 * TestWindow then loads the file, so any value that was not stored still shows its design value.
 * Keys are object names. Unnamed controls, names starting with qt_ and controls tagged 1 are not
 * stored, while an owned dialog gets its own section. The changes counter proves that loading
 * emits none of the watched change signals.
 */
#include "common/FormState.h"

#include "common/FastIniFile.h"
#include "platform/Folders.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with one control of every stored kind, at its design values.
struct TestWindow {
    // The window owns every control through Qt parenting, so dropping it frees the whole form.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *text, *quoted, *buttonEdit, *tagged, *unnamed, *internal, *inPanel, *inTaggedBox, *onPage;
    QSpinBox *delay;
    QDoubleSpinBox *ratio;
    QComboBox *size, *face;
    QCheckBox *image, *childCheck;
    QGroupBox *positions, *taggedBox;
    QRadioButton *first, *second;
    QToolButton *folder;
    QSlider *alpha;
    QColorDialog *colors;
    QFrame *panel;
    QGraphicsView *view;
    QMenu *menu;
    QAction *n1, *n2;
    QDialog *child;
    int changes = 0;

    // Qt widget constructors take the parent last, so it goes after the forwarded arguments. The
    // object name set here becomes the INI key.
    template <typename T, typename... Args>
    T *make(QWidget *parent, const char *name, Args &&...args)
    {
        auto *w = new T(std::forward<Args>(args)..., parent);
        w->setObjectName(name);
        return w;
    }

    TestWindow()
    {
        QWidget *root = window.get();
        root->setObjectName("Form1");
        root->setGeometry(10, 20, 640, 480);

        text = make<QLineEdit>(root, "e_text", "design");
        quoted = make<QLineEdit>(root, "e_quoted", "design");
        buttonEdit = make<QLineEdit>(root, "ButtonEdit1", "design.mp3");
        buttonEdit->addAction(new QAction("...", buttonEdit), QLineEdit::TrailingPosition);
        tagged = make<QLineEdit>(root, "e_tagged", "design");
        // Tag 1 keeps this edit out of the file. The group box tagged the same way below still has
        // its child edit stored.
        tagged->setProperty("tag", 1);
        unnamed = make<QLineEdit>(root, "", "design");
        internal = make<QLineEdit>(root, "qt_internal", "design");

        delay = make<QSpinBox>(root, "e_delay");
        delay->setRange(1, 1000000);
        delay->setValue(2000);
        ratio = make<QDoubleSpinBox>(root, "e_ratio");
        ratio->setRange(0, 10);
        ratio->setValue(1.5);

        size = make<QComboBox>(root, "cb_size");
        size->addItems({"原尺寸", "2/3", "1/2", "1/3", "1/4", "1/5", "指定大小"});
        face = make<QComboBox>(root, "cb_face");
        face->setEditable(true);
        face->addItems({"宋体", "隶书"});

        image = make<QCheckBox>(root, "ck_image");
        image->setChecked(true);

        // A group box holding only radio buttons is stored as one key with the checked button's
        // index.
        positions = make<QGroupBox>(root, "rg_text");
        for (int i = 0; i < 3; ++i)
            make<QRadioButton>(positions, qPrintable("rgItem" + QString::number(i)))->setChecked(i == 0);

        auto *container = make<QWidget>(root, "Panel3");
        first = make<QRadioButton>(container, "rb_first");
        second = make<QRadioButton>(container, "rb_second");
        // Because of this check box, the container's radio buttons are stored one key each, as
        // rb_first and rb_second.
        make<QCheckBox>(container, "ck_inContainer"); // keeps the container from being a radio group
        first->setChecked(true);

        folder = make<QToolButton>(root, "btn8");
        // A tool button's stored value is its tooltip text.
        folder->setToolTip("/design/folder");
        alpha = make<QSlider>(root, "tb_alpha");
        alpha->setRange(0, 255);
        alpha->setValue(128);

        colors = make<QColorDialog>(root, "ColorDialog1");
        colors->setCurrentColor(QColor(1, 2, 3));

        panel = make<QFrame>(root, "SizePanel1");
        // This property makes the panel store its size as the keys name_width and name_height.
        panel->setProperty("sizingPanel", true);
        panel->resize(244, 300);
        inPanel = make<QLineEdit>(panel, "e_inPanel", "design");

        // The view's scale is stored, and it is read back through m11.
        view = make<QGraphicsView>(root, "ImgView1");

        // Each named checkable action is stored as menu_action. The separator and the unnamed
        // action give no key.
        menu = make<QMenu>(root, "pm1");
        n1 = menu->addAction("one");
        n1->setObjectName("N1");
        n1->setCheckable(true);
        menu->addSeparator();
        n2 = menu->addAction("two");
        n2->setObjectName("N2");
        n2->setCheckable(true);
        n2->setChecked(true);
        menu->addAction("unnamed")->setCheckable(true);

        taggedBox = make<QGroupBox>(root, "gb_tagged");
        taggedBox->setProperty("tag", 1);
        inTaggedBox = make<QLineEdit>(taggedBox, "e_inTaggedBox", "design");

        // Edits on tab pages are stored in the window's own section; the tab widget and page add
        // no keys.
        auto *pages = make<QTabWidget>(root, "pgc1");
        auto *page = new QWidget;
        page->setObjectName("TabSheet1");
        pages->addTab(page, "参数设置");
        onPage = make<QLineEdit>(page, "e_onPage", "design");

        // The owned dialog gets its own section, geometry included.
        child = make<QDialog>(root, "Tf_child");
        child->setProperty("tag", 1); // owned windows are stored whatever their tag
        child->setGeometry(30, 40, 300, 200);
        childCheck = make<QCheckBox>(child, "ck_child");

        // Each watched change signal adds one to changes.
        const auto count = [this] { ++changes; };
        for (QLineEdit *edit : {text, quoted, buttonEdit, inPanel, inTaggedBox, onPage})
            QObject::connect(edit, &QLineEdit::textChanged, count);
        QObject::connect(delay, &QSpinBox::valueChanged, count);
        QObject::connect(size, &QComboBox::currentIndexChanged, count);
        QObject::connect(image, &QCheckBox::toggled, count);
        QObject::connect(first, &QRadioButton::toggled, count);
        QObject::connect(second, &QRadioButton::toggled, count);
        for (QRadioButton *button : positions->findChildren<QRadioButton *>())
            QObject::connect(button, &QRadioButton::toggled, count);
        QObject::connect(alpha, &QSlider::valueChanged, count);
        QObject::connect(n1, &QAction::toggled, count);
    }

    // Gives the index of the checked radio button in child order, or -1 if none is checked.
    int positionIndex() const
    {
        const auto items = positions->findChildren<QRadioButton *>();
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                return static_cast<int>(i);
        return -1;
    }

    // Every value differs from its design value, and some texts hold ';' and quotes, so storage
    // must keep them as they are.
    void setUserValues()
    {
        window->setGeometry(50, 60, 700, 500);
        text->setText("a;b");
        quoted->setText("\"quoted\" ; 'x'");
        buttonEdit->setText("/music/歌.mp3");
        tagged->setText("user");
        unnamed->setText("user");
        internal->setText("user");
        delay->setValue(3500);
        ratio->setValue(0.25);
        size->setCurrentIndex(3);
        face->setCurrentText("微软雅黑");
        image->setChecked(false);
        positions->findChildren<QRadioButton *>().at(2)->setChecked(true);
        second->setChecked(true);
        folder->setToolTip("/home/user/图片");
        alpha->setValue(77);
        colors->setCurrentColor(QColor(200, 100, 50));
        panel->resize(246, 250);
        inPanel->setText("user");
        view->setTransform(QTransform::fromScale(1.5, 1.5));
        n1->setChecked(true);
        n2->setChecked(false);
        inTaggedBox->setText("user");
        onPage->setText("user");
        child->setGeometry(70, 80, 320, 210);
        childCheck->setChecked(true);
    }
};

// Reads the key names of one section and sorts them, so the order in the file does not matter.
QStringList sortedKeys(const QString &path, const QString &section)
{
    TFastIniFile ini(path);
    QStringList keys = ini.ReadSection(section);
    keys.sort();
    return keys;
}

} // namespace

TEST(FormState, RoundTripOfEveryControlKind)
{
    TempDir dir;
    const QString path = dir.file("QxPhotoreel.ini");
    {
        TestWindow saved;
        saved.setUserValues();
        SaveFormState(saved.window.get(), path, 1);
    }

    QStringList expectedKeys = {"left", "top", "width", "height", "e_text", "e_quoted", "ButtonEdit1",
                                "e_delay", "e_ratio", "cb_size", "cb_face", "ck_image", "rg_text",
                                "rb_first", "rb_second", "ck_inContainer", "btn8", "tb_alpha",
                                "ColorDialog1", "SizePanel1_width", "SizePanel1_height", "e_inPanel",
                                "ImgView1", "pm1_N1", "pm1_N2", "e_inTaggedBox", "e_onPage"};
    expectedKeys.sort();
    EXPECT_EQ(sortedKeys(path, "Form1"), expectedKeys);
    QStringList childKeys = {"left", "top", "width", "height", "ck_child"};
    childKeys.sort();
    EXPECT_EQ(sortedKeys(path, "Tf_child"), childKeys);

    TestWindow loaded;
    LoadFormState(loaded.window.get(), path, 1);
    // Loading sets many controls and none of them fired a counted signal, so signals must be
    // blocked while values are applied.
    EXPECT_EQ(loaded.changes, 0);
    EXPECT_EQ(loaded.window->geometry(), QRect(50, 60, 700, 500));
    EXPECT_EQ(loaded.text->text(), "a;b");
    EXPECT_EQ(loaded.quoted->text(), "\"quoted\" ; 'x'");
    EXPECT_EQ(loaded.buttonEdit->text(), QStringLiteral("/music/歌.mp3"));
    EXPECT_EQ(loaded.tagged->text(), "design");
    EXPECT_EQ(loaded.unnamed->text(), "design");
    EXPECT_EQ(loaded.internal->text(), "design");
    EXPECT_EQ(loaded.delay->value(), 3500);
    EXPECT_DOUBLE_EQ(loaded.ratio->value(), 0.25);
    EXPECT_EQ(loaded.size->currentIndex(), 3);
    // Loading the combo also sets its tooltip to the loaded index.
    EXPECT_EQ(loaded.size->toolTip(), "3");
    EXPECT_EQ(loaded.face->currentText(), QStringLiteral("微软雅黑"));
    EXPECT_FALSE(loaded.image->isChecked());
    EXPECT_EQ(loaded.positionIndex(), 2);
    EXPECT_FALSE(loaded.first->isChecked());
    EXPECT_TRUE(loaded.second->isChecked());
    EXPECT_EQ(loaded.folder->toolTip(), QStringLiteral("/home/user/图片"));
    EXPECT_EQ(loaded.alpha->value(), 77);
    EXPECT_EQ(loaded.colors->currentColor(), QColor(200, 100, 50));
    EXPECT_EQ(loaded.panel->size(), QSize(246, 250));
    EXPECT_EQ(loaded.inPanel->text(), "user");
    EXPECT_DOUBLE_EQ(loaded.view->transform().m11(), 1.5);
    EXPECT_TRUE(loaded.n1->isChecked());
    EXPECT_FALSE(loaded.n2->isChecked());
    EXPECT_EQ(loaded.inTaggedBox->text(), "user");
    EXPECT_EQ(loaded.onPage->text(), "user");
    EXPECT_EQ(loaded.child->geometry(), QRect(70, 80, 320, 210));
    EXPECT_TRUE(loaded.childCheck->isChecked());
}

// Saving the same state twice must give a byte-identical file. A section the window does not own
// keeps its place and content, lines end in CRLF, and "a;b" is written without quotes.
TEST(FormState, SavingTwiceChangesNothingAndKeepsOtherSections)
{
    TempDir dir;
    const QString path = dir.write("QxPhotoreel.ini", "[e_text]\r\nfont=00000000FFFFFFF40009006008600005Arial\r\n");
    TestWindow window;
    window.setUserValues();
    SaveFormState(window.window.get(), path, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    EXPECT_TRUE(first.startsWith("[e_text]\r\nfont=00000000FFFFFFF40009006008600005Arial\r\n"));
    EXPECT_TRUE(first.contains("\r\ne_text=a;b\r\n"));

    SaveFormState(window.window.get(), path, 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
}

// Text that does not parse, an empty value or a missing key leaves the control at its current
// value. The window has no geometry keys, so its geometry stays.
TEST(FormState, MissingOrUnreadableValuesKeepTheControlValues)
{
    TempDir dir;
    const QString path = dir.write("a.ini",
                                   "[Form1]\r\n"
                                   "e_delay=abc\r\nck_image=x\r\ntb_alpha=\r\ncb_size=-1\r\n"
                                   "rg_text=7\r\nImgView1=big\r\n");
    TestWindow window;
    // The combo starts at 4, so a load that reads -1 as item 0 shows as a change.
    window.size->setCurrentIndex(4);
    LoadFormState(window.window.get(), path, 1);
    EXPECT_EQ(window.delay->value(), 2000);
    EXPECT_TRUE(window.image->isChecked());
    EXPECT_EQ(window.alpha->value(), 128);
    EXPECT_EQ(window.text->text(), "design");
    // -1 is taken as item 0; an index beyond the items checks the last radio button.
    EXPECT_EQ(window.size->currentIndex(), 0);
    EXPECT_EQ(window.size->toolTip(), "0");
    EXPECT_EQ(window.positionIndex(), 2);
    EXPECT_DOUBLE_EQ(window.view->transform().m11(), 1.0);
    EXPECT_EQ(window.window->geometry(), QRect(10, 20, 640, 480));
}

// An index of -1 unchecks the whole group, and rb_first=0 unchecks that button.
TEST(FormState, RadioGroupIndexMinusOneClearsTheGroup)
{
    TempDir dir;
    const QString path = dir.write("a.ini", "[Form1]\r\nrg_text=-1\r\nrb_first=0\r\n");
    TestWindow window;
    LoadFormState(window.window.get(), path, 1);
    EXPECT_EQ(window.positionIndex(), -1);
    EXPECT_FALSE(window.first->isChecked());
}

TEST(FormState, WindowBoundsAreBroughtInsideTheWorkArea)
{
    struct Case { QRect saved; QRect area; QRect expected; };
    // Worked cases against a 1366x728 work area: width 2000 is cut to 1366, and a 50x40 window
    // grows to 100x80. Left 5000 with width 800 moves to 1366 - 800 = 566. Height 900 is cut to
    // 728 and moved to top 0, and top 5000 with height 600 moves to 728 - 600 = 128. An area
    // starting at y 30 pushes top 0 down to 30.
    const Case cases[] = {
        {{10, 10, 2000, 500}, {0, 0, 1366, 728}, {10, 10, 1366, 500}},
        {{10, 10, 50, 40}, {0, 0, 1366, 728}, {10, 10, 100, 80}},
        {{5000, 10, 800, 500}, {0, 0, 1366, 728}, {566, 10, 800, 500}},
        {{-30, 5000, 800, 900}, {0, 0, 1366, 728}, {0, 0, 800, 728}},
        {{100, 5000, 800, 600}, {0, 0, 1366, 728}, {100, 128, 800, 600}},
        {{0, 0, 800, 600}, {0, 30, 1366, 698}, {0, 30, 800, 600}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString path = dir.write(
            "a.ini", QString("[Form1]\r\nleft=%1\r\ntop=%2\r\nwidth=%3\r\nheight=%4\r\n")
                         .arg(c.saved.x()).arg(c.saved.y()).arg(c.saved.width()).arg(c.saved.height())
                         .toUtf8());
        // The scripted dialog support sets the work area that LoadFormState clamps against.
        TestDialogs().area = c.area;
        QWidget window;
        window.setObjectName("Form1");
        LoadFormState(&window, path, 1);
        EXPECT_EQ(window.geometry(), c.expected) << c.saved.x() << "," << c.saved.y();
    }
}

TEST(FormState, EmptyPathUsesTheProgramNamedFileInTheProgramFolder)
{
    TempDir dir;
    SetProgramFolderOverride(dir.path());
    // The empty path resolves to the program's name with .ini, inside the overridden program
    // folder.
    EXPECT_EQ(DefaultFormStatePath(), dir.file("common_tests.ini"));
    QWidget window;
    window.setObjectName("Form1");
    window.setGeometry(1, 2, 300, 200);
    SaveFormState(&window, QString(), 1);
    // The override is cleared before checking, so later tests see the real program folder. The
    // window has no controls, so only the four geometry keys are stored.
    SetProgramFolderOverride(QString());
    EXPECT_EQ(sortedKeys(dir.file("common_tests.ini"), "Form1"),
              QStringList({"height", "left", "top", "width"}));
}
