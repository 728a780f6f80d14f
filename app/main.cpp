#include "app/MainWindow.h"
#include "app/PicturePreviewPane.h"
#include "app/SingleInstance.h"

#include "common/EngineInstaller.h"
#include "common/Lifecycle.h"
#include "platform/Application.h"
#include "platform/EngineLoader.h"
#include "platform/FilePreview.h"

int main(int argc, char **argv)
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
        // The engine is installed and loaded right after the main window is
        // made, before it shows; a failure is reported and the program goes on.
        try {
            TEngineLibraryLoader loader;
            QString folder;
            InstallEngineLibraries(&loader, folder);
        } catch (const std::exception &e) {
            ReportException(e);
        }
        Form1.show();
        result = app.exec();
    }
    CloseDownUtilities();
    return result;
}
