/*
 * Parses and formats settings numbers without locale. The QString overloads convert to UTF-8 and
 * hand over to the string_view parsers, so both accept the same texts. Integers take one sign,
 * then hex as a 32-bit pattern or decimal within int range; floats rely on std::from_chars.
 */
#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(std::string_view text, int &value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    // The sign comes before the hex prefix, so "-$C" is -12, while "$-C" fails in the digit loop.
    if (!text.empty() && (text.front() == '$' || text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        if (text.empty())
            return false;
        for (char c : text) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return false;
            magnitude = magnitude * 16 + static_cast<unsigned>(digit);
            // Checked after every digit, so the 64-bit magnitude cannot overflow; leading zeros
            // are still allowed.
            if (magnitude > 0xFFFFFFFFu)
                return false;
        }
        // Hexadecimal texts are 32-bit patterns.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        // Negation wraps as unsigned: "-$1" gives 0xFFFFFFFF, that is -1.
        value = static_cast<int>(negative ? 0u - bits : bits);
        return true;
    }
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        // 0x80000000 is let through so "-2147483648" parses; the positive case is refused below.
        if (magnitude > 0x80000000u)
            return false;
    }
    if (!negative && magnitude > 0x7FFFFFFFu)
        return false;
    // Negated in 64 bits because 2147483648 does not fit in an int.
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<int>(magnitude);
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    const QByteArray bytes = text.toUtf8();
    return TryStrToInt(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}

bool TryStrToFloat(std::string_view text, double &value)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // from_chars accepts '-' but not '+', so "+-1" would otherwise pass as -1.
        if (!text.empty() && text.front() == '-')
            return false;
    }
    double parsed = 0;
    const char *end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed);
    // Trailing text, out-of-range values and "inf" or "nan" all fail.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QByteArray bytes = text.toUtf8();
    return TryStrToFloat(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), value);
}

QString FloatToText(double value)
{
    return QString::number(value, 'g', 15);
}
