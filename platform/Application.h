#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is
// reported in a top-most box captioned "提示" and the program keeps running.
class QxApplication : public QApplication {
    Q_OBJECT
public:
    QxApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Maps the Windows face names the program uses onto an installed CJK font.
    static void InstallFontSubstitutes();
    // Qt's own dialog texts (file dialogs, standard buttons) in Chinese.
    void InstallChineseQtTexts();
};

// Shows an exception's message the way the default error report does.
void ReportException(const std::exception &e);
