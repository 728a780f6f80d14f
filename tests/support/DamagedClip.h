#pragma once

#include "support/RandomBytes.h"

#include "compose/EffectClipFrames.h"

#include <QFile>

#include <gtest/gtest.h>

// Writes 20 random bytes over the middle of a clip, its trailer intact, and
// keeps junk the GIF reader refuses (much junk still decodes, to other
// pixels). Use with ASSERT_NO_FATAL_FAILURE.
inline void DamageClipInside(const QString &clip)
{
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    for (unsigned seed = 1; seed < 2000; ++seed) {
        QByteArray damaged = whole;
        damaged.replace(whole.size() / 2, 20, RandomBytes(20, seed));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(damaged), damaged.size());
        file.close();
        try {
            TEffectClipFrames frames(clip);
        } catch (const std::exception &) {
            return;
        }
    }
    FAIL() << "no junk found that the reader refuses";
}
