#pragma once

#include <QDate>
#include <QString>

// Start-up and close-down of the utility layer.

// The short date form of the whole program.
inline constexpr char ShortDateFormat[] = "yyyy-MM-dd";

// A date in the short date form ("2024-03-05").
QString ShortDateText(const QDate &date);

// Once, before the first window is created: seeds the random generator from
// the clock and clears StopRequested.
void StartUpUtilities();

// Once, after the event loop has ended: removes the utility temp folder with
// everything in it. Never raises.
void CloseDownUtilities() noexcept;
