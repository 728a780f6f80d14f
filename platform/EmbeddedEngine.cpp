#include "platform/EmbeddedEngine.h"

namespace {
// Plain constant-initialised storage, so registration during another object's
// static initialisation cannot run before it is set up.
constinit const EmbeddedEngineLibrary *registeredData = nullptr;
constinit std::size_t registeredCount = 0;
} // namespace

std::span<const EmbeddedEngineLibrary> EmbeddedEngineLibraries()
{
    return {registeredData, registeredCount};
}

void RegisterEmbeddedEngineLibraries(std::span<const EmbeddedEngineLibrary> libraries)
{
    registeredData = libraries.data();
    registeredCount = libraries.size();
}
