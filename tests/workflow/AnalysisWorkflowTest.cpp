/*
 * Drives TAnalysisWorkflow through loads, analyses, syntheses and version choices, and checks both
 * its state and the calls it makes on a display. Bring takes a fresh workflow to a starting state,
 * Apply performs one action on it and then saves, and a recording display keeps a log of calls
 * with the last views handed over. Readers and writers are passed in as functions, so these tests
 * open no files. Expected signals come from calling the library functions directly on the shared
 * 64-sample signal. Failures are provoked by readers that throw, refused parameters, displays that
 * throw std::bad_alloc, and allocations of one chosen size that fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/workflow/FailingAllocation.h"
#include "workflow/AnalysisWorkflow.h"
#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"
#include "workflow/DenoiserView.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/LevelEnergy.h"
#include "workflow/SignalSourceText.h"

namespace {

using testing::ElementsAre;

// Turns the callbacks into one ordered list of strings, so a test can compare a whole sequence at
// once, and copies the views it is given so they can be examined after the call has returned.
class TRecordingDisplay : public TWorkflowDisplay {
public:
    // Grows for the life of the display. Tests that care about one step clear it just before that
    // step, otherwise the calls made while setting up would be counted too.
    std::vector<std::string> Calls;
    // What the last analysis and rebuilt signal showed.
    std::optional<TAnalysisView> Analysis;
    std::optional<TRebuiltView> Rebuilt;
    void ButtonsChanged(TWorkflowButtons b) override
    {
        // Both flags go into a fixed two-character form: "A-" is Analyze alone, "-S" Synthesize
        // alone, "--" neither. A change of one flag is therefore visible in the log together with
        // the state of the other.
        Calls.push_back(std::string("buttons ") + (b.Analyze ? "A" : "-") + (b.Synthesize ? "S" : "-"));
    }
    void AnalysisCleared() override { Calls.push_back("analysis cleared"); }
    void SignalCleared() override { Calls.push_back("signal cleared"); }
    void SignalShown(const std::string& name) override { Calls.push_back("signal shown " + name); }
    void AnalysisShown(const TAnalysisView& view) override
    {
        Calls.push_back("analysis shown");
        Analysis = view;
    }
    void RebuiltShown(const TRebuiltView& view) override
    {
        Calls.push_back("rebuilt shown");
        Rebuilt = view;
    }
    void VersionsChanged(const TVersionsView& view) override
    {
        Calls.push_back("versions changed");
        Versions = view;
    }
    void RebuiltCleared() override { Calls.push_back("rebuilt cleared"); }
    // Filled by VersionsChanged alone. The list that comes with a rebuilt signal is in
    // Rebuilt->Versions, so this one can be empty or older than that.
    std::optional<TVersionsView> Versions;
};

// The length is part of many expectations: the Saved column holds 64, component sizes are compared
// with 64, and the failing allocations are sized from it. A new length means changing those
// literals as well.
const TVector kSignal = [] {
    TVector x(64);
    // A sine with 0.2 added at indices 0, 5, 10 and so on: x[0] is 0.2 and x[1] is sin(0.3). The
    // jumps keep the signal from being a plain smooth wave, so the details carry something to keep
    // or drop.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.3 * static_cast<double>(i)) + (i % 5 == 0 ? 0.2 : 0.0);
    return x;
}();

// Leaves the threshold and the shifts at their defaults. Without a threshold, a synthesis with
// this choice gives the loaded signal back up to rounding, whereas a default TDetailChoice keeps
// the approximation alone.
TDetailChoice KeepAll()
{
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    return choice;
}

// Ignores the path, so any name can be passed. The default source it returns has no audio format,
// which makes the workflow treat the signal as text.
TSignalSource ReadGood(const std::string&, TVector& target)
{
    target = kSignal;
    return {};
}
// Puts a sample in the target before throwing, as a reader stopped halfway would. A workflow that
// took the target over regardless of the failure would end up with a one-sample signal and the
// Analyze button on.
TSignalSource ReadBad(const std::string&, TVector& target)
{
    target.push_back(1.0);
    throw Failure("File access denied");
}

// The starting points are named by what was done, not by flags. AnalyzeFailed differs from Loaded
// although neither has an analysis: an earlier analysis was shown, so the chart is already in its
// Top place.
enum class TState { Start, Loaded, LoadFailed, Analyzed, AnalyzeFailed, Synthesized, SynthesizedThenChoice };
enum class TAction {
    LoadCancelled,
    Load,
    LoadFails,
    Analyze,
    AnalyzeFails,
    Synthesize,
    ParametersChanged,
    ChoiceChanged,
    Save
};

// Expects a workflow on which nothing has been done, since Start returns without touching it. The
// analysed states use order 2 and level 3, and tests that rebuild the expected values themselves
// have to use the same pair.
void Bring(TAnalysisWorkflow& w, TState state)
{
    // BeginLoad comes before Load here and in the other loads of a signal. It drops the old signal
    // and what was made from it, and a BeginLoad with no Load after it stands for a cancelled
    // load.
    const auto load = [&] {
        w.BeginLoad();
        w.Load("/data/signal.txt", ReadGood);
    };
    switch (state) {
    case TState::Start:
        return;
    case TState::Loaded:
        return load();
    case TState::LoadFailed:
        w.BeginLoad();
        EXPECT_THROW(w.Load("/data/bad.txt", ReadBad), Failure);
        return;
    case TState::Analyzed:
        load();
        return w.Analyze(2, 3);
    case TState::AnalyzeFailed:
        load();
        // This analysis succeeds first so that the refused one has something to take away.
        w.Analyze(2, 3);
        // Eight levels cannot come out of 64 samples, as halving 64 eight times would leave a
        // quarter of a sample. The Failure is expected here, so it does not reach the caller of
        // Bring.
        EXPECT_THROW(w.Analyze(2, 8), Failure);
        return;
    case TState::Synthesized:
        load();
        w.Analyze(2, 3);
        return w.Synthesize();
    case TState::SynthesizedThenChoice:
        load();
        w.Analyze(2, 3);
        w.Synthesize();
        return w.SetDetailChoice(KeepAll());
    }
}

// Returns whether the action failed.
bool Apply(TAnalysisWorkflow& w, TAction action, std::size_t& savedSamples)
{
    // Only Failure counts as a failed action. A std::bad_alloc from a failing display goes through
    // to the caller, and in that case no save is made and savedSamples keeps its value.
    try {
        switch (action) {
        case TAction::LoadCancelled:
            w.BeginLoad();
            break;
        case TAction::Load:
            w.BeginLoad();
            w.Load("/data/other.txt", ReadGood);
            break;
        case TAction::LoadFails:
            w.BeginLoad();
            w.Load("/data/bad.txt", ReadBad);
            break;
        case TAction::Analyze:
            // Order 3 and level 2 differ from the order 2 and level 3 used by Bring, so an
            // analysis made on top of an earlier one is really a different one.
            w.Analyze(3, 2);
            break;
        case TAction::AnalyzeFails:
            w.Analyze(15, 2);
            break;
        case TAction::Synthesize:
            w.Synthesize();
            break;
        case TAction::ParametersChanged:
            w.ParametersChanged();
            break;
        case TAction::ChoiceChanged:
            w.SetDetailChoice(KeepAll());
            break;
        // Nothing to do in the switch, because the save after it runs whatever the action was.
        case TAction::Save:
            break;
        }
    } catch (const Failure&) {
        // A save is made after a failed action too, which shows what that failure left to be
        // saved. An analysis refused after a synthesis, for example, must not leave the old
        // rebuilt signal behind.
        w.Save("/data/out.txt", [&](const std::string&, const TVector& v, int) { savedSamples = v.size(); });
        return true;
    }
    w.Save("/data/out.txt", [&](const std::string&, const TVector& v, int) { savedSamples = v.size(); });
    return false;
}

// One rule of the state table: from State, Action either fails or not and leaves the listed
// buttons, chart place, analysis and rebuilt signal. AnalyzedSynthesize, for instance, expects
// success, Analyze on, Synthesize off, the chart at the top, the analysis kept and 64 samples
// saved.
struct TRow {
    // Becomes part of the test's name, so it has to be unique in the table and made of characters
    // that GoogleTest accepts there.
    const char* Name;
    TState State;
    TAction Action;
    bool Fails;
    bool Analyze, Synthesize;
    // Filling is the place of a loaded signal that has had no analysis shown. Top comes with the
    // first analysis and stays when that analysis is dropped by new parameters or a refused
    // analysis, until the next BeginLoad.
    TSignalChartPlace Chart;
    bool Analysis;
    // Samples the writer receives, 0 when there is no rebuilt signal. It also gives the expected
    // HasRebuilt, so a row cannot state the two differently. SynthesizedChoiceChanged has 64:
    // another choice turns Synthesize on again but leaves the rebuilt signal.
    std::size_t Saved;
};

// Short names for the table's chart column, to keep a rule on one or two lines.
constexpr auto None = TSignalChartPlace::None;
constexpr auto Filling = TSignalChartPlace::Filling;
constexpr auto Top = TSignalChartPlace::Top;

// name                                 state                          action                       fails  A      S
// chart    analysis saved
const TRow kRows[] = {
    {"StartLoad", TState::Start, TAction::Load, false, true, false, Filling, false, 0},
    {"StartLoadCancelled", TState::Start, TAction::LoadCancelled, false, false, false, None, false, 0},
    {"StartAnalyzeEmptySignal", TState::Start, TAction::Analyze, true, true, false, None, false, 0},
    {"LoadedAnalyze", TState::Loaded, TAction::Analyze, false, true, true, Top, true, 0},
    {"LoadedAnalyzeFails", TState::Loaded, TAction::AnalyzeFails, true, true, false, Filling, false, 0},
    {"LoadedLoadFails", TState::Loaded, TAction::LoadFails, true, false, false, None, false, 0},
    {"LoadFailedLoad", TState::LoadFailed, TAction::Load, false, true, false, Filling, false, 0},
    {"AnalyzedSynthesize", TState::Analyzed, TAction::Synthesize, false, true, false, Top, true, 64},
    {"AnalyzedParametersChanged", TState::Analyzed, TAction::ParametersChanged, false, true, false, Top, false, 0},
    {"AnalyzedLoadCancelled", TState::Analyzed, TAction::LoadCancelled, false, false, false, None, false, 0},
    {"AnalyzedAnalyzeFails", TState::Analyzed, TAction::AnalyzeFails, true, true, false, Top, false, 0},
    {"AnalyzedChoiceChanged", TState::Analyzed, TAction::ChoiceChanged, false, true, true, Top, true, 0},
    {"AnalyzeFailedSynthesize", TState::AnalyzeFailed, TAction::Synthesize, true, true, false, Top, false, 0},
    {"AnalyzeFailedAnalyze", TState::AnalyzeFailed, TAction::Analyze, false, true, true, Top, true, 0},
    {"SynthesizedSave", TState::Synthesized, TAction::Save, false, true, false, Top, true, 64},
    {"SynthesizedParametersChanged", TState::Synthesized, TAction::ParametersChanged, false, true, false, Top, false,
     0},
    {"SynthesizedAnalyze", TState::Synthesized, TAction::Analyze, false, true, true, Top, true, 0},
    {"SynthesizedChoiceChanged", TState::Synthesized, TAction::ChoiceChanged, false, true, true, Top, true, 64},
    {"SynthesizedThenChoiceSynthesize", TState::SynthesizedThenChoice, TAction::Synthesize, false, true, false, Top,
     true, 64},
    {"SynthesizedLoad", TState::Synthesized, TAction::Load, false, true, false, Filling, false, 0},
};

class WorkflowRules : public testing::TestWithParam<TRow> {};

TEST_P(WorkflowRules, ActionLeavesTheStateTheRulesGive)
{
    const TRow& row = GetParam();
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, row.State);
    // A value that no row expects. If Save did not call the writer at all, 999 would remain and
    // the comparison with 0 would fail, so an empty result and a missing call are told apart.
    std::size_t saved = 999;
    // Apply has to run before the checks below, and it also does the save that fills in saved.
    EXPECT_EQ(Apply(w, row.Action, saved), row.Fails);
    EXPECT_EQ(w.Buttons().Analyze, row.Analyze);
    EXPECT_EQ(w.Buttons().Synthesize, row.Synthesize);
    EXPECT_EQ(w.SignalChartPlace(), row.Chart);
    EXPECT_EQ(w.HasAnalysis(), row.Analysis);
    EXPECT_EQ(saved, row.Saved);
    EXPECT_EQ(w.HasRebuilt(), row.Saved > 0);
}

// The generator takes the row's own name instead of an index, so a failing rule can be read from
// the test's name and run by itself with a filter.
INSTANTIATE_TEST_SUITE_P(StateByAction, WorkflowRules, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

TEST(WorkflowDisplay, HandlersReportTheirStepsInOrder)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Synthesized);
    // The first four calls belong to the load, the next five to Analyze and the last four to
    // Synthesize. The buttons go off before the work and come back one at a time, since each flag
    // is changed and reported separately: "buttons -S" and then "buttons AS".
    EXPECT_THAT(display.Calls,
                ElementsAre("analysis cleared", "signal cleared", "buttons A-", "signal shown /data/signal.txt",
                            "analysis cleared", "buttons --", "analysis shown", "buttons -S", "buttons AS",
                            "buttons A-", "buttons --", "rebuilt shown", "buttons A-"));
}

// A display that runs out of memory while it shows one step.
class TFailingDisplay : public TRecordingDisplay {
public:
    // Empty while the test is being set up, so that Bring succeeds; set to the start of a call's
    // text to make that call fail.
    std::string FailingCall;
    void SignalShown(const std::string& name) override { Record("signal shown " + name); }
    void AnalysisShown(const TAnalysisView&) override { Record("analysis shown"); }
    void RebuiltShown(const TRebuiltView&) override { Record("rebuilt shown"); }

private:
    void Record(const std::string& call)
    {
        // Logged before the throw, so the failed call is itself in the list and marks where the
        // calls that undo the step begin.
        Calls.push_back(call);
        // rfind with position 0 can match at the very start only, which makes it a prefix test:
        // "signal shown" matches "signal shown /data/other.txt". The check for empty is needed
        // because an empty text is a prefix of any call and would make them all throw.
        if (!FailingCall.empty() && call.rfind(FailingCall, 0) == 0)
            throw std::bad_alloc();
    }
};

TEST(WorkflowDisplay, AStepShownInPartGoesAgainAndTheStateBeforeStays)
{
    // Each case names the call that fails, the state before, the action that leads to the call,
    // and then what the display is told afterwards and what the workflow is left with.
    struct TCase {
        const char* FailingCall;
        TState Before;
        TAction Action;
        // What the display was told after the step it could not show.
        std::vector<std::string> Afterwards;
        // Analyze stays available when a signal is still there. After the failed load there is
        // none, so both buttons are off.
        TWorkflowButtons Buttons;
        TSignalChartPlace Chart;
        // Whether a signal is still loaded. A failed display of a new signal loses it, because
        // BeginLoad had already dropped the old one; the failures in Analyze and Synthesize leave
        // it.
        bool Signal;
        bool Analysis;
    };
    const TCase cases[] = {
        {"signal shown",
         TState::Analyzed,
         TAction::Load,
         {"analysis cleared", "buttons --", "signal cleared"},
         {false, false},
         TSignalChartPlace::None,
         false,
         false},
        {"analysis shown",
         TState::Loaded,
         TAction::Analyze,
         {"buttons A-", "analysis cleared"},
         {true, false},
         TSignalChartPlace::Filling,
         true,
         false},
        {"rebuilt shown",
         TState::Analyzed,
         TAction::Synthesize,
         {"buttons A-", "rebuilt cleared"},
         {true, false},
         TSignalChartPlace::Top,
         true,
         true},
    };
    for (const TCase& c : cases) {
        TFailingDisplay display;
        TAnalysisWorkflow w(display);
        Bring(w, c.Before);
        // Set after Bring, whose own steps may include the very call that is to fail: the Analyzed
        // state shows a signal and an analysis.
        display.FailingCall = c.FailingCall;
        display.Calls.clear();
        std::size_t saved = 0;
        // The display's own exception has to come out of the workflow unchanged, after the step
        // has been undone.
        EXPECT_THROW(Apply(w, c.Action, saved), std::bad_alloc) << c.FailingCall;
        const auto failed = std::find_if(display.Calls.begin(), display.Calls.end(),
                                         [&](const std::string& call) { return call.rfind(c.FailingCall, 0) == 0; });
        // Stops the test if the call was not made at all, since failed + 1 below must not be
        // formed from the end iterator.
        ASSERT_NE(failed, display.Calls.end()) << c.FailingCall;
        // Takes the part of the log after the failed call, which is the undoing alone. For
        // "rebuilt shown" it is "buttons A-" and then "rebuilt cleared".
        EXPECT_EQ(std::vector<std::string>(failed + 1, display.Calls.end()), c.Afterwards) << c.FailingCall;
        EXPECT_EQ(w.Buttons(), c.Buttons) << c.FailingCall;
        EXPECT_EQ(w.SignalChartPlace(), c.Chart) << c.FailingCall;
        EXPECT_EQ(!w.Signal().empty(), c.Signal) << c.FailingCall;
        EXPECT_EQ(w.HasAnalysis(), c.Analysis) << c.FailingCall;
        // None of the starting states has a rebuilt signal, so this holds for all three cases and
        // shows that a failed synthesis leaves none behind.
        EXPECT_FALSE(w.HasRebuilt()) << c.FailingCall;
        EXPECT_TRUE(w.Restored().empty()) << c.FailingCall;
    }
}

TEST(WorkflowDetails, AnotherChoiceAfterAnApproximationOnlySynthesisStartsFromTheDetails)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Synthesized);  // the approximation alone first
    // If the first synthesis had zeroed the analysis' details in place, this choice would find
    // nothing to keep and the result would be the approximation again, far from the signal.
    w.SetDetailChoice(KeepAll());
    w.Synthesize();
    // An assertion, because the loop below indexes Restored() up to the signal's length.
    ASSERT_EQ(w.Restored().size(), kSignal.size());
    for (std::size_t i = 0; i < kSignal.size(); ++i)
        EXPECT_NEAR(w.Restored()[i], kSignal[i], 5e-11 * 2) << i;
}

TEST(WorkflowDetails, EverySynthesisLeavesTheAnalysisAsMadeAndShared)
{
    // Keeps levels 1 and 3 and drops level 2, since the first flag belongs to level 1. With the
    // threshold on top, this choice would write into the details if the synthesis did not work on
    // data of its own.
    TDetailChoice levelsThresholded;
    levelsThresholded.Kept = TKeptDetails::Levels;
    levelsThresholded.KeptLevels = {true, false, true};
    levelsThresholded.Threshold = TThresholdKind::Hard;
    TDetailChoice shifted;
    shifted.Shifts = 3;
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Analyzed);
    TDecomposition made;
    // A separate decomposition with the order and level that Bring uses. It serves as the
    // reference, as comparing the workflow's record with itself could not show a change.
    Decompose(kSignal, 2, 3, made);
    // Held for the whole test, both to compare addresses after each synthesis and to have
    // something left once the workflow drops its analysis.
    const TSharedVector approximation = w.SharedApproximation();
    const std::vector<TSharedVector> details = w.SharedDetails();
    ASSERT_EQ(details.size(), 3u);
    // The default choice stands first and last, so the approximation-only synthesis is checked on
    // a fresh analysis and again after the others have run.
    for (const TDetailChoice& choice : {TDetailChoice{}, KeepAll(), levelsThresholded, shifted, TDetailChoice{}}) {
        w.SetDetailChoice(choice);
        w.Synthesize();
        EXPECT_EQ(w.Decomposition().Approximation, made.Approximation);
        EXPECT_EQ(w.Decomposition().Details, made.Details);
        // The display's vectors are the workflow's own, not copies.
        EXPECT_EQ(w.SharedApproximation(), approximation);
        // Equal addresses mean shared storage. Equal contents alone would also be true of a copy.
        EXPECT_EQ(approximation.get(), &w.Decomposition().Approximation);
        for (std::size_t k = 0; k < details.size(); ++k)
            EXPECT_EQ(details[k].get(), &w.Decomposition().Details[k]) << k;
    }
    // A display still holding them after the analysis went keeps them whole.
    w.ParametersChanged();
    // The workflow lets go of its record, while the pointers taken above still own their vectors.
    // The contents are therefore compared with the separate decomposition from here on.
    EXPECT_TRUE(w.Decomposition().Details.empty());
    EXPECT_TRUE(w.SharedDetails().empty());
    EXPECT_EQ(*approximation, made.Approximation);
    EXPECT_EQ(*details[0], made.Details[0]);
}

TEST(WorkflowDetails, OnlyLevelsTheAnalysisHasAreKept)
{
    // The window hands over a box for every level it offers, 1 to 9, ticked
    // or not, whatever the analysis' level.
    TDetailChoice choice;
    choice.Kept = TKeptDetails::Levels;
    // Nine flags for levels 1 to 9, with level 2 alone off. The single gap near the start shows in
    // any cut of the list that is longer than one level.
    choice.KeptLevels = {true, false, true, true, true, true, true, true, true};
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    // Set before anything is loaded. The choice has to outlive the load and the analysis that
    // Bring makes next.
    w.SetDetailChoice(choice);
    EXPECT_EQ(w.DetailChoice().KeptLevels.size(), 9u);  // no analysis yet: as set

    Bring(w, TState::Analyzed);  // level 3
    // DetailChoice gives the choice cut to the analysis' three levels, so the first three of the
    // nine flags remain.
    EXPECT_THAT(w.DetailChoice().KeptLevels, ElementsAre(true, false, true));
    w.Synthesize();
    EXPECT_THAT(w.DetailChoice().KeptLevels, ElementsAre(true, false, true));
    // The levels beyond still count for a deeper analysis.
    w.Analyze(2, 5);
    EXPECT_THAT(w.DetailChoice().KeptLevels, ElementsAre(true, false, true, true, true));
    // ChosenDetails gives the nine flags as they were set. The cut is made on reading and not in
    // the stored choice; otherwise levels 4 and 5 would have been lost at level 3 and could not
    // come back for this analysis.
    EXPECT_EQ(w.ChosenDetails().KeptLevels, choice.KeptLevels);

    // What Synthesize keeps is the analysis' levels 1 and 3, nothing else.
    w.Synthesize();
    TDetailChoice expected = choice;
    // The first five flags for five levels: levels 1, 3, 4 and 5 are kept and level 2 is dropped.
    // The comparison is exact, as both sides take the same path through the same calculation.
    expected.KeptLevels = {true, false, true, true, true};
    EXPECT_EQ(w.Restored(), RebuildSignal(kSignal, 2, 5, expected).Signal);
}

TSignalSource StereoWav48k()
{
    TSignalSource source;
    // The numbers are the channel count, the channel that was read, counted from 1, and the sample
    // rate. The tooltip shows them as "channel 1 of 2, 48000 Hz".
    source.Audio = TAudioInfo{"WAV 16-bit PCM", 2, 1, 48000};
    return source;
}

TEST(WorkflowSource, KeptWithTheSignalAndGivesTheRateASaveWritesAt)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    // Starts at 0, which is not a rate any of the saves should give, so a save that did not call
    // the writer would be noticed.
    int savedRate = 0;
    const auto save = [&](const std::string&, const TVector&, int rate) { savedRate = rate; };
    w.Save("/data/out.wav", save);
    EXPECT_EQ(savedRate, kTextSignalSampleRate);  // nothing loaded

    w.BeginLoad();
    w.Load("/data/song.wav", [](const std::string&, TVector& target) {
        target = kSignal;
        return StereoWav48k();
    });
    ASSERT_TRUE(w.Source().Audio);
    EXPECT_EQ(w.Source().Audio->SampleRate, 48000);
    w.Analyze(2, 3);
    w.Synthesize();
    // The file written has another extension than the one loaded. The rate comes from the loaded
    // signal and not from the name being saved to.
    w.Save("/data/out.flac", save);
    EXPECT_EQ(savedRate, 48000);

    // A text signal, a failed load or a cancelled one: no audio, the text rate.
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    EXPECT_FALSE(w.Source().Audio);
    EXPECT_EQ(w.SampleRate(), kTextSignalSampleRate);
    // With true the next load fails, with false it is cancelled by leaving Load out. An audio
    // signal is loaded first both times, so that there is a rate to forget.
    for (const bool fails : {true, false}) {
        w.BeginLoad();
        w.Load("/data/song.wav", [](const std::string&, TVector& target) {
            target = kSignal;
            return StereoWav48k();
        });
        w.BeginLoad();
        if (fails) {
            EXPECT_THROW(w.Load("/data/bad.txt", ReadBad), Failure);
        }
        EXPECT_FALSE(w.Source().Audio);
        EXPECT_EQ(w.SampleRate(), kTextSignalSampleRate);
    }
}

// Joins the pieces a producer writes, so two outputs can be compared whatever pieces they were cut
// into. A piece is copied into the text during the call and need not stay valid after it.
std::string Collect(const std::function<void(const TTextSink&)>& produce)
{
    std::string text;
    produce([&text](std::string_view piece) { text += piece; });
    return text;
}

TEST(WorkflowCoefficients, ExportIsTheTableOfTheAnalysisAsMade)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    // Without an analysis there is no table, so the export fails instead of writing an empty one.
    // The same holds again at the end, once new parameters have dropped the analysis.
    EXPECT_THROW(w.WriteCoefficients(false, [](std::string_view) {}), Failure);
    Bring(w, TState::Analyzed);
    TDecomposition record;
    Decompose(kSignal, 2, 3, record);
    for (const bool aligned : {false, true}) {
        const std::string expected =
            Collect([&](const TTextSink& sink) { WriteCoefficientTable(record, aligned, sink); });
        EXPECT_EQ(Collect([&](const TTextSink& sink) { w.WriteCoefficients(aligned, sink); }), expected);
        // After the approximation-only synthesis, from the same record.
        const double* const detailsOne = w.Decomposition().Details[0].data();
        w.Synthesize();
        EXPECT_EQ(Collect([&](const TTextSink& sink) { w.WriteCoefficients(aligned, sink); }), expected);
        // The unchanged address shows that the details were not taken out and put back during the
        // synthesis. Equal text alone could not show that.
        EXPECT_EQ(w.Decomposition().Details[0].data(), detailsOne);
    }
    w.ParametersChanged();
    EXPECT_THROW(w.WriteCoefficients(false, [](std::string_view) {}), Failure);
}

// An analysis with another family keeps it: the record, the synthesis, the
// components and the aligned export all take that family's filter; an order
// the family lacks fails as a bad order does.
TEST(WorkflowFamily, TheAnalysisFamilyReachesEveryResult)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    // The reference record below uses the same family, order and level. A result that fell back to
    // the default family would take another filter and differ from it.
    w.Analyze(2, 2, TWaveletFamily::Coiflet);
    TDecomposition record;
    Decompose(kSignal, TWaveletFamily::Coiflet, 2, 2, record);
    EXPECT_EQ(w.Decomposition().Family, TWaveletFamily::Coiflet);
    EXPECT_EQ(w.Decomposition().Details, record.Details);
    EXPECT_EQ(w.Decomposition().Approximation, record.Approximation);
    // Signals begins with the approximation, which is why index 0 is compared here.
    EXPECT_EQ(*w.SharedComponents().Approximation, LevelComponents(record).Signals[0]);
    EXPECT_EQ(Collect([&](const TTextSink& sink) { w.WriteCoefficients(true, sink); }),
              Collect([&](const TTextSink& sink) { WriteCoefficientTable(record, true, sink); }));

    w.SetDetailChoice(KeepAll());
    w.Synthesize();
    EXPECT_EQ(w.Restored(), RebuildSignal(kSignal, TWaveletFamily::Coiflet, 2, 2, KeepAll()).Signal);

    // Order 1 is taken from a family that lacks it. The refused call still drops the earlier
    // Coiflet analysis, as the next check shows.
    EXPECT_THROW(w.Analyze(1, 2, TWaveletFamily::Symlet), Failure);
    EXPECT_FALSE(w.HasAnalysis());
    // No family is given, and the result is Daubechies. The family is a parameter of one analysis
    // and is not carried over from the last one.
    w.Analyze(2, 2);
    EXPECT_EQ(w.Decomposition().Family, TWaveletFamily::Daubechies);
}

// An analysis in an extension mode keeps it: the record, the view handed to
// the display, the synthesis and both kinds of components take that mode.
// The undecimated components are UndecimatedComponents', with no kept parts
// beside them (those belong to the analysis' own components).
TEST(WorkflowMode, TheAnalysisModeReachesEveryResult)
{
    const TBoundaryMode mode = TBoundaryMode::Symmetric;
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    // The flags ask for the component view, the residual view and the undecimated kind of
    // components, in that order. The residual stays off here.
    w.SetShownViews({true, false, true});
    w.Analyze(3, 2, TWaveletFamily::Symlet, mode);
    TDecomposition record;
    Decompose(kSignal, TWaveletFamily::Symlet, 3, 2, record, mode);
    EXPECT_EQ(w.Decomposition().Mode, mode);
    EXPECT_EQ(w.Decomposition().Details, record.Details);
    EXPECT_EQ(w.Decomposition().Approximation, record.Approximation);
    ASSERT_TRUE(display.Analysis);
    EXPECT_EQ(display.Analysis->Mode, mode);
    // At level 2 the signals come as A2, D2, D1. The workflow numbers details from level 1, so its
    // Details[0] is Signals[2] and its Details[1] is Signals[1].
    const TComponents undecimated = UndecimatedComponents(kSignal, TWaveletFamily::Symlet, 3, 2, mode);
    ASSERT_TRUE(display.Analysis->Components.Approximation);
    EXPECT_EQ(*display.Analysis->Components.Approximation, undecimated.Signals[0]);
    EXPECT_EQ(*display.Analysis->Components.Details[0], undecimated.Signals[2]);  // D1 last

    TDetailChoice hard = KeepAll();
    hard.Threshold = TThresholdKind::Hard;
    w.SetDetailChoice(hard);
    w.Synthesize();
    EXPECT_EQ(w.Restored(), RebuildSignal(kSignal, TWaveletFamily::Symlet, 3, 2, hard, mode).Signal);
    ASSERT_TRUE(display.Rebuilt);
    // An empty list can mean that none belong here or that making them failed. The flag checked
    // next separates the two: here there are none because the undecimated view is on.
    EXPECT_TRUE(display.Rebuilt->KeptComponents.empty());
    EXPECT_FALSE(display.Rebuilt->KeptComponentsFailed);

    // The analysis' own components once the views ask for them again.
    w.SetShownViews({true, false, false});
    EXPECT_EQ(*w.SharedComponents().Approximation, LevelComponents(record).Signals[0]);
    // Two levels were analysed, all kept and thresholded, so there is one kept part for each. They
    // can be had as soon as the undecimated view is off, without another synthesis.
    EXPECT_EQ(w.SharedKeptComponents().size(), 2u);
    w.SetShownViews({true, false, true});
    EXPECT_EQ(*w.SharedComponents().Details[1], undecimated.Signals[1]);

    w.ParametersChanged();
    EXPECT_FALSE(w.HasAnalysis());
    // The mode is left out and comes back as Periodization, so the symmetric mode of the earlier
    // analysis does not stick.
    w.Analyze(3, 2, TWaveletFamily::Symlet);
    EXPECT_EQ(w.Decomposition().Mode, TBoundaryMode::Periodization);
}

// With no stop given the source stands for a text file read to its end, and the tooltip then has
// just the count.
TSignalSource TextSource(std::size_t count, std::optional<TTextStop> stop = std::nullopt)
{
    TSignalSource source;
    source.Count = count;
    source.TextStop = std::move(stop);
    return source;
}

// The tooltip's lines: the name as loaded, the audio format, and what was
// read, with where and why a text file's reading stopped short of its end
// (before any number: it may be a table).
TEST(WorkflowSource, TooltipTellsNameFormatAndWhatWasRead)
{
    TSignalSource stereo = StereoWav48k();
    stereo.Count = 4096;
    TSignalSource mono;
    mono.Audio = TAudioInfo{"FLAC 24-bit PCM", 1, 1, 44100};
    mono.Count = 1;
    const std::string latin1Name = "/data/caf\xE9 \xFF.txt";  // not UTF-8: the bytes pass as they are
    const std::string longWord(40, 'w');
    // The stop's fields are the byte where reading ended, whether an end-of-data mark ended it,
    // and the token found there. The table hint is added when a word stopped the reading before
    // any number; "0 numbers read" without a stop does not get it. One token is written as two
    // literals because a hex escape takes in all hex digits that follow, and the 1 would become
    // part of it.
    const struct {
        std::string Name;
        TSignalSource Source;
        std::string Tooltip;
    } cases[] = {
        {"/data/stereo.wav", stereo, "/data/stereo.wav\nWAV 16-bit PCM, channel 1 of 2, 48000 Hz\n4096 samples read"},
        {"/data/one.flac", mono, "/data/one.flac\nFLAC 24-bit PCM, mono, 44100 Hz\n1 sample read"},
        {latin1Name, TextSource(4096), latin1Name + "\n4096 numbers read"},
        {"a.txt", TextSource(0), "a.txt\n0 numbers read"},
        {"a.txt", TextSource(1), "a.txt\n1 number read"},
        {"a.txt", TextSource(3, TTextStop{6, false, "abc"}),
         "a.txt\n3 numbers read; reading stopped at byte 6: \"abc\" is not a number"},
        {"a.txt",
         TextSource(0, TTextStop{0, false,
                                 "\xEF\xBB\xBF"
                                 "1"}),
         "a.txt\n0 numbers read; reading stopped at byte 0: \"\\xEF\\xBB\\xBF1\" is not a number\n" + TableHintText()},
        {"a.txt", TextSource(0, TTextStop{3, false, longWord}),
         "a.txt\n0 numbers read; reading stopped at byte 3: \"" + std::string(16, 'w') + "…\" is not a number\n" +
             TableHintText()},
        {"a.txt", TextSource(2, TTextStop{3, true, ""}),
         "a.txt\n2 numbers read; reading stopped at byte 3: the end-of-data mark 0x1A"},
    };
    // The expected text is also the message, so a failure tells which of the rows with the same
    // file name it was.
    for (const auto& c : cases)
        EXPECT_EQ(SignalSourceText(c.Name, c.Source), c.Tooltip) << c.Tooltip;
}

// A token shown in the tooltip: UTF-8 text stays, other bytes are escaped,
// and a cut never splits a character.
TEST(WorkflowSource, PrintableTokenEscapesWhatCannotBeShown)
{
    const struct {
        std::string Bytes;
        // Counted in characters, not bytes: the six-letter Cyrillic word cut at 3 keeps three
        // letters, which are six bytes. The ellipsis comes on top of the limit, so a limit of 1
        // still shows one whole emoji before it.
        std::size_t Most;
        std::string Shown;
    } cases[] = {
        {"12abc", 16, "12abc"},
        {"Привет", 16, "Привет"},
        {"Привет", 3, "При…"},
        {"\x7F\x80\xC2\x85\xC3", 16,
         "\\x7F\\x80\\xC2\\x85\\xC3"},            // DEL, stray continuation, C1 control, cut character
        {"\xED\xA0\x80", 16, "\\xED\\xA0\\x80"},  // a UTF-16 surrogate
        {"a\xC2\xA0"
         "b",
         16, "a\\xC2\\xA0b"},  // a no-break space
        {"😀x", 1, "😀…"},
        {"", 16, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableToken(c.Bytes, c.Most), c.Shown) << c.Shown;
}

}  // namespace

TEST(WorkflowViews, RateIsTheUsersWhileTheSignalIsLoadedElseTheFilesOwn)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    // Zero stands for no known rate. A text signal gives it too, although a save of that signal
    // uses the text rate.
    EXPECT_EQ(w.ChartSampleRate(), 0);
    w.BeginLoad();
    w.Load("/data/song.wav", [](const std::string&, TVector& target) {
        target = kSignal;
        return StereoWav48k();
    });
    EXPECT_EQ(w.ChartSampleRate(), 48000);
    // A fractional rate, so a conversion to a whole number on the way to the charts would show.
    // The setting is made before Analyze and has to survive it.
    w.SetSampleRate(360.5);
    w.Analyze(2, 3);
    EXPECT_EQ(w.ChartSampleRate(), 360.5);
    EXPECT_EQ(w.SampleRate(), 48000);  // a save still plays at the file's speed
    w.SetSampleRate(std::nullopt);
    EXPECT_EQ(w.ChartSampleRate(), 48000);

    // Sets the user's rate again so that the load below has one to drop. Were it kept, the text
    // signal would be charted at 1000 instead of with no rate.
    w.SetSampleRate(1000);
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    EXPECT_EQ(w.ChartSampleRate(), 0);
    EXPECT_FALSE(w.GivenSampleRate());
}

TEST(WorkflowViews, ComponentsAreMadeOnAskingAndGoWithTheAnalysis)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    EXPECT_FALSE(w.SharedComponents().Approximation);
    w.Analyze(4, 3);
    const TComponents reference = LevelComponents(w.Decomposition());
    const auto& components = w.SharedComponents();
    ASSERT_TRUE(components.Approximation);
    ASSERT_EQ(components.Details.size(), 3u);
    EXPECT_EQ(*components.Approximation, reference.Signals[0]);  // A3
    // Level k counts up from the finest while Signals runs from the coarsest: with three levels,
    // D1 is Signals[3] and D3 is Signals[1].
    for (std::size_t k = 1; k <= 3; ++k)                         // D3, D2, D1 follow A3
        EXPECT_EQ(*components.Details[k - 1], reference.Signals[4 - k]) << k;
    // Holding the pointer keeps the vector alive, so a newly made one could not get the same
    // address and equality really means that the old one was kept.
    const TSharedVector first = components.Approximation;
    EXPECT_EQ(w.SharedComponents().Approximation, first);  // kept, not made again

    w.Synthesize();  // a synthesis leaves the analysis, so its components stay
    EXPECT_EQ(w.SharedComponents().Approximation, first);
    w.ParametersChanged();
    EXPECT_FALSE(w.SharedComponents().Approximation);
}

TEST(WorkflowViews, ResidualAndKeptPartsFollowTheRebuiltSignal)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    w.Analyze(2, 2);
    EXPECT_FALSE(w.SharedResidual());
    w.Synthesize();
    const TSharedVector none = w.SharedResidual();
    ASSERT_TRUE(none);
    // The residual is taken between the loaded signal and the selected version, so it has to
    // change with either of them.
    EXPECT_EQ(*none, ResidualOf(w.Signal(), w.Restored()));
    EXPECT_TRUE(w.SharedKeptComponents().empty());  // nothing thresholded

    TDetailChoice hard = KeepAll();
    hard.Threshold = TThresholdKind::Hard;
    w.SetDetailChoice(hard);
    // Changing the choice makes no new version. The residual goes with the rebuilt signal that
    // exists, not with the settings for the next one.
    EXPECT_EQ(w.SharedResidual(), none);  // the version on show is still the first
    w.Synthesize();
    ASSERT_TRUE(w.SharedResidual());
    EXPECT_NE(*w.SharedResidual(), *none);
    EXPECT_EQ(*w.SharedResidual(), ResidualOf(w.Signal(), w.Restored()));
    // Computed from the same record and choice as the latest version. Its two vectors are the
    // thresholded parts of levels 1 and 2.
    const std::vector<TVector> kept = KeptDetailComponents(w.Decomposition(), hard);
    const std::vector<TSharedVector> shared = w.SharedKeptComponents();
    ASSERT_EQ(shared.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(*shared[k], kept[k]) << k;
    EXPECT_EQ(w.SharedKeptComponents()[0], shared[0]);  // kept, not made again
    // Selecting the first version again: its own residual, and nothing kept.
    w.SelectVersion(0);
    EXPECT_EQ(*w.SharedResidual(), *none);
    EXPECT_TRUE(w.SharedKeptComponents().empty());
}

namespace {

// Gives the lengths as doubles, so that a whole list can be compared with a TVector such as {64,
// 64}. A null vector counts as 0 and is not dereferenced.
TVector Shaped(const std::vector<TSharedVector>& vectors)
{
    TVector sizes;
    for (const TSharedVector& v : vectors)
        sizes.push_back(static_cast<double>(v ? v->size() : 0));
    return sizes;
}

// The views are set before there is an analysis, so the first one is made with them already on.
void LoadAndSet(TAnalysisWorkflow& w, const TShownViews& views)
{
    w.BeginLoad();
    w.Load("/data/signal.txt", ReadGood);
    w.SetShownViews(views);
}

}  // namespace

// The display is handed what an analysis and a rebuilt signal show, once,
// with the views it has on, and needs to ask the workflow for nothing.
TEST(WorkflowViews, EachStepHandsTheDisplayWhatItShowsInOneCall)
{
    for (const bool viewsOn : {false, true}) {
        SCOPED_TRACE(viewsOn ? "views on" : "views off");
        TRecordingDisplay display;
        TAnalysisWorkflow w(display);
        LoadAndSet(w, {viewsOn, viewsOn});
        w.SetSampleRate(250);
        // Leaves out the calls of the load, so that the count below is that of the one analysis.
        display.Calls.clear();
        w.Analyze(3, 2, TWaveletFamily::Symlet);
        EXPECT_EQ(std::count(display.Calls.begin(), display.Calls.end(), "analysis shown"), 1);
        ASSERT_TRUE(display.Analysis);
        const TAnalysisView& shown = *display.Analysis;
        EXPECT_EQ(shown.Signal, w.SharedSignal());
        // The address is compared, not the numbers: the view hands over the analysis' own vector
        // without copying it.
        EXPECT_EQ(shown.Approximation.get(), &w.Decomposition().Approximation);
        ASSERT_EQ(shown.Details.size(), 2u);
        EXPECT_EQ(shown.Details[1].get(), &w.Decomposition().Details[1]);
        EXPECT_EQ(shown.Family, TWaveletFamily::Symlet);
        EXPECT_EQ(shown.Order, 3);
        EXPECT_EQ(shown.ChartSampleRate, 250);
        const std::vector<TEnergyShare> shares = EnergyShares(kSignal, w.Decomposition());
        ASSERT_EQ(shown.Shares.size(), shares.size());
        for (std::size_t i = 0; i < shares.size(); ++i) {
            EXPECT_EQ(shown.Shares[i].Component, shares[i].Component);
            EXPECT_EQ(shown.Shares[i].Percent, shares[i].Percent);
        }
        EXPECT_FALSE(shown.ComponentsFailed);
        // The components, made for the view only, are the ones the workflow keeps.
        EXPECT_EQ(shown.Components.Approximation != nullptr, viewsOn);
        if (viewsOn) {
            EXPECT_EQ(shown.Components.Approximation, w.SharedComponents().Approximation);
            EXPECT_EQ(shown.Components.Details, w.SharedComponents().Details);
        }

        TDetailChoice hard = KeepAll();
        hard.Threshold = TThresholdKind::Hard;
        // Adds shifts to the threshold, so that the shift summary has something to tell and the
        // thresholds come from a synthesis with more than one shift.
        hard.Shifts = 2;
        w.SetDetailChoice(hard);
        display.Calls.clear();
        w.Synthesize();
        EXPECT_EQ(std::count(display.Calls.begin(), display.Calls.end(), "rebuilt shown"), 1);
        ASSERT_TRUE(display.Rebuilt);
        const TRebuiltView& rebuilt = *display.Rebuilt;
        EXPECT_EQ(rebuilt.Rebuilt, w.SharedRebuilt());
        EXPECT_EQ(rebuilt.Thresholds, w.Thresholds());
        // Just the number of marks is compared; the 2 is the level of the analysis.
        EXPECT_EQ(rebuilt.Marks.size(), ThresholdMarks(hard, w.Thresholds(), 2).size());
        EXPECT_EQ(rebuilt.Shifts, ShiftsSummary(hard, kSignal.size(), 2));
        EXPECT_EQ(rebuilt.Residual != nullptr, viewsOn);
        // Two levels with a hard threshold give two kept parts of the signal's length. With the
        // views off the list is empty, so they are not made for a display that would not draw
        // them.
        EXPECT_EQ(Shaped(rebuilt.KeptComponents), (viewsOn ? TVector{64, 64} : TVector{}));
        if (viewsOn) {
            EXPECT_EQ(rebuilt.Residual, w.SharedResidual());
            EXPECT_EQ(rebuilt.KeptComponents, w.SharedKeptComponents());
        }
    }
}

// Components that cannot be made do not undo the analysis: it shows as
// coefficients, and their failure is Analyze's once the buttons are back.
TEST(WorkflowViews, ComponentsThatCannotBeMadeFailAnalyzeWithTheAnalysisShown)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    LoadAndSet(w, {true, false});
    display.Calls.clear();
    // Every component has the signal's length, and nothing else does.
    {
        // With eight-byte doubles this is 64 times 8, or 512 bytes. The coefficient vectors are
        // shorter, 32 values at most, so the analysis itself gets its memory. The block ends the
        // failing before the checks that need components again.
        const TFailingAllocation components(kSignal.size() * sizeof(double));
        EXPECT_THROW(w.Analyze(2, 3), std::bad_alloc);
    }
    // The same five calls as for an analysis without trouble. The exception leaves Analyze only
    // after the last of them, so the buttons do not stay off.
    EXPECT_THAT(display.Calls,
                ElementsAre("analysis cleared", "buttons --", "analysis shown", "buttons -S", "buttons AS"));
    ASSERT_TRUE(display.Analysis);
    EXPECT_TRUE(display.Analysis->ComponentsFailed);
    EXPECT_FALSE(display.Analysis->Components.Approximation);
    // One share for each of the three detail levels and one for the approximation. They do not
    // depend on the components and are there although those failed.
    EXPECT_EQ(display.Analysis->Shares.size(), 4u);
    EXPECT_TRUE(w.HasAnalysis());
    EXPECT_EQ(w.Buttons(), (TWorkflowButtons{true, true}));
    EXPECT_EQ(w.SignalChartPlace(), TSignalChartPlace::Top);

    // Nothing was kept of them: the next ask makes them.
    ASSERT_TRUE(w.SharedComponents().Approximation);
    EXPECT_EQ(*w.SharedComponents().Approximation, LevelComponents(w.Decomposition()).Signals[0]);
}

namespace {

TDetailChoice HardAll()
{
    TDetailChoice choice = KeepAll();
    choice.Threshold = TThresholdKind::Hard;
    return choice;
}

std::size_t SavedSize(const TAnalysisWorkflow& w)
{
    // Stays 999 if the writer is not called, while 0 means it was called with an empty signal.
    std::size_t saved = 999;
    w.Save("/data/out.txt", [&](const std::string&, const TVector& v, int) { saved = v.size(); });
    return saved;
}

// Three versions of the analysis in Bring's Analyzed state: the
// approximation alone, every detail, every detail hard-thresholded.
void SynthesizeThree(TAnalysisWorkflow& w)
{
    // The last version made stays selected and the controls are left on HardAll. Tests that need
    // another choice set it themselves afterwards.
    for (const TDetailChoice& choice : {TDetailChoice{}, KeepAll(), HardAll()}) {
        w.SetDetailChoice(choice);
        w.Synthesize();
    }
}

// The numbers are given once and are not positions: after a deletion the list can read 2, 3 while
// the indices are 0 and 1.
std::vector<std::uint32_t> RowNumbers(const TVersionsView& view)
{
    std::vector<std::uint32_t> numbers;
    for (const TVersionRow& row : view.Rows)
        numbers.push_back(row.Number);
    return numbers;
}

}  // namespace

TEST(WorkflowVersions, TheSelectedVersionIsWhatSaveAndTheViewsTake)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Analyzed);
    SynthesizeThree(w);
    ASSERT_EQ(w.Versions().All().size(), 3u);
    const TVector approximationAlone = RebuildSignal(kSignal, 2, 3, TDetailChoice{}).Signal;
    const TVector hard = RebuildSignal(kSignal, 2, 3, HardAll()).Signal;
    EXPECT_EQ(w.Restored(), hard);  // the latest is selected
    ASSERT_TRUE(display.Rebuilt);
    EXPECT_EQ(display.Rebuilt->Versions.Rows.size(), 3u);
    // An index into Rows, counted from 0, so the third version is 2 although its number is 3.
    EXPECT_EQ(display.Rebuilt->Versions.Selected, 2u);
    EXPECT_EQ(display.Rebuilt->Versions.Rows[1].Words, "db2, level 3: all details");
    EXPECT_EQ(w.Versions().All()[0].ResidualRms, RmsDifference(kSignal, approximationAlone));
    EXPECT_FALSE(display.Rebuilt->Versions.Rows[1].Latest);
    EXPECT_TRUE(display.Rebuilt->Versions.Rows[2].Latest);
    // One mark for each of the three levels, as the selected version was made with a hard
    // threshold on all of them.
    EXPECT_EQ(display.Rebuilt->Marks.size(), 3u);

    display.Calls.clear();
    w.SelectVersion(0);
    // Selecting goes through the same call that shows a new version, and the buttons are not
    // touched since nothing about them changes.
    EXPECT_THAT(display.Calls, ElementsAre("rebuilt shown"));
    EXPECT_EQ(w.Restored(), approximationAlone);
    EXPECT_EQ(display.Rebuilt->Rebuilt, w.SharedRebuilt());
    EXPECT_TRUE(display.Rebuilt->Marks.empty());                  // that synthesis thresholded nothing
    EXPECT_EQ(w.DetailChoice().Threshold, TThresholdKind::Hard);  // the controls' choice is not the version's
    EXPECT_EQ(w.Versions().SelectedVersion()->Choice.Kept, TKeptDetails::None);
    TVector saved;
    w.Save("/data/out.txt", [&](const std::string&, const TVector& v, int) { saved = v; });
    EXPECT_EQ(saved, approximationAlone);

    // Deleting the selected selects the latest left; the last one gone, the
    // state is as after Analyze.
    w.DeleteSelectedVersion();
    // Version 1 was deleted, so versions 2 and 3 moved to indices 0 and 1. The selection goes to
    // the latest one left and not to the neighbour of the deleted one.
    EXPECT_EQ(w.Versions().SelectedIndex(), 1u);
    EXPECT_EQ(w.Restored(), hard);
    EXPECT_EQ(RowNumbers(display.Rebuilt->Versions), (std::vector<std::uint32_t>{2, 3}));
    display.Calls.clear();
    w.DeleteSelectedVersion();
    w.DeleteSelectedVersion();
    // The first deletion still leaves version 2 to show. The second empties the list, so the
    // display clears its rebuilt signal and Synthesize comes on again, since there is an analysis
    // without a version.
    EXPECT_THAT(display.Calls, ElementsAre("rebuilt shown", "rebuilt cleared", "buttons AS"));
    EXPECT_FALSE(w.HasRebuilt());
    EXPECT_EQ(SavedSize(w), 0u);
    EXPECT_TRUE(w.Thresholds().empty());
    EXPECT_FALSE(w.SharedResidual());
}

TEST(WorkflowVersions, AtMostEightAreKeptAndTheNinthSaysWhichWent)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Analyzed);
    // The same choice is used over and over: equal settings still make a new version, and
    // Synthesize can be called while its button is off.
    for (int i = 1; i <= 8; ++i) {
        w.Synthesize();
        EXPECT_EQ(display.Rebuilt->Notice, "");
    }
    w.Synthesize();
    EXPECT_EQ(display.Rebuilt->Notice, "Version 1 removed: at most 8 versions are kept");
    // Numbering goes on past the limit. The oldest leaves at the front, so the list holds 2 to 9
    // and the next synthesis removes 2.
    EXPECT_EQ(RowNumbers(display.Rebuilt->Versions), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    w.Synthesize();
    EXPECT_EQ(display.Rebuilt->Notice, "Version 2 removed: at most 8 versions are kept");
}

TEST(WorkflowVersions, LoadAnalyzeAndNewParametersTakeThemAllAway)
{
    // Each action starts from three versions in a workflow of its own, so none can profit from
    // what another cleared.
    const std::function<void(TAnalysisWorkflow&)> actions[] = {
        [](TAnalysisWorkflow& w) { w.Analyze(2, 3); },
        [](TAnalysisWorkflow& w) { w.ParametersChanged(); },
        [](TAnalysisWorkflow& w) {
            w.BeginLoad();
            w.Load("/data/signal.txt", ReadGood);
        },
    };
    for (const auto& action : actions) {
        TRecordingDisplay display;
        TAnalysisWorkflow w(display);
        Bring(w, TState::Analyzed);
        SynthesizeThree(w);
        action(w);
        EXPECT_TRUE(w.Versions().Empty());
        EXPECT_FALSE(w.HasRebuilt());
        EXPECT_EQ(SavedSize(w), 0u);
        // Numbering starts again with the next analysis.
        w.Analyze(2, 3);
        w.Synthesize();
        EXPECT_EQ(w.Versions().All().front().Number, 1u);
    }
}

TEST(WorkflowVersions, ALineShownOrHiddenChangesOnlyTheList)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Analyzed);
    SynthesizeThree(w);
    display.Calls.clear();
    w.ShowVersion(1, false);
    w.ShowVersion(1, false);  // as it is: nothing to tell
    // There are three versions, so index 5 names none. It is passed over without a call to the
    // display and without an exception.
    w.ShowVersion(5, false);
    EXPECT_THAT(display.Calls, ElementsAre("versions changed"));
    // The list arrives by itself, without a rebuilt view, so the curves need not be handed over
    // again when a line is hidden.
    ASSERT_TRUE(display.Versions);
    EXPECT_FALSE(display.Versions->Rows[1].Shown);
    EXPECT_TRUE(display.Versions->Rows[2].Shown);
    EXPECT_EQ(display.Versions->Selected, 2u);
}

// Runs out of memory the first time it shows a rebuilt signal once armed.
class TOnceFailingDisplay : public TRecordingDisplay {
public:
    bool Armed = false;
    void RebuiltShown(const TRebuiltView& view) override
    {
        // Runs before the throw, so the failed attempt is logged too. The view it stored is
        // replaced when the workflow shows the earlier version again.
        TRecordingDisplay::RebuiltShown(view);
        // The flag is cleared in the same step that reads it. The undoing calls RebuiltShown once
        // more, and that call has to succeed.
        if (std::exchange(Armed, false))
            throw std::bad_alloc();
    }
};

TEST(WorkflowVersions, AVersionThatCannotBeMadeOrShownLeavesTheEarlierOnes)
{
    TOnceFailingDisplay display;
    TAnalysisWorkflow w(display);
    Bring(w, TState::Analyzed);
    w.SetShownViews({false, true});
    SynthesizeThree(w);
    // Selects the middle version, so that going back to the selected one can be told from going
    // back to the latest.
    w.SelectVersion(1);
    const TSharedVector selected = w.SharedRebuilt();
    const TSharedVector residual = w.SharedResidual();
    w.SetDetailChoice(TDetailChoice{});
    // Every vector of the signal's length, the new version's and its residual.
    {
        const TFailingAllocation rebuilt(kSignal.size() * sizeof(double));
        // The memory runs out while the version is being made, before it has joined the list, so
        // the checks below find three versions and the same pointers as before.
        EXPECT_THROW(w.Synthesize(), std::bad_alloc);
    }
    EXPECT_EQ(w.Versions().All().size(), 3u);
    EXPECT_EQ(w.SharedRebuilt(), selected);
    EXPECT_EQ(w.SharedResidual(), residual);
    EXPECT_EQ(w.Buttons(), (TWorkflowButtons{true, false}));

    display.Armed = true;
    display.Calls.clear();
    EXPECT_THROW(w.Synthesize(), std::bad_alloc);
    // The buttons were "A-" already, so one change turns them off. The first "rebuilt shown" is
    // the new version that failed, and the second puts the earlier selection back on the screen.
    EXPECT_THAT(display.Calls, ElementsAre("buttons --", "rebuilt shown", "buttons A-", "rebuilt shown"));
    // Three rows and not four: the list shown last is the one without the failed version.
    EXPECT_EQ(display.Rebuilt->Versions.Rows.size(), 3u);
    EXPECT_EQ(display.Rebuilt->Rebuilt, selected);
    EXPECT_EQ(w.SharedRebuilt(), selected);
}

TEST(WorkflowReference, ScoresEveryVersionAndGoesOnlyWithTheSignal)
{
    TRecordingDisplay display;
    TAnalysisWorkflow w(display);
    // Makes readers that fill in a given number of samples. The inner function captures the length
    // by value because it is used after the outer call has returned.
    const auto readLength = [](std::size_t length) {
        return [length](const std::string&, TVector& target) {
            target.assign(length, 0.5);
            return TSignalSource{};
        };
    };
    EXPECT_THROW(w.LoadReference("/data/clean.txt", readLength(64)), Failure);  // no signal yet
    Bring(w, TState::Analyzed);
    w.Synthesize();
    // A try block in place of EXPECT_THROW, so that the text with both lengths can be checked.
    // ADD_FAILURE reports the case where nothing is thrown.
    try {
        w.LoadReference("/data/clean.txt", readLength(63));
        ADD_FAILURE() << "a reference of another length was taken";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "The reference has 63 samples; the signal has 64");
    }
    EXPECT_FALSE(w.HasReference());

    const TVector reference = kSignal;  // the signal as its own reference
    display.Calls.clear();
    w.LoadReference("/data/clean.txt", [&](const std::string&, TVector& target) {
        target = reference;
        return TSignalSource{};
    });
    EXPECT_THAT(display.Calls, ElementsAre("versions changed"));
    EXPECT_EQ(w.ReferenceName(), "/data/clean.txt");
    ASSERT_TRUE(w.Versions().All()[0].Score);
    // With the signal as its own reference, the error against the reference and the residual
    // against the signal are the same difference, so the two figures have to be equal.
    EXPECT_EQ(w.Versions().All()[0].Score->Rmse, w.Versions().All()[0].ResidualRms);
    // The version was made before the reference was loaded, and its line in the list gains the
    // error figure without another synthesis.
    EXPECT_NE(display.Versions->Rows[0].Figures.find("; RMSE "), std::string::npos);

    // It stays through another analysis and scores the versions made then.
    w.Analyze(2, 3);
    w.SetDetailChoice(KeepAll());
    w.Synthesize();
    ASSERT_TRUE(w.Versions().All()[0].Score);
    EXPECT_EQ(w.Versions().All()[0].Score->SnrDb, SignalToNoiseDb(reference, w.Restored()));
    // A reference that cannot be read leaves the earlier one in place, unlike a failed load of a
    // signal, where BeginLoad has already dropped the old one.
    EXPECT_THROW(w.LoadReference("/data/bad.txt", ReadBad), Failure);
    EXPECT_EQ(w.ReferenceName(), "/data/clean.txt");

    // BeginLoad alone is enough: the reference belongs to the signal that is going, even if the
    // load is then cancelled.
    w.BeginLoad();
    EXPECT_FALSE(w.HasReference());
    EXPECT_EQ(w.ReferenceName(), "");
}
