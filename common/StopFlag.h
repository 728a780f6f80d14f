#pragma once

#include <atomic>

// Set by the stop commands, cleared when a conversion, a clip save or a
// video-to-GIF run starts; read by the folder search, the clip maker and the
// video-to-GIF converter. Nothing else clears it.
inline std::atomic<bool> StopRequested{false};
