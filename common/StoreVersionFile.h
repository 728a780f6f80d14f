#pragma once

#include <QString>

// The version file "QxStoreFile.ini" beside stored files: one section per
// written file, named after it, with the key "ver".

inline constexpr char StoreVersionFileName[] = "QxStoreFile.ini";

// The "ver" value of Section in the INI file at Path, empty when the file,
// the section or the key is missing. Raises QxError when the file cannot be read.
QString ReadStoreVersion(const QString &iniPath, const QString &section);

// The "sum" value of Section: the checksum of the file as it was written
// (FileChecksumText), empty when none was recorded.
QString ReadStoreChecksum(const QString &iniPath, const QString &section);

// Sets "ver" and "sum" of Section in one save of the INI file at Path
// (created when missing). Raises QxError on failure.
void WriteStoreRecord(const QString &iniPath, const QString &section, const QString &version,
                      const QString &checksum);

// Sets "ver" of Section in the INI file at Path (created when missing); the
// file is replaced through a temporary file. Raises QxError on failure.
void WriteStoreVersion(const QString &iniPath, const QString &section, const QString &version);
