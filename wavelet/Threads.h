#pragma once

// The engine's threads, and the one way work beside the engine runs side by
// side.
//
// One pool of helper threads serves the whole process: the engine splits a
// level's outputs between them (wavelet_detail::ComputeInRanges), and
// RunSideBySide hands them whole tasks. Both use as many threads as the
// setting says: the process's CPU affinity by default, never more than 8,
// the calling thread counted. The helpers are started on first use; one that
// cannot be started (no memory for its stack) leaves its share to the others
// and the calling thread, so the work is done all the same.
//
// Threads never stack on threads: a task that RunSideBySide runs beside
// others does its engine work (and any side-by-side run of its own) on its
// own thread, since the other threads are busy with the other tasks. A run
// of a single task, or one the setting keeps on one thread, runs on the
// calling thread as a plain call, whose engine work splits as usual.

#include <cstddef>
#include <functional>

// A level is shared out between threads when it has at least twice
// MinWorkPerThread multiply-adds (handing a chunk to another thread costs
// about as much as 10^4 of them), and so is a side-by-side run.
inline constexpr std::size_t kDefaultMinWorkPerThread = std::size_t{1} << 18;

struct TThreading {
    // 0: as many as the process may run on (its CPU affinity); at most 8.
    unsigned Threads = 0;
    std::size_t MinWorkPerThread = kDefaultMinWorkPerThread;
};

// Process-wide; the machine's choice until set. For tests and benchmarks that
// compare thread counts; set it while no engine call and no side-by-side run
// is under way.
void SetThreading(const TThreading& threading);
TThreading CurrentThreading();

// The number of threads work is shared between, the calling one included,
// as the setting and the CPU affinity give it: from 1 to 8.
unsigned WorkThreads();

// Runs task(i) once for every i in [0, tasks), on the calling thread and,
// when the setting and `workPerTask` (multiply-adds per task, as for a
// level) make it worthwhile, on up to WorkThreads() - 1 helpers at the same
// time; the tasks are taken in order of i from a shared counter. Returns once
// every task has ended. A task's failure is kept and the tasks after it are
// not started (those already running finish); the failure of the lowest i is
// then rethrown, the same one whatever the split. The tasks must not depend
// on which thread runs them, or on each other's order.
void RunSideBySide(std::size_t tasks, std::size_t workPerTask, const std::function<void(std::size_t task)>& task);
