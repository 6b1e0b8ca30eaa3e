#pragma once

// The points of one chart line and the data reduction that lets a chart of
// millions of them redraw in a few milliseconds.
//
// A line's points are (i, values[i] * factor) for i = 0 .. n-1: the key is the
// index, so only the values are stored, and those are shared read-only with
// whoever made them (8 bytes a point, no second copy). Besides the values the
// line keeps the least and greatest point of every block of kBlock
// consecutive points, so the extremes of any stretch of keys cost at most two
// partial blocks of reads plus one read per whole block.
//
// A line may instead place its values at a level's sample positions
// (TKeyLayout): value i at TLevelPlacement::Position(i), drawn in order of
// position. The positions, once wrapped, are two increasing runs of values,
// so the drawn order is the value order rotated, and keys, searches and block
// extremes stay arithmetic: nothing is sorted and no key is stored.
//
// Sampling reduces the points in view to what a polyline of that many pixel
// columns can show. It is the chart library's adaptive sampling, cluster for
// cluster and bit for bit (each column's first, least, greatest and last
// value, at the same keys), with the column extremes taken from the blocks.
//
// A value that is not finite (an infinity where a difference left the double
// range, NaN) has its key but no place on a value axis: the extremes leave it
// out, and sampling hands it on as NaN, which the chart library draws as a gap
// in the line. So a line draws its finite points and its axes fit them.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart_math/LevelGeometry.h"
#include "common/SharedVector.h"

struct TLinePoint {
    double Key;
    double Value;
};

// How a key axis maps keys to pixels and back, exactly as the chart library
// computes it, so that sampling forms the library's own pixel columns.
class TKeyAxisPixels {
public:
    virtual ~TKeyAxisPixels() = default;
    virtual double ToPixel(double key) const = 0;
    virtual double ToKey(double pixel) const = 0;
    // +1 when pixels grow with the key, -1 when they shrink (a reversed axis).
    virtual int Orientation() const = 0;
    // True when a pixel spans a different key width along the axis (logarithmic).
    virtual bool VariableStep() const = 0;
};

// Where the points of a line of `Count()` values sit on the key axis, and in
// which order they are drawn: drawn point j (j = 0 .. Count()-1) shows value
// ValueIndex(j) at Key(j), and the keys strictly increase with j.
//
// Index keys: drawn point j is value j at key j (exact as doubles far beyond
// any signal).
//
// Placed keys: value i sits at placement.Position(i), the same double bit for
// bit. With stride s = 2^level >= 1, delay d >= 0 and signal length n, the
// unwrapped positions s*i + d of the values span s*(Count()-1) < n, so they
// cross a multiple of n at most once: the values r .. Count()-1 past it get
// the smallest positions and are drawn first, then 0 .. r-1; drawn point j
// shows value (j + r) mod Count(), r = Rotation(). Below 2^52 doubles lie at
// most 1/2 apart, and consecutive unwrapped positions differ by s >= 1, so no
// two of them can round to the same double, and fmod subtracts the
// multiple of n exactly: the keys strictly increase within each run, and
// across the seam the last wrapped key lies below the first unwrapped one by
// n - s*(Count()-1) >= 1 less the rounding. The constructor enforces those
// bounds. A placement that does not wrap (an extension mode's level) is one
// increasing run, r = 0, whatever its delay's sign and its values' count.
class TKeyLayout {
public:
    // Index keys for `count` values.
    static TKeyLayout Indices(std::size_t count);
    // Placed keys for the `count` values of a level. Throws
    // Failure(kRangeCheckError) unless count <= 1, or the placement's stride
    // is at least 1, its delay at least 0, stride * (count-1) below its signal
    // length, and delay + signal length below 2^52; a placement that does not
    // wrap needs only the stride of at least 1 and every |position| below 2^52.
    TKeyLayout(const TLevelPlacement& placement, std::size_t count);

    std::size_t Count() const { return ValueCount; }
    bool IsPlaced() const { return Placed; }
    // r: the value drawn first. 0 for index keys and for placed values whose
    // positions do not wrap within the line.
    std::size_t Rotation() const { return FirstDrawn; }
    // The value shown by drawn point j < Count(): (j + r) mod Count().
    std::size_t ValueIndex(std::size_t j) const
    {
        return j < ValueCount - FirstDrawn ? j + FirstDrawn : j + FirstDrawn - ValueCount;
    }
    // The key of drawn point j < Count(): j, or placement.Position(ValueIndex(j)).
    double Key(std::size_t j) const
    {
        return Placed ? Placement.Position(static_cast<double>(ValueIndex(j))) : static_cast<double>(j);
    }

    // The first drawn point whose key is >= `key` (std::lower_bound over the
    // keys), and the first whose key is > `key` (std::upper_bound); Count()
    // when there is none. A NaN key compares false with every key, so it
    // answers 0 and Count() respectively. Computed per run from the stride,
    // then checked against the neighbouring keys: a few keys read, no scan.
    std::size_t FirstKeyNotBelow(double key) const;
    std::size_t FirstKeyAbove(double key) const;

private:
    TKeyLayout(std::size_t count, const TLevelPlacement& placement, bool placed);
    // The position of value i, and the first value in [begin, end) whose
    // position is not below (`above`: is above) `key`, taking its run's
    // positions as stride * i + delay - `wrapOffset`.
    double PositionOf(std::size_t i) const { return Placement.Position(static_cast<double>(i)); }
    std::size_t SearchRun(std::size_t begin, std::size_t end, double wrapOffset, double key, bool above) const;
    // The same over the drawn points, both runs in drawn order; `key` not NaN.
    std::size_t SearchDrawn(double key, bool above) const;

    std::size_t ValueCount;
    TLevelPlacement Placement;
    bool Placed;
    std::size_t FirstDrawn = 0;
    double FirstWrapOffset = 0;  // the multiple of n taken off value 0's position
};

class TLinePoints {
public:
    static constexpr std::size_t kBlock = 256;

    // Point i is values[i] * factor at key i, each product rounded once to
    // double. `values` may be null (no points). Reads every value once.
    TLinePoints(TSharedVector values, double factor);
    // The same values and products, laid out by `layout`. Throws
    // Failure(kRangeCheckError) unless layout.Count() is the number of values.
    TLinePoints(TSharedVector values, double factor, const TKeyLayout& layout);

    std::size_t Count() const { return Values->size(); }
    const TKeyLayout& Layout() const { return KeyLayout; }
    // Drawn point j: its key, the index of the value it shows, and that value
    // times the factor.
    double Key(std::size_t j) const { return KeyLayout.Key(j); }
    std::size_t ValueIndex(std::size_t j) const { return KeyLayout.ValueIndex(j); }
    double Value(std::size_t j) const { return (*Values)[ValueIndex(j)] * Factor; }
    const TSharedVector& SharedValues() const { return Values; }

    // The least and greatest finite value of the drawn points first..last
    // (inclusive; first <= last < Count()), exactly as reading every point
    // would find them (between +0 and -0 either may be answered); (+infinity,
    // -infinity), least above greatest, when none of them is finite.
    std::pair<double, double> Extremes(std::size_t first, std::size_t last) const;

    // The chart library's search for the first drawn point with key >= `key`
    // (one point earlier when `expanded`), and for the first with key > `key`
    // (one point later when `expanded`); both answer Count() past the end.
    // Without `expanded`, [FindBegin(a), FindEnd(b)) are the keys in [a, b].
    std::size_t FindBegin(double key, bool expanded) const;
    std::size_t FindEnd(double key, bool expanded) const;
    // The number of drawn points whose keys lie in [lower, upper], bounds
    // included: FindEnd(upper) - FindBegin(lower), 0 when lower > upper.
    std::size_t CountInKeys(double lower, double upper) const;

    // Appends to `out` the points the chart library's adaptive sampling draws
    // for the drawn points [begin, end) (begin < end <= Count()): one to one
    // while there are fewer than two points per pixel column, clusters beyond.
    // A value that is not finite comes out as NaN (a gap), and so does a
    // column without a finite value, at the middle of the column.
    void Sample(std::size_t begin, std::size_t end, const TKeyAxisPixels& axis, std::vector<TLinePoint>& out) const;

private:
    // The least and greatest finite value of the value indices [begin, end),
    // begin < end; (+infinity, -infinity) when none is finite.
    std::pair<double, double> RunExtremes(std::size_t begin, std::size_t end) const;
    // The same for the value indices first..last, from the blocks.
    std::pair<double, double> IndexExtremes(std::size_t first, std::size_t last) const;

    TSharedVector Values;
    double Factor;
    TKeyLayout KeyLayout;
    std::vector<double> BlockLow;   // least point of block b: indices b*kBlock ..
    std::vector<double> BlockHigh;  // greatest point of block b
};

// Whether a line marks each of its points besides joining them: a polyline
// of points far apart says little about where its points are, and one of a
// single point draws nothing at all. A line is sparse, and marked, while the
// points in view are fewer than one per kPixelsPerMarkedPoint pixels of the
// plot's extent along the key axis: pointsInView * kPixelsPerMarkedPoint <
// axisPixels. No point in view, or a plot not laid out yet (0 pixels, or
// not a number), marks nothing.
inline constexpr double kPixelsPerMarkedPoint = 8;
bool MarksEachPoint(std::size_t pointsInView, double axisPixels);

// How a chart draws values beyond what its axes can hold. The chart library
// accepts axis ranges only within about +-1e250 and no narrower than about
// 1e-280; a chart whose values reach past that divides every value by 10^E
// before drawing and says so on its value axis ("×1eE"). E is the decimal
// exponent of the largest magnitude as it is written shortest (1e300 -> 300,
// 9.99e-301 -> -301), so drawn values lie within +-10. E = 0 draws the values
// as they are, bit for bit.
class TValueScale {
public:
    TValueScale() = default;
    explicit TValueScale(int exponent) : Exponent(exponent) {}
    // The exponent for a chart whose largest value magnitude is `magnitude`
    // (finite and > 0).
    static TValueScale ForMagnitude(double magnitude);

    int DecimalExponent() const { return Exponent; }
    // value / 10^E, computed in 80-bit extended precision and rounded to double:
    // increasing in `value`, so the extremes of drawn values are the drawn
    // extremes.
    double ToPlot(double value) const;
    // "" for E = 0, otherwise "×1e" followed by E, UTF-8.
    std::string AxisText() const;

    bool operator==(const TValueScale&) const = default;

private:
    int Exponent = 0;
};
