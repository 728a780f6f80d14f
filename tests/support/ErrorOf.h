#pragma once

#include "platform/Error.h"

#include <QString>

#include <functional>

// The message of the QxError an action raises, or "(no error)".
inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const QxError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}
