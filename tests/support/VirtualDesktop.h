#pragma once

#include <QProcess>
#include <QRect>
#include <QString>

#include <memory>

// An X server of its own (Xvfb, on a display number it picks itself) with a
// window manager that frames windows with title bars (openbox), for tests of
// how the program's windows are placed and sized on a real desktop.
class VirtualDesktop {
public:
    // Starts both and waits until the window manager runs. Null, with the
    // reason in `whyNot`, when a program is missing or does not come up.
    static std::unique_ptr<VirtualDesktop> Start(QString &whyNot, int width = 1280, int height = 800);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    QString display() const { return display_; }

    // A top-level window's frame, title bar included, as the X server and the
    // window manager tell it (xwininfo and the frame extents the window
    // manager sets): independent of what the toolkit believes. Empty while the
    // window is not framed.
    QRect frameOf(unsigned long window) const;

private:
    VirtualDesktop() = default;
    QString run(const QString &program, const QStringList &arguments) const;

    QProcess server_;
    QProcess windowManager_;
    QString display_;
};

// The desktop the desktop tests' main started; null when it could not (the
// tests then skip, saying why: TestDesktopMissing()).
VirtualDesktop *TestDesktop();
QString TestDesktopMissing();
