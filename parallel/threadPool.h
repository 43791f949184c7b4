// threadPool.h - worker threads kept from the first parallel call until the module is unloaded,
// shared by every parallel path of the module (the gravity sums, the inversion's models, the
// band copy).
#ifndef LSGRAV_THREADPOOL_H
#define LSGRAV_THREADPOOL_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace lsgrav::parallel {

/// A set of worker threads that wait for work between calls. Workers are started on demand
/// by the first call that wants them and joined by the destructor, so a static pool ends
/// its threads when the program exits or the module holding it is unloaded.
/// One job runs at a time: a second host thread waits for the first job to finish, and a
/// call made from inside a job runs serially on its own thread. A process forked from this one
/// starts without workers and makes new ones when it needs them.
class ThreadPool {
public:
    ThreadPool();
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Calls work(slot, item) once for every item in [0, itemCount), on the calling thread
    /// and at most participants - 1 workers; slot (0 <= slot < participants, 0 for the
    /// calling thread) names the scratch space of the thread that runs the item. Which
    /// thread runs which item depends on timing, so work must give results that depend on
    /// the item only. participants <= 1 runs every item in order on the calling thread.
    /// Returns once every item has run; a worker that cannot be started costs time only.
    template <class Work>
    void run(std::size_t itemCount, int participants, Work&& work)
    {
        static_assert(std::is_nothrow_invocable_v<Work&, int, std::size_t>,
                      "work runs on the pool's threads and must not throw");
        auto call = [](void* context, int slot, std::size_t item) noexcept {
            (*static_cast<std::remove_reference_t<Work>*>(context))(slot, item);
        };
        runJob(itemCount, participants, call, const_cast<void*>(static_cast<const void*>(&work)));
    }

    /// Workers started so far.
    int workerCount() const;

    /// The pool of this module, created on first use and destroyed at unload.
    static ThreadPool& shared();

private:
    using ItemCall = void (*)(void* context, int slot, std::size_t item) noexcept;
    struct Job;
    struct Worker {
        std::condition_variable wakeup;  // each worker is woken alone, only when wanted
        std::thread thread;
    };

    void runJob(std::size_t itemCount, int participants, ItemCall call, void* context);
    // Around fork(): no job runs while the process is copied, and the child, which has none
    // of the workers, forgets them.
    static void beforeFork();
    static void afterForkInParent();
    static void afterForkInChild();
    int startWorkers(int wanted);  // returns the workers running, at most wanted
    void workerLoop(int index, Worker& self, std::uint64_t seenGeneration);
    bool jobFor(int index, std::uint64_t seenGeneration) const;  // with stateMutex_ held

    std::mutex jobMutex_;  // one job at a time
    mutable std::mutex stateMutex_;
    std::condition_variable helpersLeft_;
    std::vector<std::unique_ptr<Worker>> workers_;
    Job* job_ = nullptr;
    std::atomic<std::uint64_t> generation_{0};  // read without the lock by spinning workers
    bool stopping_ = false;
};

/// The threads a computation may use: at most `count`, the calling one included, taken from
/// `pool`. A plain count means the module's shared pool; 1 or less is the serial mode.
struct Threads {
    Threads(int count) : count(count), pool(&ThreadPool::shared()) {}  // implicit: a count will do
    Threads(int count, ThreadPool& pool) : count(count), pool(&pool) {}

    int count;
    ThreadPool* pool;
};

}  // namespace lsgrav::parallel

#endif
