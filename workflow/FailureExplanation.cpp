/*
 * Builds the line that explains a failure from the exception and a scene, the record of what was
 * being done and with which figures. A caller fills the scene with one of the builders, then
 * FailureExplanation picks the wording by the scene's step: file work names the file and the
 * cause, signal work gives the order, level and length. For a signal that is too short, the text
 * also works out how many samples would have been enough. That number comes from a closed formula
 * in periodization and from a search in the other modes.
 */
#include "workflow/FailureExplanation.h"

#include "common/Failure.h"
#include "signal_io/MessageQuoted.h"
#include "workflow/SignalSourceText.h"

namespace {

std::string Samples(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " sample" : " samples");
}

// "order 3 (db3, 6 taps)": the order as asked, and the filter it names, so
// that the numbers of the sentence can be checked by hand.
std::string OrderText(TWaveletFamily family, std::int32_t order)
{
    const std::string asked = "order " + std::to_string(order);
    const TOrderRange range = OrderRange(family);
    // Only an order within the family's range has its filter looked up for the tap count; another
    // is given as the bare number.
    if (order < range.Min || order > range.Max)
        return asked;
    return asked + " (" + FamilyWord(family) + std::to_string(order) + ", " +
           std::to_string(FilterFor(family, order).size()) + " taps)";
}

// " in symmetric mode" after the order in an extension mode; nothing in
// periodization, the lines' wording before the modes.
std::string ModeText(TBoundaryMode mode)
{
    return mode == TBoundaryMode::Periodization ? std::string() : std::string(" in ") + ModeWord(mode) + " mode";
}

// The fewest samples that DeepestLevel in an extension mode lets split into
// `level` levels: it allows more levels to longer signals, so a search by
// halves finds the edge. Nothing when even 2^62 samples do not reach it.
std::optional<std::uint64_t> ShortestSignalInMode(const TFailureScene& scene)
{
    if (scene.Mode == TBoundaryMode::Periodization)
        return ::ShortestSignalFor(FilterFor(scene.Family, scene.Order).size(), scene.Level);
    // The search is valid only while this test, once true for some length, stays true for every
    // longer one.
    const auto reaches = [&](std::uint64_t length) {
        return DeepestLevel(static_cast<std::size_t>(length), scene.Family, scene.Order, scene.Mode) >= scene.Level;
    };
    // The upper bound must be known to reach the level before the search starts, since the loop
    // relies on it and would otherwise return a length that does not.
    std::uint64_t high = std::uint64_t{1} << 62;
    if (!reaches(high))
        return std::nullopt;
    std::uint64_t low = 0;  // reaches(low) is false, or low is 0
    // Each turn halves the gap and keeps high as a length that reaches the level, so about 62
    // turns are enough. With the edge at 17 it ends at low 16 and high 17, and high is the answer.
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        (reaches(middle) ? high : low) = middle;
    }
    return high;
}

std::string TooShortText(const TFailureScene& scene)
{
    const std::int32_t deepest = DeepestLevel(scene.SignalLength, scene.Family, scene.Order, scene.Mode);
    std::string text = "The signal has " + Samples(scene.SignalLength) + ", and level " + std::to_string(scene.Level) +
                       " was asked for: at " + OrderText(scene.Family, scene.Order) + ModeText(scene.Mode) +
                       (deepest == 0 ? " it is too short for any level"
                                     : " the deepest level it allows is " + std::to_string(deepest));
    // The deepest level above and this count have to follow the same length rule for the mode, or
    // the two halves of the sentence would contradict each other.
    const std::optional<std::uint64_t> needed = ShortestSignalInMode(scene);
    text += "; level " + std::to_string(scene.Level) + " needs " +
            (needed ? "at least " + std::to_string(*needed) + (*needed == 1 ? " sample" : " samples")
                    : std::string("more samples than any signal has"));
    return text + ".";
}

std::string WorkingText(const Failure* failure, const TFailureScene& scene)
{
    const TOrderRange range = OrderRange(scene.Family);
    const bool orderInRange = scene.Order >= range.Min && scene.Order <= range.Max;
    // failure is null when the exception is not a Failure; it then counts as General and gets the
    // plain sentence, unless the order is out of range.
    const TFailureKind kind = failure != nullptr ? failure->Kind() : TFailureKind::General;
    std::string text;
    // The order is judged first, whatever the kind says, because the other two sentences describe
    // the filter that the order names.
    if (kind == TFailureKind::InvalidOrder || !orderInRange) {
        text = std::string(FamilyWord(scene.Family)) + " has the orders " + std::to_string(range.Min) + " to " +
               std::to_string(range.Max) + ", and order " + std::to_string(scene.Order) + " was asked for.";
    } else if (kind == TFailureKind::SignalTooShort && scene.Level >= 1) {
        text = TooShortText(scene);
    } else {
        text = "The signal has " + Samples(scene.SignalLength) + "; the work at " +
               OrderText(scene.Family, scene.Order) + ModeText(scene.Mode) + " and level " +
               std::to_string(scene.Level) + " failed on it.";
    }
    if (scene.ReadStop) {
        std::string stop = TextStopText(*scene.ReadStop);
        // This overwrites a character instead of adding one, so it depends on TextStopText
        // starting with the word "reading"; a change to that opening must be matched here.
        stop[0] = 'R';  // the sentence's first word
        text += " " + stop + ".";
        // The hint is added only if no sample was read and the stop was not at an end mark.
        if (scene.SignalLength == 0 && !scene.ReadStop->EndMark)
            text += " " + TableHintText(scene.OnCommandLine);
    }
    return text;
}

std::string FileText(const Failure* failure, const TFailureScene& scene)
{
    std::string text;
    // Reading is tested before the empty name, because an empty name means standard output only
    // when writing.
    if (scene.Step == TFailureScene::TStep::Reading)
        text = "Reading the file " + MessageQuoted(scene.File) + " failed";
    else if (scene.File.empty())
        text = "Writing to standard output failed";
    else
        text = std::string(scene.Picture ? "Writing the picture " : "Writing the file ") + MessageQuoted(scene.File) +
               " failed";
    // Only a Failure carries a cause. Without one the colon is left out as well, and the sentence
    // ends after "failed".
    const std::string cause = failure != nullptr ? failure->Cause() : "";
    text += (cause.empty() ? "" : ": " + cause) + ".";
    // Samples whose times no one rate fits can still be read, without the times.
    if (failure != nullptr && failure->Kind() == TFailureKind::UnevenTimes)
        text += scene.OnCommandLine ? " To read its samples anyway, leave out --time-column, or give --rate."
                                    : " To read its samples anyway, load it with no time column; Sample Rate... "
                                      "gives them a rate.";
    return text;
}

}  // namespace

TFailureScene ReadingScene(const std::string& file)
{
    TFailureScene scene;
    scene.Step = TFailureScene::TStep::Reading;
    scene.File = file;
    return scene;
}

TFailureScene WorkingScene(std::size_t signalLength, TWaveletFamily family, std::int32_t order, std::int32_t level,
                           const std::optional<TTextStop>& readStop)
{
    // Mode is left at its default, periodization; the overload with a mode sets it afterwards.
    TFailureScene scene;
    scene.Step = TFailureScene::TStep::Working;
    scene.SignalLength = signalLength;
    scene.Family = family;
    scene.Order = order;
    scene.Level = level;
    scene.ReadStop = readStop;
    return scene;
}

TFailureScene WorkingScene(std::size_t signalLength, TWaveletFamily family, std::int32_t order, std::int32_t level,
                           TBoundaryMode mode, const std::optional<TTextStop>& readStop)
{
    // Passing the read stop as fifth argument selects the overload without a mode, so this does
    // not call itself.
    TFailureScene scene = WorkingScene(signalLength, family, order, level, readStop);
    scene.Mode = mode;
    return scene;
}

TFailureScene WritingScene(const std::string& file, bool picture)
{
    TFailureScene scene;
    scene.Step = TFailureScene::TStep::Writing;
    scene.File = file;
    scene.Picture = picture;
    return scene;
}

std::string FailureExplanation(const std::exception& failure, const TFailureScene& scene)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // and both text functions accept that null.
    const auto* known = dynamic_cast<const Failure*>(&failure);
    switch (scene.Step) {
    case TFailureScene::TStep::Other:
        return {};
    case TFailureScene::TStep::Working:
        return WorkingText(known, scene);
    case TFailureScene::TStep::Reading:
    case TFailureScene::TStep::Writing:
        return FileText(known, scene);
    }
    return {};
}

std::optional<std::uint64_t> ShortestSignalFor(std::size_t taps, std::int32_t level)
{
    // No level asked for means no samples needed; it also keeps level - 1 below from turning
    // negative and becoming a huge shift.
    if (level < 1)
        return 0;
    // Catches small filters before taps - 2, which is unsigned and would wrap for fewer than two
    // taps.
    if (taps <= 2)
        return 1;
    // Each level halves the length, rounding up (odd lengths are padded), and
    // the last one needs taps - 1 samples, which padding makes taps.
    const std::uint64_t last = taps - 2;
    const auto shift = static_cast<unsigned>(level - 1);
    // Tests for overflow without overflowing: the shift is checked first so that 63 - shift stays
    // positive. With last = 4, a shift of 60 passes, as 4 is at most 7, while 61 fails, as 4 is
    // more than 3.
    if (shift >= 63 || last > (std::uint64_t{1} << (63 - shift)) - 1)
        return std::nullopt;
    // Six taps at level 3 give last = 4 and shift = 2, so 4 * 4 + 1 = 17. Halving and rounding up
    // gives 17, 9, 5, and 5 is the taps - 1 that the last level needs; 16 would end at 4.
    return (last << shift) + 1;
}
