// threadPool.cpp - the shared worker threads.
#include "threadPool.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <system_error>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace lsgrav::parallel {

namespace {

// Workers one pool starts at most, whatever a call asks for.
constexpr int largestWorkerCount = 255;
// Times an idle worker yields while looking for the next job before it sleeps (some tens of
// microseconds; on a busy machine a yield gives the core to others).
constexpr int spinsBeforeSleep = 200;

// True on the pool's workers and on a caller while it runs items: a call from there runs
// serially instead of waiting for the job it is part of.
thread_local bool insideJob = false;

// Every pool of the module, for the fork handlers.
struct PoolRegistry {
    std::mutex mutex;
    std::vector<ThreadPool*> pools;
};

PoolRegistry& registry()
{
    static PoolRegistry pools;
    return pools;
}

}  // namespace

struct ThreadPool::Job {
    ItemCall call;
    void* context;
    std::size_t itemCount;
    int helpersWanted;  // workers 0 .. helpersWanted - 1 take part, as slots 1 .. helpersWanted
    std::atomic<std::size_t> nextItem{0};
    int helpersInside = 0;  // guarded by stateMutex_

    void runItems(int slot)
    {
        for (std::size_t item; (item = nextItem.fetch_add(1, std::memory_order_relaxed)) < itemCount;)
            call(context, slot, item);
    }
};

ThreadPool::ThreadPool()
{
    PoolRegistry& pools = registry();  // made before this pool, so it outlives it
#if defined(__unix__) || defined(__APPLE__)
    // Handlers registered from a shared object are dropped when it is unloaded.
    static std::once_flag handlersRegistered;
    std::call_once(handlersRegistered,
                   [] { pthread_atfork(beforeFork, afterForkInParent, afterForkInChild); });
#endif
    const std::lock_guard<std::mutex> lock(pools.mutex);
    pools.pools.push_back(this);
}

void ThreadPool::beforeFork()
{
    PoolRegistry& pools = registry();
    pools.mutex.lock();
    for (ThreadPool* pool : pools.pools) {
        pool->jobMutex_.lock();
        pool->stateMutex_.lock();
    }
}

void ThreadPool::afterForkInParent()
{
    PoolRegistry& pools = registry();
    for (ThreadPool* pool : pools.pools) {
        pool->stateMutex_.unlock();
        pool->jobMutex_.unlock();
    }
    pools.mutex.unlock();
}

void ThreadPool::afterForkInChild()
{
    PoolRegistry& pools = registry();
    for (ThreadPool* pool : pools.pools) {
        // The workers' threads do not exist here: their handles are left alone for good, as
        // neither joining nor destroying them is possible.
        new std::vector<std::unique_ptr<Worker>>(std::move(pool->workers_));
        pool->workers_.clear();
        pool->stateMutex_.unlock();
        pool->jobMutex_.unlock();
    }
    pools.mutex.unlock();
}

ThreadPool::~ThreadPool()
{
    {
        PoolRegistry& pools = registry();
        const std::lock_guard<std::mutex> lock(pools.mutex);
        pools.pools.erase(std::find(pools.pools.begin(), pools.pools.end(), this));
    }
    {
        const std::lock_guard<std::mutex> lock(stateMutex_);
        stopping_ = true;
    }
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->wakeup.notify_one();
        worker->thread.join();
    }
}

ThreadPool& ThreadPool::shared()
{
    static ThreadPool pool;
    return pool;
}

int ThreadPool::workerCount() const
{
    const std::lock_guard<std::mutex> lock(stateMutex_);
    return static_cast<int>(workers_.size());
}

int ThreadPool::startWorkers(int wanted)
{
    wanted = std::min(wanted, largestWorkerCount);
    const std::lock_guard<std::mutex> lock(stateMutex_);
    while (static_cast<int>(workers_.size()) < wanted) {
        try {
            auto worker = std::make_unique<Worker>();
            // A new worker waits for the job after the one posted last.
            worker->thread = std::thread(&ThreadPool::workerLoop, this, static_cast<int>(workers_.size()),
                                         std::ref(*worker), generation_.load());
            workers_.push_back(std::move(worker));
        } catch (const std::system_error&) {  // no more threads
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return std::min(wanted, static_cast<int>(workers_.size()));
}

void ThreadPool::runJob(std::size_t itemCount, int participants, ItemCall call, void* context)
{
    const std::size_t helpersUseful = itemCount > 0 ? itemCount - 1 : 0;
    int helpers = static_cast<int>(std::min<std::size_t>(std::max(participants - 1, 0), helpersUseful));
    if (helpers == 0 || insideJob) {
        for (std::size_t item = 0; item < itemCount; ++item) call(context, 0, item);
        return;
    }
    const std::lock_guard<std::mutex> oneJob(jobMutex_);
    helpers = startWorkers(helpers);
    Job job{call, context, itemCount, helpers};
    {
        const std::lock_guard<std::mutex> lock(stateMutex_);
        job_ = &job;
        ++generation_;
    }
    for (int worker = 0; worker < helpers; ++worker) workers_[worker]->wakeup.notify_one();
    insideJob = true;
    job.runItems(0);
    insideJob = false;
    // Workers that have not joined by now find no job; those inside finish their items.
    std::unique_lock<std::mutex> lock(stateMutex_);
    job_ = nullptr;
    helpersLeft_.wait(lock, [&] { return job.helpersInside == 0; });
}

bool ThreadPool::jobFor(int index, std::uint64_t seenGeneration) const
{
    return job_ && generation_.load() != seenGeneration && index < job_->helpersWanted;
}

void ThreadPool::workerLoop(int index, Worker& self, std::uint64_t seenGeneration)
{
    insideJob = true;
    std::unique_lock<std::mutex> lock(stateMutex_);
    for (;;) {
        if (!stopping_ && !jobFor(index, seenGeneration)) {
            // Calls often come in quick succession (a computation is a few jobs): look for the
            // next one for a moment before sleeping.
            lock.unlock();
            for (int spin = 0; spin < spinsBeforeSleep && generation_.load() == seenGeneration; ++spin)
                std::this_thread::yield();
            lock.lock();
            self.wakeup.wait(lock, [&] { return stopping_ || jobFor(index, seenGeneration); });
        }
        if (stopping_) return;
        seenGeneration = generation_.load();
        Job* job = job_;
        ++job->helpersInside;
        lock.unlock();
        job->runItems(index + 1);
        lock.lock();
        if (--job->helpersInside == 0) helpersLeft_.notify_one();
    }
}

}  // namespace lsgrav::parallel
