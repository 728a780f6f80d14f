#pragma once

#include "common/EngineStore.h"

#include <QString>

#include <functional>
#include <memory>

class TEngineHost;

// Whether an installation completed in this run (process-wide; false at start).
bool EngineInstalled();
void SetEngineInstalled(bool installed);

// Writes the engine libraries the program carries into the engine folder
// where they are missing, of another size or of an older recorded version,
// then has Encoder load them from there (Encoder may be null: the libraries
// are then written but not loaded). Folder receives the engine folder. One
// failed attempt is retried once; the second failure raises, a failed load
// with "ffmpeg初始化失败!\r\n" + the encoder's last-error text. The retry
// writes every library again, whatever the folder holds. Returns at once
// when the libraries are loaded already or an installation completed.
void InstallEngineLibraries(TEngineHost *encoder, QString &folder);

// The same with another store (tests use small synthetic libraries).
using TEngineStoreFactory = std::function<std::unique_ptr<Tf_ffmpegdll>()>;
void InstallEngineLibraries(TEngineHost *encoder, QString &folder, const TEngineStoreFactory &makeStore);
