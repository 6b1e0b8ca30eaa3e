#pragma once

// The state of one analysis and the rules of its actions, apart from any
// window: what Load, Analyze, Synthesize, a change of the parameters and Save
// clear, enable and keep.
//
// The workflow holds the loaded `Signal`, the last analysis `Decomposition`
// and the rebuilt `Restored`, which its display may share read-only, and
// tells the display what to show or take away, in the order the rules give,
// through TWorkflowDisplay. Each action runs to its end; a failure leaves the
// action as the engine's or the file code's Failure after the action's
// closing steps (buttons restored), with the state described at the action.
// A display call that fails (out of memory while showing) fails its action
// the same way: what the action was showing goes again, so the display never
// keeps half of it.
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
//   Synthesize succeeded   on        off         as analyzed, rebuilt line    the rebuilt signal
//   Synthesize failed      on        off         as analyzed                  nothing
//   parameters changed     as was    off         signal only, as it was       nothing
//   details choice changed as was    on if analyzed, rebuilt line gone        nothing
//   Save                   as was    as was      as was                       as was

#include <cstdint>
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
#include "workflow/Denoising.h"

struct TWorkflowButtons {
    bool Analyze = false;
    bool Synthesize = false;
    friend bool operator==(const TWorkflowButtons&, const TWorkflowButtons&) = default;
};

// Where the signal's chart stands: none, filling the chart area (after a
// load), or at the top, above the analysis (from the first analysis on until
// the next load).
enum class TSignalChartPlace { None, Filling, Top };

// What the workflow asks of its display. Each call comes after the state it
// reports has been set, so the display may read the workflow's vectors.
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
    // per detail level follow.
    virtual void AnalysisShown() = 0;
    // The rebuilt signal is drawn over the signal.
    virtual void RebuiltShown() = 0;
    // The rebuilt line alone goes (another choice of details was made).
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
    void Load(const std::string& fileName, const std::function<TSignalSource(const std::string&, TVector&)>& read);

    // Decomposes the signal into a scratch record that replaces the analysis
    // only on success. `order` and `level` are passed to the engine as they
    // are (out-of-range values fail there), with the filters of `family`; the
    // record keeps the family (Decomposition().Family).
    void Analyze(std::int32_t order, std::int32_t level, TWaveletFamily family = TWaveletFamily::Daubechies);

    // Rebuilds the signal from the analysis as `DetailChoice` says (by
    // default the approximation alone), leaving the analysis as Analyze made
    // it. Synthesize stays disabled afterwards until a new analysis or
    // another choice of details.
    void Synthesize();

    // The family, the order or the level changed: the analysis and the
    // rebuilt signal go.
    void ParametersChanged();

    // The choice of details for Synthesize; changing it discards the rebuilt
    // signal and enables Synthesize again when an analysis is on show.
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

    // Writes the rebuilt signal (empty when there is none) through `write`,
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
    // The rate a save writes audio at: SaveSampleRate of the loaded source.
    int SampleRate() const;
    const TVector& Signal() const { return *SignalSamples; }
    const TDecomposition& Decomposition() const { return *Analysis; }
    // The rebuilt signal, under the name the window gives its field.
    const TVector& Restored() const { return *RebuiltSamples; }
    // The same vectors, for a display that shows them without a copy. Nobody
    // writes them: a new signal, analysis or rebuilt signal replaces the
    // whole vector or record.
    const TSharedVector& SharedSignal() const { return SignalSamples; }
    const TSharedVector& SharedRebuilt() const { return RebuiltSamples; }
    // The analysis' vectors (Decomposition()'s own, details level 1 first);
    // each keeps the whole record alive while it is held.
    TSharedVector SharedApproximation() const;
    std::vector<TSharedVector> SharedDetails() const;
    // The sample rate that charts and tables read time and bands with: the
    // user's (SetSampleRate) while this signal is loaded, else an audio
    // file's own; 0 for none. Saving is not affected (SampleRate).
    double ChartSampleRate() const;
    // The user's rate for the loaded signal, positive and finite; none goes
    // back to the file's own. Kept until the next load; changes nothing else.
    void SetSampleRate(std::optional<double> rate);
    const std::optional<double>& GivenSampleRate() const { return UserRate; }
    // The components of the analysis on show (LevelComponents), made on the
    // first call for that analysis and kept with it, so a view that never
    // asks pays nothing; empty while there is no analysis. Fails as the
    // rebuild would, leaving nothing kept.
    const TSharedComponents& SharedComponents();
    // The signal less the rebuilt signal (ResidualOf), made on the first
    // call for that rebuilt signal and kept with it; null while there is none.
    TSharedVector SharedResidual();
    // What the synthesis on show kept of each detail level's component
    // (KeptDetailComponents of the analysis with the choice it used; level 1
    // first), made on the first call for that rebuilt signal and kept with
    // it; empty while there is none or it thresholded nothing. Fails as the
    // rebuild would, leaving nothing kept.
    const std::vector<TSharedVector>& SharedKeptComponents();
    // The thresholds the last synthesis used, per level (NaN where none).
    const std::vector<double>& Thresholds() const { return UsedThresholds; }
    TWorkflowButtons Buttons() const { return CurrentButtons; }
    TSignalChartPlace SignalChartPlace() const { return ChartPlace; }
    bool HasAnalysis() const { return Analyzed; }
    bool HasRebuilt() const { return Rebuilt; }

private:
    void ClearAnalysis();
    // The views made of the rebuilt signal go with it.
    void ForgetRebuiltViews();
    // The rebuilt signal goes; the analysis stays.
    void DropRebuilt();
    void SetButtons(bool analyze, bool synthesize);

    TWorkflowDisplay& Display;
    TDetailChoice Choice;
    std::string LoadedName;
    TSignalSource LoadedSource;
    TSharedVector SignalSamples = std::make_shared<const TVector>();
    std::shared_ptr<const TDecomposition> Analysis = std::make_shared<const TDecomposition>();
    TSharedVector RebuiltSamples = std::make_shared<const TVector>();
    std::vector<double> UsedThresholds;
    std::optional<double> UserRate;
    TSharedComponents Components;
    TSharedVector Residual;
    std::vector<TSharedVector> KeptComponents;
    bool KeptComponentsMade = false;
    TWorkflowButtons CurrentButtons;
    TSignalChartPlace ChartPlace = TSignalChartPlace::None;
    bool Analyzed = false;
    bool Rebuilt = false;
};
