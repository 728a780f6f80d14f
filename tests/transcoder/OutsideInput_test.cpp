// Files from outside are read as themselves only: a name that looks like a
// URL or protocol is a plain file, and a file whose content lists other files
// or URLs (concat lists, playlists) is not followed.

#include "MediaTools_support.h"

#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class OutsideInput : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<TFFEncoder> encoder = QxTranscoderLibrary()->CreateEncoder();
};

TEST_F(OutsideInput, FilesThatListOtherFilesAreNotFollowed)
{
    // Both neighbours are good media the lists point at.
    MakeSound(dir.file("a.wav"), 1);
    RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", "-f", "adts", dir.file("a.aac")});
    const struct {
        const char *name;
        const char *content;
    } cases[] = {
        {"concat.mp3", "ffconcat version 1.0\nfile a.wav\n"},
        {"playlist.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1,\na.aac\n#EXT-X-ENDLIST\n"},
        {"playlist.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1,\na.aac\n#EXT-X-ENDLIST\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.content);
        EXPECT_FALSE(encoder->Decoder().LoadFile(path));
        EXPECT_FALSE(encoder->LastErrorMessage().isEmpty());
        encoder->Decoder().CloseFile();
        EXPECT_LT(encoder->AddTask(path, TInputOptions()), 0);
        EXPECT_EQ(encoder->TaskCount(), 0);
    }
}

TEST_F(OutsideInput, NamesThatLookLikeProtocolsAreOrdinaryFiles)
{
    const QString sound = MakeSound(dir.file("sound.wav"), 1);
    for (const char *name : {"http:example.wav", "pipe:0", "concat:a.wav|b.wav", "subfile:x.wav", "file:y.wav"}) {
        SCOPED_TRACE(name);
        const QString path = dir.file(name);
        ASSERT_TRUE(QFile::copy(sound, path));
        ASSERT_TRUE(encoder->Decoder().LoadFile(path)) << encoder->LastErrorMessage().toStdString();
        EXPECT_EQ(encoder->Decoder().StreamCount(), 1);
        encoder->Decoder().CloseFile();
        EXPECT_FALSE(encoder->Decoder().LoadFile(dir.file(QStringLiteral("missing_") + name)));
    }
}

} // namespace
