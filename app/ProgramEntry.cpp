#include "app/ProgramEntry.h"

#include "app/MainWindow.h"
#include "app/PicturePreviewPane.h"
#include "app/SingleInstance.h"

#include "common/EngineInstaller.h"
#include "common/Lifecycle.h"
#include "platform/Application.h"
#include "platform/FilePreview.h"
#include "tools/Gif2Video.h"

#include <QTimer>

int RunProgram(int &argc, char **argv, const std::function<void(TForm1 &)> &shown)
{
    // Checked before anything else exists: a second copy ends at once,
    // silently, without a window.
    SingleInstanceLock instance(QStringLiteral("qxsoft_picreel_1"));
    if (instance.heldElsewhere())
        return 0;

    QxApplication app(argc, argv);
    // Loading the engine takes as long as making and showing the main window:
    // it runs on a worker thread meanwhile, and the first use waits for it.
    StartEngineInstallation();
    StartUpUtilities();
    SetPicturePreviewFactory([] { return new PicturePreviewPane; });
    int result = 0;
    {
        TForm1 Form1;
        Tf_gif2video f_gif2video;
        Form1.show();
        // Making the hidden GIF-to-video converter installs and loads the
        // engine and registers the frame-input format. It is the message
        // loop's first work and waits there for the worker, while the shown
        // window paints and answers (a close meanwhile ends the loop). A
        // failure is reported and the program goes on (the main window tries
        // again).
        QTimer::singleShot(0, &Form1, [&f_gif2video] {
            try {
                f_gif2video.FormCreate();
            } catch (const std::exception &e) {
                ReportException(e);
            }
        });
        if (shown)
            shown(Form1);
        result = app.exec();
    }
    CloseDownUtilities();
    return result;
}
