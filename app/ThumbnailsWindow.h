#pragma once

#include "platform/DialogService.h"

#include <QDialog>
#include <QString>

class ImageView;
class QAction;
class QListWidget;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class TForm1;
class ThumbnailCache;
class ThumbnailModel;
class ThumbnailView;

// The thumbnails window: the main window's picture list as a grid with a
// preview of the selected picture, and the commands that edit that list.
// Grid slot i always stands for item i of the main window's list; every
// command changes both.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // `cache` keeps thumbnails across openings of the window; without one the
    // window makes its own.
    explicit TForm2(TForm1 &owner, ThumbnailCache *cache = nullptr);
    ~TForm2() override;

    QWidget *pnl1;
    QToolButton *btn3, *btn4, *btn5, *btn6, *btn8, *btn2, *btn1;
    ThumbnailView *ImgMView1;
    QWidget *SizePanel1;
    ImageView *ImgView1;
    QWidget *pnl2;
    QProgressBar *pb1;
    QTimer *Timer1;
    FileDialogRequest dlgOpenPic1;
    QMenu *pm2;
    QAction *N2, *N1, *N5, *N4, *N11, *N901, *N902, *N1801, *ge1, *N6;

    ThumbnailModel &gridModel() const { return *model_; }

    void FormShow();
    void Timer1Timer();
    void ImgMView1ImageSelect(int index);
    void N2Click();
    void btn8Click();
    void N1Click();
    void N5Click();
    void N4Click();
    void N11Click();
    void N901Click();
    void N902Click();
    void N1801Click();
    void ge1Click();
    void N6Click();
    void btn2Click();
    void btn1Click();
    void RefreshThumbnail(int index, const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QListWidget &list() const;
    int selectedOrComplain() const;
    void moveSlot(int from, int to);
    void addFiles(const QStringList &files);
    void rotate(double angle);
    void showCount();
    // Appends a slot captioned as the fill (number on top) or an add (number
    // before the name below) makes it; `number` 0 is the slot's own.
    int appendSlot(const QString &path, bool numberedBelow, int number = 0);

    TForm1 &owner_;
    ThumbnailCache *cache_;
    ThumbnailModel *model_;
};
