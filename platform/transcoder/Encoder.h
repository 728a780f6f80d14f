#pragma once

// The encoder: holds conversion tasks, runs them on conversion threads and
// delivers their events in the GUI thread through queued calls.

#include "platform/transcoder/Decoder.h"
#include "platform/transcoder/FrameAdapters.h"
#include "platform/transcoder/TaskRunner.h"
#include "platform/transcoder/Transcoder.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class Encoder final : public TFFEncoder {
public:
    Encoder();
    ~Encoder() override;

    void ClearTasks() override;
    int AddTask(const QString &fileName, const TInputOptions &options) override;
    int AddInput(int taskIndex, const QString &fileName, const TInputOptions &options) override;
    int SetOutput(int taskIndex, const QString &fileName, const TOutputOptions &options) override;
    void RemoveTask(int taskIndex) override;
    int TaskCount() const override { return int(tasks_.size()); }
    void StartTask(int count) override;
    void Stop(bool wait) override;
    bool Finished() const override { return finished_; }
    QString LastErrorMessage() const override { return lastError_; }
    TFFDecoder &Decoder() override { return decoder_; }

private:
    struct Pending {
        TaskSpec plan;
        quint64 epoch;
    };

    std::vector<TaskSpec> tasks_;
    std::vector<bool> started_;
    QString lastError_;
    bool finished_ = true;
    // Events of an older epoch (tasks since cleared) are dropped on delivery.
    std::shared_ptr<EventGate> gate_ = std::make_shared<EventGate>();
    ::Decoder decoder_;

    std::atomic<bool> stop_{false};
    // Set by a waiting stop and the destructor: the GUI thread will not answer
    // frame requests any more, so none may be posted or waited for.
    std::atomic<bool> cancel_{false};
    std::mutex mutex_; // guards pending_ and running_
    std::deque<Pending> pending_;
    int running_ = 0;
    quint64 runEpoch_ = 0;
    // Counts the runs begun by StartTask (written on the GUI thread): the end
    // of an earlier run, still queued, must not finish a later one.
    quint64 runSerial_ = 0;
    std::vector<std::thread> workers_;

    TaskInput makeInput(const QString &fileName, const TInputOptions &options);
    void worker();
    void runOne(const Pending &task);
    void post(quint64 epoch, std::function<void()> call);
    void deliverTerminate(const TTerminateInfo &info);
    void joinWorkers();
    bool working();
    template <typename F> int guarded(F &&f);
};
