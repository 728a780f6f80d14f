/*
 * Starts a private Xvfb display with an openbox window manager on it, and reads window geometry
 * back through X command-line tools. Start checks that the four programs are installed, reads the
 * display number Xvfb reports, then polls the root window until openbox has announced itself; both
 * waits share one 20-second timer. run executes a tool with DISPLAY set to that display, and
 * frameOf combines xwininfo's client rectangle with the frame extents. The destructor stops the
 * window manager before the server.
 */
#include "support/VirtualDesktop.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

constexpr int StartGuardMs = 20000;

// Finds "label: number" in xwininfo's output, e.g. "Width: 640" gives 640; a missing label gives
// 0.
int numberAfter(const QString &text, const QString &label)
{
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

std::unique_ptr<VirtualDesktop> VirtualDesktop::Start(QString &whyNot, int width, int height)
{
    for (const char *program : {"Xvfb", "openbox", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            whyNot = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(program);
            return nullptr;
        }
    std::unique_ptr<VirtualDesktop> desktop(new VirtualDesktop);
    // Its complaints go to the test's output (nobody would read a pipe full of them).
    desktop->server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Xvfb writes the display number it chose to the descriptor given.
    desktop->server_.start(QStringLiteral("Xvfb"),
                           {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("%1x%2x24").arg(width).arg(height)});
    QElapsedTimer timer;
    timer.start();
    QByteArray number;
    // Stops once a whole line has arrived; a read that times out ends the loop only if Xvfb has
    // also exited, so a slow start keeps waiting until the guard runs out.
    while (!number.endsWith('\n') && timer.elapsed() < StartGuardMs) {
        if (!desktop->server_.waitForReadyRead(200) && desktop->server_.state() != QProcess::Running)
            break;
        number += desktop->server_.readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        whyNot = QStringLiteral("Xvfb did not start (its messages are above)");
        return nullptr;
    }
    // The line holds just the number, e.g. "1\n", so the display becomes ":1".
    desktop->display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    // openbox must see DISPLAY pointing at the new server, not at the one the tests were started
    // under.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), desktop->display_);
    desktop->windowManager_.setProcessEnvironment(environment);
    // It misses the menus of a full desktop and says so on every start.
    desktop->windowManager_.setStandardErrorFile(QProcess::nullDevice());
    desktop->windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    desktop->windowManager_.waitForStarted(StartGuardMs);
    // The window manager announces itself on the root window once it runs.
    while (timer.elapsed() < StartGuardMs) {
        const QString check = desktop->run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                                      QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        // xprop prints "window id" only once _NET_SUPPORTING_WM_CHECK is set; until then the loop
        // polls every 50 ms and gives up early if openbox has exited.
        if (check.contains(QStringLiteral("window id")))
            return desktop;
        if (desktop->windowManager_.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    whyNot = QStringLiteral("openbox did not start on ") + desktop->display_;
    return nullptr;
}

VirtualDesktop::~VirtualDesktop()
{
    // The window manager goes first, while its display still exists; each process gets 5 s to end
    // after terminate before it is killed.
    for (QProcess *process : {&windowManager_, &server_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

QString VirtualDesktop::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A tool that runs past 10 s yields empty output, which the callers treat as no answer.
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QRect VirtualDesktop::frameOf(unsigned long window) const
{
    // X window ids are written in hex, e.g. 4194305 becomes 0x400001.
    const QString id = QStringLiteral("0x%1").arg(window, 0, 16);
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    // Empty while the window is not framed: the extents property is not set yet, or xwininfo gave
    // nothing.
    if (info.isEmpty() || !m.hasMatch())
        return {};
    const int left = m.captured(1).toInt(), right = m.captured(2).toInt();
    const int top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
    const QRect client(numberAfter(info, QStringLiteral("Absolute upper-left X")),
                       numberAfter(info, QStringLiteral("Absolute upper-left Y")), numberAfter(info, QStringLiteral("Width")),
                       numberAfter(info, QStringLiteral("Height")));
    // The frame grows outward from the client: extents 1, 1, 20, 1 around a 640×360 client at
    // (100, 120) give a 642×381 frame at (99, 100).
    return client.adjusted(-left, -top, right, bottom);
}
