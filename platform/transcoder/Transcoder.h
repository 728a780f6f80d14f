#pragma once

// Interface of the transcoder library (libqxtranscoder.so). The program loads
// the library at run time and reaches it only through these abstract classes
// and the one extern "C" entry at the end; no FFmpeg type appears here.
// Every call and every event runs in the GUI thread (the thread that created
// the object).

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// FFmpeg's "no value" marker for times (only the top bit set).
constexpr int64_t NoTimeValue = INT64_MIN;

struct TInputOptions {
    QString FileName; // taken from the AddTask/AddInput argument
    QString Options;  // ffmpeg options that go before "-i <input>"
};

struct TOutputOptions {
    QString FileName; // taken from the SetOutput argument
    QString Options;  // ffmpeg options that go before "<output>"
    bool Join = false; // the task's inputs play one after another
};

inline void ResetInputOptions(TInputOptions &o) { o = TInputOptions(); }
inline void ResetOutputOptions(TOutputOptions &o) { o = TOutputOptions(); }

struct TProgressInfo {
    int TaskIndex = 0;
    int64_t FrameNumber = 0;     // video frames written so far
    int64_t OutputSize = 0;      // bytes written so far
    int64_t CurrentDuration = 0; // output time reached, microseconds
    int64_t TotalDuration = -1;  // expected length, microseconds; -1 unknown
};
using PProgressInfo = const TProgressInfo *;

struct TTerminateInfo {
    int TaskIndex = -1;      // -1: every started task has ended
    bool Finished = false;   // ended normally (not stopped, no error)
    bool Exception = false;  // ended by an error
    QString ExceptionMsg;
};

struct TInputFrameInfo {
    int64_t Timestamp = 0;     // microseconds; the handler may set it
    int64_t PrevTimestamp = 0; // time of the previous frame
    int32_t FrameNumber = 0;   // counted from 1
};
using PInputFrameInfo = TInputFrameInfo *;

class TFrameOutputAdapter;

struct TOutputFrameInfo {
    int Width = 0;
    int Height = 0;
    int64_t FrameNumber = 0;     // frames written so far, this one included
    const uchar *Data = nullptr; // bgr24 rows, top row first, Width * 3 bytes each
    int64_t DataSize = 0;
    TFrameOutputAdapter *Adapter = nullptr;
};
using POutputFrameInfo = const TOutputFrameInfo *;

struct TFileStreamInfo {
    int64_t Duration = NoTimeValue; // microseconds
};

struct TVideoStreamInfo {
    int64_t BitRate = 0; // bit/s
    int Width = 0;
    int Height = 0;
    int FrameRateNum = 0;
    int FrameRateDen = 0;
    QString CodecName;
    int64_t Duration = NoTimeValue; // microseconds
};

struct TAudioStreamInfo {
    int64_t BitRate = 0; // bit/s
    int SampleRate = 0;
    int Channels = 0;
    QString CodecName;
};

// Reads the stream facts of one media file. Failures leave their reason in
// the owning encoder's last-error text.
class TFFDecoder {
public:
    virtual ~TFFDecoder() = default;
    virtual bool LoadFile(const QString &fileName) = 0;
    virtual void CloseFile() = 0;
    virtual TFileStreamInfo FileStreamInfo() const = 0;
    virtual int StreamCount() const = 0;
    virtual bool IsVideoStream(int index) const = 0; // attached pictures are not video
    virtual bool IsAudioStream(int index) const = 0;
    virtual int VideoStreamCount() const = 0;
    // index -1: the first video stream.
    virtual TVideoStreamInfo VideoStreamInfo(int index) const = 0;
    virtual TAudioStreamInfo AudioStreamInfo(int index) const = 0;
};

class TFFEncoder {
public:
    using TProgressEvent = std::function<void(TFFEncoder *sender, PProgressInfo info)>;
    using TTerminateEvent = std::function<void(TFFEncoder *sender, const TTerminateInfo &info)>;

    virtual ~TFFEncoder() = default;

    // Raises QxError("Cannot ClearTasks while working.") while a task runs.
    virtual void ClearTasks() = 0;
    // Each returns the task index (>= 0), or below 0 with the last-error text set.
    virtual int AddTask(const QString &fileName, const TInputOptions &options) = 0;
    virtual int AddInput(int taskIndex, const QString &fileName, const TInputOptions &options) = 0;
    virtual int SetOutput(int taskIndex, const QString &fileName, const TOutputOptions &options) = 0;
    virtual void RemoveTask(int taskIndex) = 0;
    virtual int TaskCount() const = 0;
    // Starts the tasks not started yet, at most `count` at a time, each on a
    // conversion thread; returns at once.
    virtual void StartTask(int count) = 0;
    // No further task starts and the running ones break off, leaving valid
    // shorter outputs. Without wait, a frame-input handler is still asked once
    // more, so it can end its stream itself. With wait, frame requests not yet
    // taken by a handler are cancelled and the call returns once the tasks
    // have ended (at once when called from inside a handler of this library).
    virtual void Stop(bool wait) = 0;
    // True once every started task has ended and all its events were delivered.
    virtual bool Finished() const = 0;
    virtual QString LastErrorMessage() const = 0;
    virtual TFFDecoder &Decoder() = 0;

    TProgressEvent OnProgress;
    TTerminateEvent OnTerminate;
    int Tag = 0;
};

// Source of the "frameinput" format: its id, written in decimal, is the file
// name of a task input opened with "-f frameinput".
class TFrameInputAdapter {
public:
    // Returns 0 when the canvas holds the next frame, -1 when the stream ends.
    using TReadFrameCanvasEvent =
        std::function<int(TFrameInputAdapter *sender, QImage &canvas, PInputFrameInfo info)>;

    virtual ~TFrameInputAdapter() = default;
    virtual qint64 Id() const = 0;

    TReadFrameCanvasEvent OnReadFrameCanvas;
};

// Sink of the "rawrgb" format: its id, written in decimal, is the output file
// name of a task whose output options contain "-f rawrgb".
class TFrameOutputAdapter {
public:
    using TWriteFrameEvent = std::function<void(TFrameOutputAdapter *sender, POutputFrameInfo info)>;

    virtual ~TFrameOutputAdapter() = default;
    virtual qint64 Id() const = 0;

    TWriteFrameEvent OnWriteFrame;
};

class TTranscoderLibrary {
public:
    virtual std::unique_ptr<TFFEncoder> CreateEncoder() = 0;
    virtual std::unique_ptr<TFrameInputAdapter> CreateFrameInputAdapter() = 0;
    virtual std::unique_ptr<TFrameOutputAdapter> CreateFrameOutputAdapter() = 0;
    // Make "-f frameinput" and "-f rawrgb" known to the option texts.
    virtual void RegisterFrameInputFormat() = 0;
    virtual void RegisterFrameOutputFormat() = 0;

protected:
    ~TTranscoderLibrary() = default;
};

// The library's one exported entry; look it up with dlsym(TranscoderEntryName).
extern "C" TTranscoderLibrary *QxTranscoderLibrary();
inline constexpr const char *TranscoderEntryName = "QxTranscoderLibrary";
using TranscoderEntryFunction = TTranscoderLibrary *(*)();
