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
// Sampling reduces the points in view to what a polyline of that many pixel
// columns can show. It is the chart library's adaptive sampling, cluster for
// cluster and bit for bit (each column's first, least, greatest and last
// value, at the same keys), with the column extremes taken from the blocks.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TVector.h"

// A vector that several owners read and nobody writes: the window's signal,
// shared with the line that shows it. Assignment shares the storage.
using TSharedVector = std::shared_ptr<const TVector>;

// A shared copy of `values`. Fresh memory is what a copy costs here (a new
// 4 KiB page costs microseconds to map, far more than copying it), so the
// copy's storage asks the kernel for 2 MiB pages where it can.
TSharedVector SharedCopy(const TVector& values);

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

class TLinePoints {
public:
    static constexpr std::size_t kBlock = 256;

    // Point i is values[i] * factor, each product rounded once to double.
    // `values` may be null (no points). Reads every value once.
    TLinePoints(TSharedVector values, double factor);

    std::size_t Count() const { return Values->size(); }
    double Value(std::size_t i) const { return (*Values)[i] * Factor; }
    const TSharedVector& SharedValues() const { return Values; }

    // The least and greatest point value of the indices first..last
    // (inclusive; first <= last < Count()), exactly as reading every point
    // would find them (between +0 and -0 either may be answered).
    std::pair<double, double> Extremes(std::size_t first, std::size_t last) const;

    // The chart library's search for the first point with key >= `key` (one
    // point earlier when `expanded`), and for the first with key > `key` (one
    // point later when `expanded`); both answer Count() past the end. Without
    // `expanded`, [FindBegin(a), FindEnd(b)) are the keys in [a, b].
    std::size_t FindBegin(double key, bool expanded) const;
    std::size_t FindEnd(double key, bool expanded) const;

    // Appends to `out` the points the chart library's adaptive sampling draws
    // for the points [begin, end) (begin < end <= Count()): one to one while
    // there are fewer than two points per pixel column, clusters beyond.
    void Sample(std::size_t begin, std::size_t end, const TKeyAxisPixels& axis, std::vector<TLinePoint>& out) const;

private:
    // The least and greatest point of the indices [begin, end), begin < end.
    std::pair<double, double> RunExtremes(std::size_t begin, std::size_t end) const;

    TSharedVector Values;
    double Factor;
    std::vector<double> BlockLow;   // least point of block b: indices b*kBlock ..
    std::vector<double> BlockHigh;  // greatest point of block b
};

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
