#include "platform/TranscoderAccess.h"

#include "platform/EngineLoader.h"

#include <dlfcn.h>

// Looks up the entry by name in the loaded transcoder layer; null when the layer is absent or
// lacks that entry.
TTranscoderLibrary *LoadedTranscoderLibrary()
{
    void *handle = TranscoderLayerHandle();
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<TranscoderEntryFunction>(::dlsym(handle, TranscoderEntryName));
    return entry ? entry() : nullptr;
}
