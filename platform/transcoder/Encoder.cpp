/*
 * Keeps a list of conversion tasks and runs them on worker threads, handing progress and end
 * events to the GUI thread. AddTask, AddInput and SetOutput build each task and report a failure
 * as -1, with the reason in lastError_. StartTask queues every task not yet started and starts
 * workers, which take tasks from pending_ until it is empty or stop_ is set. Every event goes
 * through post, where a shared gate drops the events of a destroyed encoder or of tasks dropped by
 * ClearTasks. The last worker to finish posts a closing event with TaskIndex -1.
 */
#include "platform/transcoder/Encoder.h"

#include "platform/Error.h"

#include "platform/transcoder/GuiPost.h"

#include <QCoreApplication>

#include <exception>

// The probe decoder reports its load errors into lastError_.
Encoder::Encoder() : decoder_([this](const QString &error) { lastError_ = error; })
{
    PrepareGuiPosts();
    InstallFFmpegLog();
}

Encoder::~Encoder()
{
    // Both flags are set before the queue is cleared, so running workers take no further task and
    // running tasks see the stop.
    stop_ = true;
    cancel_ = true;
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
    }
    // With the gate shut, events already queued on the GUI thread are dropped even after this
    // object is gone, since each event holds its own reference to the gate.
    gate_->open = false;
    // A request whose handler runs is cancelled too: this may be called from inside it.
    CancelFrameRequests(this, true);
    joinWorkers(); // events still queued find the gate closed
}

template <typename F> int Encoder::guarded(F &&f)
{
    // Only a std::exception becomes -1 with its message in lastError_; any other exception goes on
    // to the caller.
    try {
        return f();
    } catch (const std::exception &e) {
        lastError_ = ExceptionMessage(e);
        TakeFFmpegLog();
        return -1;
    }
}

bool Encoder::working()
{
    std::lock_guard lock(mutex_);
    return running_ > 0;
}

void Encoder::joinWorkers()
{
    for (std::thread &t : workers_)
        if (t.joinable())
            t.join();
    workers_.clear();
}

void Encoder::ClearTasks()
{
    if (working())
        throw QxError(QStringLiteral("Cannot ClearTasks while working."));
    // No worker runs at this point, so this only joins threads that have already ended.
    joinWorkers();
    tasks_.clear();
    started_.clear();
    lastError_.clear();
    // A new epoch makes post drop every event still queued for the cleared tasks.
    ++gate_->epoch;
    finished_ = true;
}

TaskInput Encoder::makeInput(const QString &fileName, const TInputOptions &options)
{
    TakeFFmpegLog();
    TaskInput input;
    input.fileName = fileName;
    input.options = ParseInputOptions(options.Options);
    // A frame input is resolved to an id instead of being opened as a file.
    if (input.options.format == QLatin1String(FrameInputFormatName) && FrameInputFormatRegistered()) {
        input.frameInputId = ResolveFrameInputId(fileName, input.options);
    } else {
        // Opening it now gives the caller a readable error at once.
        const AVInputFormat *format = nullptr;
        if (!input.options.format.isEmpty()) {
            format = av_find_input_format(input.options.format.toUtf8().constData());
            if (!format)
                Fail(QStringLiteral("Unknown input format '%1'.").arg(input.options.format));
        }
        // The opened context is released at once; only a failure matters here.
        OpenInputFile(fileName, format);
    }
    return input;
}

int Encoder::AddTask(const QString &fileName, const TInputOptions &options)
{
    return guarded([&] {
        TaskSpec plan;
        plan.inputs.push_back(makeInput(fileName, options));
        // index is the task's position, kept in step by RemoveTask.
        plan.index = int(tasks_.size());
        tasks_.push_back(std::move(plan));
        // started_ runs parallel to tasks_, with one flag per task.
        started_.push_back(false);
        return int(tasks_.size()) - 1;
    });
}

int Encoder::AddInput(int taskIndex, const QString &fileName, const TInputOptions &options)
{
    return guarded([&] {
        if (taskIndex < 0 || taskIndex >= TaskCount())
            Fail(QStringLiteral("No task %1.").arg(taskIndex));
        tasks_[taskIndex].inputs.push_back(makeInput(fileName, options));
        return taskIndex;
    });
}

int Encoder::SetOutput(int taskIndex, const QString &fileName, const TOutputOptions &options)
{
    return guarded([&] {
        TakeFFmpegLog();
        if (taskIndex < 0 || taskIndex >= TaskCount())
            Fail(QStringLiteral("No task %1.").arg(taskIndex));
        TaskOutput output;
        output.fileName = fileName;
        output.options = ParseOutputOptions(options.Options);
        output.join = options.Join;
        if (output.options.format == QLatin1String(FrameOutputFormatName) && FrameOutputFormatRegistered()) {
            output.frameOutputId = ResolveFrameOutputId(fileName);
            // An empty pixel format is accepted as well as bgr24.
            if (!output.options.pixelFormat.isEmpty() && output.options.pixelFormat != QLatin1String("bgr24"))
                Fail(QStringLiteral("The frame output delivers bgr24 frames only."));
        } else {
            const QByteArray name = fileName.toUtf8();
            // Without a format name, av_guess_format picks the format from the file name.
            const AVOutputFormat *format =
                av_guess_format(output.options.format.isEmpty() ? nullptr : output.options.format.toUtf8().constData(),
                                name.constData(), nullptr);
            if (!format)
                Fail(output.options.format.isEmpty()
                         ? QStringLiteral("Cannot find an output format for \"%1\".").arg(fileName)
                         : QStringLiteral("Unknown output format '%1'.").arg(output.options.format));
        }
        tasks_[taskIndex].output = std::move(output);
        tasks_[taskIndex].hasOutput = true;
        return taskIndex;
    });
}

void Encoder::RemoveTask(int taskIndex)
{
    if (taskIndex < 0 || taskIndex >= TaskCount())
        return;
    tasks_.erase(tasks_.begin() + taskIndex);
    started_.erase(started_.begin() + taskIndex);
    // Later tasks move down one place, and their index follows them.
    for (int i = 0; i < TaskCount(); ++i)
        tasks_[i].index = i;
}

void Encoder::StartTask(int count)
{
    PrepareGuiPosts();
    if (!QCoreApplication::instance())
        throw QxError(QStringLiteral("The encoder needs an application object for its events."));
    std::lock_guard lock(mutex_);
    // With no worker running, threads left from the last run are joined, and a new run begins with
    // cleared flags and a new serial.
    if (running_ == 0) {
        for (std::thread &t : workers_)
            t.join();
        workers_.clear();
        stop_ = false;
        cancel_ = false;
        pending_.clear(); // left by a start during a stop: those tasks were stopped
        ++runSerial_;
    }
    runEpoch_ = gate_->epoch;
    int added = 0;
    for (int i = 0; i < TaskCount(); ++i) {
        if (started_[i])
            continue;
        started_[i] = true;
        // Each task is tagged with the epoch of this run, so its events are dropped if ClearTasks
        // comes first.
        pending_.push_back({tasks_[i], runEpoch_});
        ++added;
    }
    // A start with nothing new while workers run leaves the work to them.
    if (added == 0 && running_ > 0)
        return;
    finished_ = false;
    // Count 4 with 2 new tasks starts 2 threads, and count 0 with 3 starts 1; with nothing new and
    // no worker running, one thread starts, finds the queue empty and posts only the closing
    // event.
    const int threads = std::max(1, std::min(std::max(count, 1), added));
    for (int i = 0; i < threads; ++i) {
        ++running_;
        workers_.emplace_back([this] { worker(); });
    }
}

void Encoder::Stop(bool wait)
{
    stop_ = true;
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
    }
    if (!wait)
        return; // the frame handler is still asked, so it can end the stream itself
    cancel_ = true;
    CancelFrameRequests(this, false);
    // Inside an event handler the workers are not joined here; StartTask, ClearTasks or the
    // destructor join them later.
    if (HandlerDepth() == 0) {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(workers_);
        }
        for (std::thread &t : threads)
            t.join();
    }
}

void Encoder::worker()
{
    for (;;) {
        Pending task;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty() || stop_) {
                // Only the last worker to leave posts the closing event; Finished is false when a
                // stop ended the run.
                if (--running_ == 0) {
                    const quint64 epoch = runEpoch_;
                    const quint64 run = runSerial_;
                    const bool stopped = stop_;
                    post(epoch, [this, stopped, run] {
                        TTerminateInfo info;
                        info.TaskIndex = -1;
                        info.Finished = !stopped;
                        // The flag turns true only after the last event, even when the
                        // handler raises; not at all when the handler destroyed the encoder.
                        struct SetFinished {
                            Encoder *e;
                            std::shared_ptr<EventGate> gate;
                            quint64 run;
                            ~SetFinished()
                            {
                                // The gate is held by a shared pointer, so it can still be read
                                // when the handler destroyed the encoder; a newer run started from
                                // the handler leaves finished_ false.
                                if (gate->open && e->runSerial_ == run)
                                    e->finished_ = true;
                            }
                        } setFinished{this, gate_, run};
                        deliverTerminate(info);
                    });
                }
                return;
            }
            task = std::move(pending_.front());
            pending_.pop_front();
        }
        // runOne catches every exception of the task, so the worker goes on with the next one.
        runOne(task);
    }
}

void Encoder::runOne(const Pending &task)
{
    TakeFFmpegLog();
    const quint64 epoch = task.epoch;
    const int index = task.plan.index;
    TaskEnvironment environment{stop_, {}, {}, {}};
    environment.progress = [this, epoch](const TProgressInfo &info) {
        // Progress is copied into the event and delivered on the GUI thread, where a cleared or
        // destroyed encoder drops it.
        post(epoch, [this, info] {
            if (OnProgress) {
                const TProgressEvent handler = OnProgress; // the handler may destroy the encoder
                HandlerScope scope;
                handler(this, &info);
            }
        });
    };
    environment.openFrameInput = [this](const TaskInput &input) { return OpenFrameInput(this, input, cancel_); };
    // The frame output gets its own reference to the gate and this task's epoch.
    environment.openFrameOutput = [this, gate = std::shared_ptr<const EventGate>(gate_), epoch](const TaskOutput &output) {
        return OpenFrameOutput(this, output, cancel_, gate, epoch);
    };

    TTerminateInfo info;
    info.TaskIndex = index;
    try {
        // Any exception becomes an end event with its message, so every task that was run reports
        // its end.
        info.Finished = RunTask(task.plan, environment);
    } catch (const std::exception &e) {
        info.Exception = true;
        info.ExceptionMsg = ExceptionMessage(e);
    } catch (...) {
        info.Exception = true;
        info.ExceptionMsg = QStringLiteral("Unknown error.");
    }
    TakeFFmpegLog();
    post(epoch, [this, info] { deliverTerminate(info); });
}

void Encoder::deliverTerminate(const TTerminateInfo &info)
{
    // The message becomes lastError_ on the GUI thread before the handler runs, even when no
    // handler is set.
    if (info.Exception)
        lastError_ = info.ExceptionMsg;
    if (!OnTerminate)
        return;
    const TTerminateEvent handler = OnTerminate; // the handler may destroy the encoder
    HandlerScope scope;
    handler(this, info);
}

void Encoder::post(quint64 epoch, std::function<void()> call)
{
    // Queued, never blocking: the conversion thread goes on at once. Events of
    // tasks dropped by ClearTasks (an older epoch) or of a destroyed encoder
    // are not delivered. The application object outlives every encoder, so a
    // handler may destroy its encoder.
    PostToGuiThread([gate = gate_, epoch, call = std::move(call)] {
        // The epoch compared is the one the event was made for, against the gate's epoch at the
        // time of delivery.
        if (gate->open && epoch == gate->epoch)
            call();
    });
}
