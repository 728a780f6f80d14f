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

// Runs the installation of InstallEngineLibraries, with an engine loader of
// its own, on a worker thread, so that the windows can be made and shown
// meanwhile (loading the engine takes about as long as making them). The
// next InstallEngineLibraries waits for it, letting events run when it waits
// in the GUI thread, and raises its failure; calls after that work as
// without it (a failure is then tried again).
void StartEngineInstallation();

// The same with another encoder and store (tests).
void StartEngineInstallation(std::shared_ptr<TEngineHost> encoder, TEngineStoreFactory makeStore);
