#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Runs the event loop until `done` holds; false when the guard ran out first.
// The guard only keeps a broken test from hanging; it is not a timing check.
inline bool WaitFor(const std::function<bool()> &done, int guardMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > guardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Delivers every event already queued for this thread. Once the threads that
// post them have been joined, nothing more can come, so a test that checks
// that no event arrives needs to wait no longer than this.
inline void DeliverQueuedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
