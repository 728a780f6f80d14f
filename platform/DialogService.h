#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

// Every message box, question box, file or folder dialog and screen work-area
// query goes through this service, so tests can answer them without a person.

struct FileDialogRequest {
    QString name;          // the dialog's own name (its remembered folder is kept under it)
    QString title;
    QString filter;        // "Description|*.a;*.b|Description|*.*"
    int filterIndex = 1;   // 1-based, as in the filter text
    QString initialFolder;
    QString fileName;      // proposed name (save dialogs)
    QString defaultExt;    // without the dot; added when the user types none and
                           // the chosen filter entry names no single type
    bool multiple = false; // open dialogs: allow several files
    bool picturePreview = false; // open dialogs: preview the file under the cursor
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // A top-most box with one OK button.
    virtual void showMessage(const QString &text, const QString &caption) = 0;
    // OK/Cancel; true for OK.
    virtual bool askOkCancel(const QString &text, const QString &caption) = 0;
    // Chosen files; empty when cancelled.
    virtual QStringList openFiles(const FileDialogRequest &request) = 0;
    // Chosen file; empty when cancelled.
    virtual QString saveFile(const FileDialogRequest &request) = 0;
    // Chosen folder (no trailing "/" needed); empty when cancelled.
    virtual QString selectFolder(const QString &title, const QString &startFolder) = 0;
    // The work area (screen minus panels) of the screen nearest to the point.
    virtual QRect workArea(const QPoint &near) = 0;
    // The whole screen (panels included) nearest to the point; the real
    // screen's unless a service says otherwise.
    virtual QRect screenArea(const QPoint &near);
    // A font dialog that also picks the text colour, started from `font` and
    // `color`; both take the chosen values on OK. False when cancelled.
    virtual bool chooseFont(QFont &font, QColor &color) = 0;
};

// The service in use (the Qt one unless a test installed another).
DialogService &Dialogs();

// Installs a service and returns the previous one (null for the built-in one).
std::unique_ptr<DialogService> InstallDialogService(std::unique_ptr<DialogService> service);

// Turns "Desc|*.a;*.b|All|*.*" into Qt's "Desc (*.a *.b);;All (*)".
QString QtFileFilter(const QString &filter);
// The n-th (1-based) entry of the Qt filter list of QtFileFilter, or empty.
QString QtFileFilterEntry(const QString &filter, int index);
// The extension (without the dot) a save dialog adds to a name typed without
// one while filter entry `index` (1-based) is chosen: the entry's own when it
// names a single type ("*.flv"), else `defaultExt`.
QString FilterDefaultExtension(const QString &filter, int index, const QString &defaultExt);
