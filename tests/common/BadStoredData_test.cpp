// Stored data with random damage: expanding it either gives exactly the
// declared length or raises QxError, never a crash or a read past the data.

#include "StoredDataMaker.h"

#include "common/QxStoreFile.h"
#include "common/ZlibInflate.h"
#include "platform/Error.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(BadStoredData, RandomDamageRaisesOrGivesTheDeclaredLength)
{
    const QByteArray file = PatternBytes(20000, 4);
    const QByteArray stored = MakeStoredData(file);
    std::mt19937 generator(17);
    for (int round = 0; round < 400; ++round) {
        QByteArray data = stored;
        switch (round % 3) {
        case 0: // bytes overwritten anywhere, the length field included
            for (int i = 0; i < 3; ++i)
                data[qsizetype(generator() % unsigned(data.size()))] = char(generator() & 0xFF);
            break;
        case 1: // cut at any point
            data.truncate(qsizetype(generator() % unsigned(data.size())));
            break;
        default: // random bytes after a believable length
            for (qsizetype i = 4; i < data.size(); ++i)
                data[i] = char(generator() & 0xFF);
            break;
        }
        try {
            const QByteArray out = ExpandStoredData(data);
            TQxStoreFile store;
            store.SetFileData(data);
            EXPECT_EQ(out.size(), store.StoredLength()) << round;
        } catch (const QxError &) {
        }
    }
}

TEST(BadStoredData, InflatingStopsAtTheDeclaredLengthWithoutCheckingTheRest)
{
    const QByteArray file = PatternBytes(5000, 5);
    QByteArray packed = MakeStoredData(file).mid(4);
    packed.chop(packed.size() / 2); // damage after what is wanted
    QBuffer source(&packed);
    source.open(QIODevice::ReadOnly);
    QByteArray out;
    InflateExactly(source, 100, [&](const char *data, qint64 size) { out.append(data, size); }, false);
    EXPECT_EQ(out, file.left(100));

    source.seek(0);
    out.clear();
    EXPECT_THROW(InflateExactly(source, 100, [&](const char *data, qint64 size) { out.append(data, size); }, true),
                 QxError);
}

} // namespace
