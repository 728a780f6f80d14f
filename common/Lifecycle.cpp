/*
 * Brings the utility layer up and down: start-up reseeds the shared generator and clears the stop
 * flag. Close-down deletes the temp folder and forgets it only once deletion succeeded.
 */
#include "common/Lifecycle.h"

#include "common/FileUtils.h"
#include "common/Random.h"
#include "common/StopFlag.h"

QString ShortDateText(const QDate &date)
{
    return date.toString(QLatin1String(ShortDateFormat));
}

void StartUpUtilities()
{
    Randomize();
    StopRequested = false;
}

void CloseDownUtilities() noexcept
{
    try {
        const QString folder = GetUtilityTempFolder(false);
        if (!folder.isEmpty() && DeleteFolder(folder, false))
            ForgetUtilityTempFolder();
    } catch (...) {
        // Close-down goes on whatever fails.
    }
}
