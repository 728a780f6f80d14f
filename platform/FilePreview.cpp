#include "platform/FilePreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace {
FilePreviewFactory &factory()
{
    static FilePreviewFactory installed;
    return installed;
}
} // namespace

FilePreviewFactory SetPicturePreviewFactory(FilePreviewFactory maker)
{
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
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    pane->setParent(&dialog);
    pane->setObjectName(QStringLiteral("PicturePreview"));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, pane, [pane](const QString &path) {
        pane->showFile(QFileInfo(path).isFile() ? path : QString());
    });
    return pane;
}
