/*
 * Builds the thumbnails dialog and keeps its grid model in step with the owner's BitmapListBox:
 * each command edits the model row and the list item at the same index. Showing the dialog starts
 * a timer whose handler fits the window to the work area. It then fills the grid from the list in
 * blocks and lets events run every PumpIntervalMs, so the window repaints during a long fill.
 * Adding files works the same way, one slot at a time. A selection change loads that file into the
 * preview. Commands that rewrite a file call RefreshThumbnail, which drops the cached entry and
 * rebuilds the slot in its place.
 */
#include "app/ThumbnailsWindow.h"

#include "app/ImageView.h"
#include "app/MainWindow.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailGrid.h"

#include "common/DialogFolders.h"
#include "common/FileSearch.h"
#include "common/MessagePump.h"
#include "common/Paths.h"
#include "common/StopFlag.h"
#include "common/TextUtils.h"
#include "common/UserDialogs.h"
#include "compose/PictureRotate.h"
#include "compose/Pictures.h"
#include "compose/ThumbnailUpdate.h"
#include "platform/RegularFile.h"
#include "platform/WindowFrame.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Long fills and adds let pending events run this often, so the window
// repaints and answers without paying for an event round per picture.
constexpr int PumpIntervalMs = 25;

// Throttles PumpMessages to one call per PumpIntervalMs. Because run restarts the clock, the
// interval counts from the end of the last round.
class Pump {
public:
    Pump() { timer_.start(); }
    // True when it is time to let events run.
    bool due() const { return timer_.elapsed() >= PumpIntervalMs; }
    void run()
    {
        PumpMessages();
        timer_.restart();
    }
private:
    QElapsedTimer timer_;
};

QString countText(int count) { return QStringLiteral("共%1张图片").arg(count); }

// "photo.jpg" of "/pics/photo.JPG".
QString shortName(const QString &path) { return GetPathFileName(path) + GetPathFileExt(path); }

// Sets the Qt object name and returns the widget, so creating and naming fit in one expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TForm2::TForm2(TForm1 &owner, ThumbnailCache *cache) : QDialog(&owner), owner_(owner), cache_(cache)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("缩略图查看"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);
    resize(928, 480);
    // Without a shared cache the dialog owns one, and its thumbnails go when the dialog does.
    if (!cache_)
        cache_ = new ThumbnailCache(QSize(128, 96), this);

    pnl1 = named(new QWidget, "pnl1");
    pnl1->setFixedHeight(41);
    // An empty caption gives an icon-only button, and an empty hint gives no tooltip.
    const auto speedButton = [this](const char *name, const QString &caption, const QString &hint,
                                    QStyle::StandardPixmap icon) {
        auto *button = named(new QToolButton, name);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        if (!caption.isEmpty()) {
            button->setText(caption);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        if (!hint.isEmpty())
            button->setToolTip(hint);
        button->setIcon(style()->standardIcon(icon));
        return button;
    };
    btn3 = speedButton("btn3", {}, QStringLiteral("添加图片"), QStyle::SP_FileIcon);
    btn4 = speedButton("btn4", {}, QStringLiteral("移除图片"), QStyle::SP_TrashIcon);
    btn5 = speedButton("btn5", {}, QStringLiteral("向上移动"), QStyle::SP_ArrowUp);
    btn6 = speedButton("btn6", {}, QStringLiteral("向下移动"), QStyle::SP_ArrowDown);
    btn8 = speedButton("btn8", {}, QStringLiteral("从目录添加图片"), QStyle::SP_DirOpenIcon);
    btn2 = speedButton("btn2", QStringLiteral("清空列表"), {}, QStyle::SP_DialogResetButton);
    btn1 = speedButton("btn1", QStringLiteral("退出"), {}, QStyle::SP_DialogCloseButton);
    auto *tools = new QHBoxLayout(pnl1);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    for (QToolButton *button : {btn3, btn4, btn5, btn6, btn8, btn2, btn1})
        tools->addWidget(button);
    tools->addStretch(1);

    // The model and the delegate hold the cache by reference, so it must outlive both.
    model_ = new ThumbnailModel(*cache_, this);
    ImgMView1 = named(new ThumbnailView, "ImgMView1");
    ImgMView1->setModel(model_);
    ImgMView1->setItemDelegate(new ThumbnailDelegate(*cache_, ImgMView1));

    SizePanel1 = named(new QWidget, "SizePanel1");
    ImgView1 = named(new ImageView(SizePanel1), "ImgView1");
    auto *previewLayout = new QVBoxLayout(SizePanel1);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(ImgView1);

    auto *middle = new QSplitter(Qt::Horizontal);
    middle->setChildrenCollapsible(false);
    middle->addWidget(ImgMView1);
    middle->addWidget(SizePanel1);
    middle->setStretchFactor(0, 1);
    middle->setStretchFactor(1, 0);
    // The preview starts 216 pixels wide; the stretch factors give any extra width to the grid.
    middle->setSizes({928 - 216, 216});

    pnl2 = named(new QWidget, "pnl2");
    pnl2->setFixedHeight(25);
    pb1 = named(new QProgressBar(pnl2), "pb1");
    pb1->setTextVisible(false);
    auto *bottom = new QHBoxLayout(pnl2);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(pb1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl1);
    layout->addWidget(middle, 1);
    layout->addWidget(pnl2);

    Timer1 = named(new QTimer(this), "Timer1");
    // FormShow starts this timer and Timer1Timer stops it on its first tick. The fill therefore
    // runs from the event loop just after the dialog is shown, not inside showEvent.
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);

    dlgOpenPic1.filter = owner_.OpenPictureDialog1.filter;
    dlgOpenPic1.name = QStringLiteral("dlgOpenPic1");
    dlgOpenPic1.multiple = true;
    dlgOpenPic1.picturePreview = true;

    pm2 = named(new QMenu(this), "pm2");
    const auto item = [this](const char *name, const QString &caption, void (TForm2::*handler)()) {
        QAction *action = pm2->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    N2 = item("N2", QStringLiteral("新增"), &TForm2::N2Click);
    N1 = item("N1", QStringLiteral("移除"), &TForm2::N1Click);
    N5 = item("N5", QStringLiteral("上移"), &TForm2::N5Click);
    N4 = item("N4", QStringLiteral("下移"), &TForm2::N4Click);
    pm2->addSeparator();
    N11 = item("N11", QStringLiteral("设置为第1个"), &TForm2::N11Click);
    N901 = item("N901", QStringLiteral("顺时针旋转90度"), &TForm2::N901Click);
    N902 = item("N902", QStringLiteral("逆时针旋转90度"), &TForm2::N902Click);
    N1801 = item("N1801", QStringLiteral("旋转180度"), &TForm2::N1801Click);
    pm2->addSeparator();
    ge1 = item("ge1", QStringLiteral("缩略图更新"), &TForm2::ge1Click);
    pm2->addSeparator();
    N6 = item("N6", QStringLiteral("删除图片"), &TForm2::N6Click);
    ImgMView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu position arrives in viewport coordinates.
    connect(ImgMView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm2->popup(ImgMView1->viewport()->mapToGlobal(at)); });

    connect(btn3, &QToolButton::clicked, this, &TForm2::N2Click);
    connect(btn4, &QToolButton::clicked, this, &TForm2::N1Click);
    connect(btn5, &QToolButton::clicked, this, &TForm2::N5Click);
    connect(btn6, &QToolButton::clicked, this, &TForm2::N4Click);
    connect(btn8, &QToolButton::clicked, this, &TForm2::btn8Click);
    connect(btn2, &QToolButton::clicked, this, &TForm2::btn2Click);
    connect(btn1, &QToolButton::clicked, this, &TForm2::btn1Click);
    // Any selection change reloads the preview, a cleared selection included. Then selectedIndex
    // gives -1, which empties the preview.
    connect(ImgMView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ImgMView1ImageSelect(ImgMView1->selectedIndex()); });
}

TForm2::~TForm2() = default;

// The grid mirrors the owner's list, so edits made here change the main window's list.
QListWidget &TForm2::list() const { return *owner_.BitmapListBox; }

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asked for starts the fill; a spontaneous show does not refill the
    // grid.
    if (!event->spontaneous())
        FormShow();
}

void TForm2::FormShow()
{
    // Stopping first restarts the interval, so repeated calls leave a single pending fill.
    Timer1->stop();
    Timer1->start();
}

int TForm2::appendSlot(const QString &path, bool numberedBelow, int number)
{
    // Zero or less takes the next row number; with 4 slots present, the new slot is 5.
    if (number <= 0)
        number = model_->count() + 1;
    ThumbnailModel::Slot slot{path, {}, {}};
    if (numberedBelow) {
        // For example, "3.photo.jpg".
        slot.bottom = QString::number(number) + QLatin1Char('.') + shortName(path);
    } else {
        slot.top = QString::number(number);
        slot.bottom = shortName(path);
    }
    return model_->append(slot);
}

void TForm2::Timer1Timer()
{
    Timer1->stop();
    // The window with its frame covers the work area: its title bar and its
    // progress bar stay clear of the desktop's panels.
    // (The window manager may frame the window only after this: it is then
    // fitted again to the frame it gets.)
    const QRect area = Dialogs().workArea(WindowFrameGeometry(this).center());
    PlaceWindowFrame(this, area.topLeft(), area.size());
    // Lets the placement events run before the long fill starts.
    PumpMessages();
    // Read once for the bar's maximum; the loop reads the count again on every pass.
    const int count = list().count();
    pb1->setMaximum(count);
    pb1->show();
    // Runs on both the normal and the exception path: it selects the first slot, if any, and hides
    // the bar.
    const auto finish = [this] {
        if (model_->count() > 0)
            ImgMView1->selectIndex(0);
        pb1->hide();
    };
    try {
        // Slots go to the grid in blocks, one per round of events, so the
        // view lays itself out once per block rather than once per picture.
        std::vector<ThumbnailModel::Slot> block;
        Pump pump;
        // The count is read on each pass because the events run by the pump may change the list.
        for (int i = 0; i < list().count(); ++i) {
            // The bar repaints itself at once on each new value: it moves
            // when events run, not for every picture.
            if (pump.due()) {
                pb1->setValue(i + 1);
                // Flushes the slots gathered since the last round before events run, so the view
                // shows them during the pause.
                model_->append(std::move(block));
                pump.run();
                // The list may have shrunk while events ran; this stops before reading past its
                // end.
                if (i >= list().count())
                    break;
            }
            const QString path = list().item(i)->text();
            // Fill captions put the number on top and the name below, unlike the numbered-below
            // form that adds use.
            block.push_back({path, QString::number(i + 1), shortName(path)});
        }
        // Appends the remainder; an empty block does nothing.
        model_->append(std::move(block));
        pb1->setValue(count);
    } catch (...) {
        finish();
        // Cleans up, then lets the caller see the failure.
        throw;
    }
    finish();
}

void TForm2::ImgMView1ImageSelect(int index)
{
    // Cleared first, so an invalid index or a failed load leaves the preview empty instead of
    // showing the previous picture.
    ImgView1->setBitmap(QImage());
    if (index < 0 || index >= model_->count())
        return;
    QImage picture;
    try {
        LoadPictureFile(model_->slot(index).path, picture);
    } catch (const std::exception &) {
        return; // a picture that cannot be loaded shows an empty preview
    }
    ImgView1->setBitmap(picture);
    ImgView1->fit();
}

void TForm2::showCount()
{
    // The count is shown on the owner's Panel1.
    owner_.Panel1->setText(countText(list().count()));
}

void TForm2::addFiles(const QStringList &files)
{
    pb1->setValue(0);
    pb1->setMaximum(int(files.size()));
    pb1->show();
    const auto finish = [this] {
        showCount();
        pb1->hide();
    };
    try {
        Pump pump;
        for (int i = 0; i < files.size(); ++i) {
            if (pump.due()) {
                pb1->setValue(i + 1);
                pump.run();
            }
            // The list and the grid grow together, keeping slot i on item i.
            list().addItem(files[i]);
            appendSlot(files[i], true);
        }
        pb1->setValue(int(files.size()));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TForm2::N2Click()
{
    const QStringList chosen = OpenFilesRemembered(dlgOpenPic1, TForm1::SettingsPath());
    if (chosen.isEmpty())
        return;
    addFiles(chosen);
}

void TForm2::btn8Click()
{
    // btn8's tooltip holds the last chosen folder: it is the starting point here, and btn7Click
    // copies it back to the owner.
    const QString folder = SelectFolder(QStringLiteral("请选择图片所在路径"), btn8->toolTip());
    if (folder.isEmpty())
        return;
    btn8->setToolTip(folder);
    QStringList items;
    // The filter splits on '|', and its second part is used as the search pattern. value(1) gives
    // an empty string when that part is missing.
    SplitToList(items, dlgOpenPic1.filter, QStringLiteral("|"));
    QStringList found;
    // A stop asked for by an earlier run must not empty this search.
    StopRequested = false;
    try {
        SearchFiles(folder, found, items.value(1));
    } catch (...) {
        // The same cleanup as addFiles' finish, since addFiles is never reached here.
        showCount();
        pb1->hide();
        throw;
    }
    addFiles(found);
}

int TForm2::selectedOrComplain() const
{
    const int index = ImgMView1->selectedIndex();
    if (index < 0)
        ShowMessageBox(QStringLiteral("请选择图片"));
    return index;
}

void TForm2::N1Click()
{
    int index = selectedOrComplain();
    if (index < 0)
        return;
    // Removes from the model first, then from the list, both at the same index.
    model_->remove(index);
    delete list().takeItem(index);
    // After removing the last slot, the selection moves to the new last slot. With none left it
    // becomes -1, which clears the selection.
    if (index > model_->count() - 1)
        index = model_->count() - 1;
    ImgMView1->selectIndex(index);
}

void TForm2::moveSlot(int from, int to)
{
    // Both the model move and the take/insert pair treat `to` as the final row, so the two lists
    // stay aligned.
    model_->move(from, to);
    QListWidgetItem *item = list().takeItem(from);
    list().insertItem(to, item);
    ImgMView1->selectIndex(to);
}

void TForm2::N5Click()
{
    const int index = selectedOrComplain();
    // No selection (-1) and the first slot both fail this test.
    if (index > 0)
        moveSlot(index, index - 1);
}

void TForm2::N4Click()
{
    const int index = selectedOrComplain();
    // The last slot cannot move down.
    if (index >= 0 && index < model_->count() - 1)
        moveSlot(index, index + 1);
}

void TForm2::N11Click()
{
    const int index = selectedOrComplain();
    // Slot 0 is already first.
    if (index > 0)
        moveSlot(index, 0);
}

void TForm2::rotate(double angle)
{
    const int index = selectedOrComplain();
    if (index < 0)
        return;
    const QString path = list().item(index)->text();
    RotatePictureFile(path, true, QString(), angle, Qt::white);
    // Lets pending events run between the file rewrite and the refresh.
    PumpMessages();
    // The file changed on disk. Forgetting the path inside RefreshThumbnail covers a rewrite whose
    // stamp stayed the same.
    RefreshThumbnail(index, path);
    ImgMView1ImageSelect(index);
}

void TForm2::N901Click() { rotate(90); }
void TForm2::N902Click() { rotate(-90); }
void TForm2::N1801Click() { rotate(180); }

void TForm2::ge1Click()
{
    const int index = selectedOrComplain();
    if (index < 0)
        return;
    const QString path = list().item(index)->text();
    if (!UpdateExifThumbnail(path)) {
        ShowMessageBox(QStringLiteral("图片中没有缩略图"));
        return;
    }
    ImgMView1ImageSelect(index);
    ShowMessageBox(QStringLiteral("更新成功!"));
    // Runs after the message box closes, so the grid shows the old thumbnail until then.
    RefreshThumbnail(index, path);
}

void TForm2::N6Click()
{
    const int index = selectedOrComplain();
    if (index < 0)
        return;
    if (!Dialogs().askOkCancel(QStringLiteral("确实要删除图片?"), QStringLiteral("提示")))
        return;
    const QString path = list().item(index)->text();
    // Only a picture file is deleted; a folder, a device or a pipe of that
    // name is not the user's picture. A failure leaves both lists as they
    // were, so the list never claims a file is gone that is still there.
    qint64 size = 0;
    // isSymLink counts a dangling link as present, which exists alone would not, because exists
    // follows the link. A path that is absent altogether skips deletion and is only taken off the
    // lists.
    const bool exists = QFileInfo(path).isSymLink() || QFileInfo::exists(path);
    if (exists && (!IsRegularFile(path, size) || !QFile::remove(path))) {
        ShowMessageBox(QStringLiteral("文件删除失败\r\n") + path);
        return;
    }
    // Forgotten before the lists change, so a later file at this path is decoded afresh.
    cache_->forget(path);
    int next = index;
    model_->remove(index);
    delete list().takeItem(index);
    if (next > model_->count() - 1)
        next = model_->count() - 1;
    ImgMView1->selectIndex(next);
}

void TForm2::btn2Click()
{
    // Also clears the owner's list, and empties the preview directly.
    model_->clear();
    list().clear();
    ImgView1->setBitmap(QImage());
    owner_.Panel1->setText(countText(0));
}

void TForm2::btn1Click() { close(); }

// Rebuilds the slot at `index`: it removes the slot, appends a fresh one with the same number and
// moves it back, so the grid repaints it from a fresh cache lookup. The list item is left
// untouched. The selection is restored only when this slot was the selected one, because the
// removal drops it.
void TForm2::RefreshThumbnail(int index, const QString &fileName)
{
    const int selected = ImgMView1->selectedIndex();
    cache_->forget(fileName);
    model_->remove(index);
    // The rebuilt slot uses the add form, "3.photo.jpg" for index 2, even if the fill had put its
    // number on top.
    const int added = appendSlot(fileName, true, index + 1);
    model_->move(added, index);
    if (index == selected)
        ImgMView1->selectIndex(index);
}
