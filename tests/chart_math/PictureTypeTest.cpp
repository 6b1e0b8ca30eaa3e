#include <gtest/gtest.h>

#include "chart_math/PictureType.h"
#include "common/Failure.h"

namespace {

struct TNamedType {
    const char* Name;
    TPictureType Type;
};

class PictureTypeOfKnownSuffix : public testing::TestWithParam<TNamedType> {};

TEST_P(PictureTypeOfKnownSuffix, IsToldByTheLastSuffixInAnyCase)
{
    EXPECT_EQ(PictureTypeOf(GetParam().Name), GetParam().Type);
}

INSTANTIATE_TEST_SUITE_P(Names, PictureTypeOfKnownSuffix,
                         testing::Values(TNamedType{"column.png", TPictureType::Png},
                                         TNamedType{"/tmp/a.b/COLUMN.PNG", TPictureType::Png},
                                         TNamedType{"charts.Svg", TPictureType::Svg},
                                         TNamedType{"report.svg.pdf", TPictureType::Pdf},
                                         TNamedType{"é.pDf", TPictureType::Pdf}));

TEST(PictureTypeOf, RefusesOtherSuffixesAndNamesWithout)
{
    for (const char* name :
         {"column.jpg", "column", "column.", "folder.png/column", ".png.txt", "column.pngx", "column.p\xC3\xA9"}) {
        try {
            PictureTypeOf(name);
            ADD_FAILURE() << name << " was taken";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Unknown picture type: use .png, .svg or .pdf") << name;
        }
    }
}

}  // namespace
