/*
 * Keeps one process-wide pane maker and, on demand, builds a pane, puts it into a Qt-drawn file
 * dialog and feeds it paths from the dialog's signals.
 */
#include "platform/FilePreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

namespace {
FilePreviewFactory &factory()
{
    static FilePreviewFactory installed;
    return installed;
}
} // namespace

FilePreviewFactory SetPicturePreviewFactory(FilePreviewFactory maker)
{
    // The previous maker is moved out before the new one is stored, so the caller receives it
    // intact.
    FilePreviewFactory previous = std::move(factory());
    factory() = std::move(maker);
    return previous;
}

FilePreviewPane *AttachPicturePreview(QFileDialog &dialog)
{
    if (!factory())
        return nullptr;
    FilePreviewPane *pane = factory()();
    if (!pane)
        return nullptr;
    // Only a Qt-drawn dialog has a layout the pane can join.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    pane->setParent(&dialog);
    pane->setObjectName(QStringLiteral("PicturePreview"));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    // Folders and missing files are passed on as an empty path, which clears the pane.
    const auto show = [pane](const QString &path) { pane->showFile(QFileInfo(path).isFile() ? path : QString()); };
    // A click moves the current file; a typed name selects it without that.
    QObject::connect(&dialog, &QFileDialog::currentChanged, pane, show);
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        QObject::connect(name, &QLineEdit::textChanged, pane, [&dialog, show](const QString &text) {
            const QString path = dialog.directory().filePath(text);
            if (!text.isEmpty() && QFileInfo(path).isFile())
                show(path);
        });
    // The dialog is made at least 820 x 480 to leave room for the pane.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(820, 480)));
    return pane;
}
