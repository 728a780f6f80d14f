// The main window's thumbnails button.

#include "app/MainWindow.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailsWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>

void TForm1::btn7Click()
{
    // One cache for the window's life, so opening the thumbnails again shows
    // the pictures already decoded at once.
    auto *cache = findChild<ThumbnailCache *>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new ThumbnailCache(QSize(128, 96), this);
    TForm2 form(*this, cache);
    form.btn8->setToolTip(btn8->toolTip());
    form.exec();
    btn8->setToolTip(form.btn8->toolTip());
    // The list may have changed in every way, files rotated included.
    if (BitmapListBox->count() == 0)
        refreshPreviewIfStale();
    else
        BitmapListBoxClick();
    Panel4->setText(QStringLiteral("共%1张图片").arg(BitmapListBox->count()));
}
