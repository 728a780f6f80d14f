#pragma once

#include "platform/EngineHost.h"

#include <QString>
#include <QStringList>

// Loads the engine libraries the transcoder layer uses (FFmpeg's) from the
// engine folder, then the transcoder layer, whose FFmpeg dependencies bind to those copies because
// they are already loaded under the same names. The program itself does not
// link FFmpeg. The state is process-wide.

// File names of the engine libraries in the order they are loaded: each one
// after every engine library it needs.
const QStringList &EngineLoadOrder();
// The ones of them that are loaded, in the same order: those the transcoder
// layer needs, directly or through each other.
const QStringList &EngineLibrariesTheLayerUses();

// True once the engine libraries and the transcoder layer are loaded.
bool EngineLibrariesLoaded();

// Loads the libraries from Folder (with or without a trailing "/"), then the
// transcoder layer. Returns false with the loader's text in Error on the
// first failure; a later call tries again.
bool LoadEngineLibraries(const QString &folder, QString &error);

// The loaded transcoder layer's handle (for dlsym), or null before loading.
void *TranscoderLayerHandle();

// Where the transcoder layer is looked for: the executable's folder, then the
// place the build put it. Tests may name another file; empty restores the default.
QString TranscoderLayerPath();
void SetTranscoderLayerPathOverride(const QString &path);

// The engine host of the process: loads through LoadEngineLibraries and keeps
// the text of its last failure.
class TEngineLibraryLoader : public TEngineHost {
public:
    bool LibrariesLoaded() const override { return EngineLibrariesLoaded(); }
    bool LoadLibraries(const QString &folder) override { return LoadEngineLibraries(folder, lastError_); }
    QString LastErrorMessage() const override { return lastError_; }

private:
    QString lastError_;
};
