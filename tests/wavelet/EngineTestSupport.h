#pragma once

// Shared by the engine's tests: a literal, unoptimised transcription of the
// one-level formulas (whole extension vectors, modulo indices, one element at
// a time) to compare the engine with bit for bit, and small vector helpers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "wavelet/Threads.h"
#include "wavelet/WavInternals.h"
#include "wavelet/WavUtils.h"

namespace engine_test {

// Sets the engine's threading for one scope and restores it afterwards.
class ScopedThreading {
public:
    explicit ScopedThreading(const TThreading& threading) : Saved(CurrentThreading()) { SetThreading(threading); }
    ~ScopedThreading() { SetThreading(Saved); }
    ScopedThreading(const ScopedThreading&) = delete;
    ScopedThreading& operator=(const ScopedThreading&) = delete;

private:
    TThreading Saved;
};

// Hand-checked values are given to 16-17 digits: 1e-15 of the vector's
// largest magnitude covers their last digit and nothing more.
constexpr double kGivenDigits = 1e-15;

inline TVector RandomSignal(std::size_t n, std::uint64_t seed, double scale = 1.0)
{
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> uniform(-scale, scale);
    TVector signal(n);
    for (double& sample : signal) {
        sample = uniform(generator);
    }
    return signal;
}

inline double MaxAbs(const TVector& v)
{
    double largest = 0.0;
    for (double x : v) {
        largest = std::max(largest, std::fabs(x));
    }
    return largest;
}

// The analysis exactly as written down: e is the padded signal continued
// periodically, each element summed pair by pair in Extended and stored.
inline void ReferenceAnalysis(const TVector& signal, const TVector& h, TVector& approx, TVector& detail)
{
    const std::size_t n = signal.size();
    const std::size_t L = h.size();
    const std::size_t K = L / 2;
    TVector padded = signal;
    if (n % 2 != 0) {
        padded.push_back(static_cast<double>((static_cast<Extended>(signal[n - 1]) + signal[0]) / 2));
    }
    const std::size_t m = padded.size();
    TVector e(m + L - 2);
    for (std::size_t t = 0; t < e.size(); ++t) {
        e[t] = padded[t % m];
    }
    approx.assign(m / 2, 0.0);
    detail.assign(m / 2, 0.0);
    for (std::size_t i = 0; i < m / 2; ++i) {
        for (std::size_t j = 0; j < K; ++j) {
            approx[i] = static_cast<double>((static_cast<Extended>(e[2 * i + 2 * j]) * h[2 * j] + approx[i]) +
                                            static_cast<Extended>(e[2 * i + 2 * j + 1]) * h[2 * j + 1]);
            detail[i] = static_cast<double>((static_cast<Extended>(e[2 * i + 2 * j]) * h[L - 1 - 2 * j] + detail[i]) -
                                            static_cast<Extended>(e[2 * i + 2 * j + 1]) * h[L - 2 - 2 * j]);
        }
    }
}

// The synthesis exactly as written down, with A[t] = a[(t - c) mod n] for the
// zero-padded inputs and the full formula (detail products included).
inline TVector ReferenceSynthesis(const TVector& h, const TVector& approx, const TVector& detail, bool dropLast)
{
    const std::int64_t L = static_cast<std::int64_t>(h.size());
    const std::int64_t K = L / 2;
    const std::int64_t c = K - 1;
    const std::int64_t n = static_cast<std::int64_t>(std::max(approx.size(), detail.size()));
    const auto wrapped = [&](const TVector& v, std::int64_t t) {
        const std::int64_t p = ((t - c) % n + n) % n;
        return p < static_cast<std::int64_t>(v.size()) ? v[static_cast<std::size_t>(p)] : 0.0;
    };
    TVector output(static_cast<std::size_t>(2 * n), 0.0);
    for (std::int64_t i = 0; i < n; ++i) {
        double& even = output[static_cast<std::size_t>(2 * i)];
        double& odd = output[static_cast<std::size_t>(2 * i + 1)];
        for (std::int64_t j = 0; j < K; ++j) {
            const Extended a = wrapped(approx, i + j);
            const Extended d = wrapped(detail, i + j);
            even = static_cast<double>((a * h[L - 2 - 2 * j] + even) + d * h[2 * j + 1]);
            odd = static_cast<double>((a * h[L - 1 - 2 * j] + odd) - d * h[2 * j]);
        }
    }
    if (dropLast && !output.empty()) {
        output.pop_back();
    }
    return output;
}

// One level of analysis in an extension mode exactly as written down: the
// whole extension e[t] = ext(x)[t - (L - 2)], each element summed pair by
// pair in Extended and stored.
inline void ReferenceExtendedAnalysis(const TVector& signal, const TVector& h, TBoundaryMode mode, TVector& approx,
                                      TVector& detail)
{
    const std::size_t m = signal.size();
    const std::size_t L = h.size();
    const std::size_t K = L / 2;
    const std::size_t N = LevelLength(m, L, mode);
    TVector e(2 * N + L - 2);
    for (std::size_t t = 0; t < e.size(); ++t) {
        e[t] = wavelet_detail::ExtendedSample(signal.data(), m, mode,
                                              static_cast<std::int64_t>(t) - static_cast<std::int64_t>(L - 2));
    }
    approx.assign(N, 0.0);
    detail.assign(N, 0.0);
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < K; ++j) {
            approx[i] = static_cast<double>((static_cast<Extended>(e[2 * i + 2 * j]) * h[2 * j] + approx[i]) +
                                            static_cast<Extended>(e[2 * i + 2 * j + 1]) * h[2 * j + 1]);
            detail[i] = static_cast<double>((static_cast<Extended>(e[2 * i + 2 * j]) * h[L - 1 - 2 * j] + detail[i]) -
                                            static_cast<Extended>(e[2 * i + 2 * j + 1]) * h[L - 2 - 2 * j]);
        }
    }
}

// Its transpose as written down, trimmed to the `length` samples the level
// split: pair i gathers approx[i .. i+K-1] and detail[i .. i+K-1].
inline TVector ReferenceExtendedSynthesis(const TVector& h, const TVector& approx, const TVector& detail,
                                          std::size_t length)
{
    const std::size_t L = h.size();
    const std::size_t K = L / 2;
    TVector output(2 * ((length + 1) / 2), 0.0);
    for (std::size_t i = 0; 2 * i < output.size(); ++i) {
        double& even = output[2 * i];
        double& odd = output[2 * i + 1];
        for (std::size_t j = 0; j < K; ++j) {
            const Extended a = approx[i + j];
            const Extended d = detail[i + j];
            even = static_cast<double>((a * h[L - 2 - 2 * j] + even) + d * h[2 * j + 1]);
            odd = static_cast<double>((a * h[L - 1 - 2 * j] + odd) - d * h[2 * j]);
        }
    }
    output.resize(length);
    return output;
}

// Equal to the last bit, signed zeros included.
inline ::testing::AssertionResult BitwiseEqual(const TVector& actual, const TVector& expected)
{
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "length " << actual.size() << ", expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(actual[i]) != std::bit_cast<std::uint64_t>(expected[i])) {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << expected[i] << " (bits differ)";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every element within tolerance * (largest magnitude of `expected`).
inline ::testing::AssertionResult NearRelativeToLargest(const TVector& actual, const TVector& expected,
                                                        double tolerance)
{
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "length " << actual.size() << ", expected " << expected.size();
    }
    const double allowed = tolerance * MaxAbs(expected);
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= allowed)) {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual[i] << ", expected " << expected[i] << " within " << allowed;
        }
    }
    return ::testing::AssertionSuccess();
}

inline bool AllFinite(const TVector& v)
{
    for (double x : v) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

}  // namespace engine_test
