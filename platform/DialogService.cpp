#include "platform/DialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace {

QWidget *activeOwner()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

class QtDialogService final : public DialogService {
public:
    void showMessage(const QString &text, const QString &caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, activeOwner());
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }

    bool askOkCancel(const QString &text, const QString &caption) override
    {
        QMessageBox box(QMessageBox::Question, caption, text,
                        QMessageBox::Ok | QMessageBox::Cancel, activeOwner());
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Ok;
    }

    QStringList openFiles(const FileDialogRequest &r) override
    {
        QFileDialog dialog(activeOwner(), r.title, r.initialFolder, QtFileFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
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
        if (!r.defaultExt.isEmpty())
            dialog.setDefaultSuffix(r.defaultExt);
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
