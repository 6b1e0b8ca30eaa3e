// Splitting a level's outputs between threads: one range per thread, the
// first on the calling thread. A thread that cannot be started has its range
// computed on the calling thread instead, so the result never depends on it.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "WavInternals.h"

namespace wavelet_detail {

namespace {

constexpr unsigned kMostThreads = 8;

unsigned MachineThreads() {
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

}  // namespace

void SetThreading(const TThreading& threading) {
    gThreads = threading.Threads;
    gMinWorkPerThread = std::max<std::size_t>(threading.MinWorkPerThread, 1);
}

TThreading CurrentThreading() { return {gThreads, gMinWorkPerThread}; }

std::size_t ComputeInRanges(std::size_t count, std::size_t workPerElement,
                            const std::function<std::size_t(std::size_t first, std::size_t last)>& compute) {
    static const unsigned machineThreads = MachineThreads();
    const unsigned setting = gThreads;
    const std::size_t threads = setting == 0 ? machineThreads : setting;
    const std::size_t work = count * std::max<std::size_t>(workPerElement, 1);
    const std::size_t parts = std::min({threads, std::max<std::size_t>(work / gMinWorkPerThread, 1), count});
    if (parts <= 1) {
        return compute(0, count);
    }
    const auto bound = [count, parts](std::size_t part) { return count / parts * part + count % parts * part / parts; };
    std::vector<std::size_t> firstUnstored(parts);
    std::vector<std::thread> workers;
    workers.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) {
        const auto computePart = [&compute, &firstUnstored, &bound, part] {
            firstUnstored[part] = compute(bound(part), bound(part + 1));
        };
        try {
            workers.emplace_back(computePart);
        } catch (const std::system_error&) {
            computePart();
        }
    }
    firstUnstored[0] = compute(0, bound(1));
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (std::size_t part = 0; part < parts; ++part) {
        if (firstUnstored[part] < bound(part + 1)) {
            return firstUnstored[part];
        }
    }
    return count;
}

}  // namespace wavelet_detail
