#include "platform/Application.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    QxApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("青禾photoreel转换器 ver:1.20"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
