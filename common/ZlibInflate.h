#pragma once

#include <QtGlobal>

#include <functional>

class QIODevice;

// Inflates the one zlib stream (RFC 1950) that Source holds from its current
// position and hands exactly OutputSize bytes of output to Sink, piece by
// piece. Raises QxError when the stream is damaged or ends before OutputSize
// bytes came out. With CheckEnd the rest of the stream is read up to its end
// (output beyond OutputSize is dropped) so that its checksum is verified;
// without it nothing after OutputSize bytes is read.
void InflateExactly(QIODevice &source, qint64 outputSize,
                    const std::function<void(const char *data, qint64 size)> &sink, bool checkEnd);
