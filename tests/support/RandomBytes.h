#pragma once

#include <QByteArray>

#include <random>

// Reproducible junk for tests of bad input: the same seed gives the same bytes.
inline QByteArray RandomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(generator() & 0xFF);
    return bytes;
}
