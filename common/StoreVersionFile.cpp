#include "common/StoreVersionFile.h"

#include "common/FastIniFile.h"

QString ReadStoreVersion(const QString &iniPath, const QString &section)
{
    TIniFile ini(iniPath);
    return ini.ReadString(section, QStringLiteral("ver"), QString());
}

void WriteStoreVersion(const QString &iniPath, const QString &section, const QString &version)
{
    TIniFile ini(iniPath);
    ini.WriteString(section, QStringLiteral("ver"), version);
}
