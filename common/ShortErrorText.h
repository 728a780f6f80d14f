#pragma once

#include <QString>

// The part of an error text a message box shows: its first lines up to the
// one that names the error in the encoder's words ("Cannot open ...: Invalid
// argument") and the message's own lines after it (a file's path), at most
// four, each cut to a readable length. FFmpeg's log after the reason (a list of
// every demuxer, for instance) is left out; the whole text stays in the
// encoder's last-error text.
QString ShortErrorText(const QString &text);
