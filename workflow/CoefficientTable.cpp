#include "workflow/CoefficientTable.h"

#include <charconv>
#include <cmath>
#include <string>

#include "wavelet/LevelDelay.h"
#include "workflow/LevelEnergy.h"

namespace {

constexpr std::size_t kFlushBytes = 1 << 16;

// Hands the rows gathered so far to the sink once they fill a block.
void FlushIfFull(std::string& text, const TTextSink& sink)
{
    if (text.size() >= kFlushBytes) {
        sink(text);
        text.clear();
    }
}

void AppendNumber(std::string& text, double value)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void AppendNumber(std::string& text, std::size_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

// `delay` is what the level's positions add to stride * index: its
// LevelDelay when `aligned`, else where its windows start (0 in
// periodization).
void AppendRows(std::string& text, const TVector& values, std::int32_t level, char kind, double delay, bool aligned,
                double signalLength, TBoundaryMode mode, double sampleRate, const TTextSink& sink)
{
    const double stride = std::ldexp(1.0, level);
    for (std::size_t i = 0; i < values.size(); ++i) {
        AppendNumber(text, static_cast<std::size_t>(level));
        text += ',';
        text += kind;
        text += ',';
        AppendNumber(text, i);
        text += ',';
        // Unaligned positions are never wrapped: below the signal's length in periodization, and in an
        // extension mode where the window starts, which may be before the signal or past its end.
        const double position = aligned ? CoefficientPosition(stride, delay, static_cast<double>(i), signalLength, mode)
                                        : stride * static_cast<double>(i) + delay;
        AppendNumber(text, position);
        text += ',';
        if (sampleRate > 0) {
            AppendNumber(text, position / sampleRate);
            text += ',';
        }
        AppendNumber(text, values[i]);
        text += "\r\n";
        FlushIfFull(text, sink);
    }
}

}  // namespace

void WriteCoefficientTable(const TDecomposition& d, bool aligned, const TTextSink& sink, double sampleRate)
{
    const auto levels = static_cast<std::int32_t>(d.Details.size());
    const auto n = static_cast<double>(static_cast<std::size_t>(d.SignalLength));
    // In an extension mode a level's coefficient i reads its input from 2i + 2 - F on (F taps), so its window
    // starts (F - 2)(2^k - 1) samples before 2^k i, the shift LevelDelay makes in that mode.
    const auto delay = [&](std::int32_t level, TLevelComponent component) {
        if (aligned)
            return LevelDelay(d.Family, d.Order, level, component, d.Mode);
        if (d.Mode == TBoundaryMode::Periodization)
            return 0.0;
        return LevelDelay(d.Family, d.Order, level, component, d.Mode) -
               LevelDelay(d.Family, d.Order, level, component);
    };
    std::string text =
        sampleRate > 0 ? "level,kind,index,position,time,value\r\n" : "level,kind,index,position,value\r\n";
    AppendRows(text, d.Approximation, levels, 'A', delay(levels, TLevelComponent::Approximation), aligned, n, d.Mode,
               sampleRate, sink);
    for (std::int32_t k = levels; k >= 1; --k)
        AppendRows(text, d.Details[static_cast<std::size_t>(k - 1)], k, 'D', delay(k, TLevelComponent::Details),
                   aligned, n, d.Mode, sampleRate, sink);
    sink(text);
}

void WriteEnergyTable(const std::vector<TEnergyShare>& shares, const TTextSink& sink, double sampleRate)
{
    const bool banded = sampleRate > 0;
    std::string text = banded ? "component,percent,low_hz,high_hz\r\n" : "component,percent\r\n";
    const auto levels = static_cast<std::int32_t>(shares.size()) - 1;
    // The shares come as A<L>, D<L>, ..., D1.
    std::int32_t row = 0;
    for (const TEnergyShare& share : shares) {
        text += share.Component;
        text += ',';
        AppendNumber(text, share.Percent);
        if (banded) {
            const TFrequencyBand band =
                row == 0 ? ApproximationBand(levels, sampleRate) : DetailBand(levels + 1 - row, sampleRate);
            text += ',';
            AppendNumber(text, band.Low);
            text += ',';
            AppendNumber(text, band.High);
        }
        text += "\r\n";
        ++row;
    }
    sink(text);
}

void WriteComponentTable(const TComponents& components, double sampleRate, const TTextSink& sink)
{
    const bool timed = sampleRate > 0;
    std::string text = timed ? "sample,time" : "sample";
    for (const std::string& name : components.Names)
        text += "," + name;
    text += "\r\n";
    const std::size_t length = components.Signals.empty() ? 0 : components.Signals.front().size();
    for (std::size_t i = 0; i < length; ++i) {
        AppendNumber(text, i);
        if (timed) {
            text += ',';
            AppendNumber(text, static_cast<double>(i) / sampleRate);
        }
        for (const TVector& signal : components.Signals) {
            text += ',';
            AppendNumber(text, signal[i]);
        }
        text += "\r\n";
        FlushIfFull(text, sink);
    }
    sink(text);
}
