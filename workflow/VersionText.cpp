/*
 * Turns a rebuilt version into two display strings: the choices that made it, and its figures.
 * VersionText builds its line from left to right, taking the rule's words from RuleText and lists
 * of levels from KeptLevelsText. VersionFiguresText only formats numbers. Both functions leave the
 * version unchanged, and the doubles they show go through Written, so an infinity looks the same
 * everywhere.
 */
#include "workflow/VersionText.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "workflow/DetailChoiceText.h"

namespace {

// A precision of 0 selects the shortest text that reads back as the same double; format is then
// ignored.
std::string Written(double value, std::chars_format format, int precision)
{
    // Handled first because to_chars would write "inf".
    if (std::isinf(value))
        return value > 0 ? "∞" : "-∞";
    // The shortest form of a double takes at most 24 characters and four digits take fewer, so
    // written.ec is not examined. A caller asking for a much higher precision would need a larger
    // buffer.
    char text[32];
    const auto written = precision > 0 ? std::to_chars(text, text + sizeof text, value, format, precision)
                                       : std::to_chars(text, text + sizeof text, value);
    // to_chars adds no terminating zero, so the end pointer sets the length.
    return std::string(text, written.ptr);
}

std::string FourDigits(double value)
{
    return Written(value, std::chars_format::general, 4);
}

std::string Shortest(double value)
{
    return Written(value, std::chars_format::general, 0);
}

// "detail 2", "details 1 and 3", "details 1, 2 and 4"; "no details".
std::string KeptLevelsText(const TDetailChoice& choice, std::size_t levels)
{
    std::vector<std::size_t> kept;
    for (std::size_t k = 1; k <= levels; ++k)
        if (choice.KeepsLevel(k))
            kept.push_back(k);
    if (kept.empty())
        return "no details";
    std::string text = kept.size() == 1 ? "detail " : "details ";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // With levels 1, 2 and 4 kept, i = 1 adds a comma and i = 2, the last, adds "and".
        if (i > 0)
            text += i + 1 == kept.size() ? " and " : ", ";
        text += std::to_string(kept[i]);
    }
    return text;
}

// The order of the tests matters: Wiener must name its second wavelet, and rules with their own
// shrinkage must return before the hard or soft word is chosen.
std::string RuleText(const TDetailChoice& choice)
{
    if (choice.Rule == TThresholdRule::Wiener)
        return "Wiener (" + std::string(FamilyWord(choice.WienerFamily)) + std::to_string(choice.WienerOrder) + ")";
    if (HasOwnShrinkage(choice.Rule))
        return RuleName(choice.Rule);
    const std::string kind = choice.Threshold == TThresholdKind::Soft ? "soft " : "hard ";
    if (choice.Rule == TThresholdRule::Value)
        return kind + "t = " + Shortest(choice.Value);
    if (choice.Rule == TThresholdRule::Fdr)
        return kind + "FDR q = " + Shortest(choice.FdrQ);
    return kind + RuleName(choice.Rule);
}

}  // namespace

std::string VersionText(const TRebuiltVersion& version, std::size_t signalLength)
{
    const TDetailChoice& choice = version.Choice;
    const auto levels = static_cast<std::size_t>(version.Level);
    std::string text =
        FamilyWord(version.Family) + std::to_string(version.Order) + ", level " + std::to_string(version.Level);
    if (version.Mode != TBoundaryMode::Periodization)
        text += std::string(", ") + ModeWord(version.Mode);
    text += ": ";
    if (choice.Kept == TKeptDetails::None) {
        text += "approximation alone";
    } else if (!choice.Denoises()) {
        text += choice.Kept == TKeptDetails::All ? "all details" : KeptLevelsText(choice, levels);
    } else {
        text += RuleText(choice);
        if (choice.Kept == TKeptDetails::Levels)
            text += " on " + KeptLevelsText(choice, levels);
        // A Value rule's threshold is the typed number, so no noise estimate is mentioned for it.
        if (choice.Noise == TNoiseEstimate::EachLevel && choice.Rule != TThresholdRule::Value)
            text += ", noise each level";
    }
    const std::size_t shifts = ShiftCount(choice, signalLength, levels, version.Mode);
    // The all-shifts choice is always spelled out, while a plain count appears only above 1.
    if (choice.Shifts == kAllShifts)
        text += ", all " + std::to_string(shifts) + " shifts";
    else if (shifts > 1)
        text += ", " + std::to_string(shifts) + " shifts";
    return text;
}

std::string VersionFiguresText(const TRebuiltVersion& version)
{
    std::string text = "residual RMS " + FourDigits(version.ResidualRms);
    if (version.Score)
        text += "; RMSE " + FourDigits(version.Score->Rmse) + ", SNR " + FourDigits(version.Score->SnrDb) + " dB";
    return text;
}
