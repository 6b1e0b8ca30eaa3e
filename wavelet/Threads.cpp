// Splitting a level's outputs between threads, and running tasks side by
// side, on one pool of helper threads.
//
// The outputs are cut into chunks of about a quarter of MinWorkPerThread
// multiply-adds, whole tiles where they are large enough; the calling thread
// and helper threads take chunks in order from a shared counter until none is
// left. A thread that is slow to start or is preempted therefore delays the
// level by one chunk at most, not by a fixed half of the work, and the caller
// never waits for a helper that has not taken a chunk: the caller computes
// whatever is left itself. The result never depends on which thread computed
// which chunk. A side-by-side run is the same job with chunks of one task.
//
// The helpers are started on first use, one fewer than the thread setting,
// and then wait for work for the rest of the process; they touch a job only
// through a shared pointer, so one that wakes after its job has finished
// finds no chunk left and goes back to waiting. The pool offers one job at a
// time, the one posted last. A thread running a side-by-side task beside
// others is marked, and its own splits and runs stay on it: they would find
// the other threads busy with the run's tasks anyway, and posting them would
// only take the run's remaining tasks out of the helpers' sight.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "wavelet/Threads.h"
#include "wavelet/WavInternals.h"

namespace wavelet_detail {

namespace {

constexpr unsigned kMostThreads = 8;
// Chunks of at least this many elements are whole tiles of the passes.
constexpr std::size_t kTileElements = 256;

unsigned MachineThreads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    unsigned count = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        count = static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    if (count == 0) {
        count = std::thread::hardware_concurrency();
    }
    return std::clamp(count, 1u, kMostThreads);
}

std::atomic<unsigned> gThreads{0};
std::atomic<std::size_t> gMinWorkPerThread{kDefaultMinWorkPerThread};

using TCompute = std::function<std::size_t(std::size_t first, std::size_t last)>;

struct TJob {
    const TCompute* Compute = nullptr;
    std::size_t Count = 0;
    std::size_t Chunk = 0;
    std::size_t Chunks = 0;
    std::atomic<std::size_t> NextChunk{0};
    std::atomic<int> HelperSlots{0};
    std::atomic<std::size_t> FirstUnstored{0};
    std::mutex Mutex;
    std::condition_variable Finished;
    std::size_t DoneChunks = 0;  // guarded by Mutex

    // Takes and computes chunks until none is left.
    void Work()
    {
        for (;;) {
            const std::size_t index = NextChunk.fetch_add(1);
            if (index >= Chunks) {
                return;
            }
            const std::size_t first = index * Chunk;
            const std::size_t last = std::min(first + Chunk, Count);
            const std::size_t unstored = (*Compute)(first, last);
            if (unstored < last) {
                std::size_t known = FirstUnstored.load();
                while (unstored < known && !FirstUnstored.compare_exchange_weak(known, unstored)) {
                }
            }
            std::lock_guard lock(Mutex);
            if (++DoneChunks == Chunks) {
                Finished.notify_all();
            }
        }
    }
};

class TWorkerPool {
public:
    static TWorkerPool& Instance()
    {
        // Never destroyed: its threads wait for work until the process ends.
        static TWorkerPool* pool = new TWorkerPool;
        return *pool;
    }

    std::size_t Run(const TCompute& compute, std::size_t count, std::size_t chunk, unsigned threads)
    {
        const auto job = std::make_shared<TJob>();
        job->Compute = &compute;
        job->Count = count;
        job->Chunk = chunk;
        job->Chunks = (count + chunk - 1) / chunk;
        job->HelperSlots = static_cast<int>(threads) - 1;
        job->FirstUnstored = count;
        {
            std::lock_guard lock(Mutex);
            StartHelpers(threads - 1);
            Current = job;
            ++Generation;
        }
        NewJob.notify_all();
        job->Work();
        {
            std::unique_lock lock(job->Mutex);
            job->Finished.wait(lock, [&job] { return job->DoneChunks == job->Chunks; });
        }
        {
            std::lock_guard lock(Mutex);
            if (Current == job) {
                Current.reset();
            }
        }
        return job->FirstUnstored;
    }

private:
    TWorkerPool() = default;

    // With Mutex held. A helper that cannot be started leaves its share to
    // the others and the caller.
    void StartHelpers(std::size_t wanted)
    {
        while (Helpers < wanted) {
            try {
                std::thread(&TWorkerPool::HelperLoop, this).detach();
            } catch (const std::exception&) {
                // No memory for its stack (std::system_error) or its state.
                return;
            }
            ++Helpers;
        }
    }

    void HelperLoop()
    {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<TJob> job;
            {
                std::unique_lock lock(Mutex);
                NewJob.wait(lock, [&] { return Generation != seen; });
                seen = Generation;
                job = Current;
            }
            if (job && job->HelperSlots.fetch_sub(1) > 0) {
                job->Work();
            }
        }
    }

    std::mutex Mutex;
    std::condition_variable NewJob;
    std::shared_ptr<TJob> Current;  // guarded by Mutex
    std::uint64_t Generation = 0;   // guarded by Mutex
    std::size_t Helpers = 0;        // guarded by Mutex
};

// Set while this thread runs a task of a side-by-side run beside others.
thread_local bool tRunsTaskBesideOthers = false;

// The side-by-side setting now: the thread count, and whether a thread may
// share out work at all (not while it runs a task beside others).
unsigned ThreadsForThisThread()
{
    return tRunsTaskBesideOthers ? 1 : WorkThreads();
}

// Whether `count` pieces of `workPerPiece` multiply-adds each are worth
// sharing out between threads.
bool WorthSharing(std::size_t count, std::size_t workPerPiece)
{
    return count >= 2 && count * std::max<std::size_t>(workPerPiece, 1) >= 2 * gMinWorkPerThread;
}

}  // namespace

std::size_t ComputeInRanges(std::size_t count, std::size_t workPerElement, const TCompute& compute)
{
    const unsigned threads = ThreadsForThisThread();
    const std::size_t perElement = std::max<std::size_t>(workPerElement, 1);
    const std::size_t minWork = gMinWorkPerThread;
    if (threads <= 1 || !WorthSharing(count, perElement)) {
        return compute(0, count);
    }
    std::size_t chunk = std::max<std::size_t>(minWork / 4 / perElement, 1);
    if (chunk >= kTileElements) {
        chunk = chunk / kTileElements * kTileElements;
    }
    chunk = std::min(chunk, (count + 1) / 2);
    return TWorkerPool::Instance().Run(compute, count, chunk, threads);
}

}  // namespace wavelet_detail

void SetThreading(const TThreading& threading)
{
    wavelet_detail::gThreads = threading.Threads;
    wavelet_detail::gMinWorkPerThread = std::max<std::size_t>(threading.MinWorkPerThread, 1);
}

TThreading CurrentThreading()
{
    return {wavelet_detail::gThreads, wavelet_detail::gMinWorkPerThread};
}

unsigned WorkThreads()
{
    using namespace wavelet_detail;
    static const unsigned machineThreads = MachineThreads();
    const unsigned setting = gThreads;
    return std::min(setting == 0 ? machineThreads : setting, kMostThreads);
}

void RunSideBySide(std::size_t tasks, std::size_t workPerTask, const std::function<void(std::size_t task)>& task)
{
    using namespace wavelet_detail;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(ThreadsForThisThread(), tasks));
    if (threads <= 1 || !WorthSharing(tasks, workPerTask)) {
        for (std::size_t i = 0; i < tasks; ++i) {
            task(i);
        }
        return;
    }
    // Room for every failure first: nothing is allocated once tasks run.
    std::vector<std::exception_ptr> failures(tasks);
    std::atomic<std::size_t> firstFailed{tasks};
    const TCompute runTasks = [&](std::size_t first, std::size_t last) {
        const bool outer = std::exchange(tRunsTaskBesideOthers, true);
        for (std::size_t i = first; i < last && i < firstFailed.load(); ++i) {
            try {
                task(i);
            } catch (...) {
                failures[i] = std::current_exception();
                std::size_t known = firstFailed.load();
                while (i < known && !firstFailed.compare_exchange_weak(known, i)) {
                }
            }
        }
        tRunsTaskBesideOthers = outer;
        return last;
    };
    TWorkerPool::Instance().Run(runTasks, tasks, 1, threads);
    if (const std::size_t failed = firstFailed.load(); failed < tasks) {
        std::rethrow_exception(failures[failed]);
    }
}
