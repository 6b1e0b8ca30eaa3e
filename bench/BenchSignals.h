#pragma once

// The signal files the window benchmarks load: made once in /tmp and kept,
// so that every benchmark program and every run reads the same bytes.

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "common/TVector.h"
#include "signal_io/LineFormatter.h"
#include "signal_io/TextFiles.h"

inline std::int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Two sines and a little noise: values of order 1, so the charts have a
// realistic shape, and no two neighbours alike, so adaptive sampling has work.
// The generator is seeded, so every run writes the same file.
inline TVector NoisySignal(std::size_t count)
{
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    TVector values(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) * 1e-4;
        values[i] = std::sin(t) + 0.3 * std::sin(37.0 * t) + noise(random);
    }
    return values;
}

inline std::string InputFile(std::size_t count)
{
    const std::string path = "/tmp/wavelet_workflow_" + std::to_string(count) + ".txt";
    const std::int64_t expected = static_cast<std::int64_t>(count) * (kSignalLineWidth + 2);
    if (FileSize(path) != expected)
        WriteSignalFile(path, NoisySignal(count));
    return path;
}
