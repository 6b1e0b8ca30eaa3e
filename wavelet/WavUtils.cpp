// The constant scaling-coefficient table and the orthonormal filters derived
// from it, and the symlet and coiflet filters. The filters are built during
// static initialisation, before main() and so before any engine call, and
// are read-only afterwards.
#include "wavelet/WavInternals.h"

namespace {

// The array bounds in these tables are deduced from the initialisers, and the spans further down
// take their lengths from them. The number of entries therefore sets the filter's length, and no
// assertion compares it with the order, so a tap lost or added in an edit still compiles.
constexpr double kOrder1[] = {0.50000000000000, 0.50000000000000};
constexpr double kOrder2[] = {0.34150635094622, 0.59150635094587, 0.15849364905378, -0.09150635094587};
// The four taps add up to exactly 1 as decimals. Those at even indices, 0.34150635094622 +
// 0.15849364905378, make 0.5, and so do those at odd indices, 0.59150635094587 - 0.09150635094587.
// That balance makes the detail of a constant signal vanish, up to rounding, so a mistyped digit
// would show up as a false detail on flat data.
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
// The longest Daubechies row, with 20 taps. Rows 1 to 10 hold 2 + 4 + ... + 20 = 110 taps, the
// total that the comment on BuildWaveletFilters counts against.
constexpr double kOrder10[] = {0.01885857879640,  0.13306109139687,  0.37278753574266,  0.48681405536610,
                               0.19881887088440,  -0.17666810089647, -0.13855493935993, 0.09006372426666,
                               0.06580149355070,  -0.05048328559801, -0.02082962404385, 0.02348490704841,
                               0.00255021848393,  -0.00758950116768, 0.00098666268244,  0.00140884329496,
                               -0.00048497391996, -0.00008235450295, 0.00006617718320,  -0.00000937920789};

// The symlets (orders 2 to 10, 2N taps) and coiflets (orders 1 to 5, 6N taps)
// as orthonormal low-pass filters, sum sqrt(2), in the Daubechies table's
// order of taps: each the double nearest to the exact filter, written with 17
// significant digits, which read back as that double. Unlike the Daubechies
// table they are the filters themselves, not scaling coefficients to be
// multiplied by sqrt(2), which would round them a second time.
// wavelet/derive_filters.py derives them from their defining equations with
// 60-digit arithmetic and prints these lines; its --check compares them.
constexpr double kSymlet2[] = {0.48296291314453416, 0.83651630373780794, 0.22414386804201339, -0.12940952255126037};
// Symlets 2 and 3 are the Daubechies filters of the same order, yet they don't give the same bits.
// The first tap of kSymlet2 is 0.48296291314453, while sqrt(2) * 0.34150635094622 from kOrder2 is
// about 1.6e-13 larger, because the published decimals are rounded. Neither table can stand in for
// the other where results must match exactly.
constexpr double kSymlet3[] = {0.33267055295008263,  0.80689150931109255,   0.45987750211849154,
                               -0.13501102001025458, -0.085441273882026658, 0.035226291885709533};
// From this order on the symlets part from the Daubechies filters: the largest tap, 0.804, sits at
// index 4 of 8, near the middle, where kOrder4 has its largest at index 1. The order of taps
// matters, since the reversed list is also an orthonormal filter but gives different coefficients.
constexpr double kSymlet4[] = {0.032223100604051466,  -0.012603967262031304, -0.099219543576633526,
                               0.29785779560530606,   0.8037387518051321,    0.49761866763277501,
                               -0.029635527646002493, -0.075765714789502212};
constexpr double kSymlet5[] = {0.019538882735249827, -0.021101834024689042, -0.17532808990805623, 0.016602105764510849,
                               0.63397896345679206,  0.72340769040404074,   0.19939753397685558,  -0.039134249302313844,
                               0.029519490925706261, 0.027333068344998768};
constexpr double kSymlet6[] = {-0.0078007083250323803, 0.0017677118642540077, 0.044724901770781388,
                               -0.021060292512370848,  -0.072637522786376585, 0.33792942172816581,
                               0.78764114102865102,    0.49105594192797375,   -0.048311742585698057,
                               -0.11799011114852002,   0.0034907120842221626, 0.015404109327044824};
constexpr double kSymlet7[] = {
    0.010268176708464817, 0.0040102448715223955, -0.10780823770328972,  -0.14004724044293365,  0.28862963175064787,
    0.7677643170048829,   0.5361019170905692,    0.017441255086835708,  -0.049552834937042829, 0.067892693501220569,
    0.030515513165877885, -0.012636303403240567, -0.001047384888679738, 0.0026818145682601471};
constexpr double kSymlet8[] = {
    0.0018899503327676891, -0.00030292051472413309, -0.014952258337062199,   0.0038087520138944896,
    0.04913717967373029,   -0.027219029917103486,   -0.051945838107881802,   0.36444189483617895,
    0.777185751699628,     0.48135965125905339,     -0.061273359067811076,   -0.14329423835127267,
    0.0076074873249766086, 0.031695087811525989,    -0.00054213233180001072, -0.0033824159510050028};
constexpr double kSymlet9[] = {0.001069490032908612,   -0.00047315449868004354, -0.010264064027633121,
                               0.0088592674934002674,  0.062077789302885746,    -0.018233770779395506,
                               -0.19155083129728434,   0.035272488035271041,    0.61733844914093416,
                               0.71789708276441244,    0.23876091460730517,     -0.054568958430833349,
                               0.00058346274612498187, 0.030224878858275187,    -0.011528210207679187,
                               -0.013271967781817134,  0.00061978088898550707,  0.0014009155259146562};
constexpr double kSymlet10[] = {
    -0.00045932942100465206, 5.7036083618495009e-05, 0.004593173585311792,   -0.00080435893201645135,
    -0.02035493981231111,    0.0057649120335811497,  0.049994972077375154,   -0.031990056882428113,
    -0.035536740473819585,   0.38382676106707631,    0.76951003702109788,    0.47169066693844292,
    -0.070880535783231571,   -0.15949427888491061,   0.011609893903711319,   0.045927239231091509,
    -0.0014653825813046104,  -0.0086412992770221499, 9.5632670722852728e-05, 0.00077015980911445986};
// The first and fifth taps really are the same number, not a copying slip. With them the six taps
// add up to 1.41421356, that is sqrt(2), so these values must not go through the scaling in
// BuildWaveletFilters.
constexpr double kCoiflet1[] = {-0.07273261951252645, 0.33789766245748176,  0.85257202021160039,
                                0.38486484686485772,  -0.07273261951252645, -0.015655728135791993};
constexpr double kCoiflet2[] = {0.016387336463203641,  -0.041464936786871777,  -0.067372554723725595,
                                0.38611006682276283,   0.81272363544941351,    0.41700518442323903,
                                -0.076488599078280761, -0.059434418646431085,  0.02368017194684777,
                                0.0056114348193688343, -0.0018232088709110321, -0.00072054944552034698};
constexpr double kCoiflet3[] = {-0.0037935128643808015, 0.0077825964256727454,   0.023452696142077165,
                                -0.065771911281469364,  -0.061123390002972539,   0.40517690240911819,
                                0.79377722262608719,    0.42848347637737,        -0.071799821619154838,
                                -0.082301927106299813,  0.034555027573297731,    0.015880544863669452,
                                -0.0090079761367306242, -0.0025745176881367968,  0.0011175187708306303,
                                0.00046621695982040288, -7.0983302506379004e-05, -3.4599773197272774e-05};
constexpr double kCoiflet4[] = {
    0.00089231390253700297, -0.0016294924252267858, -0.0073461679362680499,  0.016068947131575025,
    0.026682304669604834,   -0.081266710249193727,  -0.056077319603569258,   0.41530842700068227,
    0.78223893442428261,    0.43438603311435653,    -0.066627472366817153,   -0.096220424535952642,
    0.039334422605589149,   0.025082253337949608,   -0.015211728187697211,   -0.0056582838001308835,
    0.0037514346971460862,  0.0012665610789256603,  -0.00058902022463321643, -0.00025997433712225682,
    6.2338854312787178e-05, 3.1229861599195265e-05, -3.2596479400307506e-06, -1.7849909144933466e-06};
// The longest filter of all, 6 * 5 = 30 taps. As AnalyzeInto wants the signal, padded to even, to
// be at least as long as the filter, a level with this one needs 29 samples or more.
constexpr double kCoiflet5[] = {
    -0.000212081862067494,   0.00035857774116175768,  0.0021782943778456947,  -0.0041593126275786393,
    -0.010131584846900275,   0.023408322118927783,    0.028169744270532353,   -0.091921588060086087,
    -0.052046670253554757,   0.42157126673075435,     0.77429362286032744,    0.43798230665916332,
    -0.062037751574981953,   -0.10556315130733723,    0.041287530472117834,   0.032674799467057349,
    -0.019758391600965465,   -0.0091595073386761625,  0.0067615202206204169,  0.0024315754425382886,
    -0.0016616273039298788,  -0.00063755892612588115, 0.00030185794166824473, 0.00014035632812373243,
    -4.1219861924265501e-05, -2.1270221672515614e-05, 3.7007277113394796e-06, 2.0612203985788783e-06,
    -1.6237995172048335e-07, -9.6040101127678915e-08};

// sqrt(2) to more digits than Extended holds: the literal rounds once, to the
// nearest Extended.
constexpr Extended kSqrt2 = 1.41421356237309504880168872420969807857L;

// A plain double product sqrt(2) * tap misses the correctly rounded value by
// one unit in the last place for 48 of the 110 taps; forming it with the
// 64-bit significand and rounding once on the store gives the nearest double
// for all of them.
std::array<TVector, kMaxWaveletOrder + 1> BuildWaveletFilters()
{
    // Rows the loop doesn't reach stay empty vectors, so row 0 exists only to let the order serve
    // directly as the index.
    std::array<TVector, kMaxWaveletOrder + 1> filters;
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        // This runs during static initialisation, but ScalingCoefficients is constexpr and so is
        // in place before any dynamic initialiser runs, although its definition comes later in the
        // file. Were it built at run time, this loop could read empty spans.
        const std::span<const double> taps = ScalingCoefficients[order];
        filters[order].resize(taps.size());
        for (std::size_t k = 0; k < taps.size(); ++k) {
            // Widening the tap is exact, so the only roundings are the product's to Extended and
            // then the store's to double. For order 1, 0.5 * 1.41421356... is stored as
            // 0.70710678..., twice. Narrowing kSqrt2 to double before multiplying would change the
            // last bit of some taps, and with it the engine's results.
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
    // A function-local static is initialised once even when several threads arrive together, and
    // later calls only read it. The reference returned stays valid until static destruction, so
    // callers may keep it instead of copying the taps.
    static const std::array<TVector, kMaxWaveletOrder + 1> filters = BuildWaveletFilters();
    return filters;
}

// The position in the list is the order, so the two empty spans at the front must stay: symlets
// begin at order 2, and dropping one span would shift each filter to the wrong order. The spans
// point into the arrays above, which live as long as the program.
constexpr std::array<std::span<const double>, 11> kSymletTaps{std::span<const double>{},
                                                              std::span<const double>{},
                                                              kSymlet2,
                                                              kSymlet3,
                                                              kSymlet4,
                                                              kSymlet5,
                                                              kSymlet6,
                                                              kSymlet7,
                                                              kSymlet8,
                                                              kSymlet9,
                                                              kSymlet10};
// One empty span for order 0, then orders 1 to 5 at their own indices.
constexpr std::array<std::span<const double>, 6> kCoifletTaps{
    std::span<const double>{}, kCoiflet1, kCoiflet2, kCoiflet3, kCoiflet4, kCoiflet5};
// Ties the table's size to the range that FilterFor checks against: with a Max of 10 the table
// must have 11 rows. If the range were widened without adding a row, the build would stop here
// instead of FilterFor indexing past the end.
static_assert(OrderRange(TWaveletFamily::Symlet).Max + 1 == kSymletTaps.size());
// The same tie for the coiflets, whose Max of 5 asks for 6 rows.
static_assert(OrderRange(TWaveletFamily::Coiflet).Max + 1 == kCoifletTaps.size());

// Indexed by order like the Daubechies filters; orders below a family's
// range are empty.
template <std::size_t Size>
std::array<TVector, Size> FiltersOf(const std::array<std::span<const double>, Size>& taps)
{
    // Copies the taps bit for bit into TVector, the type the engine's steps take. An empty span
    // gives an empty vector, so the placeholder rows keep their positions.
    std::array<TVector, Size> filters;
    for (std::size_t order = 0; order < Size; ++order) {
        filters[order].assign(taps[order].begin(), taps[order].end());
    }
    return filters;
}

// Built on first use, like FilterTable.
const std::array<TVector, 11>& SymletTable()
{
    // The 11 in the type must agree with kSymletTaps, from which FiltersOf deduces its Size; a
    // mismatch doesn't compile.
    static const std::array<TVector, 11> filters = FiltersOf(kSymletTaps);
    return filters;
}

// Has fewer rows than the other two tables, so an order that is valid for them can lie past its
// end; FilterFor checks the range before it indexes here.
const std::array<TVector, 6>& CoifletTable()
{
    static const std::array<TVector, 6> filters = FiltersOf(kCoifletTaps);
    return filters;
}

// Makes their first use happen during static initialisation, as WaveletFilters does.
[[maybe_unused]] const bool kFamilyTablesBuilt = !SymletTable().empty() && !CoifletTable().empty();

}  // namespace

// The extern declaration in WavInternals.h gives this table external linkage; a constexpr variable
// would otherwise be private to this source file. Each span takes its length from its array, so
// row N comes out with 2N taps.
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

// Binding this reference calls FilterTable, which builds the filters at that point unless an
// earlier static initialiser already has.
const std::array<TVector, kMaxWaveletOrder + 1>& WaveletFilters = FilterTable();

// Returns a reference to the stored filter of a Daubechies order, with no copy made. FilterFor
// reads the same table for that family.
const TVector& FilterForOrder(std::int32_t order)
{
    // Must come before the indexing: order is signed, and a negative value would turn into a huge
    // index.
    if (order < kMinWaveletOrder || order > kMaxWaveletOrder) {
        throw Failure(kInvalidWaveletOrder, TFailureKind::InvalidOrder);
    }
    // Goes through FilterTable rather than WaveletFilters, because a static initialiser in another
    // file may run before that reference is bound.
    return FilterTable()[order];
}

// Picks the family's table and returns a reference to the row for the order. Symlet 4 gives 8 taps
// and coiflet 2 gives 12, while coiflet 6 throws, so the length has to be read from the vector and
// not worked out as twice the order.
const TVector& FilterFor(TWaveletFamily family, std::int32_t order)
{
    // The range depends on the family: order 8 is a valid symlet but lies beyond the coiflets' six
    // rows. This check is what keeps the lookups below in bounds and the empty rows out of
    // callers' hands.
    const TOrderRange range = OrderRange(family);
    if (order < range.Min || order > range.Max) {
        throw Failure(kInvalidWaveletOrder, TFailureKind::InvalidOrder);
    }
    // There is no default, so a compiler that warns about unhandled enumerators will point here
    // when a family is added. Daubechies leaves the switch for the return after it, which gives
    // every path a value.
    switch (family) {
    case TWaveletFamily::Symlet:
        return SymletTable()[static_cast<std::size_t>(order)];
    case TWaveletFamily::Coiflet:
        return CoifletTable()[static_cast<std::size_t>(order)];
    case TWaveletFamily::Daubechies:
        break;
    }
    return FilterTable()[static_cast<std::size_t>(order)];
}

// The words must stay distinct, since FamilyFromWord finds a family by comparing against them.
// They are string literals, so the caller has nothing to free.
const char* FamilyWord(TWaveletFamily family)
{
    switch (family) {
    case TWaveletFamily::Daubechies:
        return "db";
    case TWaveletFamily::Symlet:
        return "sym";
    case TWaveletFamily::Coiflet:
        return "coif";
    }
    // Reached only by a value that is none of the enumerators; FamilyFromWord doesn't turn this
    // mark back into a family.
    return "?";
}

// Inverts FamilyWord by trying each family in turn, so the spelling is kept in one place. The
// match covers the whole word and its case: "sym" gives Symlet, while "Sym", "sym4" and an empty
// word give nullopt.
std::optional<TWaveletFamily> FamilyFromWord(std::string_view word)
{
    // A new family has to be added to this list as well, or its word will be written but not
    // recognised when read.
    for (const TWaveletFamily family : {TWaveletFamily::Daubechies, TWaveletFamily::Symlet, TWaveletFamily::Coiflet})
        if (word == FamilyWord(family))
            return family;
    return std::nullopt;
}

// The mode's counterpart of FamilyWord, and likewise the only place where these words are spelled.
const char* ModeWord(TBoundaryMode mode)
{
    switch (mode) {
    case TBoundaryMode::Periodization:
        return "periodization";
    case TBoundaryMode::Symmetric:
        return "symmetric";
    case TBoundaryMode::Reflect:
        return "reflect";
    case TBoundaryMode::Zero:
        return "zero";
    case TBoundaryMode::Constant:
        return "constant";
    case TBoundaryMode::Smooth:
        return "smooth";
    case TBoundaryMode::Periodic:
        return "periodic";
    case TBoundaryMode::Antisymmetric:
        return "antisymmetric";
    case TBoundaryMode::Antireflect:
        return "antireflect";
    }
    return "?";
}

// Compares whole words, which matters here because some contain others: "symmetric" is the tail of
// "antisymmetric", and "periodic" and "periodization" share their beginning but are separate
// modes. An unknown word gives nullopt, leaving the caller to decide what to do.
std::optional<TBoundaryMode> ModeFromWord(std::string_view word)
{
    // Only modes listed in kBoundaryModes can be found, so a new mode needs an entry there besides
    // its case in ModeWord.
    for (const TBoundaryMode mode : kBoundaryModes)
        if (word == ModeWord(mode))
            return mode;
    return std::nullopt;
}
