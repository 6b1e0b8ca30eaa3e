#include "workflow/AnalysisWorkflow.h"

#include <utility>

#include "common/Failure.h"
#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"
#include "workflow/DenoiserView.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/LevelEnergy.h"

namespace {

const char* const kNoAnalysisToExport = "No analysis to export";

}  // namespace

void TAnalysisWorkflow::SetButtons(bool analyze, bool synthesize)
{
    const TWorkflowButtons buttons{analyze, synthesize};
    if (buttons == CurrentButtons)
        return;
    CurrentButtons = buttons;
    Display.ButtonsChanged(buttons);
}

void TAnalysisWorkflow::ClearAnalysis()
{
    SetButtons(CurrentButtons.Analyze, false);
    Analysis = std::make_shared<const TDecomposition>();
    RebuiltSamples = std::make_shared<const TVector>();
    UsedThresholds.clear();
    Components = {};
    ForgetRebuiltViews();
    Analyzed = false;
    Rebuilt = false;
    Display.AnalysisCleared();
}

void TAnalysisWorkflow::ClearAll()
{
    ClearAnalysis();
    SetButtons(false, false);
    SignalSamples = std::make_shared<const TVector>();
    LoadedName.clear();
    LoadedSource = TSignalSource{};
    LoadedChoice = TReadChoice{};
    UserRate.reset();
    ChartPlace = TSignalChartPlace::None;
    Display.SignalCleared();
}

void TAnalysisWorkflow::BeginLoad()
{
    ClearAll();
}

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

void TAnalysisWorkflow::Analyze(std::int32_t order, std::int32_t level, TWaveletFamily family, TBoundaryMode mode)
{
    ClearAnalysis();
    SetButtons(false, false);
    const TSignalChartPlace placeBefore = ChartPlace;
    std::exception_ptr viewFailure;
    try {
        TDecomposition scratch;
        Decompose(*SignalSamples, family, order, level, scratch, mode);
        Analysis = std::make_shared<const TDecomposition>(std::move(scratch));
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

TRebuiltView TAnalysisWorkflow::RebuiltView(std::exception_ptr& failure)
{
    TRebuiltView view;
    view.Rebuilt = RebuiltSamples;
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
    const TDetailChoice choice = DetailChoice();
    const std::size_t levels = Analysis->Details.size();
    view.Thresholds = UsedThresholds;
    view.Marks = ThresholdMarks(choice, UsedThresholds, levels);
    view.Shifts = ShiftsSummary(choice, SignalSamples->size(), levels);
    return view;
}

void TAnalysisWorkflow::Synthesize()
{
    SetButtons(CurrentButtons.Analyze, false);
    SetButtons(false, false);
    std::exception_ptr viewFailure;
    try {
        TRebuilt rebuilt = RebuildFromRecord(*SignalSamples, *Analysis, DetailChoice());
        RebuiltSamples = std::make_shared<const TVector>(std::move(rebuilt.Signal));
        ForgetRebuiltViews();
        UsedThresholds = std::move(rebuilt.Thresholds);
        Rebuilt = true;
        Display.RebuiltShown(RebuiltView(viewFailure));
    } catch (...) {
        SetButtons(true, false);
        // As for Analyze: a rebuilt signal shown in part goes, and so does
        // one whose residual could not be made; the analysis stays.
        if (Rebuilt)
            DropRebuilt();
        throw;
    }
    SetButtons(true, false);
    // The rebuilt signal shows without the parts that could not be made.
    if (viewFailure)
        std::rethrow_exception(viewFailure);
}

void TAnalysisWorkflow::DropRebuilt()
{
    RebuiltSamples = std::make_shared<const TVector>();
    ForgetRebuiltViews();
    UsedThresholds.clear();
    Rebuilt = false;
    Display.RebuiltCleared();
}

void TAnalysisWorkflow::ParametersChanged()
{
    ClearAnalysis();
}

void TAnalysisWorkflow::SetDetailChoice(const TDetailChoice& choice)
{
    Choice = choice;
    if (Rebuilt)
        DropRebuilt();
    if (Analyzed)
        SetButtons(CurrentButtons.Analyze, true);
}

TDetailChoice TAnalysisWorkflow::DetailChoice() const
{
    TDetailChoice applied = Choice;
    if (Analyzed && applied.KeptLevels.size() > Analysis->Details.size())
        applied.KeptLevels.resize(Analysis->Details.size());
    return applied;
}

int TAnalysisWorkflow::SampleRate() const
{
    return SaveSampleRate(LoadedSource);
}

void TAnalysisWorkflow::Save(const std::string& fileName,
                             const std::function<void(const std::string&, const TVector&, int)>& write) const
{
    write(fileName, *RebuiltSamples, SampleRate());
}

void TAnalysisWorkflow::WriteCoefficients(bool aligned, const TTextSink& sink) const
{
    if (!Analyzed)
        throw Failure(kNoAnalysisToExport);
    WriteCoefficientTable(*Analysis, aligned, sink, ChartSampleRate());
}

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

double TAnalysisWorkflow::ChartSampleRate() const
{
    if (UserRate)
        return *UserRate;
    return SourceSampleRate(LoadedSource).value_or(0);
}

void TAnalysisWorkflow::SetSampleRate(std::optional<double> rate)
{
    UserRate = rate;
}

const TSharedComponents& TAnalysisWorkflow::SharedComponents()
{
    const bool undecimated = Views.UndecimatedComponents;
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

TSharedVector TAnalysisWorkflow::SharedResidual()
{
    if (Rebuilt && !Residual)
        Residual = std::make_shared<const TVector>(ResidualOf(*SignalSamples, *RebuiltSamples));
    return Residual;
}

const std::vector<TSharedVector>& TAnalysisWorkflow::SharedKeptComponents()
{
    if (Rebuilt && !KeptComponentsMade) {
        std::vector<TVector> parts = KeptDetailComponents(*Analysis, DetailChoice());
        std::vector<TSharedVector> shared;
        shared.reserve(parts.size());
        for (TVector& part : parts)
            shared.push_back(std::make_shared<const TVector>(std::move(part)));
        KeptComponents = std::move(shared);
        KeptComponentsMade = true;
    }
    return KeptComponents;
}

void TAnalysisWorkflow::ForgetRebuiltViews()
{
    Residual.reset();
    KeptComponents.clear();
    KeptComponentsMade = false;
}
