#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// One thread that runs the reads handed to it, in turn, while the caller goes
// on. A read's result, or the exception it raised, comes back through its
// future and is raised where the caller takes it. Reads must not touch state
// the caller changes meanwhile: they take what they need by value.
class TReadAheadWorker {
public:
    TReadAheadWorker();
    // Lets the read that runs finish and drops the waiting ones (their
    // futures report a broken promise).
    ~TReadAheadWorker();
    TReadAheadWorker(const TReadAheadWorker &) = delete;
    TReadAheadWorker &operator=(const TReadAheadWorker &) = delete;

    template <typename Result> std::future<Result> Run(std::function<Result()> read)
    {
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(read));
        std::future<Result> result = task->get_future();
        post([task] { (*task)(); });
        return result;
    }

private:
    void post(std::function<void()> job);
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
