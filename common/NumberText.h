#pragma once

#include <QString>

#include <string_view>

// Locale-independent number texts of the settings files.

// The whole text as a 32-bit integer: decimal with an optional sign, or
// hexadecimal after "$" or "0x" (up to 8 digits, taken as 32 bits, so
// "$FFFFFFF4" is -12). False when anything does not fit.
bool TryStrToInt(std::string_view text, int &value);
bool TryStrToInt(const QString &text, int &value);

// The whole text as a finite floating-point number ("1.5", "-2", "1e+20").
bool TryStrToFloat(std::string_view text, double &value);
bool TryStrToFloat(const QString &text, double &value);

// Up to 15 significant digits, "." as the decimal point.
QString FloatToText(double value);
