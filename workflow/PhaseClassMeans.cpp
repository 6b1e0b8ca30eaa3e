#include "workflow/PhaseClassMeans.h"

#include <algorithm>

#include "common/Failure.h"
#include "wavelet/Threads.h"
#include "wavelet/WavUtils.h"

std::vector<TVector> MeanOverPhaseClassRotations(const TVector& values, std::size_t m, std::size_t rotations,
                                                 std::size_t outputs, std::size_t workPerClass,
                                                 const TPhaseClassAnalysis& analyse)
{
    const std::size_t n = values.size();
    const std::size_t classes = std::size_t{1} << m;
    const std::size_t length = n / classes;
    std::vector<TVector> means(outputs, TVector(n));
    RunSideBySide(classes, workPerClass, [&](std::size_t c) {
        TVector phase(length);
        TVector rotated(length);
        std::vector<TVector> sums(outputs, TVector(length, 0.0));
        std::vector<TVector> results(outputs);
        for (std::size_t i = 0; i < length; ++i)
            phase[i] = values[classes * i + c];
        for (std::size_t q = 0; q < rotations; ++q) {
            std::rotate_copy(phase.begin(), phase.begin() + static_cast<std::ptrdiff_t>(q % length), phase.end(),
                             rotated.begin());
            analyse(c, rotated, results);
            for (std::size_t k = 0; k < outputs; ++k) {
                if (results[k].size() != length)
                    throw Failure(kRestoredLengthMismatch);
                for (std::size_t i = 0; i < length; ++i)
                    sums[k][i] += results[k][(i + length - q % length) % length];
            }
        }
        for (std::size_t k = 0; k < outputs; ++k)
            for (std::size_t i = 0; i < length; ++i)
                means[k][classes * i + c] = sums[k][i] / static_cast<double>(rotations);
    });
    return means;
}
