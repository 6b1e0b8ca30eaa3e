#include <gtest/gtest.h>

#include <new>
#include <string>

#include "common/Failure.h"
#include "wavelet/WavUtils.h"
#include "workflow/FailureExplanation.h"
#include "workflow/SignalSourceText.h"

namespace {

// The line is decided by the failure's kind and the scene; the texts below
// are what the window's box and wavelet-cli show under the failure's text.
TEST(FailureExplanation, SaysWhatEachFailureWasAbout)
{
    const Failure tooShort(kSignalShorterThanFilter, TFailureKind::SignalTooShort);
    const Failure badOrder(kInvalidWaveletOrder, TFailureKind::InvalidOrder);
    const Failure diskFull("I/O error 112", TFailureKind::File, "no space left on device");
    const TTextStop header{0, false, "time", 58};
    const struct {
        const char* Row;
        const std::exception& Failure;
        TFailureScene Scene;
        std::string Line;
    } cases[] = {
        {"HeaderLineLeavesNoSample", tooShort, WorkingScene(0, TWaveletFamily::Daubechies, 3, 3, header),
         "The signal has 0 samples, and level 3 was asked for: at order 3 (db3, 6 taps) it is too short for any "
         "level; level 3 needs at least 17 samples. Reading stopped at byte 0 of 58: 'time' is not a number. If "
         "its first line names columns, it can be read as a table."},
        {"DeepestLevelBelowTheAsked", tooShort, WorkingScene(10, TWaveletFamily::Daubechies, 3, 3),
         "The signal has 10 samples, and level 3 was asked for: at order 3 (db3, 6 taps) the deepest level it "
         "allows is 2; level 3 needs at least 17 samples."},
        {"OtherFamily", tooShort, WorkingScene(10, TWaveletFamily::Coiflet, 1, 3),
         "The signal has 10 samples, and level 3 was asked for: at order 1 (coif1, 6 taps) the deepest level it "
         "allows is 2; level 3 needs at least 17 samples."},
        {"HaarNeedsOneSample", tooShort, WorkingScene(0, TWaveletFamily::Daubechies, 1, 9),
         "The signal has 0 samples, and level 9 was asked for: at order 1 (db1, 2 taps) it is too short for any "
         "level; level 9 needs at least 1 sample."},
        {"OrderOutsideItsFamily", badOrder, WorkingScene(100, TWaveletFamily::Symlet, 1, 3),
         "sym has the orders 2 to 10, and order 1 was asked for."},
        {"AnythingElseAtWork", Failure(kFloatingPointOverflow), WorkingScene(1, TWaveletFamily::Daubechies, 1, 1),
         "The signal has 1 sample; the work at order 1 (db1, 2 taps) and level 1 failed on it."},
        {"MemoryAtWork", std::bad_alloc(), WorkingScene(64, TWaveletFamily::Daubechies, 2, 2),
         "The signal has 64 samples; the work at order 2 (db2, 4 taps) and level 2 failed on it."},
        {"ReadingWithACause", Failure("Invalid filename", TFailureKind::File, "the folder does not exist"),
         ReadingScene("/no/such/x.txt"), "Reading the file '/no/such/x.txt' failed: the folder does not exist."},
        {"ReadingWithoutACause", Failure(kFloatingPointOverflow), ReadingScene("big.txt"),
         "Reading the file 'big.txt' failed."},
        {"WritingAFile", diskFull, WritingScene("/mnt/full/out.txt"),
         "Writing the file '/mnt/full/out.txt' failed: no space left on device."},
        {"WritingAPicture", diskFull, WritingScene("charts.png", true),
         "Writing the picture 'charts.png' failed: no space left on device."},
        {"WritingStandardOutput", Failure("I/O error 6", TFailureKind::File, "standard output is closed"),
         WritingScene(""), "Writing to standard output failed: standard output is closed."},
        {"NameBytesStayOnOneLine", diskFull, WritingScene("a\nb\xff.txt"),
         "Writing the file 'a\\x0ab\\xff.txt' failed: no space left on device."},
        {"UnevenTimesInTheWindow", Failure("F, line 5, column t: a step of 2", TFailureKind::UnevenTimes),
         ReadingScene("log.csv"),
         "Reading the file 'log.csv' failed. To read its samples anyway, load it with no time column; Sample "
         "Rate... gives them a rate."},
        {"UnevenTimesOnTheCommandLine", Failure("F, line 5, column t: a step of 2", TFailureKind::UnevenTimes),
         [] {
             TFailureScene scene = ReadingScene("log.csv");
             scene.OnCommandLine = true;
             return scene;
         }(),
         "Reading the file 'log.csv' failed. To read its samples anyway, leave out --time-column, or give --rate."},
        {"NothingToAdd", Failure("The sample rate must be ..."), TFailureScene(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureExplanation(c.Failure, c.Scene), c.Line) << c.Row;
}

// The count the line quotes is the engine's own rule: one sample fewer
// leaves the level out of reach.
// In an extension mode every level's length is floor((m + F - 1) / 2) of
// the one before, and a level past the first splits only an approximation
// of at least F samples: at db10 (F = 20) 37 samples give 28, 23, 21, 20, 19
// (five levels), and level 7 first splits at 83 samples (... 21, 20).
TEST(FailureExplanation, TheDeepestLevelLineTakesTheMode)
{
    const Failure tooShort(kSignalShorterThanFilter, TFailureKind::SignalTooShort);
    EXPECT_EQ(
        FailureExplanation(tooShort, WorkingScene(37, TWaveletFamily::Daubechies, 10, 7, TBoundaryMode::Symmetric)),
        "The signal has 37 samples, and level 7 was asked for: at order 10 (db10, 20 taps) in symmetric mode the "
        "deepest level it allows is 5; level 7 needs at least 83 samples.");
    EXPECT_EQ(FailureExplanation(tooShort, WorkingScene(0, TWaveletFamily::Daubechies, 2, 2, TBoundaryMode::Zero)),
              "The signal has 0 samples, and level 2 was asked for: at order 2 (db2, 4 taps) in zero mode it is too "
              "short for any level; level 2 needs at least 5 samples.");
    // Periodization's line is the one without a mode.
    EXPECT_EQ(
        FailureExplanation(tooShort, WorkingScene(10, TWaveletFamily::Daubechies, 3, 3, TBoundaryMode::Periodization)),
        FailureExplanation(tooShort, WorkingScene(10, TWaveletFamily::Daubechies, 3, 3)));
    const Failure overflow(kFloatingPointOverflow);
    EXPECT_EQ(FailureExplanation(overflow, WorkingScene(10, TWaveletFamily::Symlet, 3, 2, TBoundaryMode::Reflect)),
              "The signal has 10 samples; the work at order 3 (sym3, 6 taps) in reflect mode and level 2 failed on "
              "it.");
}

TEST(FailureExplanation, ShortestSignalIsTheEnginesLengthRule)
{
    for (const TWaveletFamily family : {TWaveletFamily::Daubechies, TWaveletFamily::Symlet, TWaveletFamily::Coiflet}) {
        const TOrderRange orders = OrderRange(family);
        for (std::int32_t order = orders.Min; order <= orders.Max; ++order) {
            const std::size_t taps = FilterFor(family, order).size();
            for (std::int32_t level = 1; level <= 9; ++level) {
                const std::uint64_t shortest = *ShortestSignalFor(taps, level);
                EXPECT_GE(DeepestLevel(shortest, family, order), level) << taps << " taps, level " << level;
                if (shortest > 0) {
                    EXPECT_LT(DeepestLevel(shortest - 1, family, order), level) << taps << " taps, level " << level;
                }
            }
        }
    }
    EXPECT_EQ(ShortestSignalFor(30, 60), std::nullopt);
    EXPECT_EQ(ShortestSignalFor(4, 62), (std::uint64_t{1} << 62) + 1);
}

TEST(TextStopText, SaysWhereAndWhyReadingStopped)
{
    EXPECT_EQ(TextStopText(TTextStop{6, false, "nan", 20}), "reading stopped at byte 6 of 20: 'nan' is not a number");
    EXPECT_EQ(TextStopText(TTextStop{3, true, "", 9}), "reading stopped at byte 3 of 9: the end-of-data mark 0x1A");
    // A pipe's size is never known; a token shows as printable text.
    EXPECT_EQ(TextStopText(TTextStop{0, false,
                                     "\xef\xbb\xbf"
                                     "1",
                                     -1}),
              "reading stopped at byte 0: '\\xEF\\xBB\\xBF1' is not a number");
}

}  // namespace
