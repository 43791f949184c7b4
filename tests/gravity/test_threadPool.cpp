// The shared thread pool: every item once, nested and concurrent calls, shutdown, and the
// warning for an ignored LSGRAV_NUM_THREADS.
#include "GravCalcFast.h"
#include "diskLevelSet.h"
#include "threadPool.h"
#include "workers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using lsgrav::parallel::ThreadPool;

TEST(ThreadPool, RunsEveryItemOnceWithSlotsBelowTheParticipants)
{
    ThreadPool pool;
    for (const int participants : {0, 1, 2, 5, 16}) {
        for (const std::size_t items : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> runs(items);
            std::atomic<bool> slotInRange{true};
            pool.run(items, participants, [&](int slot, std::size_t item) noexcept {
                runs[item].fetch_add(1);
                if (slot < 0 || slot >= std::max(participants, 1)) slotInRange = false;
            });
            for (std::size_t item = 0; item < items; ++item)
                EXPECT_EQ(runs[item].load(), 1) << participants << " participants, item " << item;
            EXPECT_TRUE(slotInRange) << participants << " participants";
        }
    }
    EXPECT_LE(pool.workerCount(), 15);  // at most participants - 1 were ever wanted
}  // the destructor joins the workers: a hang here fails the test by its timeout

TEST(ThreadPool, SerialModeRunsItemsInOrderOnTheCallingThread)
{
    ThreadPool pool;
    std::vector<std::size_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    bool onCaller = true;
    pool.run(50, 1, [&](int, std::size_t item) noexcept {
        order.push_back(item);
        onCaller = onCaller && std::this_thread::get_id() == caller;
    });
    ASSERT_EQ(order.size(), 50u);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(onCaller);
    EXPECT_EQ(pool.workerCount(), 0);
}

// A call from inside a job must not wait for the job it is part of.
TEST(ThreadPool, NestedCallRunsWithoutWaiting)
{
    ThreadPool pool;
    std::atomic<int> inner{0};
    pool.run(8, 4, [&](int, std::size_t) noexcept {
        pool.run(10, 4, [&](int slot, std::size_t) noexcept { inner += slot == 0 ? 1 : 1000; });
    });
    EXPECT_EQ(inner.load(), 80);  // every inner item on its caller's thread, as slot 0
}

// Host threads calling at the same time (Python releases its lock around the calls) share
// the pool and the transform planner and get the result of a serial call.
TEST(ThreadPool, ConcurrentHostCallsGiveTheSerialResult)
{
    const int M = 200, N = 150;
    const int gridSz[3] = {M, N, N};
    const double gridinfo[8] = {0.0, M - 1.0, 0.0, N - 1.0, 1.5, 0.0, 0.0, N - 1.0};
    const double rhos[2] = {0.0, 2.5e3};
    const std::vector<double> Psi = testsupport::diskLevelSet(M, N, 90.0, 70.0, 50.0);
    std::vector<double> serial(2 * N, 0.0);
    GravCalcFast2D::GravCalc_LSfft(gridSz, Psi.data(), rhos, gridinfo, serial.data(), 1);
    std::vector<int> changed;
    for (int i = 0; i < M * N; i += 37) changed.push_back(i);
    std::vector<double> serialUpdate(2 * N);
    GravCalcFast2D::updateGravCalc_NBparallel(serial.data(), changed, gridSz, Psi.data(), rhos, gridinfo,
                                              serialUpdate.data(), 1);

    // Nothing kept: the host threads fill the kept spectra while the others read them.
    GravCalcFast2D::releaseKernelSpectra();
    const int hostThreads = 6;
    std::vector<std::vector<double>> full(hostThreads), updated(hostThreads);
    std::vector<std::thread> hosts;
    for (int h = 0; h < hostThreads; ++h)
        hosts.emplace_back([&, h] {
            for (int repeat = 0; repeat < 5; ++repeat) {
                full[h].assign(2 * N, 0.0);
                GravCalcFast2D::GravCalc_LSfft(gridSz, Psi.data(), rhos, gridinfo, full[h].data(), 4 + h);
                updated[h].resize(2 * N);
                GravCalcFast2D::updateGravCalc_NBparallel(serial.data(), changed, gridSz, Psi.data(), rhos,
                                                          gridinfo, updated[h].data(), 4 + h);
            }
        });
    for (std::thread& host : hosts) host.join();
    for (int h = 0; h < hostThreads; ++h) {
        EXPECT_EQ(full[h], serial) << "host thread " << h;
        EXPECT_EQ(updated[h], serialUpdate) << "host thread " << h;
    }
}

// A process forked from one whose pool has started (Python's multiprocessing does so) has
// the pool's memory but none of its threads: it must neither wait for them nor hang on a
// lock one of them held, and starts workers of its own.
TEST(ThreadPool, ForkedChildComputesWithoutThePoolsThreads)
{
    ThreadPool pool;
    std::atomic<int> items{0};
    pool.run(64, 8, [&](int, std::size_t) noexcept { ++items; });
    ASSERT_GT(pool.workerCount(), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> childItems{0};
        pool.run(64, 8, [&](int, std::size_t) noexcept { ++childItems; });
        _exit(childItems == 64 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ThreadLimit, WarnsOnceAboutAnIgnoredValueAndSaysWhatIsUsed)
{
    const char* old = std::getenv("LSGRAV_NUM_THREADS");
    const std::string oldValue = old ? old : "";
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::string used = "using " + std::to_string(cores) + " threads";
    for (const char* value : {"0", "abc"}) {
        setenv("LSGRAV_NUM_THREADS", value, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(lsgrav::parallel::threadLimit(), cores);
        EXPECT_EQ(lsgrav::parallel::threadLimit(), cores);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find(std::string("LSGRAV_NUM_THREADS=\"") + value + "\""), std::string::npos)
            << warning;
        EXPECT_NE(warning.find(used), std::string::npos) << warning;
        const std::size_t first = warning.find("LSGRAV_NUM_THREADS");
        EXPECT_EQ(warning.find("LSGRAV_NUM_THREADS", first + 1), std::string::npos)
            << "warned twice: " << warning;
    }
    setenv("LSGRAV_NUM_THREADS", "1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lsgrav::parallel::threadLimit(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    if (old)
        setenv("LSGRAV_NUM_THREADS", oldValue.c_str(), 1);
    else
        unsetenv("LSGRAV_NUM_THREADS");
}

TEST(WorkersFor, OneMorePerGrainOfWorkWithinTheItemsAndTheThreads)
{
    const struct {
        const char* why;
        double work, grain;
        std::size_t items;
        int threads, expected;
    } cases[] = {
        {"less than a grain: the calling thread alone", 999, 1000, 64, 8, 1},
        {"one per whole grain", 3999, 1000, 64, 8, 3},
        {"at most the threads", 1e9, 1000, 64, 8, 8},
        {"at most one per item", 1e9, 1000, 5, 8, 5},
        {"no items: still the calling thread", 1e9, 1000, 0, 8, 1},
        {"a thread budget below 1 is serial", 1e9, 1000, 64, 0, 1},
        {"no work", 0, 1000, 64, 8, 1},
        {"work that is not a number", std::nan(""), 1000, 64, 8, 1},
        {"work beyond int", 1e300, 1, 1u << 20, 1 << 20, 1 << 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lsgrav::parallel::workersFor(c.work, c.grain, c.items, c.threads), c.expected) << c.why;
}

}  // namespace
