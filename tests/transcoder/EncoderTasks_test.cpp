// Task control of the encoder: failures, stop, ClearTasks and the order in
// which events reach the GUI thread.

#include "MediaTools_support.h"

#include "platform/Error.h"
#include "platform/transcoder/Transcoder.h"
#include "support/TempDir.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Exercises the encoder's task lifecycle: how AddTask and SetOutput reject bad inputs and option
// texts, how a running task fails, stops or is torn down, and in what order the OnProgress and
// OnTerminate handlers run relative to Finished. A 1 s clip and a 20 s clip are made once for the
// suite; the 20 s clip, read with -re, runs long enough for a test to stop or destroy the encoder
// partway. Each test has its own encoder. Handlers are called from queued events, so tests either
// poll with WaitFor or flush with DeliverQueuedEvents. A run's terminate events name each task's
// index and end with one whose TaskIndex is -1.
class EncoderTasks : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        clip = MakeVideo(dir->file("clip.mp4"), 1, 160, 120, 25, true);
        longClip = MakeVideo(dir->file("long.mp4"), 20, 160, 120, 25, true);
    }
    static void TearDownTestSuite() { delete dir; }

    std::unique_ptr<TFFEncoder> encoder = QxTranscoderLibrary()->CreateEncoder();

    // Adds a task and sets its output in one step. A negative AddTask result is returned as is;
    // otherwise SetOutput's result is returned, which the tests expect to equal the new task's
    // index.
    int addTask(const QString &input, const QString &inputText, const QString &output, const QString &outputText)
    {
        TInputOptions in;
        in.Options = inputText;
        const int index = encoder->AddTask(input, in);
        if (index < 0)
            return index;
        TOutputOptions out;
        out.Options = outputText;
        return encoder->SetOutput(index, output, out);
    }

    static TempDir *dir;
    static QString clip, longClip;
};
TempDir *EncoderTasks::dir = nullptr;
QString EncoderTasks::clip, EncoderTasks::longClip;

TEST_F(EncoderTasks, AMissingInputFailsAtOnceWithItsName)
{
    TInputOptions in;
    // A missing file fails inside AddTask, before any run, and adds no task.
    EXPECT_LT(encoder->AddTask(dir->file("nothing.mp4"), in), 0);
    EXPECT_TRUE(encoder->LastErrorMessage().contains("nothing.mp4")) << encoder->LastErrorMessage().toStdString();
    EXPECT_EQ(encoder->TaskCount(), 0);
}

TEST_F(EncoderTasks, FFmpegsOwnMessagesGoToTheLastErrorNotTheTerminal)
{
    const QString broken = dir->write("broken.mp4", QByteArray("\0\0\0\x0c" "ftypisom") + QByteArray(3000, '\0'));
    // stderr is flushed and fd 2 is pointed at a file only around AddTask, so anything FFmpeg
    // prints while opening the input lands there; fd 2 is then restored from the saved duplicate
    // before the file is read.
    fflush(stderr);
    const int savedStderr = dup(2);
    const QString captured = dir->file("stderr.txt");
    const int capture = ::open(captured.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 2);
    const int index = encoder->AddTask(broken, TInputOptions());
    fflush(stderr);
    dup2(savedStderr, 2);
    ::close(capture);
    ::close(savedStderr);

    EXPECT_LT(index, 0);
    EXPECT_TRUE(encoder->LastErrorMessage().contains("moov atom not found")) << encoder->LastErrorMessage().toStdString();
    QFile f(captured);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray());
}

TEST_F(EncoderTasks, BadOptionTextsAndOutputsFailWithAReadableText)
{
    TInputOptions in;
    in.Options = "-bogus 3";
    EXPECT_LT(encoder->AddTask(clip, in), 0);
    EXPECT_TRUE(encoder->LastErrorMessage().contains("-bogus"));

    ASSERT_EQ(encoder->AddTask(clip, TInputOptions()), 0);
    TOutputOptions out;
    EXPECT_LT(encoder->SetOutput(0, dir->file("out.nosuchextension"), out), 0);
    EXPECT_TRUE(encoder->LastErrorMessage().contains("out.nosuchextension"));
    // -s with no value after it is a malformed option text.
    out.Options = "-s";
    EXPECT_LT(encoder->SetOutput(0, dir->file("out.mp4"), out), 0);
    // Index 5 names no task, because only task 0 exists.
    EXPECT_LT(encoder->SetOutput(5, dir->file("out.mp4"), TOutputOptions()), 0);
    encoder->RemoveTask(0);
    EXPECT_EQ(encoder->TaskCount(), 0);
}

TEST_F(EncoderTasks, AnInputThatGoesBadFailsTheTaskAndLeavesNoOutput)
{
    const QString input = dir->file("goes_bad.mp4");
    QFile::copy(clip, input);
    const QString output = dir->file("goes_bad_out.mp4");
    ASSERT_GE(addTask(input, "", output, " -qscale 4 "), 0) << encoder->LastErrorMessage().toStdString();
    // The input was valid when the task was added and is overwritten before the run starts, so the
    // failure has to come from the running task and not from AddTask.
    dir->write("goes_bad.mp4", QByteArray(1000, 'x'));

    std::vector<TTerminateInfo> ends;
    encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
    encoder->StartTask(1);
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    // Two terminate events: task 0's failure, then the run's closing event with TaskIndex -1. The
    // failure text is also left as LastErrorMessage.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].TaskIndex, 0);
    EXPECT_TRUE(ends[0].Exception);
    EXPECT_FALSE(ends[0].Finished);
    EXPECT_TRUE(ends[0].ExceptionMsg.contains("goes_bad.mp4")) << ends[0].ExceptionMsg.toStdString();
    EXPECT_EQ(encoder->LastErrorMessage(), ends[0].ExceptionMsg);
    EXPECT_EQ(ends[1].TaskIndex, -1);
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(EncoderTasks, AnOutputThatIsAlsoAnInputIsRefusedAndLeftIntact)
{
    // As when a merge is saved over one of its own sound files.
    const QString sound = MakeSound(dir->file("own.wav"), 1);
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    f.close();
    for (const QString &output : {sound, dir->path() + "./own.wav"}) {
        SCOPED_TRACE(output.toStdString());
        encoder->ClearTasks();
        ASSERT_EQ(encoder->AddTask(clip, TInputOptions()), 0);
        ASSERT_EQ(encoder->AddInput(0, sound, TInputOptions()), 0);
        TOutputOptions out;
        out.Options = " -b:a 128k -ar 44100";
        out.Join = true;
        ASSERT_EQ(encoder->SetOutput(0, output, out), 0);
        std::vector<TTerminateInfo> ends;
        encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
        encoder->StartTask(1);
        ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_TRUE(ends[0].Exception);
        EXPECT_TRUE(ends[0].ExceptionMsg.contains("own.wav")) << ends[0].ExceptionMsg.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == original);
        f.close();
    }
}

TEST_F(EncoderTasks, StopLeavesAValidShorterFile)
{
    const QString output = dir->file("stopped.mp4");
    // -re reads the 20 s clip at its own pace, so the run is still going when the test stops it.
    ASSERT_GE(addTask(longClip, " -re", output, " -c:v mpeg4 -qscale 4 "), 0);
    std::vector<TProgressInfo> progress;
    std::vector<TTerminateInfo> ends;
    encoder->OnProgress = [&](TFFEncoder *, PProgressInfo info) { progress.push_back(*info); };
    encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
    encoder->StartTask(1);
    ASSERT_TRUE(WaitFor([&] { return progress.size() >= 3; }));
    // ClearTasks must throw while a task runs; the second call checks the exact message.
    EXPECT_THROW(encoder->ClearTasks(), QxError);
    try {
        encoder->ClearTasks();
    } catch (const QxError &e) {
        EXPECT_EQ(e.message(), "Cannot ClearTasks while working.");
    }
    // Stop(false), unlike Stop(true) in the later tests, still lets the end events reach the
    // handlers, and the checks on `ends` below need them.
    encoder->Stop(false);
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));

    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Finished);
    EXPECT_FALSE(ends[0].Exception);
    for (const TProgressInfo &p : progress) {
        EXPECT_EQ(p.TaskIndex, 0);
        // TotalDuration is the whole 20 s input in microseconds, even though the run is cut short.
        EXPECT_NEAR(double(p.TotalDuration), 20e6, 0.1e6);
    }
    EXPECT_GT(progress.back().CurrentDuration, progress.front().CurrentDuration);
    EXPECT_GT(progress.back().OutputSize, 0);

    const ProbedFile file = Probe(output, true);
    ASSERT_EQ(file.streams.size(), 2u);
    // Longer than 0.3 s and shorter than 15 s: cut well before the 20 s input ends, yet probeable
    // with real frames, so the file was closed properly.
    EXPECT_GT(file.duration, 0.3);
    EXPECT_LT(file.duration, 15);
    ASSERT_NE(file.find("video"), nullptr);
    EXPECT_GT(file.find("video")->frames, 5);
    EXPECT_NO_THROW(encoder->ClearTasks());
    EXPECT_EQ(encoder->TaskCount(), 0);
}

TEST_F(EncoderTasks, EveryEventComesBeforeTheFinishedFlagAndNoneAfter)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(addTask(clip, "", dir->file(QStringLiteral("order%1.avi").arg(i)), " -qscale 4 "), i);
    QStringList events;
    bool sawFinishedEarly = false;
    encoder->OnProgress = [&](TFFEncoder *e, PProgressInfo info) {
        // Each handler records whether Finished was already true when it ran; it must never be.
        sawFinishedEarly |= e->Finished();
        events << QStringLiteral("p%1").arg(info->TaskIndex);
    };
    encoder->OnTerminate = [&](TFFEncoder *e, const TTerminateInfo &info) {
        sawFinishedEarly |= e->Finished();
        events << QStringLiteral("t%1").arg(info.TaskIndex);
    };
    encoder->StartTask(1);
    // StartTask returns before the work is done, so Finished reads false right after it.
    EXPECT_FALSE(encoder->Finished());
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    EXPECT_FALSE(sawFinishedEarly);
    ASSERT_GE(events.size(), 3);
    // The -1 event comes last, the tasks end in order, and each task's last progress report comes
    // before its own end.
    EXPECT_EQ(events.mid(events.size() - 1), QStringList{"t-1"});
    EXPECT_LT(events.indexOf("t0"), events.indexOf("t1"));
    EXPECT_LT(events.lastIndexOf("p0"), events.indexOf("t0"));

    // Handlers swapped after the end never hear of those tasks again.
    int late = 0;
    encoder->OnProgress = [&](TFFEncoder *, PProgressInfo) { ++late; };
    encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &) { ++late; };
    // A predicate that never holds makes WaitFor spend its whole 200 ms, which gives any late
    // event time to reach the new handlers.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(late, 0);
}

TEST_F(EncoderTasks, ClearTasksDropsEventsStillQueued)
{
    ASSERT_EQ(addTask(clip, "", dir->file("dropped.wav"), ""), 0);
    int delivered = 0;
    encoder->OnProgress = [&](TFFEncoder *, PProgressInfo) { ++delivered; };
    encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &) { ++delivered; };
    encoder->StartTask(1);
    encoder->Stop(true); // waits for the thread without delivering anything
    // Clearing right after Stop(true) drops the events it left queued, so flushing the queue
    // afterwards delivers none of them.
    EXPECT_NO_THROW(encoder->ClearTasks());
    EXPECT_TRUE(encoder->Finished());
    DeliverQueuedEvents();
    EXPECT_EQ(delivered, 0);
}

TEST_F(EncoderTasks, TheQueuedEndOfAStoppedRunDoesNotFinishTheNextRun)
{
    ASSERT_EQ(addTask(longClip, " -re", dir->file("first_run.mp4"), " -c:v mpeg4 "), 0);
    encoder->StartTask(1);
    QThread::msleep(100);
    encoder->Stop(true); // the thread has ended; its end events are still queued
    // The new task gets index 1, because the first task was not cleared.
    ASSERT_EQ(addTask(longClip, " -re", dir->file("second_run.mp4"), " -c:v mpeg4 "), 1);
    encoder->StartTask(1);
    // During these 300 ms the first run's queued end events, including its -1 event, are
    // delivered; they must not mark the second run as finished.
    WaitFor([] { return false; }, 300); // the first run's events arrive meanwhile
    EXPECT_FALSE(encoder->Finished());
    encoder->Stop(false);
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    EXPECT_TRUE(QFile::exists(dir->file("second_run.mp4")));
}

TEST_F(EncoderTasks, DestroyingARunningEncoderStopsItsTask)
{
    ASSERT_GE(addTask(longClip, " -re", dir->file("destroyed.mp4"), " -c:v mpeg4 "), 0);
    encoder->OnTerminate = [](TFFEncoder *, const TTerminateInfo &) { ADD_FAILURE() << "event after destruction"; };
    encoder->StartTask(1);
    QThread::msleep(200);
    encoder.reset(); // joins the thread
    DeliverQueuedEvents();
}

TEST_F(EncoderTasks, AnEndHandlerMayDestroyItsEncoder)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(addTask(clip, "", dir->file(QStringLiteral("handler%1.wav").arg(i)), ""), i);
    QList<int> ended;
    encoder->OnTerminate = [&](TFFEncoder *, const TTerminateInfo &info) {
        ended << info.TaskIndex;
        // The encoder is destroyed from inside its own terminate handler, so only task 0's end is
        // heard; task 1's never arrives.
        encoder.reset();
    };
    encoder->StartTask(1);
    ASSERT_TRUE(WaitFor([&] { return !encoder; })); // its threads are joined
    DeliverQueuedEvents();
    EXPECT_EQ(ended, QList<int>{0});
}

TEST_F(EncoderTasks, AHandlerThatDestroysItsEncoderKeepsItsOwnCapturesToTheEnd)
{
    ASSERT_EQ(addTask(clip, "", dir->file("captures.wav"), ""), 0);
    QStringList seen;
    // Built at run time, so the captured string owns heap storage; the handler reads it after
    // `encoder.reset()`, which shows the handler's captures outlive the encoder it destroyed.
    const QString label = QString::number(123456789) + QStringLiteral(" ended");
    encoder->OnTerminate = [this, &seen, label](TFFEncoder *, const TTerminateInfo &) {
        encoder.reset();
        seen << label; // the handler's own state, read after its encoder went
    };
    encoder->StartTask(1);
    ASSERT_TRUE(WaitFor([&] { return !encoder; }));
    EXPECT_EQ(seen, QStringList{label});
}

TEST(TranscoderLibrary, IsReachedThroughItsEntryAlone)
{
    // Loads the transcoder library by path and reaches the encoder only through its exported entry
    // function.
    void *handle = dlopen(QX_TRANSCODER_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<TranscoderEntryFunction>(dlsym(handle, TranscoderEntryName));
    ASSERT_NE(entry, nullptr);
    auto encoder = entry()->CreateEncoder();
    EXPECT_EQ(encoder->TaskCount(), 0);
    EXPECT_TRUE(encoder->Finished());
    dlclose(handle);
}

} // namespace
