/*
 * Runs one task on the calling thread. It opens each input as a file or frame source, builds an
 * OutputWriter from the formats of the first source with video and the first with audio, then
 * pumps decoded frames through Segments that trim them, convert them and place them into the
 * writer. Without join, one Segment reads the video and audio sources side by side, always taking
 * the one whose position is lowest. With join, each source gets its own Segment at the running
 * offset, and the audio is padded with silence up to that offset. Any exception after the writer
 * starts abandons the output and is rethrown.
 */
#include "platform/transcoder/TaskRunner.h"

#include "platform/transcoder/FileSource.h"
#include "platform/transcoder/Letterbox.h"

#include <QElapsedTimer>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <set>

#include <sys/stat.h>

namespace {

// Gives the channel_layouts value for aformat; a description longer than the buffer is cut to 255
// bytes.
QString LayoutText(const AVChannelLayout &layout)
{
    char text[256] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    return QString::fromUtf8(text);
}

// A negative limit means no -t was given, so only start=0 is kept; a limit of 5000000 gives
// "start=0:end=5000000us".
QString TrimText(int64_t limitUs)
{
    return limitUs >= 0 ? QStringLiteral("start=0:end=%1us").arg(limitUs) : QStringLiteral("start=0");
}

// The part of the output one input (or, without join, the video input and
// the audio input together) contributes: trims to -t, converts to the
// output's formats and places the frames at `offsetUs`.
class Segment {
public:
    // A missing or invalid frame rate falls back to 25 fps (40000 us). For 30000/1001 fps the
    // fallback frame length is av_rescale(1000000, 1001, 30000) = 33367 us.
    Segment(MediaSource *video, MediaSource *audio, OutputWriter &writer, int64_t offsetUs)
        : writer_(writer), offsetUs_(offsetUs)
    {
        if (video) {
            const VideoParams in = video->videoParams();
            const VideoParams &out = writer.videoInput();
            videoLimitUs_ = video->limitUs();
            defaultFrameUs_ = in.frameRate.num > 0 && in.frameRate.den > 0
                                  ? av_rescale(AV_TIME_BASE, in.frameRate.den, in.frameRate.num)
                                  : AV_TIME_BASE / 25;
            // The orientation filter, when present, gets a trailing comma so that it runs before
            // the letterbox step.
            const QString orient = in.orientFilter.isEmpty() ? QString() : in.orientFilter + u',';
            videoChain_ = FilterChain::Video(in, QStringLiteral("trim=%1,%2%3,format=pix_fmts=%4")
                                                     .arg(TrimText(videoLimitUs_), orient,
                                                          LetterboxFilter(UprightParams(in), out),
                                                          QString::fromUtf8(av_get_pix_fmt_name(out.format))));
        }
        if (audio) {
            const AudioParams &out = writer.audioTarget();
            audioLimitUs_ = audio->limitUs();
            // The resample and aformat steps make every pulled frame match writer.audioTarget(),
            // which is the form writeAudio expects.
            audioChain_ = FilterChain::Audio(audio->audioParams(),
                                             QStringLiteral("atrim=%1,aresample=%2,aformat=sample_fmts=%3:channel_layouts=%4")
                                                 .arg(TrimText(audioLimitUs_))
                                                 .arg(out.sampleRate)
                                                 .arg(QString::fromUtf8(av_get_sample_fmt_name(out.format)))
                                                 .arg(LayoutText(out.layout)));
        }
    }

    // The end time is recorded before the push, so close() can end the chain there. A video frame
    // with no duration counts defaultFrameUs_, and its end is clipped to -t. Frames of a kind this
    // segment has no chain for are unreferenced and dropped.
    void feed(AVFrame *frame, MediaKind kind)
    {
        if (kind == MediaKind::Video && videoChain_.valid()) {
            int64_t end = frame->pts + (frame->pkt_duration > 0 ? frame->pkt_duration : defaultFrameUs_);
            if (videoLimitUs_ >= 0)
                end = std::min(end, videoLimitUs_);
            videoEndUs_ = std::max(videoEndUs_, end);
            videoChain_.push(frame);
            drainVideo();
        } else if (kind == MediaKind::Audio && audioChain_.valid()) {
            audioEndUs_ = std::max(audioEndUs_, frame->pts + frame->pkt_duration);
            audioChain_.push(frame);
            drainAudio();
        } else {
            av_frame_unref(frame);
        }
    }

    // Each chain is closed at the furthest end seen and then drained of its last frames. Call this
    // after the last feed and before the writer is finished.
    void close()
    {
        if (videoChain_.valid()) {
            videoChain_.close(videoEndUs_);
            drainVideo();
        }
        if (audioChain_.valid()) {
            audioChain_.close(audioEndUs_);
            drainAudio();
        }
    }

    // This is in the segment's own time; offsetUs_ is not added.
    int64_t videoEndUs() const { return videoEndUs_; }
    // How long this part lasts in the output.
    int64_t lengthUs() const
    {
        // Samples include any lead silence. At 44100 Hz, 66150 samples give 1500000 us. With no
        // audio target (rate 0), only the video end counts.
        const int rate = writer_.audioTarget().sampleRate;
        const int64_t audioUs = rate > 0 ? av_rescale(samples_, AV_TIME_BASE, rate) : 0;
        return std::max(videoEndUs_, audioUs);
    }

private:
    OutputWriter &writer_;
    int64_t offsetUs_;
    FilterChain videoChain_;
    FilterChain audioChain_;
    int64_t videoLimitUs_ = -1;
    int64_t audioLimitUs_ = -1;
    int64_t defaultFrameUs_ = AV_TIME_BASE / 25;
    int64_t videoEndUs_ = 0;
    int64_t audioEndUs_ = 0;
    // Samples this segment handed to the writer, silence included.
    int64_t samples_ = 0;
    bool audioStarted_ = false;
    FramePtr work_ = NewFrame();

    // pull returns a positive value while a frame is ready. Shifting pts by offsetUs_ places a
    // joined input after the ones before it.
    void drainVideo()
    {
        while (videoChain_.pull(work_.get()) > 0) {
            work_->pts += offsetUs_;
            writer_.writeVideo(work_.get());
            av_frame_unref(work_.get());
        }
    }

    // Audio pts are not shifted by offsetUs_. Audio is placed by the writer's running sample
    // count, which is why the lead silence below matters.
    void drainAudio()
    {
        while (audioChain_.pull(work_.get()) > 0) {
            if (!audioStarted_) {
                audioStarted_ = true;
                // Sound that begins after the picture keeps its place beside it.
                const int rate = writer_.audioTarget().sampleRate;
                // With a first pts of 0.5 s at 48000 Hz, lead is 24000 samples. Audio-only outputs
                // get no lead, so they start at the first sound.
                const int64_t lead = av_rescale_q(work_->pts, audioChain_.outputTimeBase(), AVRational{1, rate});
                if (writer_.hasVideo() && lead > 0) {
                    writer_.writeSilence(lead);
                    samples_ += lead;
                }
            }
            samples_ += work_->nb_samples;
            writer_.writeAudio(work_.get());
            av_frame_unref(work_.get());
        }
    }
};

class Runner {
public:
    Runner(const TaskSpec &plan, TaskEnvironment &environment) : plan_(plan), env_(environment) {}

    // The video parameters are made upright before the writer sees them, matching the
    // UprightParams input given to the letterbox. A Fail before the try happens before start()
    // writes a header.
    bool run()
    {
        refuseOutputThatIsAnInput();
        openSources();
        std::optional<VideoParams> videoIn;
        std::optional<AudioParams> audioIn;
        MediaSource *videoSource = firstWith(true);
        MediaSource *audioSource = firstWith(false);
        if (videoSource)
            videoIn = UprightParams(videoSource->videoParams());
        if (audioSource)
            audioIn = audioSource->audioParams();

        OutputWriter::FrameSink sink;
        // A frame output sends the video to the environment's sink instead of a file; without an
        // opener the task fails.
        if (plan_.output.frameOutputId != 0) {
            if (!env_.openFrameOutput)
                Fail(QStringLiteral("The frame output is not available."));
            sink = env_.openFrameOutput(plan_.output);
        }
        writer_ = std::make_unique<OutputWriter>(plan_.output.fileName, plan_.output.options, videoIn, audioIn, sink);
        if (!writer_->hasVideo() && !writer_->hasAudio())
            Fail(QStringLiteral("The output \"%1\" would hold neither video nor audio.").arg(plan_.output.fileName));
        // This must follow the writer's creation, since totalDuration asks which streams the
        // writer keeps.
        totalUs_ = totalDuration(videoSource, audioSource);
        clock_.start();

        try {
            writer_->start();
            const bool complete = plan_.output.join ? runJoined() : runTogether(videoSource, audioSource);
            reportProgress(true);
            return complete;
        } catch (...) {
            writer_->abandon();
            throw;
        }
    }

private:
    const TaskSpec &plan_;
    TaskEnvironment &env_;
    std::vector<std::unique_ptr<MediaSource>> sources_;
    std::unique_ptr<OutputWriter> writer_;
    int64_t totalUs_ = -1;
    QElapsedTimer clock_;
    qint64 lastProgressMs_ = 0;
    FramePtr frame_ = NewFrame();

    // Writing over an input would destroy it while it is read.
    void refuseOutputThatIsAnInput() const
    {
        // Device and inode are compared, so another path to the same file is still caught. A
        // missing output file, a frame output and frame inputs are not checked.
        struct stat out {};
        if (plan_.output.frameOutputId != 0 || ::stat(plan_.output.fileName.toUtf8().constData(), &out) != 0)
            return;
        for (const TaskInput &input : plan_.inputs) {
            struct stat in {};
            if (input.frameInputId == 0 && ::stat(input.fileName.toUtf8().constData(), &in) == 0
                && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
                Fail(QStringLiteral("The output \"%1\" is also an input of the task.").arg(plan_.output.fileName));
        }
    }

    // sources_ keeps the plan's input order, which is the play order with join.
    void openSources()
    {
        if (plan_.inputs.empty())
            Fail(QStringLiteral("The task has no input."));
        for (const TaskInput &input : plan_.inputs) {
            if (input.frameInputId != 0) {
                if (!env_.openFrameInput)
                    Fail(QStringLiteral("The frame input is not available."));
                sources_.push_back(env_.openFrameInput(input));
            } else {
                sources_.push_back(std::make_unique<FileSource>(input.fileName, input.options, env_.stop));
            }
        }
    }

    MediaSource *firstWith(bool video) const
    {
        for (const auto &s : sources_)
            if (video ? s->hasVideo() : s->hasAudio())
                return s.get();
        return nullptr;
    }

    // With join, the durations are summed and any unknown (negative) one makes the total -1.
    // Otherwise it is the longest kept stream; for example, video 10 s and audio 12 s give 12 s.
    int64_t totalDuration(MediaSource *video, MediaSource *audio) const
    {
        if (plan_.output.join) {
            int64_t sum = 0;
            for (const auto &s : sources_) {
                if (s->durationUs() < 0)
                    return -1;
                sum += s->durationUs();
            }
            return sum;
        }
        int64_t total = -1;
        if (video && writer_->hasVideo())
            total = std::max(total, video->durationUs());
        if (audio && writer_->hasAudio())
            total = std::max(total, audio->durationUs());
        return total;
    }

    // Without join: video from one input and audio from another (or the same)
    // are read side by side, the one behind first.
    bool runTogether(MediaSource *videoSource, MediaSource *audioSource)
    {
        // A stream the writer does not keep is not read. When one source gives both streams, it
        // selects both in a single call.
        MediaSource *video = writer_->hasVideo() ? videoSource : nullptr;
        MediaSource *audio = writer_->hasAudio() ? audioSource : nullptr;
        if (video == audio) {
            video->select(true, true);
        } else {
            if (video)
                video->select(true, false);
            if (audio)
                audio->select(false, true);
        }
        Segment segment(video, audio, *writer_, 0);
        // The set holds one entry when video and audio share a source.
        std::set<MediaSource *> readers;
        if (video)
            readers.insert(video);
        if (audio)
            readers.insert(audio);
        const bool complete = pump(segment, readers);
        segment.close();
        writer_->finish(segment.videoEndUs());
        return complete;
    }

    // With join: the inputs play one after another.
    bool runJoined()
    {
        // Before each input, silence tops the audio up to the offset. At an offset of 2 s and
        // 44100 Hz, due is 88200; with 80000 samples written, 8200 silent samples are added.
        int64_t offsetUs = 0;
        bool complete = true;
        for (const auto &source : sources_) {
            MediaSource *s = source.get();
            const bool video = writer_->hasVideo() && s->hasVideo();
            const bool audio = writer_->hasAudio() && s->hasAudio();
            s->select(video, audio);
            if (writer_->hasAudio()) {
                // Inputs without sound, or with less sound than picture, leave silence.
                const int64_t due = av_rescale(offsetUs, writer_->audioTarget().sampleRate, AV_TIME_BASE);
                writer_->writeSilence(due - writer_->audioSamples());
            }
            Segment segment(video ? s : nullptr, audio ? s : nullptr, *writer_, offsetUs);
            complete = pump(segment, {s});
            segment.close();
            // The offset still advances for a stopped input, but the final padding below is then
            // skipped.
            offsetUs += segment.lengthUs();
            if (!complete)
                break;
        }
        if (writer_->hasAudio() && complete) {
            const int64_t due = av_rescale(offsetUs, writer_->audioTarget().sampleRate, AV_TIME_BASE);
            writer_->writeSilence(due - writer_->audioSamples());
        }
        // The video end passed here is the joined length, which includes any segment whose audio
        // ran longer than its picture.
        writer_->finish(offsetUs);
        return complete;
    }

    // readers is a copy, so erasing exhausted sources leaves the caller's set alone. read sets
    // kind to the stream of the frame it returns.
    bool pump(Segment &segment, std::set<MediaSource *> readers)
    {
        MediaKind kind = MediaKind::Video;
        while (!readers.empty()) {
            // After a stop, each source that asks for it is read once more and that frame is still
            // fed; the result is then incomplete.
            if (env_.stop) {
                for (MediaSource *r : readers)
                    if (r->asksAfterStop() && r->read(frame_.get(), kind))
                        segment.feed(frame_.get(), kind);
                return false;
            }
            // Picking the lowest position keeps video and audio interleaved; on a tie, the first
            // in the set's pointer order wins.
            MediaSource *next = *readers.begin();
            for (MediaSource *r : readers)
                if (r->position() < next->position())
                    next = r;
            if (!next->read(frame_.get(), kind)) {
                readers.erase(next);
                continue;
            }
            segment.feed(frame_.get(), kind);
            reportProgress(false);
        }
        // A stop raised after every source ended still counts as incomplete.
        return !env_.stop;
    }

    void reportProgress(bool last)
    {
        const qint64 now = clock_.elapsed();
        // Reports are at least 200 ms apart unless last. lastProgressMs_ starts at 0, so the first
        // report waits 200 ms.
        if (!env_.progress || (!last && now - lastProgressMs_ < 200))
            return;
        lastProgressMs_ = now;
        TProgressInfo info;
        info.TaskIndex = plan_.index;
        info.FrameNumber = writer_->videoFrames();
        info.OutputSize = writer_->bytesWritten();
        info.CurrentDuration = writer_->timeWrittenUs();
        info.TotalDuration = totalUs_;
        env_.progress(info);
    }
};

} // namespace

// A missing output fails before any input is opened.
bool RunTask(const TaskSpec &plan, TaskEnvironment &environment)
{
    if (!plan.hasOutput)
        Fail(QStringLiteral("The task has no output."));
    return Runner(plan, environment).run();
}
