// The symlet and coiflet filters, FilterFor, and the transforms with a family
// beside the order.
#include <climits>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/WavInternals.h"

namespace {

using engine_test::BitwiseEqual;
using engine_test::NearRelativeToLargest;
using engine_test::RandomSignal;
using ::testing::ThrowsMessage;

using Quad = __float128;

// sqrt(v) to the 113-bit significand, by Newton's method from the double
// estimate (each step doubles the correct bits: 53 -> 106 -> 113).
Quad QuadSqrt(Quad v)
{
    Quad r = std::sqrt(static_cast<double>(v));
    for (int step = 0; step < 3; ++step) {
        r = r - (r * r - v) / (2 * r);
    }
    return r;
}

Quad QuadAbs(Quad v)
{
    return v < 0 ? -v : v;
}

struct TFilterCase {
    TWaveletFamily Family;
    std::int32_t Order;
    std::size_t Taps;
    int WaveletMoments;  // vanishing moments of the high-pass
    int ScalingMoments;  // vanishing moments p = 1 .. this of h about its centre
    // The most a tap may be off the exact filter: relative for the derived
    // tables (each tap the nearest double, so within 2^-53 of itself),
    // absolute for the Daubechies table (its published 14 decimals are off by
    // up to 3.7e-12, at order 9 by 2.6e-11: wavelet/derive_filters.py's exact
    // Daubechies filters show it).
    double RelativeTapError;
    double AbsoluteTapError;
};

void PrintTo(const TFilterCase& c, std::ostream* out)
{
    *out << static_cast<int>(c.Family) << "/" << c.Order;
}

constexpr double kHalfUlp = 0x1p-53;

std::vector<TFilterCase> FilterCases()
{
    std::vector<TFilterCase> cases;
    for (std::int32_t n = 1; n <= 10; ++n) {
        cases.push_back({TWaveletFamily::Daubechies, n, 2u * n, n, 0, 0, n == 9 ? 2.6e-11 : 3.7e-12});
    }
    for (std::int32_t n = 2; n <= 10; ++n) {
        cases.push_back({TWaveletFamily::Symlet, n, 2u * n, n, 0, kHalfUlp, 0});
    }
    for (std::int32_t n = 1; n <= 5; ++n) {
        cases.push_back({TWaveletFamily::Coiflet, n, 6u * n, 2 * n, 2 * n - 1, kHalfUlp, 0});
    }
    return cases;
}

class FamilyFilter : public ::testing::TestWithParam<TFilterCase> {};

// Each property is a sum of the taps with weights; the bound is what the taps'
// own errors can move it by (sum |weight| * tap error, products to first order
// plus the square of the error), so a wrong digit, a wrong sign or a misplaced
// tap fails; that each tap is the nearest double itself is the derivation's
// check (wavelet.derived_filters). The sums run in __float128, whose rounding
// is far below these bounds.
TEST_P(FamilyFilter, HasTheDefiningPropertiesOfItsFamily)
{
    const TFilterCase c = GetParam();
    const TVector& h = FilterFor(c.Family, c.Order);
    ASSERT_EQ(h.size(), c.Taps);
    const std::size_t L = h.size();
    std::vector<Quad> error(L);
    for (std::size_t t = 0; t < L; ++t) {
        error[t] = c.RelativeTapError * std::fabs(h[t]) + c.AbsoluteTapError;
    }
    const auto linear = [&](const auto& weight, const char* what) {
        Quad sum = 0;
        Quad bound = 0;
        for (std::size_t t = 0; t < L; ++t) {
            sum += weight(t) * static_cast<Quad>(h[t]);
            bound += QuadAbs(weight(t)) * error[t];
        }
        EXPECT_LE(static_cast<double>(QuadAbs(sum)), static_cast<double>(bound)) << what;
    };

    Quad sum = 0;
    Quad sumBound = 0;
    for (std::size_t t = 0; t < L; ++t) {
        sum += h[t];
        sumBound += error[t];
    }
    EXPECT_LE(static_cast<double>(QuadAbs(sum - QuadSqrt(2))), static_cast<double>(sumBound)) << "sum";

    for (std::size_t shift = 0; shift < L; shift += 2) {
        Quad product = 0;
        Quad bound = 0;
        for (std::size_t t = 0; t + shift < L; ++t) {
            product += static_cast<Quad>(h[t]) * h[t + shift];
            bound += (QuadAbs(h[t]) + error[t]) * error[t + shift] + QuadAbs(h[t + shift]) * error[t];
        }
        EXPECT_LE(static_cast<double>(QuadAbs(product - (shift == 0 ? 1 : 0))), static_cast<double>(bound))
            << "even shift " << shift;
    }

    for (int p = 0; p < c.WaveletMoments; ++p) {
        // The high-pass g[t] = (-1)^t h[L-1-t]: its moments are those of
        // (-1)^t h[t] up to sign and the reversal of t, which keeps the
        // vanishing ones vanishing.
        linear(
            [p](std::size_t t) {
                const Quad power = std::pow(static_cast<double>(t), p);
                return t % 2 == 0 ? power : -power;
            },
            ("high-pass moment " + std::to_string(p)).c_str());
    }
    // The scaling function's moments about the centre 2N, which the taps'
    // first moment sum t h[t] / sqrt 2 places there.
    const double centre = 2.0 * c.Order;
    for (int p = 1; p <= c.ScalingMoments; ++p) {
        linear([p, centre](std::size_t t) { return static_cast<Quad>(std::pow(static_cast<double>(t) - centre, p)); },
               ("scaling moment " + std::to_string(p)).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFilter, FamilyFilter, ::testing::ValuesIn(FilterCases()),
                         [](const ::testing::TestParamInfo<TFilterCase>& info) {
                             return std::string(FamilyWord(info.param.Family)) + std::to_string(info.param.Order);
                         });

// Two filters with closed forms, tap by tap, in the engine's order of taps:
// symlet 2 is Daubechies' order 2 exactly, (1 + sqrt 3, 3 + sqrt 3, 3 - sqrt 3,
// 1 - sqrt 3) / (4 sqrt 2), and coiflet 1 is (1 - sqrt 7, 5 + sqrt 7,
// 14 + 2 sqrt 7, 14 - 2 sqrt 7, 1 - sqrt 7, -3 + sqrt 7) / (16 sqrt 2). Each
// tap is the double nearest to the exact value (rounded once from 113 bits).
TEST(FamilyFilter, SymletTwoAndCoifletOneAreTheirClosedFormsRounded)
{
    const Quad r2 = QuadSqrt(2);
    const Quad r3 = QuadSqrt(3);
    const Quad r7 = QuadSqrt(7);
    const auto rounded = [](std::initializer_list<Quad> taps, Quad divisor) {
        TVector out;
        for (Quad tap : taps) {
            out.push_back(static_cast<double>(tap / divisor));
        }
        return out;
    };
    EXPECT_EQ(FilterFor(TWaveletFamily::Symlet, 2), rounded({1 + r3, 3 + r3, 3 - r3, 1 - r3}, 4 * r2));
    EXPECT_EQ(FilterFor(TWaveletFamily::Coiflet, 1),
              rounded({1 - r7, 5 + r7, 14 + 2 * r7, 14 - 2 * r7, 1 - r7, -3 + r7}, 16 * r2));
}

// The words --family takes are the ones the filters are named with: each
// reads back to its family, and nothing else reads as one.
TEST(FamilyWord, ReadsBackOnlyTheWordsItWrites)
{
    for (const TWaveletFamily family : {TWaveletFamily::Daubechies, TWaveletFamily::Symlet, TWaveletFamily::Coiflet})
        EXPECT_EQ(FamilyFromWord(FamilyWord(family)), family) << FamilyWord(family);
    for (const char* word : {"", "?", "DB", "Sym", "db ", " coif", "db3", "coiflet", "daubechies", "s"})
        EXPECT_EQ(FamilyFromWord(word), std::nullopt) << '\'' << word << '\'';
    EXPECT_EQ(FamilyFromWord(std::string_view("sym\0", 4)), std::nullopt);
}

TEST(FilterFor, DaubechiesIsFilterForOrder)
{
    for (std::int32_t order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        EXPECT_EQ(&FilterFor(TWaveletFamily::Daubechies, order), &FilterForOrder(order)) << "order " << order;
    }
}

TEST(FilterFor, RejectsOrdersOutsideTheFamilysRange)
{
    const struct {
        TWaveletFamily Family;
        std::vector<std::int32_t> Refused;
    } rows[] = {
        {TWaveletFamily::Daubechies, {0, 11, INT_MIN, INT_MAX}},
        {TWaveletFamily::Symlet, {1, 0, 11, -2, INT_MAX}},
        {TWaveletFamily::Coiflet, {0, 6, 10, INT_MIN}},
        // A value that names no family has no orders.
        {static_cast<TWaveletFamily>(3), {1, 2, 5}},
    };
    for (const auto& row : rows) {
        for (const std::int32_t order : row.Refused) {
            EXPECT_THAT([&] { FilterFor(row.Family, order); }, ThrowsMessage<Failure>(kInvalidWaveletOrder))
                << FamilyWord(row.Family) << order;
        }
    }
    EXPECT_NO_THROW(FilterFor(TWaveletFamily::Symlet, 10));
    EXPECT_NO_THROW(FilterFor(TWaveletFamily::Coiflet, 5));
}

// The record keeps its family, and the multi-level transform with a family's
// filter is the same chain of one-level steps as for Daubechies: level by
// level the reference analysis with that filter, bit for bit, and the
// rebuilds from the record use the same filter.
TEST(FamilyDecomposition, IsTheChainOfStepsWithTheFamilysFilter)
{
    const struct {
        TWaveletFamily Family;
        std::int32_t Order;
        std::int32_t Levels;
        std::size_t Length;
    } rows[] = {
        {TWaveletFamily::Symlet, 8, 3, 1000},
        {TWaveletFamily::Coiflet, 5, 2, 123},  // odd lengths pad; 62 still splits the 30 taps
        {TWaveletFamily::Coiflet, 1, 4, 96},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(FamilyWord(row.Family)) + std::to_string(row.Order));
        const TVector& h = FilterFor(row.Family, row.Order);
        const TVector x = RandomSignal(row.Length, row.Length);
        TDecomposition record;
        Decompose(x, row.Family, row.Order, row.Levels, record);
        EXPECT_EQ(record.Family, row.Family);
        EXPECT_EQ(record.Order, row.Order);
        ASSERT_EQ(record.Details.size(), static_cast<std::size_t>(row.Levels));
        TVector approx = x;
        for (std::size_t k = 0; k < record.Details.size(); ++k) {
            TVector nextApprox;
            TVector detail;
            engine_test::ReferenceAnalysis(approx, h, nextApprox, detail);
            EXPECT_TRUE(BitwiseEqual(record.Details[k], detail)) << "level " << k + 1;
            approx = nextApprox;
        }
        EXPECT_TRUE(BitwiseEqual(record.Approximation, approx));

        TVector rebuilt;
        Reconstruct(record, rebuilt);
        // Each level's synthesis rounds each of its outputs once after at most
        // L products of inputs below the signal's magnitude times sum|h|.
        EXPECT_TRUE(NearRelativeToLargest(rebuilt, x, 1e-13));

        TDecomposition zeroed = record;
        for (TVector& detail : zeroed.Details) {
            std::fill(detail.begin(), detail.end(), 0.0);
        }
        TVector fromApproximation;
        ReconstructFromApproximation(record, fromApproximation);
        TVector viaZeros;
        Reconstruct(zeroed, viaZeros);
        EXPECT_TRUE(BitwiseEqual(fromApproximation, viaZeros));
        TVector approximationOnly;
        ReconstructApproximation(zeroed, approximationOnly);
        EXPECT_TRUE(BitwiseEqual(approximationOnly, viaZeros));
        // The Daubechies filter of the same order would give another signal.
        TDecomposition relabelled = zeroed;
        relabelled.Family = TWaveletFamily::Daubechies;
        relabelled.Order = 1;
        TVector other;
        Reconstruct(relabelled, other);
        EXPECT_FALSE(BitwiseEqual(other, viaZeros));
    }
}

TEST(FamilyDecomposition, AnOrderOutsideTheFamilyLeavesTheRecordUntouched)
{
    TDecomposition record;
    Decompose(RandomSignal(64, 5), TWaveletFamily::Coiflet, 2, 2, record);
    const TDecomposition before = record;
    for (const auto& [family, order] : {std::pair{TWaveletFamily::Symlet, 1}, std::pair{TWaveletFamily::Coiflet, 6}}) {
        EXPECT_THAT([&] { Decompose(RandomSignal(64, 6), family, order, 2, record); },
                    ThrowsMessage<Failure>(kInvalidWaveletOrder));
        EXPECT_EQ(record.Family, before.Family);
        EXPECT_EQ(record.Order, before.Order);
        EXPECT_TRUE(BitwiseEqual(record.Approximation, before.Approximation));
        EXPECT_EQ(record.Details, before.Details);
    }
    // A record whose order its family lacks is refused by every rebuild.
    TDecomposition broken = before;
    broken.Order = 6;
    TVector output{1.0};
    EXPECT_THAT([&] { Reconstruct(broken, output); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
    EXPECT_THAT([&] { ReconstructFromApproximation(broken, output); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
    EXPECT_EQ(output, TVector{1.0});

    // The Daubechies overload writes its family over the record's.
    Decompose(RandomSignal(64, 5), 2, 2, record);
    EXPECT_EQ(record.Family, TWaveletFamily::Daubechies);
}

TEST(FamilyDecomposition, DeepestLevelCountsWithTheFamilysFilterLength)
{
    // Coiflet 5 has 30 taps: 240 -> 120 -> 60 -> 30 split, 15 does not.
    EXPECT_EQ(DeepestLevel(240, TWaveletFamily::Coiflet, 5), 4);
    EXPECT_EQ(DeepestLevel(240, 5), 5);                          // Daubechies 5 has 10: 15 padded to 16 splits too
    EXPECT_EQ(DeepestLevel(27, TWaveletFamily::Coiflet, 5), 0);  // padded to 28
    EXPECT_EQ(DeepestLevel(29, TWaveletFamily::Symlet, 10), 1);
    EXPECT_THAT([] { DeepestLevel(100, TWaveletFamily::Symlet, 1); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
}

}  // namespace
