/*
 * Builds the main window's widget tree in the constructor: each build method makes one page or
 * half, stores its controls in the public members and returns the widget for the caller's layout.
 * Start-up has two steps. The first show runs FormShow, which resets the working members, loads
 * both lists and the overlay fonts, and starts Timer1. The timer's single tick installs the
 * engine, restores the saved window state, widens the window, shows the first picture and makes
 * the encoder. On close the state, fonts and lists are saved, unless a run holds a RunScope; then
 * the close is deferred until the last scope ends.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/ImageView.h"
#include "app/ListFiles.h"
#include "app/OverlayFontField.h"
#include "app/PictureFilter.h"
#include "app/RadioGroup.h"
#include "app/SingleLineEdits.h"

#include "common/EngineInstaller.h"
#include "common/FastIniFile.h"
#include "common/FontText.h"
#include "common/FormState.h"
#include "common/Paths.h"
#include "common/ScopeExit.h"
#include "common/StopFlag.h"
#include "compose/PictureHandOver.h"
#include "platform/Application.h"
#include "platform/ButtonEdit.h"
#include "platform/DialogService.h"
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/WindowFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int NotStoredTag = 1; // controls with this tag keep their design values
// Given to the header buttons and the check boxes as their "tag"; no call in this file reads it.
constexpr int UnskinnedTag = 99;

// Written under ProgramFolder through SettingsPath, but read through ProgramFileToRead, so reads
// and writes can resolve to different files.
const QString SettingsFileName = QStringLiteral("QxPhotoreel.ini");

// Sets the objectName and, for a nonzero tag only, the "tag" property; tag 0 sets no property. It
// returns the same pointer, so a widget can be made, named and stored in one expression.
template <class W>
W *named(W *widget, const char *name, int tag = 0)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (tag != 0)
        widget->setProperty("tag", tag);
    return widget;
}

// Pixel size rather than point size, so the text height does not follow the screen's DPI.
QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Works on a copy of the widget's palette, so the other roles keep their inherited colours.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QSpinBox *spinEdit(const char *name, int min, int max, int value)
{
    auto *spin = named(new QSpinBox, name);
    // The range is set before the value, so the value is clamped to the new range and not to
    // QSpinBox's default 0 to 99; e_delay's 2000 would otherwise end up as 99.
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QLabel *captionFor(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    // The buddy makes the caption's mnemonic move focus to the control.
    label->setBuddy(buddy);
    return label;
}

// A row "caption [control] suffix" of a settings grid.
void addRow(QGridLayout *grid, const QString &caption, QWidget *control, const QString &suffix = {})
{
    // rowCount is one past the last used row, so each call appends a row; in overlayGrid the
    // position group fills row 0, the x row lands in row 1 and the y row in row 2.
    const int row = grid->rowCount();
    grid->addWidget(captionFor(caption, control), row, 0);
    grid->addWidget(control, row, 1);
    if (!suffix.isEmpty())
        grid->addWidget(new QLabel(suffix), row, 2);
}

QWidget *page(QLayout *layout)
{
    // The new widget takes ownership of the layout.
    auto *widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

// A settings page that scrolls when the settings area is made lower than the
// page needs, rather than squeezing its controls into each other. It asks for
// the page's whole height, so the area starts out showing all of it.
class ScrollingPage final : public QScrollArea {
public:
    explicit ScrollingPage(QWidget *page)
    {
        // Only the height scrolls: the page is resized to the viewport's width, and with both
        // backgrounds unfilled the tab page's own background shows through.
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setWidget(page);
        viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
    }
    // QScrollArea's own hint is small; returning the page's hint makes the tabs and the splitter
    // ask for the whole page.
    QSize sizeHint() const override { return widget()->sizeHint(); }
};

QWidget *scrolling(QWidget *page)
{
    return new ScrollingPage(page);
}

QGridLayout *settingsGrid()
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(6, 6, 6, 6);
    // Column 1 holds the controls and takes all spare width; the captions and suffixes stay at
    // their hint.
    grid->setColumnStretch(1, 1);
    return grid;
}

// The settings page `name` of `grid`, the room below its rows left empty.
QWidget *settingsPage(QGridLayout *grid, const char *name)
{
    // A stretch on the row after the last one takes the spare height, so the rows stay packed at
    // the top.
    grid->setRowStretch(grid->rowCount(), 1);
    return named(page(grid), name);
}

QToolButton *speedButton(const char *name, const QString &caption, const QString &hint,
                         QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *button = named(new QToolButton, name);
    button->setAutoRaise(true);
    if (!caption.isEmpty())
        button->setText(caption);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    // SP_CustomBase is the "no icon" value. With an icon and a caption the text is shown beside
    // the icon; buttons without a caption show only the icon, with the hint as tooltip.
    if (icon != QStyle::SP_CustomBase) {
        button->setIcon(button->style()->standardIcon(icon));
        if (!caption.isEmpty())
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// The header's pictures are drawn here, so the program carries no image files.
QPixmap headerBackground()
{
    // A 16 by 64 strip is enough: Image4 scales it over the whole header, and the gradient runs
    // top to bottom only. 64 matches Panel2's fixed height.
    QPixmap pixmap(16, 64);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, 64);
    gradient.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    gradient.setColorAt(1, QColor(0x1c, 0x4e, 0x9a));
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

QStringList OverlayPositionCaptions()
{
    // The group's index is the position in this list: 0 to 8 are the nine places from top left to
    // bottom right by column, 9 is random, 10 the given x and y, 11 none.
    return {QStringLiteral("左上"), QStringLiteral("左中"), QStringLiteral("左下"),
            QStringLiteral("中上"), QStringLiteral("中间"), QStringLiteral("中下"),
            QStringLiteral("右上"), QStringLiteral("右中"), QStringLiteral("右下"),
            QStringLiteral("随机"), QStringLiteral("指定"), QStringLiteral("无")};
}

// Where an overlay goes, `index` chosen at first.
QGroupBox *positionGroup(const QString &caption, const char *name, int index)
{
    // For example rg_image starts at 11 ("无", no watermark) and rg_text at 4 ("中间", centre).
    QGroupBox *group = named(MakeRadioGroup(caption, OverlayPositionCaptions(), 4), name);
    SetRadioGroupIndex(group, index);
    return group;
}

// A field that carries only an overlay's font, in its colour; its caption
// names the overlay and is not stored.
ButtonEdit *fontField(const char *name, const QString &caption, const QFont &font, const QColor &color)
{
    // NotStoredTag keeps the form state from overwriting the caption; the font itself is kept by
    // loadFonts and saveFonts in the settings file.
    ButtonEdit *field = named(new ButtonEdit, name, NotStoredTag);
    field->setText(caption);
    SetFieldOverlayFont(field, font, color);
    return field;
}

// A settings grid that starts as every overlay's page does: the overlay's
// position group, then the x and y of the position "指定".
QGridLayout *overlayGrid(QGroupBox *positions, QSpinBox *x, QSpinBox *y)
{
    auto *grid = settingsGrid();
    // The group spans all three columns in row 0, ahead of the caption rows.
    grid->addWidget(positions, 0, 0, 1, 3);
    addRow(grid, QStringLiteral("x坐标"), x);
    addRow(grid, QStringLiteral("y坐标"), y);
    return grid;
}

// The title, as wide as its text, so the header can keep it clear of its buttons.
QPixmap headerTitle()
{
    const QString title = QStringLiteral("青禾photoreel转换器");
    const QFont font = pixelFont(QStringLiteral("隶书"), 32);
    // The width is the text's bounding width plus 8 px; the height of 56 fits inside the 64-high
    // header. FormResize reads this width to keep the title clear of the buttons.
    QPixmap pixmap(QFontMetrics(font).boundingRect(title).width() + 8, 56);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, title);
    return pixmap;
}

// Room kept between the header's title and its buttons.
constexpr int TitleGap = 12;
} // namespace

// Order matters: buildHeader makes Panel2 before the root layout adds it, and the signals are
// connected only after every button they name exists.
TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(pixelFont(QStringLiteral("宋体"), 12));
    resize(780, 560);

    buildHeader();

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 0);
    body->addWidget(buildLeftHalf(), 1);
    body->addWidget(buildRightHalf());

    pb = named(new QProgressBar, "pb");
    pb->setTextVisible(true);
    pb->hide();

    Panel1 = named(new QLabel, "Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setMinimumHeight(20);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);
    root->addWidget(Panel2);
    root->addLayout(body, 1);
    root->addWidget(pb);
    root->addWidget(Panel1);

    pm1 = named(new QMenu(this), "pm1");
    pm2 = named(new QMenu(this), "pm2");
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    PopupMenu2 = named(new QMenu(this), "PopupMenu2");

    setUpDialogs();
    // The default installer passes an empty folder and ignores what the call leaves in it.
    InstallEngine = [this] {
        QString folder;
        InstallEngineLibraries(&EngineHost, folder);
    };

    Timer1 = named(new QTimer(this), "Timer1");
    // Timer1Timer stops the timer as its first step, so the 1 ms interval gives a single tick once
    // the event loop gets back after the show.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    connect(SpeedButton7, &QToolButton::clicked, this, &TForm1::SpeedButton7Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TForm1::SpeedButton8Click);
    connectListCommands();
    connectSoundMergeCommands();
    connectToolsPageCommands();
    connect(b_do, &QPushButton::clicked, this, &TForm1::b_doClick);
    KeepLineEditsSingleLine(this);
}

TForm1::~TForm1() = default;

void TForm1::buildHeader()
{
    Panel2 = named(new QWidget, "Panel2");
    Panel2->setFixedHeight(64);
    // The window filters Panel2's own resizes, so the header is laid out again whenever the layout
    // gives Panel2 a new width.
    Panel2->installEventFilter(this);

    Image4 = named(new QLabel(Panel2), "Image4");
    Image4->setPixmap(headerBackground());
    Image4->setScaledContents(true);

    Image3 = named(new QLabel(Panel2), "Image3");
    Image3->setPixmap(headerTitle());
    Image3->setAlignment(Qt::AlignCenter);

    SpeedButton7 = speedButton("SpeedButton7", QStringLiteral("关于"), {});
    SpeedButton8 = speedButton("SpeedButton8", QStringLiteral("退出"), {});
    for (QToolButton *button : {SpeedButton7, SpeedButton8}) {
        button->setParent(Panel2);
        // Overrides speedButton's flat look: the header buttons are drawn as plain buttons.
        button->setAutoRaise(false);
        button->setProperty("tag", UnskinnedTag);
        button->resize(77, 24);
        // Only the y of 20 is lasting; FormResize sets x from the header's width.
        button->move(0, 20);
    }
    setColor(SpeedButton8, QPalette::ButtonText, Qt::red);
}

QWidget *TForm1::buildLeftHalf()
{
    btn_add = speedButton("btn_add", {}, QStringLiteral("添加图片/声音文件"), QStyle::SP_FileIcon);
    b_del = speedButton("b_del", {}, QStringLiteral("移除图片/声音文件"), QStyle::SP_TrashIcon);
    btn5 = speedButton("btn5", {}, QStringLiteral("向上移动"), QStyle::SP_ArrowUp);
    btn6 = speedButton("btn6", {}, QStringLiteral("向下移动"), QStyle::SP_ArrowDown);
    btn8 = speedButton("btn8", {}, QStringLiteral("从目录添加图片"), QStyle::SP_DirOpenIcon);
    btn1 = speedButton("btn1", QStringLiteral("清空列表"), {}, QStyle::SP_DialogResetButton);
    btn7 = speedButton("btn7", QStringLiteral("缩略图"), {}, QStyle::SP_FileDialogContentsView);
    b_do = named(new QPushButton(QStringLiteral("转换")), "b_do");
    b_do->setMinimumWidth(80);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    for (QToolButton *button : {btn_add, b_del, btn5, btn6, btn8, btn1, btn7})
        tools->addWidget(button);
    // The stretch pushes b_do to the right end of the tool row.
    tools->addStretch(1);
    tools->addWidget(b_do);

    PageControl1 = named(new QTabWidget, "PageControl1");
    PageControl1->addTab(buildPicturePage(), QStringLiteral("图片列表"));
    PageControl1->addTab(buildSoundPage(), QStringLiteral("声音列表"));
    PageControl1->addTab(buildToolsPage(), QStringLiteral("其他工具"));

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(PageControl1, 1);
    return page(layout);
}

QWidget *TForm1::buildPicturePage()
{
    Panel6 = named(new QLabel(QStringLiteral(
                       "提示:图像超大，会导致软件报错和生成失败。对超大图像,可先使用其他工具进行缩小，然后再进行转换")),
                   "Panel6");
    Panel6->setWordWrap(true);
    setColor(Panel6, QPalette::WindowText, Qt::blue);

    BitmapListBox = named(new QListWidget, "BitmapListBox");
    BitmapListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Panel4 = named(new QLabel, "Panel4");
    Panel4->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout;
    layout->addWidget(Panel6);
    layout->addWidget(BitmapListBox, 1);
    layout->addWidget(Panel4);
    return named(page(layout), "TabSheet1");
}

QWidget *TForm1::buildSoundPage()
{
    lb_sound = named(new QListWidget, "lb_sound");
    lb_sound->setSelectionMode(QAbstractItemView::ExtendedSelection);

    ButtonEdit3 = named(new ButtonEdit, "ButtonEdit3");
    ButtonEdit3->setVisible(false);

    Panel5 = named(new QLabel, "Panel5");
    Panel5->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout;
    layout->addWidget(lb_sound, 1);
    layout->addWidget(ButtonEdit3);
    layout->addWidget(Panel5);
    return named(page(layout), "TabSheet2");
}

QWidget *TForm1::buildToolsPage()
{
    SpeedButton2 = speedButton("SpeedButton2", QStringLiteral("选视频文件"), {}, QStyle::SP_DialogOpenButton);
    Edit2 = named(new QLineEdit, "Edit2", NotStoredTag);
    // The two path fields are read-only and, with the times below, tagged NotStoredTag, so only
    // Edit1's frame rate goes into the window state.
    Edit2->setReadOnly(true);
    Edit5 = named(new QLineEdit, "Edit5", NotStoredTag);
    Edit5->setReadOnly(true);
    Edit1 = named(new QLineEdit(QStringLiteral("0")), "Edit1");
    dt1 = named(new QTimeEdit, "dt1", NotStoredTag);
    dt2 = named(new QTimeEdit, "dt2", NotStoredTag);
    for (QTimeEdit *time : {dt1, dt2})
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    b_video2gif = named(new QPushButton(QStringLiteral("转gif")), "b_video2gif");
    b_video2gif->setEnabled(false);
    // A command of its own, drawn as a button (a flat one with an arrow would
    // pass for a section to unfold).
    SpeedButton3 = speedButton("SpeedButton3", QStringLiteral("gif转视频"), {});
    SpeedButton3->setAutoRaise(false);
    // Same minimum width as "转gif", so the two commands line up.
    SpeedButton3->setMinimumWidth(b_video2gif->sizeHint().width());

    auto *grid = new QGridLayout;
    // Column 2 takes the spare width; it holds the long frame-rate suffix.
    grid->setColumnStretch(2, 1);
    grid->addWidget(SpeedButton2, 0, 0);
    grid->addWidget(Edit2, 0, 1, 1, 3);
    grid->addWidget(Edit5, 1, 0, 1, 4);
    grid->addWidget(captionFor(QStringLiteral("每秒"), Edit1), 2, 0);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("帧图像(0表示按视频原帧率)")), 2, 2, 1, 2);
    grid->addWidget(captionFor(QStringLiteral("开始时间"), dt1), 3, 0);
    grid->addWidget(dt1, 3, 1);
    grid->addWidget(captionFor(QStringLiteral("截止时间"), dt2), 4, 0);
    grid->addWidget(dt2, 4, 1);
    grid->addWidget(b_video2gif, 5, 1);
    auto *advice = new QLabel(QStringLiteral("提示:帧率设置太大或截取时间过长，都会导致生成gif的过程中资源耗尽!"));
    advice->setWordWrap(true);
    setColor(advice, QPalette::WindowText, Qt::blue);
    grid->addWidget(advice, 6, 0, 1, 4);
    grid->addWidget(SpeedButton3, 7, 0, 1, 2);
    grid->setRowStretch(8, 1);
    return named(page(grid), "TabSheet3");
}

QWidget *TForm1::buildRightHalf()
{
    pgc1 = named(new QTabWidget, "pgc1");
    pgc1->setUsesScrollButtons(true);
    pgc1->addTab(scrolling(buildParameterPage()), QStringLiteral("参数设置"));
    pgc1->addTab(scrolling(buildImageWatermarkPage()), QStringLiteral("图片水印"));
    pgc1->addTab(scrolling(buildTextWatermarkPage()), QStringLiteral("文字水印"));
    pgc1->addTab(scrolling(buildLyricPage()), QStringLiteral("lrc歌词"));
    pgc1->addTab(scrolling(buildMaskPage()), QStringLiteral("蒙板"));
    pgc1->addTab(scrolling(buildShootingTimePage()), QStringLiteral("拍摄时间"));

    auto *settingsLayout = new QVBoxLayout;
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(pgc1);
    SizePanel2 = named(page(settingsLayout), "SizePanel2");
    SizePanel2->setMinimumHeight(200);
    // The settings area stays between 200 and 300 px high; in the splitter below, the preview
    // takes the rest.
    SizePanel2->setMaximumHeight(300);
    SizePanel2->setProperty("sizingPanel", true);

    ImgView1 = named(new ImageView, "ImgView1");
    ImgView1->setMinimumHeight(120);
    pnl5 = named(new QLabel, "pnl5");
    pnl5->setAlignment(Qt::AlignCenter);
    pnl5->setFrameShape(QFrame::StyledPanel);

    auto *previewLayout = new QVBoxLayout;
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(2);
    previewLayout->addWidget(ImgView1, 1);
    previewLayout->addWidget(pnl5);

    settingsSplitter_ = new QSplitter(Qt::Vertical);
    // Neither part can be dragged down to nothing.
    settingsSplitter_->setChildrenCollapsible(false);
    settingsSplitter_->addWidget(SizePanel2);
    settingsSplitter_->addWidget(page(previewLayout));
    // On a window resize the extra height goes to the preview, not to the settings.
    settingsSplitter_->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsSplitter_);
    SizePanel1 = named(page(layout), "SizePanel1");
    SizePanel1->setMinimumWidth(244);
    // The right half keeps a width of 244 to 246 px; the left half's stretch of 1 takes the rest.
    SizePanel1->setMaximumWidth(246);
    SizePanel1->setProperty("sizingPanel", true);
    return SizePanel1;
}

QWidget *TForm1::buildParameterPage()
{
    e_delay = spinEdit("e_delay", 1, 1000000, 2000);
    cb_size = named(new QComboBox, "cb_size");
    cb_size->addItems({QStringLiteral("原尺寸"), QStringLiteral("2/3"), QStringLiteral("1/2"),
                       QStringLiteral("1/3"), QStringLiteral("1/4"), QStringLiteral("1/5"),
                       QStringLiteral("指定大小")});
    cb_size->setCurrentIndex(0);
    e_w = spinEdit("e_w", 1, 9999, 320);
    e_h = spinEdit("e_h", 1, 9999, 240);
    ck_size = named(new QCheckBox(QStringLiteral("图像不超出屏幕大小")), "ck_size", UnskinnedTag);
    ck_size->setChecked(true);
    ck_image = named(new QCheckBox(QStringLiteral("使用图像特效")), "ck_image", UnskinnedTag);
    ck_image->setChecked(true);
    e_count = spinEdit("e_count", 2, 100, 10);
    e_count0 = spinEdit("e_count0", 0, 100, 5);

    auto *grid = settingsGrid();
    addRow(grid, QStringLiteral("每图片延时"), e_delay, QStringLiteral("毫秒"));
    addRow(grid, QStringLiteral("生成图像尺寸"), cb_size);
    // The row is noted before addRow, so the caption that addRow makes can be fetched from column
    // 0 and styled as Label19.
    const int widthRow = grid->rowCount();
    addRow(grid, QStringLiteral("指定宽度"), e_w);
    // The cell holds the QLabel made by captionFor.
    Label19 = named(static_cast<QLabel *>(grid->itemAtPosition(widthRow, 0)->widget()), "Label19");
    QFont underlined = Label19->font();
    underlined.setUnderline(true);
    Label19->setFont(underlined);
    setColor(Label19, QPalette::WindowText, Qt::blue);
    Label19->setCursor(Qt::PointingHandCursor);
    addRow(grid, QStringLiteral("指定高度"), e_h);
    grid->addWidget(ck_size, grid->rowCount(), 0, 1, 3);
    grid->addWidget(ck_image, grid->rowCount(), 0, 1, 3);
    addRow(grid, QStringLiteral("每特效"), e_count, QStringLiteral("图片"));
    addRow(grid, QStringLiteral("其中"), e_count0, QStringLiteral("静态图片"));
    return settingsPage(grid, "ts_parameters");
}

QWidget *TForm1::buildImageWatermarkPage()
{
    // 11 is "无": no image watermark until a place is chosen.
    rg_image = positionGroup(QStringLiteral("图片水印位置"), "rg_image", 11);
    e_x_i = spinEdit("e_x_i", 1, 9999, 10);
    e_y_i = spinEdit("e_y_i", 1, 9999, 10);
    e_sfbl = spinEdit("e_sfbl", 10, 500, 100);
    e_image = named(new ButtonEdit, "e_image");

    auto *grid = overlayGrid(rg_image, e_x_i, e_y_i);
    addRow(grid, QStringLiteral("缩放比例"), e_sfbl, QStringLiteral("%"));
    addRow(grid, QStringLiteral("图片路径"), e_image);
    return settingsPage(grid, "ts_image");
}

QWidget *TForm1::buildTextWatermarkPage()
{
    // 4 is "中间", the centre.
    rg_text = positionGroup(QStringLiteral("文字水印位置"), "rg_text", 4);
    e_x_t = spinEdit("e_x_t", 1, 9999, 10);
    e_y_t = spinEdit("e_y_t", 1, 9999, 10);
    e_text = named(new ButtonEdit, "e_text");
    // e_text carries no NotStoredTag, so its text is kept in the window state while its font goes
    // through saveFonts.
    SetFieldOverlayFont(e_text, pixelFont(QStringLiteral("宋体"), 24), Qt::red);

    auto *grid = overlayGrid(rg_text, e_x_t, e_y_t);
    addRow(grid, QStringLiteral("文字内容"), e_text);
    return settingsPage(grid, "ts_text");
}

QWidget *TForm1::buildLyricPage()
{
    // 2 is "左下", bottom left.
    rg_lrc = positionGroup(QStringLiteral("文字水印位置"), "rg_lrc", 2);
    e_x_l = spinEdit("e_x_l", 1, 9999, 10);
    e_y_l = spinEdit("e_y_l", 1, 9999, 10);
    e_lrc = fontField("e_lrc", QStringLiteral("歌词字体"), pixelFont(QStringLiteral("宋体"), 20), Qt::gray);

    auto *grid = overlayGrid(rg_lrc, e_x_l, e_y_l);
    grid->addWidget(e_lrc, grid->rowCount(), 0, 1, 3);
    return settingsPage(grid, "ts_lrc");
}

QWidget *TForm1::buildMaskPage()
{
    ck_frame = named(new QCheckBox(QStringLiteral("使用蒙板")), "ck_frame", UnskinnedTag);
    ck_frame->setChecked(false);
    e_frame = named(new ButtonEdit, "e_frame");

    auto *grid = settingsGrid();
    grid->addWidget(ck_frame, 0, 0, 1, 3);
    addRow(grid, QStringLiteral("蒙板路径"), e_frame);
    return settingsPage(grid, "ts_mask");
}

// Built as the lyrics page is: the two overlays differ only in their controls and defaults.
QWidget *TForm1::buildShootingTimePage()
{
    // 6 is "右上", top right.
    rg_time = positionGroup(QStringLiteral("拍摄时间位置"), "rg_time", 6);
    e_time_x = spinEdit("e_time_x", 1, 9999, 10);
    e_time_y = spinEdit("e_time_y", 1, 9999, 10);
    e_time = fontField("e_time", QStringLiteral("拍摄时间字体"), pixelFont(QStringLiteral("宋体"), 16), Qt::red);

    auto *grid = overlayGrid(rg_time, e_time_x, e_time_y);
    grid->addWidget(e_time, grid->rowCount(), 0, 1, 3);
    return settingsPage(grid, "ts_time");
}

void TForm1::setUpDialogs()
{
    // Filters are "description|pattern" pairs joined by "|", e.g. "*.mp3|*.mp3".
    auto request = [](const QString &filter, const QString &defaultExt, bool multiple = false) {
        FileDialogRequest r;
        r.filter = filter;
        r.defaultExt = defaultExt;
        r.multiple = multiple;
        return r;
    };
    OpenPictureDialog1 = request(PictureFileFilter(), {}, true);
    dlgOpen1 = request(QStringLiteral(
                           "所有支持格式(*.wav;*.mp3;*.mp4;*.flv;*.avi;*.rm;*.wma;*.ram;*.rmvb;*.3gp)"
                           "|*.wav;*.mp3;*.mp4;*.flv;*.avi;*.rm;*.wma;*.ram;*.rmvb;*.3gp"
                           "|*.mp3|*.mp3|*.flv|*.flv|*.mp4|*.mp4|*.wav|*.wav|*.avi|*.avi|*.rm|*.rm"
                           "|*.wma|*.wma|*.ram|*.ram|*.rmvb|*.rmvb|*.3gp|*.3gp"),
                       QStringLiteral("mp3"), true);
    dlgSave1 = request(QStringLiteral("*.mp4|*.mp4|*.flv|*.flv|*.swf|*.swf|*.avi|*.avi|*.wav|*.wav"
                                      "|*.mp3|*.mp3|*.3gp|*.3gp"),
                       QStringLiteral("mp4"));
    SaveDialog1 = request(QStringLiteral("*.mp3|*.mp3|*.wav|*.wav"), QStringLiteral("mp3"));
    SaveDialog2 = request(QStringLiteral("*.mp4|*.mp4"), QStringLiteral("mp4"));
    SavePictureDialog1 = request(QStringLiteral("*.gif|*.gif"), QStringLiteral("gif"));
    OpenPictureDialog_gif = request(QStringLiteral("GIF Image (*.gif)|*.gif"), QStringLiteral("gif"));
    // Each dialog remembers its own folder under its name.
    const std::pair<FileDialogRequest *, const char *> names[] = {
        {&OpenPictureDialog1, "OpenPictureDialog1"}, {&dlgOpen1, "dlgOpen1"},
        {&dlgSave1, "dlgSave1"},                     {&SaveDialog1, "SaveDialog1"},
        {&SaveDialog2, "SaveDialog2"},               {&SavePictureDialog1, "SavePictureDialog1"},
        {&OpenPictureDialog_gif, "OpenPictureDialog_gif"}};
    for (const auto &[dialog, name] : names)
        dialog->name = QString::fromLatin1(name);
    // Only the two picture-opening dialogs ask for a picture preview.
    OpenPictureDialog1.picturePreview = OpenPictureDialog_gif.picturePreview = true;
}

// Every save goes to these paths in the program's folder; reads go through ProgramFileToRead.
QString TForm1::SettingsPath() { return ProgramFolder() + SettingsFileName; }
QString TForm1::ImageListPath() { return ProgramFolder() + QStringLiteral("imagelist.txt"); }
QString TForm1::SoundListPath() { return ProgramFolder() + QStringLiteral("soundlist.txt"); }

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // shown_ makes FormShow run only at the first show, not each time a hidden window is shown
    // again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    TotalSoundDuration = 0;
    PreviewBusy = false;
    LyricLines.clear();
    SoundDurations.clear();
    WorkFolder = ProgramFolder() + QStringLiteral("temp/");
    // Each image is reset to a null QImage, so none holds a picture until it is made again.
    WatermarkBitmap = TextBitmap = LyricBitmap = MaskBitmap = QImage();
    pgc1->setCurrentIndex(0);
    PageControl1->setCurrentIndex(0);

    setWindowTitle(QStringLiteral("青禾photoreel转换器 ver:1.20"));
    Panel1->setText(QStringLiteral("就绪"));

    BitmapListBox->clear();
    // Until the program's folder holds lists of its own, those beside the
    // executable are read (see ProgramFileToRead).
    BitmapListBox->addItems(LoadListFile(ProgramFileToRead(QStringLiteral("imagelist.txt"))));
    // The start-up shows the first picture once the engine is loaded: it is
    // decoded meanwhile.
    if (BitmapListBox->count() > 0)
        PrefetchPicture(BitmapListBox->item(0)->text());
    lb_sound->clear();
    lb_sound->addItems(LoadListFile(ProgramFileToRead(QStringLiteral("soundlist.txt"))));

    loadFonts();

    FrameBitmap = QImage();
    Timer1->stop();
    // Stop then start restarts the countdown, even when the timer was already running.
    Timer1->start();
}

void TForm1::Timer1Timer()
{
    Timer1->stop();
    // Set before the engine install, so SettingsRefreshPreview turns true even when the install
    // throws and the rest of the start-up is skipped.
    startUpBegun_ = true;
    if (InstallEngine)
        InstallEngine(); // a failure skips the rest of the start-up

    restoreWindowState();
    // Set only after the restore succeeded; a throw above leaves it false, and SaveMainSettings
    // then keeps the stored state.
    formStateRestored_ = true;

    // The whole screen decides, not its work area: a panel at the side does not
    // keep the window narrow.
    const QRect screen = Dialogs().screenArea(frameGeometry().center());
    // The window grows only when the screen can hold 900 px: on a 1366-wide screen a 780-wide
    // window becomes 900 wide, and on an 800-wide screen it stays 780.
    if (screen.width() >= 900 && width() < 900) {
        ResizePlacedWindow(this, QSize(900, height()));
        // Lets the pending resize events run before the first picture is shown.
        QCoreApplication::processEvents();
    }

    if (BitmapListBox->count() > 0)
        BitmapListBox->setCurrentRow(0);
    // Called also when the list is empty and no row is current.
    BitmapListBoxClick();

    EnsureEncoder(); // registers the frame-input format
}

void TForm1::SaveMainSettings()
{
    // A window whose saved state was never read back must not overwrite it
    // with its design values.
    if (formStateRestored_)
        storeWindowState();
    // Fonts and both lists are saved in either case; only the window state depends on the restore.
    saveFonts();
    QStringList pictures, sounds;
    for (int i = 0; i < BitmapListBox->count(); ++i)
        pictures << BitmapListBox->item(i)->text();
    for (int i = 0; i < lb_sound->count(); ++i)
        sounds << lb_sound->item(i)->text();
    SaveListFile(ImageListPath(), pictures);
    SaveListFile(SoundListPath(), sounds);
}

void TForm1::FormClose()
{
    // A failed save is reported, and the close still goes on to release the images.
    try {
        SaveMainSettings();
    } catch (const std::exception &e) {
        ReportException(e);
    }
    FrameBitmap = WatermarkBitmap = TextBitmap = LyricBitmap = MaskBitmap = QImage();
    LyricLines.clear();
    SoundDurations.clear();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // While a run holds a RunScope the close is refused and a stop is asked for; the last
    // RunScope's end posts the close again.
    if (runDepth_ > 0) {
        RequestStop();
        closePending_ = true;
        event->ignore();
        return;
    }
    closePending_ = false;
    // A window never shown has not run FormShow, so it has nothing to save.
    if (shown_)
        FormClose();
    event->accept();
}

void TForm1::RequestStop()
{
    StopRequested = true;
    Run.StopClicked = true;
    // The encoder is told only when it was made; before EnsureEncoder it is null.
    if (FFEncoder)
        FFEncoder->Stop(false);
}

TForm1::RunScope::RunScope(TForm1 &form) : form_(form)
{
    // Scopes nest: a loop inside a task raises the depth to 2, and only the drop to 0 may close.
    ++form_.runDepth_;
}

TForm1::RunScope::~RunScope()
{
    if (--form_.runDepth_ == 0 && form_.closePending_)
        QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize()
{
    // Both header pictures cover the whole header; the buttons are placed relative to its right
    // edge.
    Image4->setGeometry(Panel2->rect());
    Image3->setGeometry(Panel2->rect());
    // With the buttons 77 wide, SpeedButton7 ends up at width minus 221 and SpeedButton8 at width
    // minus 125; a 780-wide header puts them at 559 and 655.
    SpeedButton7->move(Image3->width() - 144 - SpeedButton7->width(), SpeedButton7->y());
    SpeedButton8->move(Image3->width() - 125, SpeedButton8->y());
    // The title stays centred while it clears the buttons; a narrow window
    // moves it left just as far as they need.
    const int width = Image3->width();
    const int titleWidth = Image3->pixmap().width();
    const int centredRight = (width + titleWidth) / 2;
    // The shift is how far the centred title overlaps the gap before SpeedButton7, from 0 up to
    // the room on the left. Title 300, header 600: right edge 450, button at 379, limit 367, shift
    // 83 (at most 150).
    const int shift = std::clamp(centredRight - (SpeedButton7->x() - TitleGap), 0, std::max(0, (width - titleWidth) / 2));
    // A right margin of twice the shift moves the centred title left by exactly the shift, 83 px
    // in that example.
    Image3->setContentsMargins(0, 0, 2 * shift, 0);
}

void TForm1::restoreWindowState()
{
    // Restored values are no settings changes to preview one by one.
    restoringState_ = true;
    // Cleared on every exit, also when LoadFormState throws.
    const ScopeExit restored([this] { restoringState_ = false; });
    LoadFormState(this, ProgramFileToRead(SettingsFileName), NotStoredTag);
    // The splitter owns the settings area's height; hand it the restored one.
    const int total = settingsSplitter_->height();
    const int settings = SizePanel2->height();
    // The sizes are handed over only when the preview keeps some height.
    if (total > settings)
        settingsSplitter_->setSizes({settings, total - settings});
}

void TForm1::storeWindowState()
{
    SaveFormState(this, SettingsPath(), NotStoredTag);
}

QList<std::pair<QString, ButtonEdit *>> TForm1::overlayFontFields() const
{
    // The section names are the fields' objectNames, and load and save both take them from here,
    // so they use the same sections.
    return {{QStringLiteral("e_text"), e_text}, {QStringLiteral("e_lrc"), e_lrc}, {QStringLiteral("e_time"), e_time}};
}

void TForm1::loadFonts()
{
    // Read from ProgramFileToRead, while saveFonts writes to SettingsPath.
    TIniFile ini(ProgramFileToRead(SettingsFileName));
    for (const auto &[section, field] : overlayFontFields()) {
        const QString text = ini.ReadString(section, QStringLiteral("font"), {});
        auto [font, color] = FieldOverlayFont(field);
        // A bad text keeps the design font.
        if (!text.isEmpty() && TextToFont(text, font, color))
            SetFieldOverlayFont(field, font, color);
    }
}

void TForm1::saveFonts()
{
    TIniFile ini(SettingsPath());
    for (const auto &[section, field] : overlayFontFields()) {
        const OverlayFont kept = FieldOverlayFont(field);
        // All three fonts are written on each save, changed or not.
        ini.WriteString(section, QStringLiteral("font"), FontToText(kept.font, kept.color));
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel2 && event->type() == QEvent::Resize)
        FormResize();
    // The event is only watched, then passed on unchanged.
    return QWidget::eventFilter(watched, event);
}

void TForm1::SpeedButton7Click()
{
    Tf_about about(this);
    // Modal: the window waits here until the about box closes.
    about.exec();
}

void TForm1::SpeedButton8Click()
{
    // Goes through closeEvent, so a running task defers the exit until it ends.
    close();
}
