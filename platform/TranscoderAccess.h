#pragma once

#include "platform/transcoder/Transcoder.h"

// The transcoder layer's library object, reached through its one exported
// entry once the engine is loaded (LoadEngineLibraries); null before that.
TTranscoderLibrary *LoadedTranscoderLibrary();
