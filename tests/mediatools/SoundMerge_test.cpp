/*
 * Drives the main window's merge commands from its popup menu end to end. Each test fills lb_sound
 * with media made by the support helpers, queues answers for the scripted dialogs and fires a menu
 * action through trigger. It then checks the messages shown, the file dialog's filter, the probed
 * output and the files left in the temporary folder. Covered are the three merge kinds, input
 * checks made before any dialog opens, an encoder failure, outputs that would overwrite inputs,
 * leftovers of killed runs, a window closed mid-merge and a merge tried while a slideshow encodes.
 */
#include "MediaTools_support.h"

#include "support/EngineEnvironment.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/MainWindowTest.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "support/UnfinishedFiles.h"
#include "support/WaitFor.h"
#include "support/trace/FileSyncTrace.h"

#include "app/MainWindow.h"
#include "common/StopFlag.h"
#include "platform/Error.h"
#include "platform/Folders.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

const bool usesRealEngine = UseRealEngine();

// ASSERT_TRUE returns from this void helper on failure, so nothing is written when the file cannot
// be opened.
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The MD5 of a file's bytes, in hex.
QString fileHash(const QString &path)
{
    QFile file(path);
    // The "<missing>" marker can never equal a hex digest, so an input that vanished fails the
    // hash comparison instead of passing it.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

QString readText(const QString &path)
{
    QFile file(path);
    // An unreadable or absent file reads as an empty string, which differs from every text these
    // tests expect.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class SoundMergeTest : public EngineWindowTest {
protected:
    // Both lists are emptied so no test inherits sounds or pictures from the window's startup
    // state.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EngineWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(openWindow());
        form->lb_sound->clear();
        form->BitmapListBox->clear();
    }

    // Runs a menu command as the user's click does (errors are shown, not thrown).
    void trigger(const char *name, bool idleAfter = true)
    {
        // Actions are looked up by object name, such as "mp31", "N7" or "N8", not by their
        // captions.
        QAction *action = form->PopupMenu1->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(action) << name;
        try {
            action->trigger();
        } catch (const std::exception &e) {
            TestDialogs().messages << ExceptionMessage(e);
        }
        // A merge that returns must leave the window idle with b_do enabled. Tests where the
        // window closes or a slideshow runs pass false to skip that check.
        if (idleAfter) {
            EXPECT_FALSE(form->Running());
            EXPECT_TRUE(form->b_do->isEnabled());
        }
    }
    // Queues `name` in the temporary folder as the next save-dialog answer and returns that path
    // for the test's checks.
    QString output(const QString &name)
    {
        const QString path = dir.file(name);
        TestDialogs().saveAnswers.push_back(path);
        return path;
    }
};

TEST_F(SoundMergeTest, PopupMenuHasTheThreeMerges)
{
    QStringList captions;
    for (QAction *action : form->PopupMenu1->actions())
        captions << action->text();
    // Order matters: these are the sound, video-with-audio and video-without-audio merges in menu
    // order.
    EXPECT_EQ(captions, (QStringList{"合成为音频文件", "合并为视频文件", "合并为视频文件(不包含音频)"}));
}

TEST_F(SoundMergeTest, ThreeSoundsMergeIntoMp3AndWavWithTheSecondsLyricsShifted)
{
    const QString a = MakeSound(dir.file("a.wav"), 1.5, 440);
    const QString b = MakeSound(dir.file("b.wav"), 1.0, 660);
    const QString c = MakeSound(dir.file("c.wav"), 0.8, 880);
    writeText(dir.file("b.lrc"), "[00:00.20]second one\r\n[00:00.70]second two\r\n");
    form->lb_sound->addItems({a, b, c});

    struct Case {
        const char *name;
        const char *codec;
    };
    // The upper-case name checks that the extension is matched without regard to case. The wav
    // case checks that the chosen extension, not the filter, picks the codec.
    for (const Case &k : {Case{"all.mp3", "mp3"}, Case{"ALL2.MP3", "mp3"}, Case{"all.wav", "pcm_s16le"}}) {
        TestDialogs().reset();
        const QString path = output(k.name);
        trigger("mp31");
        EXPECT_EQ(TestDialogs().messages, QStringList{"合成完毕!"}) << k.name;
        EXPECT_EQ(TestDialogs().fileRequests.back().filter, "*.mp3|*.mp3|*.wav|*.wav");
        // The status panel names the output path after the completion text.
        EXPECT_EQ(form->Panel1->text(), "合成完毕" + path);
        const ProbedMedia p = ProbeMediaFile(path);
        ASSERT_TRUE(p.ok) << k.name;
        EXPECT_EQ(p.audioCodec, k.codec) << k.name;
        EXPECT_EQ(p.sampleRate, 44100) << k.name;
        EXPECT_TRUE(p.videoCodec.isEmpty()) << k.name;
        // The expected length is the sum of the inputs: 1.5 + 1.0 + 0.8 = 3.3 s.
        EXPECT_NEAR(p.duration, 3.3, 0.1) << k.name;

        // The first and third sounds show their names; the second's lines
        // come 1500 ms + 1 ms later, the third's name after 2500 ms + 2 ms.
        const QString lyrics = dir.file(QString::fromUtf8(k.name).section('.', 0, 0) + ".lrc");
        EXPECT_EQ(readText(lyrics), "[000:00.00]a\r\n[000:01.70]second one\r\n[000:02.20]second two\r\n"
                                    "[000:02.50]c\r\n")
            << k.name;
        // The per-file durations are kept in milliseconds, in list order.
        EXPECT_EQ(form->SoundDurations, (QStringList{"1500", "1000", "800"}));
    }
    // Nothing unfinished is left beside the outputs.
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
}

TEST_F(SoundMergeTest, TwoVideosMergeIntoMp4WithAndWithoutSound)
{
    const QString v1 = MakeVideo(dir.file("v1.mp4"), 1.0, 160, 120, 25, true);
    const QString v2 = MakeVideo(dir.file("v2.mp4"), 2.0, 160, 120, 25, true);
    form->lb_sound->addItems({v1, v2});

    struct Case {
        const char *command;
        const char *name;
        const char *audio;
    };
    // N7 keeps the clips' sound, encoded as mp3. N8 drops it, so the probed audio codec is the
    // empty string.
    for (const Case &k : {Case{"N7", "with.mp4", "mp3"}, Case{"N8", "without.mp4", ""}}) {
        TestDialogs().reset();
        const QString path = output(k.name);
        trigger(k.command);
        EXPECT_EQ(TestDialogs().messages, QStringList{"合成完毕!"}) << k.name;
        EXPECT_EQ(TestDialogs().fileRequests.back().filter, "*.mp4|*.mp4");
        EXPECT_EQ(form->Panel1->text(), "合成完毕" + path);
        const ProbedMedia p = ProbeMediaFile(path);
        ASSERT_TRUE(p.ok) << k.name;
        EXPECT_EQ(p.videoCodec, "mpeg4") << k.name;
        EXPECT_EQ(p.audioCodec, k.audio) << k.name;
        EXPECT_EQ(p.width, 160);
        // Clips of 1 s and 2 s make 3 s, with a looser tolerance than the sound merge to allow for
        // frame rounding.
        EXPECT_NEAR(p.duration, 3.0, 0.15) << k.name;
        // Video merges never write a lyrics file.
        EXPECT_FALSE(QFile::exists(dir.file(QString::fromUtf8(k.name).section('.', 0, 0) + ".lrc")));
    }
}

TEST_F(SoundMergeTest, FilesThatCannotBeMergedAreNamedBeforeAnythingIsAsked)
{
    const QString sound = MakeSound(dir.file("s.wav"), 0.5);
    const QString video = MakeVideo(dir.file("v.mp4"), 0.5, 64, 48, 10, false);
    const QString missing = dir.file("gone.mp3");
    struct Case {
        QStringList list;
        const char *command;
        QString message;
    };
    // Each case has one input that fails a check: a sound given to a video merge, a video without
    // audio given to the sound merge, or a missing file. The message names that file.
    const Case cases[] = {
        {{video, sound}, "N7", "文件中不包含视频\r\n" + sound},
        {{sound}, "N8", "文件中不包含视频\r\n" + sound},
        {{sound, video}, "mp31", "文件中不包含音频\r\n" + video},
        {{sound, missing}, "mp31", "文件不存在\r\n" + missing},
    };
    for (const Case &c : cases) {
        TestDialogs().reset();
        form->lb_sound->clear();
        form->lb_sound->addItems(c.list);
        trigger(c.command);
        EXPECT_EQ(TestDialogs().messages, QStringList{c.message}) << c.command;
        // No save dialog appears, so a bad input is reported before the user picks an output.
        EXPECT_TRUE(TestDialogs().fileRequests.empty()) << c.command;
    }
    // An empty list does nothing.
    TestDialogs().reset();
    form->lb_sound->clear();
    trigger("mp31");
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
}

TEST_F(SoundMergeTest, AnEncoderFailureIsReportedAndKeepsTheOldFile)
{
    const QString a = MakeSound(dir.file("a.wav"), 0.5, 440);
    const QString b = MakeSound(dir.file("b.wav"), 0.5, 660);
    writeText(dir.file("b.lrc"), "[00:00.20]line\r\n");
    form->lb_sound->addItems({a, b});
    const QString path = output("out.mp3");
    // Both the target and its lyrics exist beforehand, so the test can show that a failed merge
    // leaves them untouched.
    writeText(path, "old");
    writeText(dir.file("out.lrc"), "old lyrics");
    {
        // The disk fills while the merge writes its sound.
        const FileSizeLimit full(4096);
        trigger("mp31");
    }
    ASSERT_EQ(TestDialogs().messages.size(), 1);
    EXPECT_TRUE(TestDialogs().messages[0].startsWith("不能转换音频文件,错误: ")) << TestDialogs().messages[0].toStdString();
    // The underlying system error text is passed through into the shown message.
    EXPECT_TRUE(TestDialogs().messages[0].contains("File too large")) << TestDialogs().messages[0].toStdString();
    // The message names the file the user chose, not the one the merge wrote first.
    EXPECT_FALSE(TestDialogs().messages[0].contains(".qxpartial-")) << TestDialogs().messages[0].toStdString();
    EXPECT_EQ(readText(path), "old");
    EXPECT_EQ(readText(dir.file("out.lrc")), "old lyrics");
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    // The panel must not report success for the chosen path.
    EXPECT_NE(form->Panel1->text(), "合成完毕" + path);
}

TEST_F(SoundMergeTest, AnOutputThatIsAnInputIsRefusedAndTheInputKept)
{
    const QString a = MakeSound(dir.file("a.wav"), 0.5, 440);
    // Named as the merge's unfinished file once was: an input like any other.
    const QString b = MakeSound(dir.file("out.partial.wav"), 0.5, 660);
    const QString c = MakeSound(dir.file("c.mp3"), 0.5, 550);
    writeText(dir.file("c.lrc"), "[00:00.20]c's own line\r\n");
    // c.lrc is tracked for its hash but never put in the list; only the first three entries are
    // merged.
    const QStringList inputs = {a, b, c, dir.file("c.lrc")};
    QStringList before;
    for (const QString &input : inputs)
        before << fileHash(input);
    const struct {
        QString target;
        QString refused; // the file the message names; none: merged
    } cases[] = {
        {a, a},
        // The merged lyrics would go over c's own.
        {dir.file("c.wav"), dir.file("c.lrc")},
        {dir.file("out.wav"), QString()},
    };
    for (const auto &c : cases) {
        TestDialogs().messages.clear();
        form->lb_sound->clear();
        form->lb_sound->addItems(inputs.mid(0, 3));
        // Only the messages are cleared here, and each case queues its own save answer explicitly.
        TestDialogs().saveAnswers.push_back(c.target);
        trigger("mp31");
        ASSERT_EQ(TestDialogs().messages.size(), 1) << c.target.toStdString();
        EXPECT_EQ(TestDialogs().messages[0], c.refused.isEmpty() ? QStringLiteral("合成完毕!")
                                                                 : "输出文件不能是输入文件!\r\n" + c.refused);
        for (int i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(fileHash(inputs[i]), before[i]) << inputs[i].toStdString();
        // The refused c.wav target must not appear, even as a partly written file.
        EXPECT_FALSE(QFile::exists(dir.file("c.wav")));
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    }
    // The last case's output must be a complete, probeable file.
    EXPECT_TRUE(ProbeMediaFile(dir.file("out.wav")).ok);
}

TEST_F(SoundMergeTest, MergesReplaceTheirOutputsDurablyAndLeaveEveryOtherFileAlone)
{
    const QString a = MakeSound(dir.file("a.wav"), 0.5, 440);
    const QString b = MakeSound(dir.file("b.wav"), 0.5, 660);
    writeText(dir.file("b.lrc"), "[00:00.20]line\r\n");
    const QString v1 = MakeVideo(dir.file("v1.mp4"), 0.5, 64, 48, 10, true);
    const QString v2 = MakeVideo(dir.file("v2.mp4"), 0.5, 64, 48, 10, true);
    struct Case {
        const char *command;
        QStringList list;
        QString target;
        QStringList replaced; // the target, and its lyrics for a sound merge
    };
    const Case cases[] = {
        {"mp31", {a, b}, dir.file("mix.mp3"), {dir.file("mix.mp3"), dir.file("mix.lrc")}},
        {"N7", {v1, v2}, dir.file("film.mp4"), {dir.file("film.mp4")}},
        {"N8", {v1, v2}, dir.file("mute.mp4"), {dir.file("mute.mp4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        TestDialogs().reset();
        form->lb_sound->clear();
        form->lb_sound->addItems(c.list);
        QStringList users;
        // Files carrying the old unfinished-file names for this target belong to the user here and
        // must survive the merge byte for byte.
        for (const QString &name : OldUnfinishedNames(QFileInfo(c.target).completeBaseName()))
            users << dir.write(name, "the user's " + name.toUtf8());
        QStringList leftovers;
        for (const QString &path : c.replaced) {
            writeText(path, "old");
            // The 0600 bits are set on the old output so the check below can show that a replaced
            // file keeps its permissions.
            SetPermissionBits(path, 0600);
            // Each leftover is named as a run of an ended process would name it, so the merge may
            // remove it.
            leftovers << UnfinishedFileOf(path, EndedProcessId());
            writeText(leftovers.back(), "a killed run's");
        }
        TestDialogs().saveAnswers.push_back(c.target);
        FileSyncTrace trace;
        trigger(c.command);
        EXPECT_EQ(TestDialogs().messages, QStringList{"合成完毕!"});
        for (const QString &path : c.replaced) {
            EXPECT_NE(readText(path), "old") << path.toStdString();
            EXPECT_EQ(PermissionBitsOf(path), 0600u) << path.toStdString();
            // An empty result from DurableRename is what the test requires for the .qxpartial-
            // file renamed onto the target.
            EXPECT_EQ(trace.DurableRename(".qxpartial-", path), "");
        }
        for (const QString &user : users)
            EXPECT_EQ(FileBytesOrMissing(user), "the user's " + QFileInfo(user).fileName().toUtf8());
        for (const QString &leftover : leftovers)
            EXPECT_FALSE(QFile::exists(leftover)) << leftover.toStdString();
        EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    }
}

TEST_F(SoundMergeTest, AWindowClosedDuringAMergeWithLyricsKeepsTheUsersSoundAndLyrics)
{
    // Long enough that the merge runs on past its first progress report.
    const QString a = MakeSound(dir.file("a.wav"), 60.0, 440);
    const QString b = MakeSound(dir.file("b.wav"), 60.0, 660);
    writeText(dir.file("b.lrc"), "[00:00.20]line\r\n");
    form->lb_sound->addItems({a, b});
    const QString path = output("mix.mp3");
    writeText(path, "the user's sound");
    writeText(dir.file("mix.lrc"), "the user's lyrics");
    // The close comes while the merge runs.
    bool closedWhileMerging = false;
    const auto designed = form->SavedOnProgress;
    // The original progress handler still runs first. The window is closed only once, on the first
    // report that comes while the encoder has not finished.
    form->SavedOnProgress = [&](TFFEncoder *sender, PProgressInfo info) {
        designed(sender, info);
        if (!closedWhileMerging && !sender->Finished()) {
            closedWhileMerging = true;
            form->close();
        }
    };
    // The window is closing during the merge, so the idle checks of trigger are skipped.
    trigger("mp31", false);
    ASSERT_TRUE(closedWhileMerging);
    // Closing may finish only after the merge has stopped, so the test waits for the window to
    // hide, for up to 10 s.
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); }, 10000));
    EXPECT_EQ(readText(path), "the user's sound");
    EXPECT_EQ(readText(dir.file("mix.lrc")), "the user's lyrics");
    EXPECT_TRUE(UnfinishedFilesIn(dir.path()).isEmpty());
    // An interrupted merge must not report success, and it must leave the user's sound and lyrics
    // unchanged.
    EXPECT_FALSE(TestDialogs().messages.contains("合成完毕!"));
}

TEST_F(SoundMergeTest, AMergeWhileASlideshowEncodesIsRefusedBeforeAnythingIsWritten)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.file("p.png")));
    // Forty pictures at 500 ms each make the encode last well past frame 3, where the merge is
    // tried.
    for (int i = 0; i < 40; ++i)
        form->BitmapListBox->addItem(dir.file("p.png"));
    form->ck_image->setChecked(false);
    form->e_delay->setValue(500);
    const QString sound = MakeSound(dir.file("s.wav"), 10);
    form->lb_sound->addItem(sound);
    // The slideshow's sound needs no merge; the questions it asks are answered.
    TestDialogs().questionAnswers = {true};
    TestDialogs().saveAnswers = {dir.file("show.mp4")};
    bool refused = false;
    const auto designed = form->FIA->OnReadFrameCanvas;
    // The merge is queued from the third frame's read, so it runs from the event loop while the
    // encode is still in progress. RequestStop then ends the slideshow early.
    form->FIA->OnReadFrameCanvas = [&](TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info) {
        const int result = designed(sender, canvas, info);
        if (info->FrameNumber == 3 && !refused) {
            refused = true;
            QMetaObject::invokeMethod(form.get(), [&] {
                TestDialogs().saveAnswers.push_back(dir.file("merged.mp3"));
                trigger("mp31", false);
                form->RequestStop();
            }, Qt::QueuedConnection);
        }
        return result;
    };
    form->b_doClick();
    // Both the encoding scope and the encoder must be done before the dialog counts are checked,
    // with a wait of up to 60 s.
    ASSERT_TRUE(WaitFor([&] { return !form->EncodingScope && form->FFEncoder->Finished(); }, 60000));
    EXPECT_TRUE(refused);
    ASSERT_GE(TestDialogs().messages.size(), 1);
    EXPECT_EQ(TestDialogs().messages[0], "正在转换,请等当前转换结束后再合成!");
    EXPECT_FALSE(QFile::exists(dir.file("merged.mp3")));
    // A single file request shows that the refused merge never opened its save dialog.
    EXPECT_EQ(TestDialogs().fileRequests.size(), 1u); // the slideshow's output only
}

TEST_F(SoundMergeTest, AClickShowsTheListsTotalAndTheSelectedFile)
{
    const QString a = MakeSound(dir.file("a.wav"), 2.0);
    const QString v = MakeVideo(dir.file("v.mp4"), 3.0, 96, 64, 10, true);
    form->lb_sound->addItems({a, v});
    form->TotalSoundDuration = 0;
    // A delay of 1000 ms against the 2 s + 3 s total gives 5 pictures. Row 1 is the 3 s video,
    // whose size the panel reports as 96X64.
    form->e_delay->setValue(1000);
    form->lb_sound->setCurrentRow(1);
    form->lb_soundClick();
    EXPECT_TRUE(TestDialogs().messages.isEmpty());
    EXPECT_TRUE(form->Panel5->text().startsWith("共2个音频文件,总时长00:05.0")) << form->Panel5->text().toStdString();
    EXPECT_TRUE(form->Panel5->text().contains(",共需要5个图片,当前第2个,播放时长00:03.0"));
    EXPECT_TRUE(form->Panel5->text().endsWith(" 视频宽高:96X64"));

    // A file without sound says so.
    const QString silent = MakeVideo(dir.file("silent.mp4"), 1.0, 64, 48, 10, false);
    form->lb_sound->addItem(silent);
    form->lb_sound->setCurrentRow(2);
    form->lb_soundClick();
    EXPECT_EQ(TestDialogs().messages, QStringList{"声音文件中未发现音频!\r\n" + silent});
    // A file without audio clears the panel instead of leaving stale totals in it.
    EXPECT_TRUE(form->Panel5->text().isEmpty());

    // A file that cannot be probed says so and leaves no total behind.
    form->lb_sound->clear();
    form->lb_sound->addItems({a, dir.file("gone.mp3")});
    form->TotalSoundDuration = 0;
    form->lb_sound->setCurrentRow(0);
    // The missing second file makes the click throw, and the running total must stay at 0 rather
    // than keep the first file's 2 s.
    EXPECT_THROW(form->lb_soundClick(), QxError);
    EXPECT_EQ(form->TotalSoundDuration, 0);
}

} // namespace
