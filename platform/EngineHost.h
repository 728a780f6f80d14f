#pragma once

#include <QString>

// What installing the engine needs of the component that loads it: whether
// the engine libraries are loaded (process-wide), and loading them from a
// folder, with the reason of a failure in the last-error text.
class TEngineHost {
public:
    virtual ~TEngineHost() = default;
    virtual bool LibrariesLoaded() const = 0;
    virtual bool LoadLibraries(const QString &folder) = 0;
    virtual QString LastErrorMessage() const = 0;
};
