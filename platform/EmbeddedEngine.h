#pragma once

#include <cstddef>
#include <span>

// The engine libraries the executable carries inside itself. Each one is
// stored as a 4-byte little-endian length followed by one zlib stream. The
// executable's payload object registers them before main(); a program built
// without that object (most test programs) carries none.
struct EmbeddedEngineLibrary {
    const char *fileName;       // e.g. "libavcodec.so.59"
    const char *version;        // the library's own version as 8 digits, e.g. "59037100"
    const unsigned char *data;  // stored data
    std::size_t size;
};

std::span<const EmbeddedEngineLibrary> EmbeddedEngineLibraries();

// Called once by the payload object during static initialisation.
void RegisterEmbeddedEngineLibraries(std::span<const EmbeddedEngineLibrary> libraries);
