#pragma once

#include <QByteArray>
#include <QFile>

// How much memory an operation takes at its peak, for tests that bound it.

namespace peak_memory_detail {
// A value of /proc/self/status ("VmRSS:", "VmHWM:") in kB, -1 when unknown.
inline long StatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace peak_memory_detail

// How far the process's peak resident memory rose above the resident memory
// it had before `action` ran, in kB; -1 when the system cannot tell (the peak
// is started again from the current memory first).
template <class Action>
long PeakGrowthKb(Action &&action)
{
    using peak_memory_detail::StatusKb;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const long before = StatusKb("VmRSS:");
    action();
    const long peak = StatusKb("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}
