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

// `delay` is the level's LevelDelay when `aligned`, else unused.
void AppendRows(std::string& text, const TVector& values, std::int32_t level, char kind, double delay, bool aligned,
                double signalLength, double sampleRate, const TTextSink& sink)
{
    const double stride = std::ldexp(1.0, level);
    for (std::size_t i = 0; i < values.size(); ++i) {
        AppendNumber(text, static_cast<std::size_t>(level));
        text += ',';
        text += kind;
        text += ',';
        AppendNumber(text, i);
        text += ',';
        // Unaligned positions stay below the signal's length and need no wrap.
        const double position = aligned ? CoefficientPosition(stride, delay, static_cast<double>(i), signalLength)
                                        : stride * static_cast<double>(i);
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
    const auto delay = [&](std::int32_t level, TLevelComponent component) {
        return aligned ? LevelDelay(d.Family, d.Order, level, component) : 0.0;
    };
    std::string text =
        sampleRate > 0 ? "level,kind,index,position,time,value\r\n" : "level,kind,index,position,value\r\n";
    AppendRows(text, d.Approximation, levels, 'A', delay(levels, TLevelComponent::Approximation), aligned, n,
               sampleRate, sink);
    for (std::int32_t k = levels; k >= 1; --k)
        AppendRows(text, d.Details[static_cast<std::size_t>(k - 1)], k, 'D', delay(k, TLevelComponent::Details),
                   aligned, n, sampleRate, sink);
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
