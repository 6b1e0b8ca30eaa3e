#pragma once

// The rebuilt signals of one analysis, kept side by side so that choices of
// details can be compared: each Synthesize adds a version, which holds its
// own rebuilt signal (shared, read-only: nobody writes it, a display may hold
// it), what made it and how far it is from the signal and, once a clean
// reference is loaded, from the reference.
//
// The versions are kept in the order they were made, the latest last. At most
// kMostVersions: each takes as much memory as the signal (80 MB at 10^7
// samples), so a ninth drops the oldest. One version is selected, the one
// that Save, the residual, the thresholds and a copied command take: each new
// version is selected; after a removal, the latest left.
//
// Colours: a version is given a slot on arrival, the lowest that no other
// version holds, and keeps it for life; its line takes the slot's colour once
// it is no longer the latest (the latest is drawn as the one rebuilt line has
// always been). With at most kMostVersions versions there is always a slot.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/SharedVector.h"
#include "common/TVector.h"
#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"

inline constexpr std::size_t kMostVersions = 8;

// A version against the clean reference: RmsDifference(version, reference)
// and SignalToNoiseDb(reference, version).
struct TVersionScore {
    double Rmse = 0;
    double SnrDb = 0;
};

struct TRebuiltVersion {
    // 1 for the analysis' first version, counting on through the ones dropped
    // or removed, so a number names one version for good.
    std::uint32_t Number = 0;
    // The choice as it applied to the analysis (TAnalysisWorkflow::DetailChoice).
    TDetailChoice Choice;
    TWaveletFamily Family = TWaveletFamily::Daubechies;
    std::int32_t Order = 0;
    std::int32_t Level = 0;  // the analysis' level count
    TBoundaryMode Mode = TBoundaryMode::Periodization;
    TSharedVector Rebuilt;
    std::vector<double> Thresholds;  // as DetailThresholds, NaN where none
    std::string Shifts;              // ShiftsSummary of the synthesis
    double ResidualRms = 0;          // RmsDifference(signal, Rebuilt)
    std::optional<TVersionScore> Score;
    std::size_t ColourSlot = 0;  // 0 .. kMostVersions - 1
    bool Shown = true;
};

// sqrt(mean((a[i] - b[i])^2)) over the shorter of the two, in double: each
// difference rounded once, as ResidualOf's; the squares are summed scaled by
// the largest |difference| (and the root scaled back), so that no square
// leaves the double range on the way. Where a difference overflows, the
// result is infinity; 0 for no samples; never NaN for numbers.
double RmsDifference(const TVector& a, const TVector& b);

// 10 log10(sum reference^2 / sum (version - reference)^2) in dB, each sum
// formed as RmsDifference forms its own (scaled, so neither overflows on the
// way), over the shorter of the two. Infinity when the version equals the
// reference (the reference zero included); minus infinity when it differs
// from a reference of zeros or a difference overflows. Never NaN for numbers.
double SignalToNoiseDb(const TVector& reference, const TVector& version);

class TRebuiltVersions {
public:
    TRebuiltVersions();

    // Adds `version`, selected, numbered and given its colour slot. With
    // kMostVersions already kept, the oldest goes first: its number is
    // returned. Fails only for want of memory for the list, before any change.
    std::optional<std::uint32_t> Add(TRebuiltVersion version);
    // Every version goes; numbering starts again at 1.
    void Clear();
    // The latest left is selected. Does nothing while none is kept.
    void RemoveSelected();
    // Out-of-range indices are ignored.
    void Select(std::size_t index);
    void SetShown(std::size_t index, bool shown);
    // Each version's score against `reference`, or none for none.
    void Score(const TVector* reference);

    const std::vector<TRebuiltVersion>& All() const { return Versions; }
    bool Empty() const { return Versions.empty(); }
    // The selected one's index; 0 while none is kept.
    std::size_t SelectedIndex() const { return Selected; }
    // The selected one; null while none is kept.
    const TRebuiltVersion* SelectedVersion() const;

private:
    std::vector<TRebuiltVersion> Versions;
    std::size_t Selected = 0;
    std::uint32_t NextNumber = 1;
};
