#include "chart_math/LinePoints.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/Failure.h"

namespace {

// The extremes of no finite value: neutral to std::min and std::max.
constexpr double kNoLeast = std::numeric_limits<double>::infinity();
constexpr double kNoGreatest = -std::numeric_limits<double>::infinity();

// A value as the drawn line takes it: NaN, a gap, for one that is not finite.
double Drawable(double value)
{
    return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

const TSharedVector& NoValues()
{
    static const TSharedVector empty = std::make_shared<const TVector>();
    return empty;
}

// The index in [begin, end] nearest to a fractional index estimate, taking
// NaN and anything below `begin` to `begin`.
std::size_t ClampedIndex(double estimate, std::size_t begin, std::size_t end)
{
    if (!(estimate > static_cast<double>(begin)))
        return begin;
    return estimate >= static_cast<double>(end) ? end : static_cast<std::size_t>(estimate);
}

}  // namespace

TKeyLayout::TKeyLayout(std::size_t count, const TLevelPlacement& placement, bool placed)
    : ValueCount(count), Placement(placement), Placed(placed)
{
}

TKeyLayout TKeyLayout::Indices(std::size_t count)
{
    return TKeyLayout(count, TLevelPlacement::Unaligned(0, count), false);
}

TKeyLayout::TKeyLayout(const TLevelPlacement& placement, std::size_t count) : TKeyLayout(count, placement, true)
{
    if (count <= 1)
        return;
    const double n = placement.SignalLength();
    const double stride = placement.Stride();
    const double delay = placement.Delay();
    if (!placement.Wraps()) {
        // One run: the positions stride * i + delay increase with i.
        const double last = stride * static_cast<double>(count - 1) + delay;
        if (!(stride >= 1 && std::abs(delay) < 0x1p52 && std::abs(last) < 0x1p52))
            throw Failure(kRangeCheckError);
        return;
    }
    if (!(stride >= 1 && delay >= 0 && stride * static_cast<double>(count - 1) < n && delay + n < 0x1p52))
        throw Failure(kRangeCheckError);

    // Value 0 keeps its unwrapped position less a multiple of n; the first
    // value past the next multiple is the seam. The estimate is checked
    // against the positions themselves, which are what the keys are.
    const double first = PositionOf(0);
    FirstWrapOffset = delay - first;
    std::size_t seam = std::max<std::size_t>(1, ClampedIndex(std::ceil((n - first) / stride), 0, count));
    const auto wrapped = [&](std::size_t i) { return PositionOf(i) < first; };
    while (seam > 1 && wrapped(seam - 1))
        --seam;
    while (seam < count && !wrapped(seam))
        ++seam;
    FirstDrawn = seam == count ? 0 : seam;
}

std::size_t TKeyLayout::SearchRun(std::size_t begin, std::size_t end, double wrapOffset, double key, bool above) const
{
    // Within a run the position of value i is stride * i + delay - wrapOffset
    // up to rounding, so the estimate is off by a value at most; the real
    // positions settle it.
    const double estimate = std::ceil((key + wrapOffset - Placement.Delay()) / Placement.Stride());
    std::size_t i = ClampedIndex(estimate, begin, end);
    const auto reached = [&](std::size_t k) {
        const double position = PositionOf(k);
        return above ? key < position : !(position < key);
    };
    while (i > begin && reached(i - 1))
        --i;
    while (i < end && !reached(i))
        ++i;
    return i;
}

std::size_t TKeyLayout::SearchDrawn(double key, bool above) const
{
    // The wrapped values r .. Count-1 are drawn first, then 0 .. r-1.
    const std::size_t r = FirstDrawn;
    const double firstRunOffset = r == 0 ? FirstWrapOffset : FirstWrapOffset + Placement.SignalLength();
    const std::size_t inFirstRun = SearchRun(r, ValueCount, firstRunOffset, key, above);
    if (inFirstRun < ValueCount || r == 0)
        return inFirstRun - r;
    return ValueCount - r + SearchRun(0, r, FirstWrapOffset, key, above);
}

std::size_t TKeyLayout::FirstKeyNotBelow(double key) const
{
    if (ValueCount == 0)
        return 0;
    if (!Placed) {
        // The first index i with !(i < key); a NaN key compares false with all.
        if (key > static_cast<double>(ValueCount - 1))
            return ValueCount;
        return key > 0 ? static_cast<std::size_t>(std::ceil(key)) : 0;
    }
    return std::isnan(key) ? 0 : SearchDrawn(key, false);
}

std::size_t TKeyLayout::FirstKeyAbove(double key) const
{
    if (ValueCount == 0)
        return 0;
    if (!Placed) {
        // The first index i with key < i; a NaN key compares false with all.
        if (key < 0)
            return 0;
        return key < static_cast<double>(ValueCount - 1) ? static_cast<std::size_t>(std::floor(key)) + 1 : ValueCount;
    }
    return std::isnan(key) ? ValueCount : SearchDrawn(key, true);
}

TLinePoints::TLinePoints(TSharedVector values, double factor)
    : TLinePoints(values, factor, TKeyLayout::Indices(values ? values->size() : 0))
{
}

TLinePoints::TLinePoints(TSharedVector values, double factor, const TKeyLayout& layout)
    : Values(values ? std::move(values) : NoValues()), Factor(factor), KeyLayout(layout)
{
    const std::size_t count = Count();
    if (layout.Count() != count)
        throw Failure(kRangeCheckError);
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
    // The pairs start empty, at (+infinity, -infinity): NaN then never
    // enters, as every comparison with it is false, and an infinity shows in
    // the result, which sends the rare run that holds one to a second pass
    // that skips it.
    const double* values = Values->data();
    std::array<double, 4> low;
    low.fill(kNoLeast);
    std::array<double, 4> high;
    high.fill(kNoGreatest);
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
    std::pair<double, double> extremes{std::min({low[0], low[1], low[2], low[3]}),
                                       std::max({high[0], high[1], high[2], high[3]})};
    if (extremes.first != kNoGreatest && extremes.second != kNoLeast)
        return extremes;
    extremes = {kNoLeast, kNoGreatest};
    for (i = begin; i < end; ++i) {
        const double value = values[i] * Factor;
        if (std::isfinite(value)) {
            extremes.first = std::min(extremes.first, value);
            extremes.second = std::max(extremes.second, value);
        }
    }
    return extremes;
}

std::pair<double, double> TLinePoints::Extremes(std::size_t first, std::size_t last) const
{
    // Drawn points that cross the seam show the values from first's to the
    // end and from 0 to last's.
    const std::size_t a = ValueIndex(first);
    const std::size_t b = ValueIndex(last);
    if (a <= b)
        return IndexExtremes(a, b);
    const auto [lowA, highA] = IndexExtremes(a, Count() - 1);
    const auto [lowB, highB] = IndexExtremes(0, b);
    return {std::min(lowA, lowB), std::max(highA, highB)};
}

std::pair<double, double> TLinePoints::IndexExtremes(std::size_t first, std::size_t last) const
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
    std::size_t j = KeyLayout.FirstKeyNotBelow(key);
    if (expanded && j != 0)
        --j;
    return j;
}

std::size_t TLinePoints::FindEnd(double key, bool expanded) const
{
    std::size_t j = KeyLayout.FirstKeyAbove(key);
    if (expanded && j != Count())
        ++j;
    return j;
}

std::size_t TLinePoints::CountInKeys(double lower, double upper) const
{
    const std::size_t begin = FindBegin(lower, false);
    const std::size_t end = FindEnd(upper, false);
    return end > begin ? end - begin : 0;
}

bool MarksEachPoint(std::size_t pointsInView, double axisPixels)
{
    // A NaN extent compares false. The product is exact: a count that fits
    // in memory is a double exactly, and 8 is a power of two.
    return pointsInView > 0 && static_cast<double>(pointsInView) * kPixelsPerMarkedPoint < axisPixels;
}

void TLinePoints::Sample(std::size_t begin, std::size_t end, const TKeyAxisPixels& axis,
                         std::vector<TLinePoint>& out) const
{
    if (begin >= end)
        return;
    // Sampling pays only with at least two points per pixel; below that every
    // point is drawn.
    const double keyPixelSpan = std::abs(axis.ToPixel(Key(begin)) - axis.ToPixel(Key(end - 1)));
    int maxCount = INT_MAX;
    if (2 * keyPixelSpan + 2 < static_cast<double>(INT_MAX))
        maxCount = static_cast<int>(2 * keyPixelSpan + 2);
    if (static_cast<int>(end - begin) < maxCount) {
        for (std::size_t i = begin; i < end; ++i)
            out.push_back({Key(i), Drawable(Value(i))});
        return;
    }

    // A column's points are those whose keys lie below its start key plus one
    // pixel's width; its start key is its first point's pixel, rounded toward
    // the axis origin and mapped back. Keys increase, so a column's last point
    // follows from a search for that bound and its extremes from the blocks.
    const int orientation = axis.Orientation();
    const int towardOrigin = orientation == -1 ? 1 : 0;
    const auto columnStart = [&](double key) { return axis.ToKey(static_cast<int>(axis.ToPixel(key) + towardOrigin)); };
    const auto pixelWidth = [&](double start) {
        return std::abs(start - axis.ToKey(axis.ToPixel(start) + 1.0 * orientation));
    };
    std::size_t first = begin;
    double start = columnStart(Key(first));
    double epsilon = pixelWidth(start);
    double lastColumnEndKey = start;
    for (;;) {
        // The last point below start + epsilon, never before `first`.
        const std::size_t past = std::max(first + 1, KeyLayout.FirstKeyNotBelow(start + epsilon));
        const std::size_t last = std::min(past, end) - 1;
        const bool finalColumn = last + 1 == end;
        if (last > first) {
            const auto [low, high] = Extremes(first, last);
            if (!(low <= high)) {
                out.push_back({start + epsilon * 0.5, Drawable(kNoLeast)});
            } else {
                if (lastColumnEndKey < start - epsilon)
                    out.push_back({start + epsilon * 0.2, Drawable(Value(first))});
                out.push_back({start + epsilon * 0.25, low});
                out.push_back({start + epsilon * 0.75, high});
                if (!finalColumn && Key(last + 1) > start + epsilon * 2)
                    out.push_back({start + epsilon * 0.8, Drawable(Value(last))});
            }
        } else {
            out.push_back({Key(first), Drawable(Value(first))});
        }
        if (finalColumn)
            return;
        lastColumnEndKey = Key(last);
        first = last + 1;
        start = columnStart(Key(first));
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
    return Exponent == 0 ? std::string() : "×1e" + std::to_string(Exponent);
}
