/*
 * Turns file bytes into text: a body that is wholly valid UTF-8 is decoded at once, otherwise each
 * line separately as UTF-8 or, through iconv, as GB18030. SplitByteLines and DecodeText skip the
 * same leading BOM and treat CR, LF and CR LF alike. ReadTextFile reads a whole regular file and
 * passes it through DecodeText.
 */
#include "platform/TextDecoding.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <iconv.h>

#include <cerrno>
#include <vector>

QString DecodeGb18030(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    // Without a GB18030 converter each byte is taken as one Latin-1 character.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    // Twice the input plus some slack holds most output; when it does not, E2BIG doubles the
    // buffer, and `used` keeps the write position across the reallocation.
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 2 + 16);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG) {
            const size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
        } else {
            // An invalid or truncated sequence: keep going past the bad byte.
            ++in;
            --inLeft;
            // The space is checked before the "?" is written, so the write never runs past the
            // buffer's end.
            if (outLeft < 3) {
                const size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
            }
            *dst++ = '?';
            --outLeft;
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(dst - out.data()));
}

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int extra;
        unsigned minimum;
        unsigned cp;
        if (c < 0x80) { ++p; continue; }
        // The lead byte fixes the sequence length and the smallest code point that length may
        // carry; a lone continuation byte or 0xF8 and above as a lead is rejected.
        if ((c & 0xE0) == 0xC0) { extra = 1; minimum = 0x80; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; minimum = 0x800; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; minimum = 0x10000; cp = c & 0x07; }
        else return false;
        // The lead byte and all `extra` continuation bytes must lie before the end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // E4 B8 AD builds 0x4, then 0x138, then 0x4E2D, which is at least 0x800 and passes; C0 80
        // builds 0, below 0x80, and is rejected as overlong.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

QString DecodeTextLine(const QByteArray &line)
{
    return IsValidUtf8(line) ? QString::fromUtf8(line) : DecodeGb18030(line);
}

QList<QByteArray> SplitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    // A BOM is skipped only at the very start; one further in stays part of its line.
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype start = skip;
    for (qsizetype i = skip; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

QString DecodeText(const QByteArray &bytes)
{
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The body is a view into `bytes` without a copy, used only inside this call.
    const QByteArray body = QByteArray::fromRawData(bytes.constData() + skip, bytes.size() - skip);
    if (IsValidUtf8(body))
        return QString::fromUtf8(body);
    // Line by line: one damaged line never changes how the others read.
    QString text;
    text.reserve(body.size());
    qsizetype start = 0;
    // Reaching the end closes the last piece, so it is decoded even when empty; each CR or LF byte
    // is copied on its own, so CR LF stays as it was.
    for (qsizetype i = 0; i <= body.size(); ++i) {
        if (i < body.size() && body.at(i) != '\r' && body.at(i) != '\n')
            continue;
        text += DecodeTextLine(QByteArray::fromRawData(body.constData() + start, i - start));
        if (i < body.size())
            text += QLatin1Char(body.at(i));
        start = i + 1;
    }
    return text;
}

bool ReadTextFile(const QString &path, QString &text)
{
    // The program's own text files and the user's lyrics: never a FIFO.
    if (!IsRegularFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = DecodeText(file.readAll());
    // `text` is set even when the read fails; the result reports the device error left by readAll.
    return file.error() == QFileDevice::NoError;
}
