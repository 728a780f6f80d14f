#pragma once

#include <QString>

// 0: not a Flash file (or shorter than 4 bytes, or not a regular file),
// 1: uncompressed ("FWS"), 2: compressed ("CWS").
int GetSwfKind(const QString &path);

// Writes Target (replacing any file there) as the uncompressed form of the
// compressed Flash file Source: "FWS", Source's version byte and length field,
// then the inflated body, exactly length - 8 bytes. Raises QxError when the
// length field is below 8 or far beyond what the data can hold, when the
// stream is damaged, or when a file cannot be read or written; a partly
// written Target is removed.
void InflateSwf(const QString &source, const QString &target);
