#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "wavelet/WavUtils.h"
#include "workflow/FailureText.h"

namespace {

TEST(FailureMessage, NamesAShortageOfMemoryAsSuch)
{
    EXPECT_EQ(FailureMessage(Failure(kInvalidWaveletOrder)), kInvalidWaveletOrder);
    EXPECT_EQ(FailureMessage(std::runtime_error("I/O error 5")), "I/O error 5");
    EXPECT_EQ(FailureMessage(std::bad_alloc()), kOutOfMemory);
    // What a vector really throws when asked for more than it can ever hold.
    try {
        std::vector<TVector> levels;
        levels.reserve(levels.max_size() + 1);
        FAIL() << "a reservation beyond max_size succeeded";
    } catch (const std::length_error& e) {
        EXPECT_EQ(FailureMessage(e), kOutOfMemory);
    }
}

TEST(FailureText, FullStopAfterACharacterAboveIt)
{
    EXPECT_EQ(FailureText(""), "");
    EXPECT_EQ(FailureText("I/O error 32"), "I/O error 32.");
    EXPECT_EQ(FailureText("Stop!"), "Stop!");
    EXPECT_EQ(FailureText("Done."), "Done.");
    // The last code point of UTF-8 text, whatever its length in bytes.
    EXPECT_EQ(FailureText(kInvalidWaveletOrder), std::string(kInvalidWaveletOrder) + ".");
    EXPECT_EQ(FailureText("x\U0001F600"), "x\U0001F600.");
}

}  // namespace
