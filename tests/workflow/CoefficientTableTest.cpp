#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "wavelet/LevelDelay.h"
#include "workflow/CoefficientTable.h"

namespace {

std::string Table(const TDecomposition& record, bool aligned)
{
    std::string text;
    WriteCoefficientTable(record, aligned, [&text](std::string_view piece) { text += piece; });
    return text;
}

// In an extension mode a coefficient sits where the mode places it, never
// wrapped: unaligned where its window starts, 2^k i - (F - 2)(2^k - 1), so
// the first ones of each level lie before the signal's first sample. A record
// of db2 (F = 4), 5 samples, two levels: 4 and then 3 coefficients.
TEST(CoefficientTable, PositionsInAnExtensionModeAreWhereTheModePlacesThem)
{
    TDecomposition record;
    record.Order = 2;
    record.SignalLength = 5;
    record.Mode = TBoundaryMode::Symmetric;
    record.Approximation = {1, 2, 3};
    record.Details = {{0.5, -0.5, 0.25, 4}, {7, 8, 9}};
    EXPECT_EQ(Table(record, false), "level,kind,index,position,value\r\n"
                                    "2,A,0,-6,1\r\n2,A,1,-2,2\r\n2,A,2,2,3\r\n"
                                    "2,D,0,-6,7\r\n2,D,1,-2,8\r\n2,D,2,2,9\r\n"
                                    "1,D,0,-2,0.5\r\n1,D,1,0,-0.5\r\n1,D,2,2,0.25\r\n1,D,3,4,4\r\n");
    // Aligned: stride * index + the mode's delay, as the charts place them,
    // unwrapped: the approximation's first before the first sample, the last
    // detail of level 1 past the last one.
    const std::string aligned = Table(record, true);
    const auto position = [&aligned](const std::string& rowStart) {
        const std::size_t at = aligned.find("\n" + rowStart);
        EXPECT_NE(at, std::string::npos) << rowStart;
        return at == std::string::npos ? 0.0 : std::strtod(aligned.c_str() + at + 1 + rowStart.size(), nullptr);
    };
    const double firstA = LevelDelay(TWaveletFamily::Daubechies, 2, 2, TLevelComponent::Approximation, record.Mode);
    const double lastD1 = 6 + LevelDelay(TWaveletFamily::Daubechies, 2, 1, TLevelComponent::Details, record.Mode);
    EXPECT_LT(firstA, 0);
    EXPECT_GE(lastD1, 5);
    EXPECT_EQ(position("2,A,0,"), firstA);
    EXPECT_EQ(position("1,D,3,"), lastD1);
}

}  // namespace
