#pragma once

// The state of one analysis and the rules of its actions, apart from any
// window: what Load, Analyze, Synthesize, a change of the parameters and Save
// clear, enable and keep.
//
// The workflow holds the loaded `Signal`, the last analysis `Decomposition`
// and the rebuilt `Restored`, which its display may share read-only, and
// tells the display what to show or take away, in the order the rules give,
// through TWorkflowDisplay. What an analysis or a rebuilt signal shows is
// formed here, whole, before the display is called (TAnalysisView,
// TRebuiltView): the display draws it and asks for nothing while the action
// runs. Each action runs to its end; a failure leaves the action as the
// engine's or the file code's Failure after the action's closing steps
// (buttons restored), with the state described at the action. A display call
// that fails (out of memory while showing) fails its action the same way:
// what the action was showing goes again, so the display never keeps half of
// it.
//
// States and what each action leaves (buttons Analyze / Synthesize):
//
//   after                  Analyze   Synthesize  charts                       Save writes
//   start                  off       off         none                         nothing
//   Load begun/cancelled   off       off         none                         nothing
//   Load completed         on        off         signal, filling the area     nothing
//   Load failed            off       off         none                         nothing
//   Analyze succeeded      on        on          signal on top, analysis      nothing
//   Analyze failed         on        off         signal only, as it was       nothing
//   Synthesize succeeded   on        off         as analyzed, rebuilt lines   the selected version
//   Synthesize failed      on        off         as before it                 as before it
//   parameters changed     as was    off         signal only, as it was       nothing
//   details choice changed as was    on if analyzed, as was                   as was
//   Save                   as was    as was      as was                       as was
//
// Each Synthesize adds a version (RebuiltVersions.h) beside those already
// made of the analysis on show; a change of the details choice keeps them
// and lets Synthesize make another. Load, Analyze and a change of the
// parameters take them all away with the analysis. The selected version is
// "the rebuilt signal" for everything that takes one: Restored(), Save, the
// residual, the thresholds and the kept parts. A clean reference signal, once
// loaded, scores every version; it goes only with the signal (Load).
//
// A view the display has on (TShownViews) that cannot be made (out of
// memory) does not undo its action: the analysis shows as coefficients or
// the rebuilt signal without its kept parts, with the state "succeeded", and
// the action then fails with that failure. The residual is no such view: the
// synthesis that cannot make it fails whole.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/SharedVector.h"
#include "common/TVector.h"
#include "signal_io/SignalFiles.h"
#include "wavelet/WavUtils.h"
#include "workflow/Components.h"
#include "workflow/DenoiserView.h"
#include "workflow/Denoising.h"
#include "workflow/LevelEnergy.h"
#include "workflow/RebuiltVersions.h"

struct TWorkflowButtons {
    bool Analyze = false;
    bool Synthesize = false;
    friend bool operator==(const TWorkflowButtons&, const TWorkflowButtons&) = default;
};

// Where the signal's chart stands: none, filling the chart area (after a
// load), or at the top, above the analysis (from the first analysis on until
// the next load).
enum class TSignalChartPlace { None, Filling, Top };

// The views beside the coefficients that the display has on, which the
// workflow makes for each analysis and rebuilt signal it hands over.
struct TShownViews {
    bool Components = false;  // the level charts draw each level's component
    bool Residual = false;    // a chart of the signal less the rebuilt signal
    // With Components: the components are the undecimated ones
    // (UndecimatedComponents of the signal in the analysis' family, order,
    // levels and mode), which no synthesis' kept parts belong to.
    bool UndecimatedComponents = false;
};

// What an analysis shows, formed whole before the display is called. The
// vectors are the workflow's own, shared read-only.
struct TAnalysisView {
    TSharedVector Signal;
    TSharedVector Approximation;
    std::vector<TSharedVector> Details;  // level 1 first
    TWaveletFamily Family = TWaveletFamily::Daubechies;
    TBoundaryMode Mode = TBoundaryMode::Periodization;
    std::int32_t Order = 0;
    std::vector<TEnergyShare> Shares;  // EnergyShares of the analysis
    double ChartSampleRate = 0;        // as ChartSampleRate()
    // With the components view on: the analysis' components, undecimated
    // where the views say so (as SharedComponents). Null with the view off,
    // or when they could not be
    // made (ComponentsFailed): the levels then show as coefficients, and the
    // failure ends Analyze once the analysis shows.
    TSharedComponents Components;
    bool ComponentsFailed = false;
};

// One line of the versions' list and of the signal chart.
struct TVersionRow {
    std::uint32_t Number = 0;
    std::string Words;    // VersionText
    std::string Figures;  // VersionFiguresText
    TSharedVector Rebuilt;
    std::size_t ColourSlot = 0;
    bool Latest = false;
    bool Shown = true;
};

// The versions as the list and the signal chart show them, oldest first.
struct TVersionsView {
    std::vector<TVersionRow> Rows;
    std::size_t Selected = 0;  // index into Rows
};

// What a rebuilt signal shows, formed whole before the display is called:
// the selected version's parts, and every version's line.
struct TRebuiltView {
    TVersionsView Versions;
    // Set when this Synthesize dropped the oldest version to keep at most
    // kMostVersions: "Version 1 removed: at most 8 versions are kept".
    std::string Notice;
    TSharedVector Rebuilt;
    TSharedVector Residual;  // with the residual view on; else null
    // With the components view on and the analysis drawn as components: what
    // the synthesis kept of each level's component (as SharedKeptComponents;
    // none when it thresholded nothing, and none beside undecimated
    // components, which are not what it kept parts of). None either when they could not be
    // made (KeptComponentsFailed): the rebuilt signal shows without them, and
    // the failure ends Synthesize once it shows.
    std::vector<TSharedVector> KeptComponents;
    bool KeptComponentsFailed = false;
    std::vector<double> Thresholds;  // as Thresholds()
    std::vector<TLevelMark> Marks;   // ThresholdMarks of the synthesis
    std::string Shifts;              // ShiftsSummary of the synthesis
};

// What the workflow asks of its display. Each call comes after the state it
// reports has been set.
class TWorkflowDisplay {
public:
    virtual ~TWorkflowDisplay() = default;
    virtual void ButtonsChanged(TWorkflowButtons buttons) = 0;
    // The detail charts (level 1 first), the approximation chart and the
    // rebuilt line go, in that order. Also called when there is nothing to clear.
    virtual void AnalysisCleared() = 0;
    // The signal's chart goes.
    virtual void SignalCleared() = 0;
    // The loaded signal is shown in a chart filling the area, titled `fileName`.
    virtual void SignalShown(const std::string& fileName) = 0;
    // The signal's chart moves to the top; the approximation and one chart
    // per detail level follow, with the energy shares beside them.
    virtual void AnalysisShown(const TAnalysisView& view) = 0;
    // The versions are drawn over the signal, listed, and the selected one's
    // residual, thresholds and kept parts shown, in place of those shown.
    virtual void RebuiltShown(const TRebuiltView& view) = 0;
    // Only the versions' lines and the list changed (a line shown or hidden,
    // the reference's scores); a display that shows neither ignores it.
    virtual void VersionsChanged(const TVersionsView&) {}
    // Every version's line and the list go, and with them the residual, the
    // thresholds and the kept parts (the last version was removed).
    virtual void RebuiltCleared() = 0;
};

class TAnalysisWorkflow {
public:
    explicit TAnalysisWorkflow(TWorkflowDisplay& display) : Display(display) {}

    // Load, first step: everything goes and Analyze is disabled, whether or
    // not a file follows.
    void BeginLoad();
    // Load, second step: `read` appends the file's numbers to the signal it
    // is given (empty) and tells where they came from (ReadSignal's answer).
    // On success Analyze is enabled, the source kept with the signal and the
    // signal shown; a failure leaves the window cleared and passes on.
    // `choice` is what the load asked of the file (ReadSignal's), kept with
    // the source so that a command can ask the same.
    void Load(const std::string& fileName, const std::function<TSignalSource(const std::string&, TVector&)>& read,
              const TReadChoice& choice = {});

    // The views the display has on, which Analyze and Synthesize make for it
    // from then on; none at start.
    void SetShownViews(const TShownViews& views) { Views = views; }

    // Decomposes the signal into a scratch record that replaces the analysis
    // only on success. `order` and `level` are passed to the engine as they
    // are (out-of-range values fail there), with the filters of `family` in
    // the boundary `mode`; the record keeps both (Decomposition().Family and
    // .Mode), and every rebuild of it takes them. The display gets the
    // analysis with its energy shares and, with that view on, its components.
    // Components that cannot be made fail Analyze after the analysis shows
    // (HasAnalysis() stays true); any other failure leaves no analysis.
    void Analyze(std::int32_t order, std::int32_t level, TWaveletFamily family = TWaveletFamily::Daubechies,
                 TBoundaryMode mode = TBoundaryMode::Periodization);

    // Rebuilds the signal from the analysis as `DetailChoice` says (by
    // default the approximation alone), leaving the analysis as Analyze made
    // it, and adds it as a new version, selected (dropping the oldest beyond
    // kMostVersions). Synthesize stays disabled afterwards until a new
    // analysis or another choice of details. The display gets every version
    // and the new one's thresholds and the views it has on; kept parts of the
    // components that cannot be made fail Synthesize after the version shows
    // (it stays); any other failure (out of memory for the rebuilt signal or
    // its residual) leaves the versions as they were.
    void Synthesize();

    // The versions of the analysis on show, oldest first.
    const TRebuiltVersions& Versions() const { return RebuiltVersions; }
    // The version at `index` becomes the selected one, and the display shows
    // its parts. Out-of-range indices and the selected one change nothing.
    // Fails as Synthesize's display does, leaving the selection as it was.
    void SelectVersion(std::size_t index);
    // The line of the version at `index` shows or not.
    void ShowVersion(std::size_t index, bool shown);
    // The selected version goes, and the latest left is selected; with none
    // left the state is as after Analyze (Synthesize on, Save writes nothing).
    void DeleteSelectedVersion();

    // Reads a clean version of the signal (`read` as for Load) to score the
    // versions against (RMSE and SNR). Refused before any change, with both
    // lengths, when its length is not the signal's; refused with no signal
    // loaded. A failure leaves the reference there was.
    void LoadReference(const std::string& fileName,
                       const std::function<TSignalSource(const std::string&, TVector&)>& read);
    bool HasReference() const { return Reference != nullptr; }
    // The name the reference was read from; empty while there is none.
    const std::string& ReferenceName() const { return LoadedReferenceName; }

    // The family, the mode, the order or the level changed: the analysis and
    // the rebuilt signal go.
    void ParametersChanged();

    // The choice of details for Synthesize; changing it enables Synthesize
    // again when an analysis is on show (the versions stay).
    void SetDetailChoice(const TDetailChoice& choice);
    // The choice as last set, whatever the analysis: levels it keeps beyond
    // the analysis on show still count for a deeper analysis later.
    const TDetailChoice& ChosenDetails() const { return Choice; }
    // The choice as it applies to the analysis on show, the one Synthesize
    // uses and a command reproducing the window states: its kept levels end
    // at the analysis' level (KeptLevels no longer than the level count), so
    // a level the analysis does not have is kept nowhere. Without an
    // analysis, the choice as set.
    TDetailChoice DetailChoice() const;

    // Writes the selected version (empty when there is none) through `write`,
    // handing it SampleRate() so an audio file plays at the loaded speed.
    void Save(const std::string& fileName,
              const std::function<void(const std::string&, const TVector&, int sampleRate)>& write) const;

    // Writes the CSV of the analysis on show (WriteCoefficientTable, the table
    // of `wavelet-cli decompose`): the coefficients as Analyze made them,
    // which no synthesis changes. Fails with "No analysis to export" when none
    // shows, before writing.
    void WriteCoefficients(bool aligned, const TTextSink& sink) const;

    // Everything goes, as on closing.
    void ClearAll();

    // The name the signal was loaded from; empty while none is loaded.
    const std::string& FileName() const { return LoadedName; }
    // Where the signal came from: no audio info for a text file and while
    // none is loaded.
    const TSignalSource& Source() const { return LoadedSource; }
    // What the load of the signal asked of its file; the default while none
    // is loaded.
    const TReadChoice& ReadChoice() const { return LoadedChoice; }
    // The rate a save writes audio at: SaveSampleRate of the loaded source.
    int SampleRate() const;
    const TVector& Signal() const { return *SignalSamples; }
    const TDecomposition& Decomposition() const { return *Analysis; }
    // The selected version's rebuilt signal, under the name the window gives
    // its field; empty while there is none.
    const TVector& Restored() const { return *SharedRebuilt(); }
    // The same vectors, for a display that shows them without a copy. Nobody
    // writes them: a new signal, analysis or rebuilt signal replaces the
    // whole vector or record.
    const TSharedVector& SharedSignal() const { return SignalSamples; }
    const TSharedVector& SharedRebuilt() const;
    // The analysis' vectors (Decomposition()'s own, details level 1 first);
    // each keeps the whole record alive while it is held.
    TSharedVector SharedApproximation() const;
    std::vector<TSharedVector> SharedDetails() const;
    // The sample rate that charts and tables read time and bands with: the
    // user's (SetSampleRate) while this signal is loaded, else the file's
    // own (an audio file's, a table's time column's); 0 for none. Saving is not affected (SampleRate).
    double ChartSampleRate() const;
    // The user's rate for the loaded signal, positive and finite; none goes
    // back to the file's own. Kept until the next load; changes nothing else.
    void SetSampleRate(std::optional<double> rate);
    const std::optional<double>& GivenSampleRate() const { return UserRate; }
    // The components of the analysis on show (LevelComponents), or with the
    // views last set asking for UndecimatedComponents those of the signal
    // at the analysis' family, order, levels and mode; made on the first call
    // for that analysis and kind and kept with it, so a view that never asks
    // pays nothing; empty while there is no analysis. Fails as the rebuild
    // would, leaving nothing kept.
    const TSharedComponents& SharedComponents();
    // The signal less the selected version (ResidualOf), made on the first
    // call for that version and kept while it stays selected; null while
    // there is none.
    TSharedVector SharedResidual();
    // What the selected version kept of each detail level's component
    // (KeptDetailComponents of the analysis with the choice it used; level 1
    // first), made on the first call for that version and kept while it stays
    // selected; empty while there is none or it thresholded nothing. Fails as the
    // rebuild would, leaving nothing kept.
    const std::vector<TSharedVector>& SharedKeptComponents();
    // The thresholds the selected version used, per level (NaN where none).
    const std::vector<double>& Thresholds() const;
    TWorkflowButtons Buttons() const { return CurrentButtons; }
    TSignalChartPlace SignalChartPlace() const { return ChartPlace; }
    bool HasAnalysis() const { return Analyzed; }
    bool HasRebuilt() const { return !RebuiltVersions.Empty(); }

private:
    // The views of the analysis and the rebuilt signal now made; a view on
    // that cannot be made is marked failed and its failure kept in `failure`.
    TAnalysisView AnalysisView(std::exception_ptr& failure);
    TRebuiltView RebuiltView(std::exception_ptr& failure);
    TVersionsView VersionsView() const;
    // The selected version's parts shown again after a display failed
    // halfway; when that fails too, every version goes.
    void ShowSelectedAgain() noexcept;
    void ClearAnalysis();
    // The views made of the rebuilt signal go with it.
    void ForgetRebuiltViews();
    void SetButtons(bool analyze, bool synthesize);

    TWorkflowDisplay& Display;
    TShownViews Views;
    TDetailChoice Choice;
    std::string LoadedName;
    TSignalSource LoadedSource;
    TReadChoice LoadedChoice;
    TSharedVector SignalSamples = std::make_shared<const TVector>();
    std::shared_ptr<const TDecomposition> Analysis = std::make_shared<const TDecomposition>();
    TRebuiltVersions RebuiltVersions;
    std::shared_ptr<const TVector> Reference;
    std::string LoadedReferenceName;
    std::optional<double> UserRate;
    TSharedComponents Components;
    bool ComponentsUndecimated = false;  // which kind Components holds
    TSharedVector Residual;
    std::vector<TSharedVector> KeptComponents;
    bool KeptComponentsMade = false;
    TWorkflowButtons CurrentButtons;
    TSignalChartPlace ChartPlace = TSignalChartPlace::None;
    bool Analyzed = false;
};
