/*
 * Carries one signal through loading, analysis, synthesis and export, telling Display at each step
 * what to show and which buttons are enabled. Load fills SignalSamples, Analyze decomposes them
 * into Analysis, and Synthesize rebuilds a signal from that record and adds it to RebuiltVersions.
 * Samples and record sit behind shared pointers to const and are replaced whole, so a view handed
 * out earlier keeps its data. Components, residual and kept parts are made on demand and cached,
 * and must be forgotten when what they came from changes. Load, Analyze, Synthesize and
 * SelectVersion leave no half-shown result when the display throws, and then rethrow.
 */
#include "workflow/AnalysisWorkflow.h"

#include <utility>

#include "common/Failure.h"
#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"
#include "workflow/DenoiserView.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/LevelEnergy.h"
#include "workflow/VersionText.h"

namespace {

const char* const kNoAnalysisToExport = "No analysis to export";
const char* const kNoSignalForReference = "Load a signal before its reference";

// Static because SharedRebuilt returns a reference: a local pointer would be gone by the time the
// caller read it.
const TSharedVector& NoSamples()
{
    static const TSharedVector none = std::make_shared<const TVector>();
    return none;
}

}  // namespace

// Tells the display only when the pair really changes, so callers may repeat a state freely. The
// new state is stored before the call, so code the display runs in response already sees it.
void TAnalysisWorkflow::SetButtons(bool analyze, bool synthesize)
{
    const TWorkflowButtons buttons{analyze, synthesize};
    if (buttons == CurrentButtons)
        return;
    CurrentButtons = buttons;
    Display.ButtonsChanged(buttons);
}

// Drops the analysis and what was derived from it, versions included, but leaves the signal, the
// reference, the chart place and the detail choice alone. The Analyze button keeps its state;
// Synthesize goes off first, before the record it would use is replaced.
void TAnalysisWorkflow::ClearAnalysis()
{
    SetButtons(CurrentButtons.Analyze, false);
    // An empty record instead of a null pointer, because methods such as AnalysisView and
    // DetailChoice dereference Analysis without a null check. Views still holding the old record
    // keep it alive.
    Analysis = std::make_shared<const TDecomposition>();
    RebuiltVersions.Clear();
    Components = {};
    ForgetRebuiltViews();
    Analyzed = false;
    Display.AnalysisCleared();
}

// Returns to the state with no signal. The analysis goes first, while the signal it came from is
// still there. Choice is not reset, so the detail settings carry over to the next signal.
void TAnalysisWorkflow::ClearAll()
{
    ClearAnalysis();
    SetButtons(false, false);
    SignalSamples = std::make_shared<const TVector>();
    LoadedName.clear();
    LoadedSource = TSignalSource{};
    LoadedChoice = TReadChoice{};
    UserRate.reset();
    Reference.reset();
    LoadedReferenceName.clear();
    ChartPlace = TSignalChartPlace::None;
    Display.SignalCleared();
}

void TAnalysisWorkflow::BeginLoad()
{
    ClearAll();
}

// Expects BeginLoad to have run: nothing here drops an earlier analysis, its versions or its
// reference on the successful path. The members are assigned only after `read` returns, so a
// failed read changes none of them.
void TAnalysisWorkflow::Load(const std::string& fileName,
                             const std::function<TSignalSource(const std::string&, TVector&)>& read,
                             const TReadChoice& choice)
{
    // What was read before a failure is of no use to anyone: it goes with
    // the scratch vector.
    TVector samples;
    TSignalSource source = read(fileName, samples);
    SignalSamples = std::make_shared<const TVector>(std::move(samples));
    LoadedName = fileName;
    LoadedSource = std::move(source);
    LoadedChoice = choice;
    SetButtons(true, false);
    ChartPlace = TSignalChartPlace::Filling;
    try {
        Display.SignalShown(fileName);
    } catch (...) {
        // A display that failed halfway (memory) shows part of the signal:
        // the load fails as a whole.
        ClearAll();
        throw;
    }
}

// Collects what the display needs for the current analysis. A std::exception while making the
// components is handed back in `failure` and flagged in the view, so the rest can still be shown;
// a failure in the other parts propagates and the view is lost.
TAnalysisView TAnalysisWorkflow::AnalysisView(std::exception_ptr& failure)
{
    TAnalysisView view;
    view.Signal = SignalSamples;
    view.Approximation = SharedApproximation();
    view.Details = SharedDetails();
    view.Family = Analysis->Family;
    view.Mode = Analysis->Mode;
    view.Order = Analysis->Order;
    view.Shares = EnergyShares(*SignalSamples, *Analysis);
    view.ChartSampleRate = ChartSampleRate();
    if (Views.Components) {
        try {
            view.Components = SharedComponents();
        } catch (const std::exception&) {
            failure = std::current_exception();
            view.ComponentsFailed = true;
        }
    }
    return view;
}

// Both buttons stay off while the work runs. A failure in Decompose leaves the signal with no
// analysis, since the old one is cleared first; a failure in making the components alone keeps the
// new analysis on show and is rethrown at the very end, after the buttons are back on.
void TAnalysisWorkflow::Analyze(std::int32_t order, std::int32_t level, TWaveletFamily family, TBoundaryMode mode)
{
    ClearAnalysis();
    SetButtons(false, false);
    const TSignalChartPlace placeBefore = ChartPlace;
    std::exception_ptr viewFailure;
    try {
        // Decompose may leave its record partly filled when it throws, so it works on a local one
        // and Analysis receives complete records only.
        TDecomposition scratch;
        Decompose(*SignalSamples, family, order, level, scratch, mode);
        Analysis = std::make_shared<const TDecomposition>(std::move(scratch));
        // Set before the view is built, because SharedComponents makes nothing while this is
        // false. It also tells the handler below whether there is an analysis to take back.
        Analyzed = true;
        ChartPlace = TSignalChartPlace::Top;
        Display.AnalysisShown(AnalysisView(viewFailure));
        SetButtons(false, true);
    } catch (...) {
        SetButtons(true, false);
        // A display that failed halfway (memory) shows part of the analysis:
        // it goes, and with it the memory it held, before the failure is
        // shown; the signal stays as it was.
        if (Analyzed) {
            // Put back before ClearAnalysis, which calls the display, so the display is not told
            // of the clearing while the place still says Top.
            ChartPlace = placeBefore;
            ClearAnalysis();
        }
        throw;
    }
    SetButtons(true, true);
    // The analysis shows without the view that could not be made.
    if (viewFailure)
        std::rethrow_exception(viewFailure);
}

TVersionsView TAnalysisWorkflow::VersionsView() const
{
    TVersionsView view;
    const std::vector<TRebuiltVersion>& versions = RebuiltVersions.All();
    view.Rows.reserve(versions.size());
    for (const TRebuiltVersion& version : versions) {
        TVersionRow row;
        row.Number = version.Number;
        row.Words = VersionText(version, SignalSamples->size());
        row.Figures = VersionFiguresText(version);
        row.Rebuilt = version.Rebuilt;
        row.ColourSlot = version.ColourSlot;
        // Compares addresses, which works because `version` is a reference into the list; with a
        // copy no row would be the latest.
        row.Latest = &version == &versions.back();
        row.Shown = version.Shown;
        view.Rows.push_back(std::move(row));
    }
    view.Selected = RebuiltVersions.SelectedIndex();
    return view;
}

// Needs a selected version, which it dereferences unchecked: callers come here after Add or after
// making sure the list is not empty. A failure to make the residual propagates and loses the view,
// while one in the kept components is only recorded in `failure`.
TRebuiltView TAnalysisWorkflow::RebuiltView(std::exception_ptr& failure)
{
    TRebuiltView view;
    view.Versions = VersionsView();
    const TRebuiltVersion& selected = *RebuiltVersions.SelectedVersion();
    view.Rebuilt = selected.Rebuilt;
    if (Views.Residual)
        view.Residual = SharedResidual();
    // Kept parts only beside the components they belong to: the analysis'
    // own, not the undecimated ones.
    if (Views.Components && !Views.UndecimatedComponents && Components.Approximation && !ComponentsUndecimated) {
        try {
            view.KeptComponents = SharedKeptComponents();
        } catch (const std::exception&) {
            failure = std::current_exception();
            view.KeptComponentsFailed = true;
        }
    }
    view.Thresholds = selected.Thresholds;
    view.Marks = ThresholdMarks(selected.Choice, selected.Thresholds, Analysis->Details.size());
    view.Shifts = selected.Shifts;
    return view;
}

// Rebuilds with the current detail choice and adds the result as a new version. Synthesize ends up
// off on success and on failure alike; it comes back through SetDetailChoice, through deleting the
// last version or through a new analysis.
void TAnalysisWorkflow::Synthesize()
{
    SetButtons(CurrentButtons.Analyze, false);
    SetButtons(false, false);
    // What a failure puts back: the versions as they were, selection and all.
    std::optional<TRebuiltVersions> before;
    bool added = false;
    std::exception_ptr viewFailure;
    try {
        // The trimmed choice, not the raw Choice, is used for the rebuild and stored in the
        // version, so later views of this version do not depend on settings changed since.
        const TDetailChoice choice = DetailChoice();
        TRebuilt rebuilt = RebuildFromRecord(*SignalSamples, *Analysis, choice);
        TRebuiltVersion version;
        version.Choice = choice;
        version.Family = Analysis->Family;
        version.Order = Analysis->Order;
        version.Level = static_cast<std::int32_t>(Analysis->Details.size());
        version.Mode = Analysis->Mode;
        version.Rebuilt = std::make_shared<const TVector>(std::move(rebuilt.Signal));
        version.Thresholds = std::move(rebuilt.Thresholds);
        version.Shifts = ShiftsSummary(choice, SignalSamples->size(), Analysis->Details.size());
        version.ResidualRms = RmsDifference(*SignalSamples, *version.Rebuilt);
        if (Reference)
            version.Score = TVersionScore{RmsDifference(*version.Rebuilt, *Reference),
                                          SignalToNoiseDb(*Reference, *version.Rebuilt)};
        // The residual view of the new version, made before it goes in: a
        // version without memory for it is not made.
        TSharedVector residual;
        if (Views.Residual)
            residual = std::make_shared<const TVector>(ResidualOf(*SignalSamples, *version.Rebuilt));
        // Copied before Add, since Add may also drop a version that only this copy can bring back.
        // If the copy itself fails, `added` is still false and the list is left as it was.
        before.emplace(RebuiltVersions);
        const std::optional<std::uint32_t> dropped = RebuiltVersions.Add(std::move(version));
        added = true;
        ForgetRebuiltViews();
        // Has to follow ForgetRebuiltViews, which would reset it. RebuiltView then finds the
        // residual ready and does not compute it a second time.
        Residual = std::move(residual);
        TRebuiltView view = RebuiltView(viewFailure);
        if (dropped)
            view.Notice = "Version " + std::to_string(*dropped) + " removed: at most " + std::to_string(kMostVersions) +
                          " versions are kept";
        Display.RebuiltShown(view);
    } catch (...) {
        SetButtons(true, false);
        // As for Analyze: a version shown in part goes, and the versions
        // there were show again as they were; the analysis stays.
        if (added) {
            RebuiltVersions = std::move(*before);
            ForgetRebuiltViews();
            ShowSelectedAgain();
        }
        throw;
    }
    SetButtons(true, false);
    // The rebuilt signal shows without the parts that could not be made.
    if (viewFailure)
        std::rethrow_exception(viewFailure);
}

// Runs inside handlers that go on to rethrow the first failure, so its own failures must not
// escape and replace that one. If the versions cannot be shown again, they are removed.
void TAnalysisWorkflow::ShowSelectedAgain() noexcept
{
    if (!RebuiltVersions.Empty()) {
        try {
            std::exception_ptr ignored;
            Display.RebuiltShown(RebuiltView(ignored));
            return;
        } catch (...) {
            // No memory to show them: they go, so that nothing shows in part.
        }
    }
    RebuiltVersions.Clear();
    ForgetRebuiltViews();
    try {
        Display.RebuiltCleared();
    } catch (...) {
    }
}

// An index past the end, or the one already selected, is ignored. If the display throws, the
// former selection is restored and shown before the exception goes on.
void TAnalysisWorkflow::SelectVersion(std::size_t index)
{
    if (index >= RebuiltVersions.All().size() || index == RebuiltVersions.SelectedIndex())
        return;
    const std::size_t before = RebuiltVersions.SelectedIndex();
    RebuiltVersions.Select(index);
    // The cached residual and kept components belong to the version selected until now; without
    // this RebuiltView would show them beside the new one.
    ForgetRebuiltViews();
    std::exception_ptr viewFailure;
    try {
        Display.RebuiltShown(RebuiltView(viewFailure));
    } catch (...) {
        RebuiltVersions.Select(before);
        ForgetRebuiltViews();
        ShowSelectedAgain();
        throw;
    }
    if (viewFailure)
        std::rethrow_exception(viewFailure);
}

// Changes only whether a version is drawn. The selection stays, so the cached views remain valid
// and the display gets just the rows.
void TAnalysisWorkflow::ShowVersion(std::size_t index, bool shown)
{
    if (index >= RebuiltVersions.All().size() || RebuiltVersions.All()[index].Shown == shown)
        return;
    RebuiltVersions.SetShown(index, shown);
    Display.VersionsChanged(VersionsView());
}

// Unlike SelectVersion, a display failure does not bring the old state back: the version stays
// deleted and the remaining ones are shown again.
void TAnalysisWorkflow::DeleteSelectedVersion()
{
    if (RebuiltVersions.Empty())
        return;
    RebuiltVersions.RemoveSelected();
    ForgetRebuiltViews();
    if (RebuiltVersions.Empty()) {
        Display.RebuiltCleared();
        // With no version left, the current choice may be rebuilt again without being changed
        // first.
        if (Analyzed)
            SetButtons(CurrentButtons.Analyze, true);
        return;
    }
    std::exception_ptr viewFailure;
    try {
        Display.RebuiltShown(RebuiltView(viewFailure));
    } catch (...) {
        ShowSelectedAgain();
        throw;
    }
    if (viewFailure)
        std::rethrow_exception(viewFailure);
}

void TAnalysisWorkflow::LoadReference(const std::string& fileName,
                                      const std::function<TSignalSource(const std::string&, TVector&)>& read)
{
    if (SignalSamples->empty())
        throw Failure(kNoSignalForReference);
    TVector samples;
    // Only the samples are used; the source that `read` returns, with its rate, is ignored.
    read(fileName, samples);
    if (samples.size() != SignalSamples->size())
        throw Failure("The reference has " + std::to_string(samples.size()) + " samples; the signal has " +
                      std::to_string(SignalSamples->size()));
    auto reference = std::make_shared<const TVector>(std::move(samples));
    // Scored on a copy, so that running out of memory halfway leaves the
    // scores there were.
    TRebuiltVersions scored = RebuiltVersions;
    scored.Score(reference.get());
    Reference = std::move(reference);
    LoadedReferenceName = fileName;
    RebuiltVersions = std::move(scored);
    if (!RebuiltVersions.Empty())
        Display.VersionsChanged(VersionsView());
}

void TAnalysisWorkflow::ParametersChanged()
{
    ClearAnalysis();
}

// The choice is stored even without an analysis, to be applied to a later one; Synthesize is
// enabled only when there is a record to rebuild from.
void TAnalysisWorkflow::SetDetailChoice(const TDetailChoice& choice)
{
    Choice = choice;
    if (Analyzed)
        SetButtons(CurrentButtons.Analyze, true);
}

// Fits the choice to the analysis: with 5 entries in KeptLevels and 3 detail levels, the first 3
// are returned. A shorter list is not padded. Choice itself keeps its 5 entries, so a later,
// deeper analysis can use them again.
TDetailChoice TAnalysisWorkflow::DetailChoice() const
{
    TDetailChoice applied = Choice;
    if (Analyzed && applied.KeptLevels.size() > Analysis->Details.size())
        applied.KeptLevels.resize(Analysis->Details.size());
    return applied;
}

// Taken from the source alone: a rate set through SetSampleRate affects charts and the coefficient
// table, not the saved file.
int TAnalysisWorkflow::SampleRate() const
{
    return SaveSampleRate(LoadedSource);
}

void TAnalysisWorkflow::Save(const std::string& fileName,
                             const std::function<void(const std::string&, const TVector&, int)>& write) const
{
    write(fileName, Restored(), SampleRate());
}

void TAnalysisWorkflow::WriteCoefficients(bool aligned, const TTextSink& sink) const
{
    if (!Analyzed)
        throw Failure(kNoAnalysisToExport);
    WriteCoefficientTable(*Analysis, aligned, sink, ChartSampleRate());
}

// Points at the vector inside the record but shares ownership of the whole record, so nothing is
// copied and the pointer stays good after ClearAnalysis. Holding it also keeps the details in
// memory.
TSharedVector TAnalysisWorkflow::SharedApproximation() const
{
    return {Analysis, &Analysis->Approximation};
}

std::vector<TSharedVector> TAnalysisWorkflow::SharedDetails() const
{
    std::vector<TSharedVector> details;
    details.reserve(Analysis->Details.size());
    for (const TVector& level : Analysis->Details)
        details.emplace_back(Analysis, &level);
    return details;
}

// The user's rate wins over the source's; 0 means that neither is known.
double TAnalysisWorkflow::ChartSampleRate() const
{
    if (UserRate)
        return *UserRate;
    return SourceSampleRate(LoadedSource).value_or(0);
}

// An empty `rate` goes back to the source's own. The display is not told; the new rate is read
// when the next view or table is made.
void TAnalysisWorkflow::SetSampleRate(std::optional<double> rate)
{
    UserRate = rate;
}

// Makes the components on first use and again when the undecimated setting has changed since.
// Without an analysis the result is empty.
const TSharedComponents& TAnalysisWorkflow::SharedComponents()
{
    const bool undecimated = Views.UndecimatedComponents;
    // The old set is released before the new one is computed. If that fails, Components stays
    // empty and the next call tries again.
    if (Components.Approximation && ComponentsUndecimated != undecimated)
        Components = {};
    if (Analyzed && !Components.Approximation) {
        const TDecomposition& analysis = *Analysis;
        Components = ShareComponents(
            undecimated ? UndecimatedComponents(*SignalSamples, analysis.Family, analysis.Order,
                                                static_cast<std::int32_t>(analysis.Details.size()), analysis.Mode)
                        : LevelComponents(analysis));
        ComponentsUndecimated = undecimated;
    }
    return Components;
}

// The reference is to the selected version's own pointer, so a caller that needs the samples
// beyond a change of the versions must copy it.
const TSharedVector& TAnalysisWorkflow::SharedRebuilt() const
{
    const TRebuiltVersion* selected = RebuiltVersions.SelectedVersion();
    return selected != nullptr ? selected->Rebuilt : NoSamples();
}

const std::vector<double>& TAnalysisWorkflow::Thresholds() const
{
    static const std::vector<double> none;
    const TRebuiltVersion* selected = RebuiltVersions.SelectedVersion();
    return selected != nullptr ? selected->Thresholds : none;
}

TSharedVector TAnalysisWorkflow::SharedResidual()
{
    if (HasRebuilt() && !Residual)
        Residual = std::make_shared<const TVector>(ResidualOf(*SignalSamples, Restored()));
    return Residual;
}

// Computed from the selected version's stored choice, not the current one. A separate flag marks
// the cache as made, because an empty list can be a valid result and would otherwise be computed
// on each call.
const std::vector<TSharedVector>& TAnalysisWorkflow::SharedKeptComponents()
{
    if (HasRebuilt() && !KeptComponentsMade) {
        std::vector<TVector> parts = KeptDetailComponents(*Analysis, RebuiltVersions.SelectedVersion()->Choice);
        std::vector<TSharedVector> shared;
        shared.reserve(parts.size());
        for (TVector& part : parts)
            shared.push_back(std::make_shared<const TVector>(std::move(part)));
        // Stored only once the whole list exists, so running out of memory earlier leaves the
        // cache unmade instead of partly filled.
        KeptComponents = std::move(shared);
        KeptComponentsMade = true;
    }
    return KeptComponents;
}

// Must follow each change of the selection or of the version list. Components is left alone
// because it depends on the analysis, not on a version.
void TAnalysisWorkflow::ForgetRebuiltViews()
{
    Residual.reset();
    KeptComponents.clear();
    KeptComponentsMade = false;
}
