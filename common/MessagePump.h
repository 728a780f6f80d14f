#pragma once

#include <QCoreApplication>

// Lets pending events (the user's clicks, a stop command) run in the middle of
// a long operation in the GUI thread.
inline void PumpMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
