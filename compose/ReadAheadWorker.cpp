/*
 * Runs posted jobs one at a time, oldest first, on a single thread; post and serve share the queue
 * under the mutex, and the destructor clears it, sets stopping_ and joins.
 */
#include "compose/ReadAheadWorker.h"

// thread_ is the last member, so the mutex, queue and flag exist before serve starts running.
TReadAheadWorker::TReadAheadWorker() : thread_([this] { serve(); }) {}

TReadAheadWorker::~TReadAheadWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    thread_.join();
}

void TReadAheadWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TReadAheadWorker::serve()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(); // a packaged task: whatever it raises goes to its future
    }
}
