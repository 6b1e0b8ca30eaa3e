/*
 * Turns option texts into values and values back into texts. The readers take the whole text or
 * give nothing: a part that does not parse, or anything left over after a number, is refused
 * instead of ignored. Ranges are left to the caller except in ListedLevels, which needs the level
 * to size its list. The rule words go both ways through one table, kRuleWords, so that the reader
 * and the writer cannot drift apart.
 */
#include "command/CommandWords.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

std::optional<std::int32_t> WholeNumber(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading '+', so one is stepped over first; "+" alone then leaves no
    // digits and fails. Text after the number, as in "3x", stops ptr short of end.
    const auto [ptr, error] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<std::vector<bool>> ListedLevels(const std::string& text, std::int32_t level)
{
    std::vector<bool> kept(static_cast<std::size_t>(std::max(level, 0)), false);
    std::size_t start = 0;
    // The <= lets an empty last entry be read and refused: in "1," start reaches 2, the size, and
    // the entry there is "". An empty text fails the same way in the first round.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::optional<std::int32_t> k = WholeNumber(text.substr(start, comma - start));
        if (!k || *k < 1 || *k > level)
            return std::nullopt;
        kept[static_cast<std::size_t>(*k - 1)] = true;
        start = comma + 1;
    }
    // For "1,3" at level 5 the entries are 1,0,1,0,0 and the trim leaves 1,0,1.
    while (!kept.empty() && !kept.back())
        kept.pop_back();
    return kept;
}

std::string KeptLevelList(const std::vector<bool>& kept)
{
    std::string list;
    for (std::size_t k = 1; k <= kept.size(); ++k) {
        if (!kept[k - 1])
            continue;
        if (!list.empty())
            list += ',';
        list += std::to_string(k);
    }
    return list;
}

std::string ShortestNumber(double value)
{
    // Room for 33 characters; the longest shortest form of a double, such as
    // -1.7976931348623157e+308, takes 24.
    char text[std::numeric_limits<double>::max_digits10 + 16];
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, error == std::errc() ? end : text);
}

std::optional<std::pair<std::int32_t, std::int32_t>> ChartSizeOf(const std::string& text)
{
    // The first x splits the text, so in "800x200x3" the second side is "200x3", which fails on
    // its leftover.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    const auto side = [](const std::string& digits) -> std::optional<std::int32_t> {
        std::int32_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, error] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || error != std::errc() || ptr != end)
            return std::nullopt;
        return value;
    };
    const std::optional<std::int32_t> width = side(text.substr(0, x));
    const std::optional<std::int32_t> height = side(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

std::optional<double> DecimalNumber(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::string ModeWordList()
{
    std::string list;
    const std::size_t count = std::size(kBoundaryModes);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            list += i + 1 == count ? " or " : ", ";
        list += ModeWord(kBoundaryModes[i]);
    }
    return list;
}

namespace {

struct TRuleWord {
    TThresholdRule Rule;
    const char* Word;
};

// Value is left out: it is written as its number.
constexpr TRuleWord kRuleWords[] = {
    {TThresholdRule::Universal, "universal"},
    {TThresholdRule::BayesShrink, "bayes"},
    {TThresholdRule::Minimax, "minimax"},
    {TThresholdRule::Sure, "sure"},
    {TThresholdRule::Fdr, "fdr"},
    {TThresholdRule::NeighCoeff, "neighcoeff"},
    {TThresholdRule::BlockJs, "blockjs"},
    {TThresholdRule::EmpiricalBayes, "ebayes"},
    {TThresholdRule::Wiener, "wiener"},
};

// The words joined by ", ", the last by `last`.
std::string WordList(bool ownShrinkageOnly, const char* last)
{
    // Collected before joining because the last separator depends on how many words the filter
    // lets through.
    std::vector<const char*> words;
    for (const TRuleWord& entry : kRuleWords)
        if (!ownShrinkageOnly || HasOwnShrinkage(entry.Rule))
            words.push_back(entry.Word);
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            list += i + 1 == words.size() ? last : ", ";
        list += words[i];
    }
    return list;
}

}  // namespace

const char* RuleWord(TThresholdRule rule)
{
    for (const TRuleWord& entry : kRuleWords)
        if (entry.Rule == rule)
            return entry.Word;
    // RequestProblem tells an unknown rule by this empty word, after setting Value apart.
    return "";
}

std::optional<TThresholdRule> RuleFromWord(const std::string& word)
{
    for (const TRuleWord& entry : kRuleWords)
        if (word == entry.Word)
            return entry.Rule;
    return std::nullopt;
}

std::string RuleWordList()
{
    // The last separator is a comma too, since the messages go on with " or a positive number".
    return WordList(false, ", ");
}

std::string OwnShrinkageRuleWordList()
{
    return WordList(true, " or ");
}

const char* NoiseWord(TNoiseEstimate noise)
{
    return noise == TNoiseEstimate::EachLevel ? "each" : "finest";
}

std::optional<TNoiseEstimate> NoiseFromWord(const std::string& word)
{
    if (word == "finest")
        return TNoiseEstimate::Finest;
    if (word == "each")
        return TNoiseEstimate::EachLevel;
    return std::nullopt;
}
