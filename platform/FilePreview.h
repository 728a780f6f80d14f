#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QFileDialog;

// A pane beside an open dialog's file list that previews the file under the
// cursor. The program installs the picture dialogs' pane maker; this layer
// knows nothing of what the pane shows.
class FilePreviewPane : public QWidget {
public:
    using QWidget::QWidget;
    // Shows the file (an empty path or a folder clears the pane).
    virtual void showFile(const QString &path) = 0;
};

using FilePreviewFactory = std::function<FilePreviewPane *()>;

// Installs the maker of the picture dialogs' preview pane (empty: none) and
// answers the previous one.
FilePreviewFactory SetPicturePreviewFactory(FilePreviewFactory factory);

// Puts a preview pane to the right of a non-native file dialog's list and
// keeps it showing the file under the cursor; null when no maker is installed.
FilePreviewPane *AttachPicturePreview(QFileDialog &dialog);
