#include "app/MainWindow.h"
#include "app/SingleInstance.h"

#include "platform/Application.h"

int main(int argc, char **argv)
{
    // Checked before anything else exists: a second copy ends at once,
    // silently, without a window.
    SingleInstanceLock instance(QStringLiteral("qxsoft_picreel_1"));
    if (instance.heldElsewhere())
        return 0;

    QxApplication app(argc, argv);
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
