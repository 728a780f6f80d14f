// The frame-input and frame-output adapters: frames asked of and handed to
// the GUI thread, and how a task ends when a handler raises, stops the
// encoder or the encoder goes away.

#include "MediaTools_support.h"

#include "platform/Error.h"
#include "platform/transcoder/Transcoder.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Each channel may differ by at most 16, which absorbs lossy-codec colour drift. For example,
// (220,30,30) against a decoded (205,40,28) differs by 15, 10 and 2, so it counts as near. Alpha
// is ignored.
bool Near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16
           && std::abs(a.blue() - b.blue()) <= 16;
}

// Writes blue, green and red bytes into every pixel, one scan line at a time, so the canvas must
// hold 3 bytes per pixel in BGR order. Going row by row leaves any end-of-row padding untouched,
// which matters for odd widths such as 101, where a row holds 303 pixel bytes.
void Fill(QImage &canvas, const QColor &colour)
{
    const uchar bgr[3] = {uchar(colour.blue()), uchar(colour.green()), uchar(colour.red())};
    for (int y = 0; y < canvas.height(); ++y) {
        uchar *row = canvas.scanLine(y);
        for (int x = 0; x < canvas.width(); ++x)
            std::memcpy(row + 3 * x, bgr, 3);
    }
}

// Each test gets a fresh temporary directory, encoder and frame-input adapter. `ends` collects
// every terminate report the encoder sends.
class FrameAdapters : public ::testing::Test {
protected:
    // Runs once before any fixture is built, so the frame input and output formats exist before
    // any task names them with -f.
    static void SetUpTestSuite()
    {
        QxTranscoderLibrary()->RegisterFrameInputFormat();
        QxTranscoderLibrary()->RegisterFrameOutputFormat();
    }

    TempDir dir;
    std::unique_ptr<TFFEncoder> encoder = QxTranscoderLibrary()->CreateEncoder();
    // The adapter is named to the encoder by its Id written as decimal text, not by a file path.
    std::unique_ptr<TFrameInputAdapter> input = QxTranscoderLibrary()->CreateFrameInputAdapter();
    // One entry is appended per OnTerminate call. A finished single-task run is expected to leave
    // two entries, and the tests read the first.
    std::vector<TTerminateInfo> ends;

    // A frame-input task at W x H into `output`.
    void addFrameTask(int width, int height, const QString &output, const QString &outputText)
    {
        TInputOptions in;
        // The two arg calls fill %1 and %2 in turn, so 1280 and 720 give "-s 1280x720". Frames
        // arrive as bgr24 canvases at a preset rate of 15 per second.
        in.Options = QStringLiteral("-f frameinput -re -input_type canvas -pix_fmt bgr24 -r 15 -s %1x%2").arg(width).arg(height);
        ASSERT_EQ(encoder->AddTask(QString::number(input->Id()), in), 0) << encoder->LastErrorMessage().toStdString();
        TOutputOptions out;
        out.Options = outputText;
        // Output index 0 belongs to the task just added, the encoder's only one.
        ASSERT_EQ(encoder->SetOutput(0, output, out), 0) << encoder->LastErrorMessage().toStdString();
        // Set here so that every test built on this helper records its terminate reports in
        // `ends`.
        encoder->OnTerminate = [this](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
    }

    void runToEnd()
    {
        // The test fails if Finished never turns true within WaitFor's limit.
        encoder->StartTask(1);
        ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    }
};

TEST_F(FrameAdapters, ASlideshowTaskHoldsEachPictureUntilTheNextTime)
{
    // Five pictures, each held for 2 s by the timestamps set in the handler below.
    const QColor colours[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 210), QColor(240, 240, 240),
                              QColor(200, 120, 40)};
    const QString sound = MakeSound(dir.file("sound.wav"), 12, 440, 44100, 2);
    const QString output = dir.file("slideshow.mp4");
    addFrameTask(1280, 720, output, " -c:v mpeg4  -c:a  mp2  -s 1280x720 -qscale 4 ");
    TInputOptions soundOptions;
    // Cuts the 12 s sound to 10 s, and the output length follows it.
    soundOptions.Options = " -ss 0 -t 10";
    ASSERT_EQ(encoder->AddInput(0, sound, soundOptions), 0);

    std::vector<TInputFrameInfo> asked;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        // Canvas requests are served on the application's main thread, never on the conversion
        // thread.
        EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
        EXPECT_EQ(canvas.format(), QImage::Format_BGR888);
        EXPECT_EQ(canvas.size(), QSize(1280, 720));
        asked.push_back(*info);
        // Frame numbers start at 1. Returning -1 on the sixth request ends the stream.
        if (info->FrameNumber > 5)
            return -1;
        Fill(canvas, colours[info->FrameNumber - 1]);
        // Timestamps are in microseconds. Frame 3 gets (3-1)*2000000 = 4,000,000, which is 4 s.
        info->Timestamp = int64_t(info->FrameNumber - 1) * 2000000;
        return 0;
    };
    runToEnd();
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();

    // Six calls: five pictures plus the one that ended the stream.
    ASSERT_EQ(asked.size(), 6u);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(asked[n - 1].FrameNumber, n);
        // Before the handler sets its own time, each frame carries the rate's preset time. For
        // frame 4 that is round(3e6/15) = 200000.
        EXPECT_EQ(asked[n - 1].Timestamp, std::llround((n - 1) * 1e6 / 15)); // preset from -r 15
        // PrevTimestamp is the time the handler set on the previous frame. For n=4 that is frame
        // 3's 4,000,000.
        EXPECT_EQ(asked[n - 1].PrevTimestamp, n == 1 ? 0 : (n - 2) * 2000000LL);
    }

    const ProbedFile file = Probe(output, true);
    const ProbedStream *video = file.find("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, "mpeg4");
    EXPECT_DOUBLE_EQ(video->frameRate, 15);
    // At 15 per second over 10 s the output has 150 frames, with each held picture repeated until
    // the next one's time.
    EXPECT_NEAR(video->frames, 150, 1); // constant rate: every 1/15 s has its frame
    ASSERT_NE(file.find("audio"), nullptr);
    EXPECT_NEAR(file.duration, 10, 0.15);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Samples at 1, 3, 5, 7 and 9 s, the middle of each 2 s hold.
        EXPECT_TRUE(Near(PictureColourAt(output, 2 * i + 1.0), colours[i])) << PictureColourAt(output, 2 * i + 1.0).name().toStdString();
    }
    // The fifth picture, set at 8 s, stays until the 10 s end.
    EXPECT_TRUE(Near(PictureColourAt(output, 9.9), colours[4]));
}

// The frames read from the canvas share it: what the handler drew stays on
// it for the next frames, as on a canvas of its own.
TEST_F(FrameAdapters, TheCanvasKeepsWhatWasDrawnUntilTheHandlerDrawsAgain)
{
    const QString output = dir.file("kept.mp4");
    addFrameTask(320, 240, output, " -c:v mpeg4 -s 320x240 -qscale 2 ");
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        if (info->FrameNumber > 4)
            return -1;
        if (info->FrameNumber == 1)
            Fill(canvas, QColor(220, 30, 30));
        if (info->FrameNumber == 3) // the top half only
            for (int y = 0; y < canvas.height() / 2; ++y)
                for (int x = 0; x < canvas.width(); ++x)
                    std::memcpy(canvas.scanLine(y) + 3 * x, "\xd2\x32\x28", 3); // blue (BGR)
        // Frames are 0.5 s apart, so frame 2 covers 0.5 to 1.0 s and frame 3 covers 1.0 to 1.5 s.
        // Those are the spans sampled below at 0.7 and 1.2 s.
        info->Timestamp = (info->FrameNumber - 1) * 500000LL;
        return 0;
    };
    runToEnd();
    ASSERT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();
    EXPECT_TRUE(Near(PictureColourAt(output, 0.7), QColor(220, 30, 30))); // frame 2 drew nothing
    // Frame 3's bottom half is still frame 1's red.
    const auto [top, bottom] = PictureHalvesAt(output, 1.2);
    EXPECT_TRUE(Near(top, QColor(40, 50, 210))) << top.name().toStdString();
    EXPECT_TRUE(Near(bottom, QColor(220, 30, 30))) << bottom.name().toStdString();
}

TEST_F(FrameAdapters, AnOddSizedGifStyleTaskGetsTheEvenOutputSize)
{
    const QString output = dir.file("gif.mp4");
    addFrameTask(101, 75, output, " -s 102x76 -qscale 4 ");
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        if (info->FrameNumber > 4)
            return -1;
        // Odd frames (1 and 3) are red and even frames (2 and 4) are blue.
        Fill(canvas, info->FrameNumber % 2 ? Qt::red : Qt::blue);
        // Four frames 0.125 s apart give the 0.5 s duration checked below.
        info->Timestamp = (info->FrameNumber - 1) * 125000LL;
        return 0;
    };
    runToEnd();
    ASSERT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();
    const ProbedFile file = Probe(output, true);
    ASSERT_EQ(file.streams.size(), 1u);
    // The output text names no video codec, so this is the encoder's choice for the odd-sized mp4
    // task.
    EXPECT_EQ(file.streams[0].codec, "h264");
    EXPECT_EQ(file.streams[0].width, 102);
    EXPECT_EQ(file.streams[0].height, 76);
    EXPECT_NEAR(file.duration, 0.5, 0.07);
}

TEST_F(FrameAdapters, TimesThatDoNotRiseAreMovedPastThePreviousOne)
{
    const QString output = dir.file("rising.avi");
    addFrameTask(64, 48, output, " -qscale 4 ");
    std::vector<int64_t> previous;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        // Recorded before the end check, so the ending fourth call is also in `previous`.
        previous.push_back(info->PrevTimestamp);
        if (info->FrameNumber > 3)
            return -1;
        Fill(canvas, Qt::gray);
        info->Timestamp = 500000; // the same time three times
        return 0;
    };
    runToEnd();
    ASSERT_FALSE(ends[0].Exception);
    // Frame 1 keeps 500000. Frame 2 asks for 500000, which is not past 500000, and becomes 500001.
    // Frame 3 becomes 500002, which the fourth call sees.
    EXPECT_EQ(previous, (std::vector<int64_t>{0, 500000, 500001, 500002}));
}

TEST_F(FrameAdapters, AVideoSpanReachesTheFrameOutputAtItsRate)
{
    // A 4 s source at 25 frames per second, with sound.
    const QString video = MakeVideo(dir.file("video.mp4"), 4, 160, 120, 25, true);
    auto frames = QxTranscoderLibrary()->CreateFrameOutputAdapter();
    TInputOptions in;
    in.Options = " -ss 1 -t 2";
    ASSERT_EQ(encoder->AddTask(video, in), 0);
    TOutputOptions out;
    // Taking 2 s from 1 s at 10 frames per second gives the 20 frames expected below.
    out.Options = " -r 10 -f rawrgb -c:v rawvideo -pix_fmt bgr24";
    ASSERT_EQ(encoder->SetOutput(0, QString::number(frames->Id()), out), 0) << encoder->LastErrorMessage().toStdString();
    std::vector<int64_t> numbers;
    bool rightSize = true;
    QByteArray first;
    frames->OnWriteFrame = [&](TFrameOutputAdapter *sender, POutputFrameInfo info) {
        EXPECT_EQ(sender, frames.get());
        EXPECT_EQ(info->Adapter, frames.get());
        numbers.push_back(info->FrameNumber);
        // Each frame must be 160*120*3 = 57600 bytes of bgr24. A single mismatch keeps the flag
        // false.
        rightSize &= info->Width == 160 && info->Height == 120 && info->DataSize == 160 * 120 * 3;
        if (first.isEmpty())
            first = QByteArray(reinterpret_cast<const char *>(info->Data), int(info->DataSize));
    };
    encoder->OnTerminate = [this](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
    runToEnd();
    ASSERT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();
    ASSERT_EQ(numbers.size(), 20u);
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], int64_t(i + 1));
    EXPECT_TRUE(rightSize);

    // The first frame is the source's picture at 1 s (top row first, bgr order).
    QByteArray expected;
    // The reference picture is ffmpeg's own bgr24 frame of the source at 1 s.
    RunFfmpeg({"-ss", "1", "-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", dir.file("first.bgr")});
    QFile f(dir.file("first.bgr"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    expected = f.readAll();
    ASSERT_EQ(expected.size(), first.size());
    int differing = 0;
    for (qsizetype i = 0; i < first.size(); ++i)
        differing += std::abs(int(uchar(first[i])) - int(uchar(expected[i]))) > 24;
    // Fewer than 2% may differ, so under 1152 of 57600.
    EXPECT_LT(differing, first.size() / 50);
}

TEST_F(FrameAdapters, ALimitOnTheFrameInputEndsItsStream)
{
    // As for a file input: -t ends the reading, even when the handler never ends the stream itself.
    TInputOptions in;
    // No -re and no pixel format here, only a rate, a size and a 1 s limit.
    in.Options = "-f frameinput -r 15 -s 64x48 -t 1";
    ASSERT_EQ(encoder->AddTask(QString::number(input->Id()), in), 0) << encoder->LastErrorMessage().toStdString();
    TOutputOptions out;
    out.Options = " -c:v mpeg4 -qscale 4 ";
    const QString output = dir.file("limited.mp4");
    ASSERT_EQ(encoder->SetOutput(0, output, out), 0);
    encoder->OnTerminate = [this](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
    int calls = 0;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        ++calls;
        Fill(canvas, Qt::red);
        // Frames 1 to 5 fall at 0 to 0.8 s. Frame 6, at 1.0 s, reaches the limit.
        info->Timestamp = (info->FrameNumber - 1) * 200000LL;
        return 0;
    };
    encoder->StartTask(1);
    const bool ended = WaitFor([&] { return encoder->Finished(); }, 10000);
    // Stops the encoder if it is still running, so the task is not left running when the assertion
    // below fails.
    if (!ended)
        encoder->Stop(true);
    ASSERT_TRUE(ended);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();
    EXPECT_EQ(calls, 6); // the sixth frame, at 1 s, is past the limit
    EXPECT_NEAR(Probe(output).duration, 1.0, 0.1);
}

TEST_F(FrameAdapters, AnExceptionInTheHandlerFailsTheTaskWithItsMessage)
{
    const QString output = dir.file("raised.mp4");
    // The handler below sets no timestamps, so each frame keeps its preset time.
    addFrameTask(64, 48, output, " -c:v mpeg4 -qscale 4 ");
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) -> int {
        // Frames 1 and 2 are served, and the third request raises.
        if (info->FrameNumber == 3)
            throw QxError(QStringLiteral("图片读取失败"));
        Fill(canvas, Qt::red);
        return 0;
    };
    runToEnd();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[0].Exception);
    // The exception's message reaches both the terminate report and LastErrorMessage unchanged.
    EXPECT_EQ(ends[0].ExceptionMsg, QStringLiteral("图片读取失败"));
    EXPECT_EQ(encoder->LastErrorMessage(), QStringLiteral("图片读取失败"));
    // A failed task leaves no output file behind.
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(FrameAdapters, AStopFromInsideTheHandlerEndsTheTaskWithAValidFile)
{
    const QString output = dir.file("stopped.mp4");
    addFrameTask(64, 48, output, " -c:v mpeg4 -qscale 4 ");
    int calls = 0;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        ++calls;
        Fill(canvas, Qt::blue);
        info->Timestamp = (info->FrameNumber - 1) * 200000LL;
        if (info->FrameNumber == 4) {
            encoder->Stop(true); // from inside the handler this must not wait
            return 0;            // and the frame in flight still counts
        }
        return 0;
    };
    runToEnd();
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Exception);
    const ProbedFile file = Probe(output, true);
    ASSERT_NE(file.find("video"), nullptr);
    // Frames 1 to 4, 0.2 s apart, all reach the file.
    EXPECT_NEAR(file.duration, 0.8, 0.1); // four frames of 0.2 s
}

TEST_F(FrameAdapters, AfterAStopTheHandlerIsAskedOnceMoreToEndTheStream)
{
    // As the slideshow does on a user's stop: the next call sees the stop,
    // reports it and ends the stream.
    const QString output = dir.file("user_stop.mp4");
    addFrameTask(64, 48, output, " -c:v mpeg4 -qscale 4 ");
    bool stopped = false;
    int callsAfterStop = 0;
    int frames = 0;
    // Once `stopped` is set, the next request ends the stream, the way a handler reports a user's
    // stop.
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo) {
        if (stopped) {
            ++callsAfterStop;
            return -1;
        }
        ++frames;
        Fill(canvas, Qt::yellow);
        return 0;
    };
    encoder->StartTask(1);
    ASSERT_TRUE(WaitFor([&] {
        // The stop is requested from the waiting loop, outside the handler, once five frames have
        // been served. `stopped` makes sure it is requested only once.
        if (frames >= 5 && !stopped) {
            stopped = true;
            encoder->Stop(false);
        }
        return encoder->Finished();
    }));
    // Exactly one request follows the stop, and it ends the stream.
    EXPECT_EQ(callsAfterStop, 1);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Exception);
    EXPECT_GE(Probe(output, true).find("video")->frames, 5);
}

TEST_F(FrameAdapters, DestroyingTheEncoderCancelsAWaitingRequest)
{
    addFrameTask(64, 48, dir.file("gone.mp4"), " -c:v mpeg4 ");
    int calls = 0;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &, PInputFrameInfo) {
        ++calls;
        return 0;
    };
    encoder->StartTask(1);
    QThread::msleep(300); // the request is posted and waits; no event is handled
    encoder.reset();      // must not wait for the GUI thread; joins the conversion thread
    // The request posted before the encoder was destroyed is delivered now, and it must not reach
    // the handler.
    DeliverQueuedEvents();
    EXPECT_EQ(calls, 0);
    // A destroyed encoder sends no terminate report.
    EXPECT_TRUE(ends.empty());
}

TEST_F(FrameAdapters, DestroyingTheEncoderFromInsideTheHandlerEndsCleanly)
{
    addFrameTask(64, 48, dir.file("gone_inside.mp4"), " -c:v mpeg4 ");
    int calls = 0;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo info) {
        ++calls;
        Fill(canvas, Qt::green);
        if (info->FrameNumber == 2)
            encoder.reset();
        return 0;
    };
    encoder->StartTask(1);
    // Waits for the reset done inside the handler.
    ASSERT_TRUE(WaitFor([&] { return !encoder; })); // its thread is joined
    DeliverQueuedEvents();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(ends.empty());
}

TEST_F(FrameAdapters, AHandlerThatDestroysItsAdapterKeepsItsOwnCapturesToTheEnd)
{
    addFrameTask(64, 48, dir.file("adapter_inside.mp4"), " -c:v mpeg4 ");
    QStringList seen;
    // Built at run time and captured by value, so the closure owns its own copy of the string.
    const QString label = QString::number(987654321) + QStringLiteral(" asked");
    input->OnReadFrameCanvas = [this, &seen, label](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo) {
        Fill(canvas, Qt::green);
        // Destroys the adapter that holds this very closure. The next line then reads the captured
        // `label`, and `seen` is captured by reference.
        input.reset();
        seen << label;
        return 0;
    };
    runToEnd();
    // A single call: with the adapter gone, no further frame is asked.
    EXPECT_EQ(seen, QStringList{label});
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();
}

TEST_F(FrameAdapters, DestroyingTheAdapterEndsItsStream)
{
    addFrameTask(64, 48, dir.file("adapter_gone.mp4"), " -c:v mpeg4 ");
    int served = 0;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &canvas, PInputFrameInfo) {
        Fill(canvas, Qt::green);
        ++served;
        return 0;
    };
    encoder->StartTask(1);
    // Waits until at least three frames have been served before destroying the adapter mid-stream.
    ASSERT_TRUE(WaitFor([&] { return served >= 3; })); // frames flow
    input.reset();
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    ASSERT_EQ(ends.size(), 2u);
    // Losing the adapter ends its stream like a normal end, not as an error.
    EXPECT_FALSE(ends[0].Exception) << ends[0].ExceptionMsg.toStdString();
}

TEST_F(FrameAdapters, DestroyingTheAdapterCancelsAWaitingRequest)
{
    addFrameTask(64, 48, dir.file("adapter_waiting.mp4"), " -c:v mpeg4 ");
    int calls = 0;
    input->OnReadFrameCanvas = [&](TFrameInputAdapter *, QImage &, PInputFrameInfo) {
        ++calls;
        return 0;
    };
    encoder->StartTask(1);
    // Nothing handles events during the sleep, so the first request is still unserved when the
    // adapter goes.
    QThread::msleep(300); // the first request waits, unserved
    input.reset();
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Exception);
}

// Adds a frame-output adapter and a count of the frames handed to it.
class FrameOutputTasks : public FrameAdapters {
protected:
    std::unique_ptr<TFrameOutputAdapter> frames = QxTranscoderLibrary()->CreateFrameOutputAdapter();
    int written = 0;

    void addRawTask()
    {
        // Reuses long.mp4 when an earlier call in the same test already made it: 8 s at 25 frames
        // per second without sound, so 200 frames.
        const QString video = QFile::exists(dir.file("long.mp4")) ? dir.file("long.mp4")
                                                                   : MakeVideo(dir.file("long.mp4"), 8, 160, 120, 25, false);
        ASSERT_EQ(encoder->AddTask(video, TInputOptions()), 0);
        TOutputOptions out;
        out.Options = " -r 25 -f rawrgb -c:v rawvideo -pix_fmt bgr24";
        ASSERT_EQ(encoder->SetOutput(0, QString::number(frames->Id()), out), 0);
        // Counts frames only. Tests may replace this handler after the call.
        frames->OnWriteFrame = [this](TFrameOutputAdapter *, POutputFrameInfo) { ++written; };
        encoder->OnTerminate = [this](TFFEncoder *, const TTerminateInfo &info) { ends.push_back(info); };
    }
};

TEST_F(FrameOutputTasks, AWaitingStopNeverWaitsForTheGuiThread)
{
    addRawTask();
    encoder->StartTask(1);
    // Handles no events for 300 ms, so frames queue up for the main thread and the conversion
    // thread has to wait.
    QThread::msleep(300); // frames pile up unhandled and the conversion thread waits
    encoder->Stop(true);
    ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Finished);
    EXPECT_GT(written, 0);
    // Some frames arrived, but not all 200, because the stop cut the run short.
    EXPECT_LT(written, 200);
}

TEST_F(FrameOutputTasks, AStopRightAfterTheStartNeverWaitsForTheGuiThread)
{
    addRawTask();
    // Five start-and-stop cycles. Each one clears the task and adds it again from the same source
    // file.
    for (int i = 0; i < 5; ++i) {
        encoder->StartTask(1);
        encoder->Stop(true);
        ASSERT_TRUE(WaitFor([&] { return encoder->Finished(); }));
        encoder->ClearTasks();
        addRawTask();
    }
}

TEST_F(FrameOutputTasks, AnExceptionInTheWriteHandlerFailsTheTaskWithItsMessage)
{
    // A frame that cannot be kept (memory running out) ends the run once,
    // instead of an error report for every frame that follows.
    for (const int failingFrame : {3, 200}) { // mid-run, and the very last frame
        SCOPED_TRACE(failingFrame);
        ends.clear();
        written = 0;
        addRawTask();
        // Replaces the counting handler installed by addRawTask.
        frames->OnWriteFrame = [&](TFrameOutputAdapter *, POutputFrameInfo info) {
            if (info->FrameNumber >= failingFrame)
                throw QxError(QStringLiteral("内存不足"));
            ++written;
        };
        runToEnd();
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_TRUE(ends[0].Exception);
        EXPECT_FALSE(ends[0].Finished);
        EXPECT_EQ(ends[0].ExceptionMsg, QStringLiteral("内存不足"));
        EXPECT_EQ(encoder->LastErrorMessage(), QStringLiteral("内存不足"));
        // Frames before the failing one are counted, so failing at 3 leaves 2.
        EXPECT_EQ(written, failingFrame - 1);
        // The failure is reported once, through the terminate report, and no message dialog is
        // shown.
        EXPECT_TRUE(TestDialogs().messages.isEmpty()) << TestDialogs().messages.join('\n').toStdString();
        // Clears the task so that the next round's addRawTask again creates task 0.
        encoder->ClearTasks();
    }
}

TEST_F(FrameOutputTasks, DestroyingTheAdapterMidTaskDropsTheRestOfTheFrames)
{
    addRawTask();
    encoder->StartTask(1);
    int writtenBeforeReset = -1;
    ASSERT_TRUE(WaitFor([&] {
        // The `frames` check destroys the adapter only once, after at least three frames.
        if (written >= 3 && frames) {
            writtenBeforeReset = written;
            frames.reset();
        }
        return encoder->Finished();
    }));
    // No frame reaches the handler after its adapter was destroyed.
    EXPECT_EQ(written, writtenBeforeReset);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[0].Exception);
}

TEST_F(FrameAdapters, OnlyLiveAdaptersAreNamedByTheirIds)
{
    TInputOptions in;
    in.Options = "-f frameinput -s 64x48";
    // The adapter's memory address, written as text, is not a valid name for it. Only its Id is.
    const std::string address = QString::number(reinterpret_cast<quintptr>(input.get())).toStdString();
    EXPECT_LT(encoder->AddTask(QString::fromStdString(address), in), 0);
    EXPECT_LT(encoder->AddTask("123456789", in), 0);
    const QString id = QString::number(input->Id());
    in.Options = "-f frameinput";
    // With no -s size the task is refused, and the error names the option.
    EXPECT_LT(encoder->AddTask(id, in), 0); // no size
    EXPECT_TRUE(encoder->LastErrorMessage().contains("-s"));
    in.Options = "-f frameinput -s 64x48";
    input.reset();
    EXPECT_LT(encoder->AddTask(id, in), 0);
    // None of the refused calls left a task behind.
    EXPECT_EQ(encoder->TaskCount(), 0);
}

} // namespace
