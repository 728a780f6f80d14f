#include "app/ProgramEntry.h"

#include "app/MainWindow.h"
#include "app/PicturePreviewPane.h"
#include "app/SingleInstance.h"

#include "common/Lifecycle.h"
#include "platform/Application.h"
#include "platform/FilePreview.h"
#include "tools/Gif2Video.h"

int RunProgram(int &argc, char **argv, const std::function<void(TForm1 &)> &shown)
{
    // Checked before anything else exists: a second copy ends at once,
    // silently, without a window.
    SingleInstanceLock instance(QStringLiteral("qxsoft_picreel_1"));
    if (instance.heldElsewhere())
        return 0;

    QxApplication app(argc, argv);
    StartUpUtilities();
    SetPicturePreviewFactory([] { return new PicturePreviewPane; });
    int result = 0;
    {
        TForm1 Form1;
        // The hidden GIF-to-video converter is made right after the main
        // window; making it installs and loads the engine and registers the
        // frame-input format before the main window shows. A failure is
        // reported and the program goes on (the main window tries again).
        Tf_gif2video f_gif2video;
        try {
            f_gif2video.FormCreate();
        } catch (const std::exception &e) {
            ReportException(e);
        }
        Form1.show();
        if (shown)
            shown(Form1);
        result = app.exec();
    }
    CloseDownUtilities();
    return result;
}
