#pragma once

#include "support/TempDir.h"

#include "common/EngineInstaller.h"
#include "platform/EngineLoader.h"
#include "platform/Folders.h"
#include "platform/TranscoderAccess.h"
#include "platform/transcoder/Transcoder.h"

#include <gtest/gtest.h>

#include <memory>

// One real engine for a whole test program: the packed libraries installed
// into a temporary engine folder and loaded with the transcoder layer, plus
// an encoder for probes. Every test file that needs it calls
// UseRealEngine() at namespace scope; the program registers it once.
class EngineEnvironment : public ::testing::Environment {
public:
    static inline TempDir *folder = nullptr;
    static inline std::unique_ptr<TFFEncoder> encoder;

    void SetUp() override
    {
        folder = new TempDir;
        SetEngineFolderOverride(folder->path() + "engine/");
        TEngineLibraryLoader loader;
        QString engine;
        InstallEngineLibraries(&loader, engine);
        if (TTranscoderLibrary *library = LoadedTranscoderLibrary())
            encoder = library->CreateEncoder();
    }
    void TearDown() override
    {
        encoder.reset();
        SetEngineFolderOverride(QString());
        delete folder;
    }
};

inline bool UseRealEngine()
{
    static const bool registered = ::testing::AddGlobalTestEnvironment(new EngineEnvironment) != nullptr;
    return registered;
}
