// The constant scaling-coefficient table and the orthonormal filters derived
// from it. The filters are built during static initialisation, before main()
// and so before any engine call, and are read-only afterwards.
#include "wavelet/WavInternals.h"

namespace {

constexpr double kOrder1[] = {0.50000000000000, 0.50000000000000};
constexpr double kOrder2[] = {0.34150635094622, 0.59150635094587, 0.15849364905378, -0.09150635094587};
constexpr double kOrder3[] = {0.23523360389270,  0.57055845791731,  0.32518250026371,
                              -0.09546720778426, -0.06041610415535, 0.02490874986589};
constexpr double kOrder4[] = {0.16290171402562,  0.50547285754565, 0.44610006912319, -0.01978751311791,
                              -0.13225358368437, 0.02180815023739, 0.02325180053556, -0.00749349466513};
constexpr double kOrder5[] = {0.11320949129173,  0.42697177135271,  0.51216347213016, 0.09788348067375,
                              -0.17132835769133, -0.02280056594205, 0.05485132932108, -0.00441340005433,
                              -0.00889593505093, 0.00235871396920};
constexpr double kOrder6[] = {0.07887121600143,  0.34975190703757,  0.53113187994121, 0.22291566146505,
                              -0.15999329944587, -0.09175903203003, 0.06894404648720, 0.01946160485396,
                              -0.02233187416548, 0.00039162557603,  0.00337803118151, -0.00076176690258};
constexpr double kOrder7[] = {0.05504971537285,  0.28039564181304,  0.51557424581833, 0.33218624110566,
                              -0.10175691123173, -0.15841750564054, 0.05042323250485, 0.05700172257986,
                              -0.02689122629486, -0.01171997078235, 0.00887489618962, 0.00030375749776,
                              -0.00127395235906, 0.00025011342658};
constexpr double kOrder8[] = {0.03847781105406,  0.22123362357624,  0.47774307521438, 0.41390826621166,
                              -0.01119286766665, -0.20082931639111, 0.00033409704628, 0.09103817842345,
                              -0.01228195052300, -0.03117510332533, 0.00988607964808, 0.00618442240954,
                              -0.00344385962813, -0.00027700227421, 0.00047761485533, -0.00008306863060};
constexpr double kOrder9[] = {
    0.02692517479416,  0.17241715192471,  0.42767453217028, 0.46477285717278,  0.09418477475112,  -0.20737588089628,
    -0.06847677451090, 0.10503417113714,  0.02172633772990, -0.04782363205882, 0.00017744640673,  0.01581208292614,
    -0.00333981011324, -0.00302748028715, 0.00130648364018, 0.00016290733601,  -0.00017816487955, 0.00002782275679};
constexpr double kOrder10[] = {0.01885857879640,  0.13306109139687,  0.37278753574266,  0.48681405536610,
                               0.19881887088440,  -0.17666810089647, -0.13855493935993, 0.09006372426666,
                               0.06580149355070,  -0.05048328559801, -0.02082962404385, 0.02348490704841,
                               0.00255021848393,  -0.00758950116768, 0.00098666268244,  0.00140884329496,
                               -0.00048497391996, -0.00008235450295, 0.00006617718320,  -0.00000937920789};

// sqrt(2) to more digits than Extended holds: the literal rounds once, to the
// nearest Extended.
constexpr Extended kSqrt2 = 1.41421356237309504880168872420969807857L;

// A plain double product sqrt(2) * tap misses the correctly rounded value by
// one unit in the last place for 48 of the 110 taps; forming it with the
// 64-bit significand and rounding once on the store gives the nearest double
// for all of them.
std::array<TVector, kMaxWaveletOrder + 1> BuildWaveletFilters()
{
    std::array<TVector, kMaxWaveletOrder + 1> filters;
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const std::span<const double> taps = ScalingCoefficients[order];
        filters[order].resize(taps.size());
        for (std::size_t k = 0; k < taps.size(); ++k) {
            filters[order][k] = static_cast<double>(kSqrt2 * static_cast<Extended>(taps[k]));
        }
    }
    return filters;
}

// Built on first use; the definition of WaveletFilters below makes that first
// use happen during static initialisation, before main(), while FilterForOrder
// stays safe to call from any other file's static initialisers as well.
const std::array<TVector, kMaxWaveletOrder + 1>& FilterTable()
{
    static const std::array<TVector, kMaxWaveletOrder + 1> filters = BuildWaveletFilters();
    return filters;
}

}  // namespace

constexpr std::array<std::span<const double>, kMaxWaveletOrder + 1> ScalingCoefficients{std::span<const double>{},
                                                                                        kOrder1,
                                                                                        kOrder2,
                                                                                        kOrder3,
                                                                                        kOrder4,
                                                                                        kOrder5,
                                                                                        kOrder6,
                                                                                        kOrder7,
                                                                                        kOrder8,
                                                                                        kOrder9,
                                                                                        kOrder10};

const std::array<TVector, kMaxWaveletOrder + 1>& WaveletFilters = FilterTable();

const TVector& FilterForOrder(std::int32_t order)
{
    if (order < kMinWaveletOrder || order > kMaxWaveletOrder) {
        throw Failure(kInvalidWaveletOrder);
    }
    return FilterTable()[order];
}
