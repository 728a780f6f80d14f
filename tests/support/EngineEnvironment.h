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
// an encoder for probes. Register it once per program with
// ::testing::AddGlobalTestEnvironment(new EngineEnvironment).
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
