#pragma once

#include <QString>

#include <ostream>

// Readable test failures for texts (GoogleTest finds it by argument-dependent
// lookup). One definition for every test program.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
