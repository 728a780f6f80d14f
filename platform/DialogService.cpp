#include "platform/DialogService.h"

#include "platform/FilePreview.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MinimumMessageBoxWidth = 200;

QWidget *activeOwner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// Qt's font dialog, embedded, with a colour button beside its OK and Cancel.
class FontAndColorDialog final : public QDialog {
public:
    FontAndColorDialog(const QFont &font, const QColor &color, QWidget *owner) : QDialog(owner), color_(color)
    {
        setWindowTitle(QStringLiteral("字体"));
        fonts_ = new QFontDialog(font, this);
        fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        fonts_->setWindowFlags(Qt::Widget);
        // The embedded font dialog still closes itself on Escape: let that
        // answer for the whole dialog instead of leaving an empty window.
        connect(fonts_, &QDialog::finished, this, &QDialog::done);
        swatch_ = new QLabel;
        swatch_->setFixedSize(40, 20);
        swatch_->setFrameShape(QFrame::Box);
        showColor();
        auto *pick = new QPushButton(QStringLiteral("颜色..."));
        connect(pick, &QPushButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(color_, this, QStringLiteral("颜色"));
            if (chosen.isValid()) {
                color_ = chosen;
                showColor();
            }
        });
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("颜色:")));
        row->addWidget(swatch_);
        row->addWidget(pick);
        row->addStretch(1);
        row->addWidget(buttons);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(fonts_, 1);
        layout->addLayout(row);
    }
    // The font list goes with the children, after this dialog has gone.
    ~FontAndColorDialog() override { disconnect(fonts_, nullptr, this, nullptr); }
    QFont font() const { return fonts_->currentFont(); }
    QColor color() const { return color_; }

private:
    void showColor()
    {
        QPalette palette = swatch_->palette();
        palette.setColor(QPalette::Window, color_);
        swatch_->setAutoFillBackground(true);
        swatch_->setPalette(palette);
    }

    QFontDialog *fonts_;
    QLabel *swatch_;
    QColor color_;
};

// A window manager draws a box's caption in its title bar, beside the
// window's icon and its minimise, maximise and close buttons. A box only as
// wide as a short text ("生成完毕!") would leave the caption no room: the box
// is made wide enough for the caption and those four, each about twice as
// wide as a line of text is high.
void MakeRoomForCaption(QMessageBox &box)
{
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int width = std::max(MinimumMessageBoxWidth,
                               metrics.horizontalAdvance(box.windowTitle()) + 4 * 2 * metrics.height());
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class QtDialogService final : public DialogService {
public:
    void showMessage(const QString &text, const QString &caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, activeOwner());
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        MakeRoomForCaption(box);
        box.exec();
    }

    bool askOkCancel(const QString &text, const QString &caption) override
    {
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Ok | QMessageBox::Cancel, activeOwner());
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        MakeRoomForCaption(box);
        return box.exec() == QMessageBox::Ok;
    }

    QStringList openFiles(const FileDialogRequest &r) override
    {
        QFileDialog dialog(activeOwner(), r.title, r.initialFolder, QtFileFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (r.picturePreview)
            AttachPicturePreview(dialog);
        const QString entry = QtFileFilterEntry(r.filter, r.filterIndex);
        if (!entry.isEmpty())
            dialog.selectNameFilter(entry);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    QString saveFile(const FileDialogRequest &r) override
    {
        QFileDialog dialog(activeOwner(), r.title, r.initialFolder, QtFileFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension takes the chosen type's.
        const QStringList entries = QtFileFilter(r.filter).split(QStringLiteral(";;"));
        const auto useEntry = [&](int index) {
            dialog.setDefaultSuffix(FilterDefaultExtension(r.filter, index, r.defaultExt));
        };
        useEntry(r.filterIndex);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                [&](const QString &entry) { useEntry(int(entries.indexOf(entry)) + 1); });
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        const QString entry = QtFileFilterEntry(r.filter, r.filterIndex);
        if (!entry.isEmpty())
            dialog.selectNameFilter(entry);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().first();
    }

    QString selectFolder(const QString &title, const QString &startFolder) override
    {
        return QFileDialog::getExistingDirectory(activeOwner(), title, startFolder,
                                                 QFileDialog::ShowDirsOnly);
    }

    QRect workArea(const QPoint &near) override
    {
        QScreen *screen = QGuiApplication::screenAt(near);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    }

    bool chooseFont(QFont &font, QColor &color) override
    {
        // The dialog speaks points; the program's fonts are sized in pixels
        // (at 96 pixels per inch).
        QFont start = font;
        if (font.pixelSize() > 0)
            start.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
        // The dialog lists real families only: a face that reaches the screen
        // through a substitute ("宋体") would be shown, and come back, as the
        // dialog's default family. Show the family it resolves to, and keep
        // the face's own name when the user leaves that family as it is.
        const QString family = font.family();
        if (!QFontDatabase::hasFamily(family))
            start.setFamily(QFontInfo(font).family());
        FontAndColorDialog dialog(start, color, activeOwner());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        font = dialog.font();
        if (font.family() == start.family())
            font.setFamily(family);
        if (font.pointSizeF() > 0)
            font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * 96.0 / 72.0))));
        color = dialog.color();
        return true;
    }
};

std::unique_ptr<DialogService> &installed()
{
    static std::unique_ptr<DialogService> service;
    return service;
}

QStringList filterEntries(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString &mask : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const QString m = mask.trimmed();
            masks << (m == "*.*" ? QStringLiteral("*") : m);
        }
        entries << parts[i] + " (" + masks.join(' ') + ")";
    }
    return entries;
}

} // namespace

QRect DialogService::screenArea(const QPoint &near)
{
    QScreen *screen = QGuiApplication::screenAt(near);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

DialogService &Dialogs()
{
    if (!installed())
        installed() = std::make_unique<QtDialogService>();
    return *installed();
}

std::unique_ptr<DialogService> InstallDialogService(std::unique_ptr<DialogService> service)
{
    auto previous = std::move(installed());
    installed() = std::move(service);
    return previous;
}

QString QtFileFilter(const QString &filter)
{
    return filterEntries(filter).join(";;");
}

QString QtFileFilterEntry(const QString &filter, int index)
{
    const QStringList entries = filterEntries(filter);
    if (index < 1 || index > entries.size())
        return {};
    return entries[index - 1];
}

QString FilterDefaultExtension(const QString &filter, int index, const QString &defaultExt)
{
    const QStringList parts = filter.split('|');
    const qsizetype at = 2 * qsizetype(index) - 1;
    if (index < 1 || at >= parts.size())
        return defaultExt;
    const QStringList masks = parts[at].split(';', Qt::SkipEmptyParts);
    if (masks.size() != 1)
        return defaultExt;
    const QString mask = masks[0].trimmed();
    const QString ext = mask.startsWith(QStringLiteral("*.")) ? mask.mid(2) : QString();
    if (ext.isEmpty() || ext.contains(QRegularExpression(QStringLiteral("[*?\\[\\].]"))))
        return defaultExt;
    return ext;
}
