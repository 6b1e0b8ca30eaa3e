#include "LinePoints.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "HugePages.h"

namespace {

const TSharedVector& NoValues()
{
    static const TSharedVector empty = std::make_shared<const TVector>();
    return empty;
}

// Keys are indices: exact as doubles up to 2^53, far beyond any signal.
double KeyOf(std::size_t i)
{
    return static_cast<double>(i);
}


}  // namespace

TSharedVector SharedCopy(const TVector& values)
{
    // Reserved first, so the advice comes before the first write to the pages.
    auto copy = std::make_shared<TVector>();
    copy->reserve(values.size());
    AdviseHugePages(copy->data(), values.size() * sizeof(double));
    copy->assign(values.begin(), values.end());
    return copy;
}

TLinePoints::TLinePoints(TSharedVector values, double factor)
    : Values(values ? std::move(values) : NoValues()), Factor(factor)
{
    const std::size_t count = Count();
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    BlockLow.reserve(blocks);
    BlockHigh.reserve(blocks);
    for (std::size_t first = 0; first < count; first += kBlock) {
        const auto [low, high] = RunExtremes(first, std::min(count, first + kBlock));
        BlockLow.push_back(low);
        BlockHigh.push_back(high);
    }
}

std::pair<double, double> TLinePoints::RunExtremes(std::size_t begin, std::size_t end) const
{
    // Four running pairs side by side hide each comparison's latency, which
    // otherwise bounds a pass over millions of points. Equal values compare
    // equal whichever pair keeps them (only the sign of a zero may differ).
    const double* values = Values->data();
    std::array<double, 4> low;
    low.fill(values[begin] * Factor);
    std::array<double, 4> high = low;
    std::size_t i = begin;
    for (; i + 4 <= end; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            const double value = values[i + k] * Factor;
            low[k] = value < low[k] ? value : low[k];
            high[k] = high[k] < value ? value : high[k];
        }
    }
    for (; i < end; ++i) {
        const double value = values[i] * Factor;
        low[0] = value < low[0] ? value : low[0];
        high[0] = high[0] < value ? value : high[0];
    }
    return {std::min({low[0], low[1], low[2], low[3]}), std::max({high[0], high[1], high[2], high[3]})};
}

std::pair<double, double> TLinePoints::Extremes(std::size_t first, std::size_t last) const
{
    const std::size_t firstBlock = first / kBlock;
    const std::size_t lastBlock = last / kBlock;
    if (firstBlock == lastBlock)
        return RunExtremes(first, last + 1);
    auto [low, high] = RunExtremes(first, (firstBlock + 1) * kBlock);
    for (std::size_t b = firstBlock + 1; b < lastBlock; ++b) {
        low = std::min(low, BlockLow[b]);
        high = std::max(high, BlockHigh[b]);
    }
    const auto [tailLow, tailHigh] = RunExtremes(lastBlock * kBlock, last + 1);
    return {std::min(low, tailLow), std::max(high, tailHigh)};
}

std::size_t TLinePoints::FindBegin(double key, bool expanded) const
{
    const std::size_t count = Count();
    if (count == 0)
        return 0;
    // The first index i with !(i < key); a NaN key compares false with all.
    std::size_t i = 0;
    if (key > KeyOf(count - 1))
        i = count;
    else if (key > 0)
        i = static_cast<std::size_t>(std::ceil(key));
    if (expanded && i != 0)
        --i;
    return i;
}

std::size_t TLinePoints::FindEnd(double key, bool expanded) const
{
    const std::size_t count = Count();
    if (count == 0)
        return 0;
    // The first index i with key < i; a NaN key compares false with all.
    std::size_t i = count;
    if (key < 0)
        i = 0;
    else if (key < KeyOf(count - 1))
        i = static_cast<std::size_t>(std::floor(key)) + 1;
    if (expanded && i != count)
        ++i;
    return i;
}

void TLinePoints::Sample(std::size_t begin, std::size_t end, const TKeyAxisPixels& axis,
                         std::vector<TLinePoint>& out) const
{
    if (begin >= end)
        return;
    // Sampling pays only with at least two points per pixel; below that every
    // point is drawn.
    const double keyPixelSpan = std::abs(axis.ToPixel(KeyOf(begin)) - axis.ToPixel(KeyOf(end - 1)));
    int maxCount = INT_MAX;
    if (2 * keyPixelSpan + 2 < static_cast<double>(INT_MAX))
        maxCount = static_cast<int>(2 * keyPixelSpan + 2);
    if (static_cast<int>(end - begin) < maxCount) {
        for (std::size_t i = begin; i < end; ++i)
            out.push_back({KeyOf(i), Value(i)});
        return;
    }

    // A column's points are those whose keys lie below its start key plus one
    // pixel's width; its start key is its first point's pixel, rounded toward
    // the axis origin and mapped back. Keys are indices, so a column's last
    // point follows from that bound directly and its extremes from the blocks.
    const int orientation = axis.Orientation();
    const int towardOrigin = orientation == -1 ? 1 : 0;
    const auto columnStart = [&](double key) { return axis.ToKey(static_cast<int>(axis.ToPixel(key) + towardOrigin)); };
    const auto pixelWidth = [&](double start) {
        return std::abs(start - axis.ToKey(axis.ToPixel(start) + 1.0 * orientation));
    };
    std::size_t first = begin;
    double start = columnStart(KeyOf(first));
    double epsilon = pixelWidth(start);
    double lastColumnEndKey = start;
    for (;;) {
        // The last index below start + epsilon, never before `first`.
        const double bound = std::ceil(start + epsilon) - 1;
        std::size_t last = first;
        if (bound > KeyOf(first))
            last = bound >= KeyOf(end - 1) ? end - 1 : static_cast<std::size_t>(bound);
        const bool finalColumn = last + 1 == end;
        if (last > first) {
            const auto [low, high] = Extremes(first, last);
            if (lastColumnEndKey < start - epsilon)
                out.push_back({start + epsilon * 0.2, Value(first)});
            out.push_back({start + epsilon * 0.25, low});
            out.push_back({start + epsilon * 0.75, high});
            if (!finalColumn && KeyOf(last + 1) > start + epsilon * 2)
                out.push_back({start + epsilon * 0.8, Value(last)});
        } else {
            out.push_back({KeyOf(first), Value(first)});
        }
        if (finalColumn)
            return;
        lastColumnEndKey = KeyOf(last);
        first = last + 1;
        start = columnStart(KeyOf(first));
        if (axis.VariableStep())
            epsilon = pixelWidth(start);
    }
}

TValueScale TValueScale::ForMagnitude(double magnitude)
{
    // The shortest decimal form ends in its exponent: "1e+300", "9.99e-301".
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, std::abs(magnitude), std::chars_format::scientific);
    const char* mark = std::find(text, written.ptr, 'e');
    int exponent = 0;
    if (mark != written.ptr) {
        const char* digits = mark + 1;
        if (digits != written.ptr && *digits == '+')
            ++digits;
        std::from_chars(digits, written.ptr, exponent);
    }
    return TValueScale(exponent);
}

double TValueScale::ToPlot(double value) const
{
    if (Exponent == 0)
        return value;
    // Extended precision holds 10^E and every quotient for any double's E.
    return static_cast<double>(static_cast<long double>(value) / std::pow(10.0L, Exponent));
}

std::string TValueScale::AxisText() const
{
    return Exponent == 0 ? std::string() : "\xC3\x97" "1e" + std::to_string(Exponent);
}
