#pragma once

// How a request's values read as the words of a command line and are
// written back as them. The parser reads with these, the check of a request
// names the values in them, and the command text writes them, so that a word
// the text writes is one the parser reads to the same value.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"

// A whole number as --order, --level and --shifts take it: decimal digits
// with an optional '+', within the int32 range; nothing otherwise. The range
// of the option is its rule's (RequestCheck.h).
std::optional<std::int32_t> WholeNumber(const std::string& text);

// A --keep list such as "1,3" for an analysis of `level` levels: the kept
// levels, entry k - 1 for level k, up to the last one listed (levels past
// it change nothing); nothing when an entry is not a whole number from 1
// to `level`. Each entry is checked before it marks anything, so no value
// sizes the list.
std::optional<std::vector<bool>> ListedLevels(const std::string& text, std::int32_t level);

// The kept levels as a --keep list ("1,3"); "" when none is kept.
std::string KeptLevelList(const std::vector<bool>& kept);

// The shortest decimal that from_chars reads back to the same double.
std::string ShortestNumber(double value);

// A --size such as "800x200" (or "800X200"): the width and the height as
// written, each decimal digits with an optional '-' (no '+'); nothing
// otherwise. The sides' range is the rule's.
std::optional<std::pair<std::int32_t, std::int32_t>> ChartSizeOf(const std::string& text);

// A decimal number as --rate takes it (from_chars' general form, which
// reads "inf" and "nan" too); nothing otherwise.
std::optional<double> DecimalNumber(const std::string& text);

// The words --mode takes, every mode's ModeWord in the order of
// kBoundaryModes, as a message lists them: "periodization, symmetric, ...,
// antisymmetric or antireflect".
std::string ModeWordList();

// The words --rule takes for the rules that are not a typed value, in the
// order of TThresholdRule: universal, bayes, minimax, sure, fdr, neighcoeff,
// blockjs, ebayes and wiener. RuleWord gives "" for Value (its word is the
// number) and for a rule that is none; RuleFromWord reads a word only as
// RuleWord writes it.
const char* RuleWord(TThresholdRule rule);
std::optional<TThresholdRule> RuleFromWord(const std::string& word);
// Every rule's word, as a message lists them before " or a positive
// number": "universal, bayes, ..., ebayes, wiener".
std::string RuleWordList();
// The words of the own-shrinkage rules alone: "neighcoeff, blockjs, ebayes or
// wiener".
std::string OwnShrinkageRuleWordList();

// The words --noise takes: "finest" (Finest) and "each" (EachLevel).
const char* NoiseWord(TNoiseEstimate noise);
std::optional<TNoiseEstimate> NoiseFromWord(const std::string& word);
