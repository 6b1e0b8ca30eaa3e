#pragma once

// The main window: the order and level controls, the Analyze and Synthesize
// buttons, the chart column and the status line. The components, with their
// names and places, are the form's (TMainForm), which the window builds
// first and then binds to its handlers. The Load / Analyze /
// Synthesize / Save workflow and its rules are the workflow model's
// (TAnalysisWorkflow); the window hands it the user's requests and maps what
// it reports to widgets. Each handler runs to its end on the GUI thread; a
// failure is caught once, at the handler's boundary, after the handler's
// closing steps, and shown in a message box; nothing reaches Qt's event loop.
//
// Beside the menu bar, the charts have a context menu of their own: whether
// level charts are aligned in time with the signal, whether they show each
// level's component instead of its coefficients, and whether those are the
// undecimated components, whether a residual chart shows what a synthesis
// took out (the four remembered between runs), the
// whole-signal view, the signal's sample rate, the command that reproduces
// the analysis and the export of its coefficients, and the whole column
// exported as a picture.
//
// A file reaches the window through File > Load, the command line
// (LoadFile) or a drop anywhere on the window; all three load it the same way.
//
// The charts are the chart set's (TChartSet): it makes, redraws and frees
// them in the chart column, and the window places each one it makes, gives
// it the context menu and joins its lines to the read-out.

#include <QMainWindow>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/ChartPanels.h"
#include "charts/ChartSet.h"
#include "common/Failure.h"
#include "common/MemoryHeadroom.h"
#include "ui/ChartColumn.h"
#include "ui/MainForm.h"
#include "ui/UserDialogs.h"
#include "wavelet/WavUtils.h"
#include "workflow/AnalysisWorkflow.h"
#include "workflow/FailureExplanation.h"

class TChartNavigator;
class TChartReadout;
class TMarginLink;
class TStatusBarSink;

class TfmMain : public QMainWindow, private TMainForm, private TWorkflowDisplay {
    Q_OBJECT
public:
    explicit TfmMain(TUserDialogs dialogs = StandardUserDialogs(), QWidget* parent = nullptr);
    ~TfmMain() override;

    // Loads `path` (bytes, as the file system names it) as File > Load does
    // once its dialog has a name (text or audio, by content); a relative path
    // is taken from the current directory. A failure shows its box and leaves
    // the window empty.
    // A table, and an audio file of several channels, ask what to take first
    // (TUserDialogs::AskReadChoice); a cancel there leaves the window as a
    // cancelled Load does.
    void LoadFile(const std::string& path);

protected:
    // The window's size and place are kept for the next run.
    void closeEvent(QCloseEvent* event) override;

private:
    TUserDialogs Dialogs;
    std::unique_ptr<TStatusBarSink> Status;
    TChartNavigator* Navigator;
    TChartReadout* Readout;
    TMarginLink* Margins;

    // Workflow state: the signal, the decomposition and the rebuilt signal
    // are the model's; the charts share them read-only.
    TAnalysisWorkflow Workflow{*this};
    const TVector& Signal() const { return Workflow.Signal(); }
    const TDecomposition& Decomposition() const { return Workflow.Decomposition(); }
    const TVector& Restored() const { return Workflow.Restored(); }
    std::unique_ptr<TChartSet> Charts;

    // Binds the form's components to their handlers and the charts' helpers
    // to the chart column, and puts back what the last run left.
    void WireComponents();
    // What only the screen adds to the set's charts: a place in the column
    // (the signal chart filling it alone, then on top with the approximation,
    // the details standing on the bottom edge) and the chart menu.
    void PlaceChart(TChartPanel* chart, TChartPlace place);

    // What the workflow reports, mapped to widgets.
    void ButtonsChanged(TWorkflowButtons buttons) override;
    void AnalysisCleared() override;
    void SignalCleared() override;
    void SignalShown(const std::string& fileName) override;
    void AnalysisShown(const TAnalysisView& view) override;
    void RebuiltShown(const TRebuiltView& view) override;
    void VersionsChanged(const TVersionsView& view) override;
    void RebuiltCleared() override;
    // The versions' lines over the signal and their rows in the list.
    void ShowVersions(const TVersionsView& view);

    // The level charts' lines are drawn as the alignment choice says.
    bool LevelsAligned() const;
    void JoinReadout(TChartPanel* chart, const TChartKeys& keys);
    void ShowChartMenu(TChartPanel* chart, const QPoint& globalPos);
    // The chart menu from the keyboard (TChartMenuKeys).
    void ChartMenuKeyPressed();
    void AlignLevelsClick(bool aligned);
    void LevelComponentsClick();
    // Which components "Show Levels as Components" draws; ticked while they
    // are off, it turns them on.
    void UndecimatedComponentsClick(bool undecimated);
    void ShowResidualClick(bool shown);
    void SampleRateClick();
    // The loaded text file, read again as a table.
    void ReloadAsTableClick();
    // LoadFile's steps; `asTable` reads a file of any name as a table.
    void LoadFileAs(const std::string& path, bool asTable);
    // How Load and Reference... read a file: looked at first, a table or
    // several channels asked about (`asTable` reads any file as a table);
    // none when the user cancels.
    std::optional<TReadChoice> AskHowToRead(const std::string& fileName, bool asTable);
    // ReadSignal with its progress on the status line, the failure scene
    // that of reading the file while it reads.
    TSignalSource ReadWithProgress(const std::string& fileName, TVector& signal, const TReadChoice& choice);
    // The level charts' lines as the components choice says: the analysis'
    // components (made now if need be) or its coefficients. A failure to
    // make them leaves the coefficients on show and passes on.
    void ShowLevelView();
    // The rate the charts, the read-out and the energy table read time and
    // bands with.
    void ApplySampleRate();
    // The signal chart's tooltip: where the signal came from and its rate.
    void ShowSourceTip();
    void DetailsChanged();
    // The versions list's requests.
    void VersionSelected(int row);
    void VersionTicked(int row, bool shown);
    void DeleteVersionClick();
    // A clean signal to score the versions against, read as Load reads.
    void ReferenceClick();
    void CopyAsCommandClick();
    void ExportCoefficientsClick();
    void ExportPictureClick();

    // Runs a handler's body and shows the failure, if any, once the body's own
    // closing steps have run.
    template <typename Body>
    void RunHandler(Body&& body);
    // The failure box, with `explanation` under the text. A failure may have
    // run out of memory, and the box, its icon and its fonts need some of
    // their own, which Qt cannot do without: the memory kept for reuse
    // (ReleaseKeptSampleBlocks) and the reserve go first. Should the memory
    // still be short, or the box fail all the same, the text goes to standard
    // error and the status bar instead.
    void ShowFailure(const QString& message, const QString& explanation = {});
    void ShowFailureWithoutBox(const QString& message, const QString& explanation) noexcept;
    // What the running handler is doing, for the line under a failure's text:
    // each handler sets it before a step that may fail.
    TFailureScene FailureScene;
    // The message of a failure, "Out of memory" when making it runs out, and
    // its explanation, none when making that runs out.
    QString FailureMessageOf(const std::exception& failure) const noexcept;
    QString FailureExplanationOf(const std::exception& failure) const noexcept;
    // Held while the window waits and works, given back for a failure's box.
    static constexpr std::size_t kFailureReserve = 32 * kMebibyte;
    TMemoryReserve FailureReserve{kFailureReserve};
    const QString OutOfMemoryMessage = QString::fromUtf8(kOutOfMemory);
    // The menu's "Show Levels as Components" goes off, as the charts have
    // gone back to the coefficients; the remembered choice stays.
    void UntickLevelComponents();

    // Charts that could not be drawn (TChartPanel::Drawn), which the status
    // bar tells about while there are any, over the text it had.
    std::vector<const QObject*> UndrawnCharts;
    QString StatusBeforeUndrawn;
    void ChartDrawnChanged(const QObject* chart, bool drawn);

    void FormCreate();
    void FormDestroy();
    void mniExitClick();
    void FileOpenAccept();
    void FileSaveAsAccept();
    void AnalyzeClick();
    void SynthesizeClick();
    // The views the chart menu has on, for the workflow to make.
    TShownViews ShownViews() const;
    void ParametersChanged();
    // Another family: the order control takes the family's range (clamping
    // the order into it), and the analysis goes as for any parameter.
    void FamilyChanged();
    TWaveletFamily Family() const;
    TBoundaryMode Mode() const;
};
