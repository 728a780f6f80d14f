/*
 * Reads and writes the "ver" and "sum" keys of one section of the store version file. Reads and
 * the single-key write go through TIniFile; the paired write goes through TFastIniFile and saves
 * with one UpdateFile call after both keys are set.
 */
#include "common/StoreVersionFile.h"

#include "common/FastIniFile.h"

QString ReadStoreVersion(const QString &iniPath, const QString &section)
{
    TIniFile ini(iniPath);
    return ini.ReadString(section, QStringLiteral("ver"), QString());
}

QString ReadStoreChecksum(const QString &iniPath, const QString &section)
{
    TIniFile ini(iniPath);
    return ini.ReadString(section, QStringLiteral("sum"), QString());
}

void WriteStoreRecord(const QString &iniPath, const QString &section, const QString &version,
                      const QString &checksum)
{
    TFastIniFile ini(iniPath);
    ini.WriteString(section, QStringLiteral("ver"), version);
    ini.WriteString(section, QStringLiteral("sum"), checksum);
    ini.UpdateFile();
}

void WriteStoreVersion(const QString &iniPath, const QString &section, const QString &version)
{
    TIniFile ini(iniPath);
    ini.WriteString(section, QStringLiteral("ver"), version);
}
