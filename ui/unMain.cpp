#include "ui/unMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "chart_math/ChartTexts.h"
#include "charts/AnalysisCharts.h"
#include "charts/ChartAxes.h"
#include "charts/ChartNavigation.h"
#include "charts/ChartReadout.h"
#include "charts/ColumnPicture.h"
#include "command/CommandLine.h"
#include "common/Failure.h"
#include "common/SampleAllocator.h"
#include "signal_io/SignalFiles.h"
#include "ui/DetailsPanel.h"
#include "ui/EnergyTable.h"
#include "ui/FailureDisplay.h"
#include "ui/FileDrop.h"
#include "ui/ProposedFileNames.h"
#include "ui/SpinEdit.h"
#include "ui/StatusBarSink.h"
#include "ui/ToolTipWrapping.h"
#include "ui/UserSettings.h"
#include "ui/VersionList.h"
#include "workflow/DenoiserView.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/FailureText.h"
#include "workflow/ReadChoiceForm.h"
#include "workflow/SampleRateText.h"
#include "workflow/SignalSourceText.h"

TfmMain::TfmMain(TUserDialogs dialogs, QWidget* parent) : QMainWindow(parent), Dialogs(std::move(dialogs))
{
    BuildComponents(*this);
    WireComponents();
    FormCreate();
}

TfmMain::~TfmMain()
{
    FormDestroy();
}

void TfmMain::WireComponents()
{
    Status = std::make_unique<TStatusBarSink>(StatusBar, QString::fromUtf8(kReadyText));
    Navigator = new TChartNavigator(this);
    Readout = new TChartReadout(this);
    Readout->setObjectName("ChartReadout");
    Margins = new TMarginLink(this);

    // The charts' view from the keyboard, around the read-out's cursor while
    // it shows; the read-out then follows the pointer, as after the wheel.
    auto* chartKeys = new TChartNavigationKeys(ChartColumn, *Navigator, [this]() -> std::optional<double> {
        const std::optional<std::size_t> sample = Readout->Sample();
        return sample ? std::optional<double>(static_cast<double>(*sample)) : std::nullopt;
    });
    connect(chartKeys, &TChartNavigationKeys::Moved, this, [this] {
        const QPoint pointer = QCursor::pos();
        auto* chart = qobject_cast<TChartPanel*>(ChartColumn->ChartAt(pointer));
        if (chart != nullptr && Readout->Sample())
            Readout->PointAt(chart, chart->mapFromGlobal(pointer).x());
    });

    // Ticked as they were left, before their handlers are bound: start-up
    // redraws nothing.
    KeepChoiceBetweenRuns(mniAlignLevels, kAlignLevelsKey);
    KeepChoiceBetweenRuns(mniLevelComponents, kLevelComponentsKey);
    KeepChoiceBetweenRuns(mniUndecimatedComponents, kUndecimatedComponentsKey);
    KeepChoiceBetweenRuns(mniShowResidual, kShowResidualKey);

    connect(Analyze, &QPushButton::clicked, this, &TfmMain::AnalyzeClick);
    connect(Synthesize, &QPushButton::clicked, this, &TfmMain::SynthesizeClick);
    connect(mniLoad, &QAction::triggered, this, &TfmMain::FileOpenAccept);
    connect(mniSave, &QAction::triggered, this, &TfmMain::FileSaveAsAccept);
    connect(mniExit, &QAction::triggered, this, &TfmMain::mniExitClick);
    connect(mniAlignLevels, &QAction::toggled, this, &TfmMain::AlignLevelsClick);
    connect(mniLevelComponents, &QAction::toggled, this, &TfmMain::LevelComponentsClick);
    connect(mniUndecimatedComponents, &QAction::toggled, this, &TfmMain::UndecimatedComponentsClick);
    connect(mniShowResidual, &QAction::toggled, this, &TfmMain::ShowResidualClick);
    connect(mniShowWholeSignal, &QAction::triggered, Navigator, &TChartNavigator::ShowAll);
    connect(mniSampleRate, &QAction::triggered, this, &TfmMain::SampleRateClick);
    connect(mniReloadAsTable, &QAction::triggered, this, &TfmMain::ReloadAsTableClick);
    connect(DetailsPanel, &TDetailsPanel::ChoiceChanged, this, &TfmMain::DetailsChanged);
    connect(VersionList, &TVersionList::SelectionWanted, this, &TfmMain::VersionSelected);
    connect(VersionList, &TVersionList::ShownWanted, this, &TfmMain::VersionTicked);
    connect(VersionList, &TVersionList::DeleteWanted, this, &TfmMain::DeleteVersionClick);
    connect(VersionList, &TVersionList::ReferenceWanted, this, &TfmMain::ReferenceClick);
    connect(mniCopyAsCommand, &QAction::triggered, this, &TfmMain::CopyAsCommandClick);
    connect(mniExportCoefficients, &QAction::triggered, this, &TfmMain::ExportCoefficientsClick);
    connect(mniExportPicture, &QAction::triggered, this, &TfmMain::ExportPictureClick);
    connect(new TChartMenuKeys(this), &TChartMenuKeys::Pressed, this, &TfmMain::ChartMenuKeyPressed);
    new TToolTipWrapping(this);

    Charts = std::make_unique<TChartSet>(
        ChartColumn, *Navigator, *Margins,
        TChartSetHooks{[this](TChartPanel* chart, TChartPlace place) { PlaceChart(chart, place); },
                       [this](TChartPanel* chart, const TChartKeys& keys) { JoinReadout(chart, keys); }});
    Charts->SetAligned(LevelsAligned());

    restoreGeometry(RememberedWindowGeometry());
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    RememberWindowGeometry(saveGeometry());
    QMainWindow::closeEvent(event);
}

void TfmMain::FormCreate()
{
    BuildNumericControls(*this);
    // Bound after the start values, so start-up discards nothing.
    connect(OrderEdit, &TSpinEdit::Change, this, &TfmMain::ParametersChanged);
    connect(LevelEdit, &TSpinEdit::Change, this, &TfmMain::ParametersChanged);
    connect(LoadShortcut, &QShortcut::activated, this, &TfmMain::FileOpenAccept);
    connect(SaveShortcut, &QShortcut::activated, this, &TfmMain::FileSaveAsAccept);
    // Bound once the order control exists; the family starts as Daubechies.
    connect(FamilyBox, &QComboBox::currentIndexChanged, this, &TfmMain::FamilyChanged);
    // The mode starts as periodization, whatever the last run chose.
    connect(ModeBox, &QComboBox::currentIndexChanged, this, &TfmMain::ParametersChanged);

    // Every control exists now, so the drop reaches the window from any of them.
    // A dropped file is what the user works on next: the window takes the
    // keyboard, as it does after the Load dialog (without a window manager
    // the focus would stay with the program the file came from).
    new TFileDrop(this, [this](const std::string& path) {
        raise();
        activateWindow();
        LoadFile(path);
    });
}

void TfmMain::FormDestroy()
{
    Workflow.ClearAll();
}

void TfmMain::mniExitClick()
{
    close();
}

void TfmMain::PlaceChart(TChartPanel* chart, TChartPlace place)
{
    if (place != TChartPlace::SignalOnTop) {
        connect(chart, &TChartPanel::ContextMenuWanted, this, &TfmMain::ShowChartMenu);
        connect(chart, &TChartPanel::DrawnChanged, this,
                [this](TChartPanel* changed, bool drawn) { ChartDrawnChanged(changed, drawn); });
        // Compare the pointer only: the chart is half destroyed by then.
        connect(chart, &QObject::destroyed, this, [this](QObject* gone) { ChartDrawnChanged(gone, true); });
    }
    switch (place) {
    case TChartPlace::SignalAlone:
        ChartColumn->Insert(chart, TAlign::alClient);
        break;
    case TChartPlace::SignalOnTop:
        ChartColumn->SetAlign(chart, TAlign::alTop);
        ChartColumn->SetChartHeight(chart, TChartColumn::kChartHeight);
        break;
    case TChartPlace::Residual:
        // Like the approximation: in at the top, the signal chart back above it.
        ChartColumn->Insert(chart, TAlign::alTop);
        if (Charts->SignalChart() != nullptr)
            ChartColumn->SetChartTop(Charts->SignalChart(), 0);
        break;
    case TChartPlace::Approximation:
        // It arrives first at the top edge; the signal chart goes back above it.
        ChartColumn->Insert(chart, TAlign::alTop);
        if (Charts->SignalChart() != nullptr)
            ChartColumn->SetChartTop(Charts->SignalChart(), 0);
        break;
    case TChartPlace::Details:
        ChartColumn->Insert(chart, TAlign::alBottom);
        break;
    }
}

void TfmMain::ButtonsChanged(TWorkflowButtons buttons)
{
    Analyze->setEnabled(buttons.Analyze);
    Synthesize->setEnabled(buttons.Synthesize);
}

void TfmMain::AnalysisCleared()
{
    Charts->ClearAnalysis();
    EnergyTable->Clear();
    DetailsPanel->ClearThresholds();
    VersionList->Clear();
    VersionList->hide();
    ArrangeControls();
}

void TfmMain::SignalCleared()
{
    Charts->ClearSignal();
    // The reference goes with the signal.
    VersionList->SetReferenceName({});
}

void TfmMain::SignalShown(const std::string& fileName)
{
    Charts->SetSampleRate(Workflow.ChartSampleRate());
    // A name is shown as the system decodes file names; it never goes back.
    Charts->ShowSignal(QFile::decodeName(QByteArray::fromStdString(fileName)), Workflow.SharedSignal());
    ShowSourceTip();
}

void TfmMain::ShowSourceTip()
{
    if (Charts->SignalChart() != nullptr)
        Charts->SignalChart()->setToolTip(QString::fromStdString(
            SignalSourceText(Workflow.FileName(), Workflow.Source(), Workflow.GivenSampleRate())));
}

void TfmMain::AnalysisShown(const TAnalysisView& view)
{
    // Drawn as components from the first: the charts are made once.
    if (view.Components.Approximation)
        Charts->ShowComponents(view.Components.Approximation, view.Components.Details);
    else if (view.ComponentsFailed)
        Charts->ShowCoefficients();
    Charts->ShowAnalysis(view.Order, view.Approximation, view.Details, view.Family, view.Mode);
    // The coefficients show in place of the components that could not be
    // made: once they do, the menu says so.
    if (view.ComponentsFailed)
        UntickLevelComponents();
    EnergyTable->Show(view.Shares, view.ChartSampleRate, FamilyWord(view.Family) + std::to_string(view.Order));
    DetailsPanel->SetLevelCount(static_cast<std::int32_t>(view.Details.size()));
    ArrangeControls();
}

void TfmMain::ShowVersions(const TVersionsView& view)
{
    std::vector<TRebuiltLine> lines;
    for (std::size_t index = 0; index < view.Rows.size(); ++index) {
        const TVersionRow& row = view.Rows[index];
        if (row.Shown)
            lines.push_back({row.Rebuilt, row.Latest, row.ColourSlot, index == view.Selected});
    }
    Charts->ShowRebuiltLines(lines);
    VersionList->Show(view);
    // The list and its buttons take room only while there are versions.
    VersionList->setVisible(!view.Rows.empty());
}

void TfmMain::RebuiltShown(const TRebuiltView& view)
{
    // The selected version's parts in place of the ones shown.
    ShowVersions(view.Versions);
    if (view.Residual)
        Charts->ShowResidual(view.Residual);
    else
        Charts->ClearResidual();
    Charts->ShowMarks(view.Marks);
    if (mniLevelComponents->isChecked() && Charts->ShowsComponents() && !view.KeptComponentsFailed)
        Charts->ShowKeptComponents(view.KeptComponents);
    else
        Charts->ShowKeptComponents({});
    DetailsPanel->ShowThresholds(view.Thresholds, view.Shifts);
    if (!view.Notice.empty())
        Status->Show(QString::fromStdString(view.Notice));
    ArrangeControls();
}

void TfmMain::VersionsChanged(const TVersionsView& view)
{
    ShowVersions(view);
    ArrangeControls();
}

void TfmMain::RebuiltCleared()
{
    Charts->ClearRebuilt();
    VersionList->Clear();
    VersionList->hide();
    DetailsPanel->ClearThresholds();
    ArrangeControls();
}

void TfmMain::VersionSelected(int row)
{
    RunHandler([this, row] {
        Workflow.SetShownViews(ShownViews());
        Workflow.SelectVersion(static_cast<std::size_t>(row));
    });
}

void TfmMain::VersionTicked(int row, bool shown)
{
    RunHandler([this, row, shown] { Workflow.ShowVersion(static_cast<std::size_t>(row), shown); });
}

void TfmMain::DeleteVersionClick()
{
    RunHandler([this] {
        Workflow.SetShownViews(ShownViews());
        Workflow.DeleteSelectedVersion();
    });
}

void TfmMain::ReferenceClick()
{
    RunHandler([this] {
        if (Workflow.FileName().empty())
            return;
        const std::optional<std::string> fileName = Dialogs.AskOpenFileName(this);
        if (!fileName)
            return;
        // Read as Load reads: by content, a table or several channels asked
        // about first; a cancel there leaves the reference there was.
        const std::optional<TReadChoice> choice = AskHowToRead(*fileName, false);
        if (!choice)
            return;
        Workflow.LoadReference(*fileName, [this, &choice](const std::string& name, TVector& reference) {
            return ReadWithProgress(name, reference, *choice);
        });
        VersionList->SetReferenceName(QFile::decodeName(QByteArray::fromStdString(Workflow.ReferenceName())));
    });
}

void TfmMain::DetailsChanged()
{
    // A value still being typed gives no choice yet: Synthesize is enabled
    // all the same, and says what is wrong.
    Workflow.SetDetailChoice(DetailsPanel->Choice().value_or(Workflow.ChosenDetails()));
}

bool TfmMain::LevelsAligned() const
{
    return mniAlignLevels->isChecked();
}

void TfmMain::JoinReadout(TChartPanel* chart, const TChartKeys& keys)
{
    // What the label says is ReadoutText's; here only what the chart draws
    // at the sample, read from its lines when the label is asked for, so it
    // follows a line drawn or taken away later (a kept part, the rebuilt line).
    const std::int32_t level = keys.Placement().Level();
    const TReadoutChart kind = chart == Charts->SignalChart()     ? TReadoutChart::Signal
                               : chart == Charts->ResidualChart() ? TReadoutChart::Residual
                               : level == 0                       ? TReadoutChart::Component
                                                                  : TReadoutChart::Coefficients;
    const auto lineValues = [chart](int index) {
        const auto* line = index < chart->graphCount() ? qobject_cast<const TChartLine*>(chart->graph(index)) : nullptr;
        return line != nullptr ? line->Points().SharedValues() : TSharedVector();
    };
    const TSharedVector first = lineValues(0);
    const std::size_t count = first ? first->size() : 0;
    Readout->Join(chart, keys, count, [this, chart, keys, kind, lineValues](std::size_t sample, double position) {
        const TSharedVector values = lineValues(0);
        // Over the signal, the selected version's line, whichever it is drawn as.
        const TSharedVector second = kind == TReadoutChart::Signal ? Charts->SelectedRebuilt() : lineValues(1);
        const auto held = [](const TSharedVector& line) {
            return line ? std::span<const double>(*line) : std::span<const double>();
        };
        const QCPRange view = chart->xAxis->range();
        return QString::fromStdString(ReadoutText(ReadoutPointAt(
            kind, keys, sample, held(values), held(second), Charts->SampleRate(), view.lower, view.upper, position)));
    });
}

void TfmMain::ShowChartMenu(TChartPanel*, const QPoint& globalPos)
{
    // The command reproduces an analysis: there is none to reproduce before.
    mniCopyAsCommand->setEnabled(Workflow.HasAnalysis());
    mniExportCoefficients->setEnabled(Workflow.HasAnalysis());
    mniSampleRate->setEnabled(!Workflow.FileName().empty());
    mniReloadAsTable->setEnabled(CanReloadAsTable(Workflow.Source()));
    ChartMenu->popup(globalPos);
}

void TfmMain::ChartMenuKeyPressed()
{
    // The menu of the chart under the pointer, at the pointer; with the
    // pointer over no chart, that of the signal chart, over its plot.
    const QPoint pointer = QCursor::pos();
    if (auto* chart = qobject_cast<TChartPanel*>(ChartColumn->ChartAt(pointer))) {
        ShowChartMenu(chart, pointer);
        return;
    }
    TChartPanel* signalChart = Charts->SignalChart();
    if (signalChart == nullptr)
        return;
    ChartBox->ensureWidgetVisible(signalChart, 0, 0);
    ShowChartMenu(signalChart, signalChart->mapToGlobal(signalChart->axisRect()->rect().center()));
}

void TfmMain::CopyAsCommandClick()
{
    RunHandler([this] {
        if (!Workflow.HasAnalysis())
            return;
        // The selected version's own analysis and choice: the command makes
        // what Save writes.
        const TRebuiltVersion* selected = Workflow.Versions().SelectedVersion();
        const std::optional<TDetailChoice> rebuiltWith =
            selected != nullptr ? std::optional<TDetailChoice>(selected->Choice) : std::nullopt;
        const TCliRequest request =
            selected != nullptr
                ? WindowRequest(Workflow.FileName(), selected->Family, selected->Mode, selected->Order, selected->Level,
                                LevelsAligned(), rebuiltWith, Workflow.GivenSampleRate(), Workflow.ReadChoice())
                : WindowRequest(Workflow.FileName(), Decomposition().Family, Decomposition().Mode,
                                Decomposition().Order, static_cast<std::int32_t>(Decomposition().Details.size()),
                                LevelsAligned(), rebuiltWith, Workflow.GivenSampleRate(), Workflow.ReadChoice());
        QGuiApplication::clipboard()->setText(QString::fromStdString(CommandText(request)));
    });
}

void TfmMain::ExportCoefficientsClick()
{
    RunHandler([this] {
        if (!Workflow.HasAnalysis())
            return;
        const std::optional<std::string> fileName =
            Dialogs.AskCoefficientFileName(this, ProposedCoefficientName(Workflow.FileName()));
        if (!fileName)
            return;
        FailureScene = WritingScene(*fileName);
        WriteTextFile(*fileName, [this](const TTextSink& sink) { Workflow.WriteCoefficients(LevelsAligned(), sink); });
    });
}

void TfmMain::ExportPictureClick()
{
    RunHandler([this] {
        const std::vector<QCustomPlot*> charts = Charts->TopToBottom();
        if (charts.empty())
            return;
        const std::optional<std::string> fileName =
            Dialogs.AskPictureFileName(this, ProposedPictureName(Workflow.FileName()));
        if (!fileName)
            return;
        // The read-out follows the pointer; it is no part of the charts.
        Readout->Hide();
        FailureScene = WritingScene(*fileName, true);
        WriteColumnPicture(charts, *fileName);
    });
}

void TfmMain::LevelComponentsClick()
{
    RunHandler([this] { ShowLevelView(); });
}

void TfmMain::UndecimatedComponentsClick(bool undecimated)
{
    // Which components to draw says nothing while none are drawn: ticked
    // then, it turns them on too, which draws them (LevelComponentsClick).
    if (undecimated && !mniLevelComponents->isChecked()) {
        mniLevelComponents->setChecked(true);
        return;
    }
    if (mniLevelComponents->isChecked())
        RunHandler([this] { ShowLevelView(); });
}

void TfmMain::ShowLevelView()
{
    // The workflow makes the components the menu asks for from now on.
    Workflow.SetShownViews(ShownViews());
    if (!mniLevelComponents->isChecked() || !Workflow.HasAnalysis()) {
        Charts->ShowCoefficients();
        return;
    }
    try {
        // Both made before either shows, so a failure changes nothing drawn.
        // The kept parts are those of the analysis' own components: none
        // beside the undecimated ones.
        const auto& components = Workflow.SharedComponents();
        const std::vector<TSharedVector> kept = Workflow.HasRebuilt() && !mniUndecimatedComponents->isChecked()
                                                    ? Workflow.SharedKeptComponents()
                                                    : std::vector<TSharedVector>();
        Charts->ShowKeptComponents(kept);
        Charts->ShowComponents(components.Approximation, components.Details);
    } catch (...) {
        // The coefficients stay on show (or come back whole), and the menu
        // says so.
        UntickLevelComponents();
        Charts->ShowCoefficients();
        throw;
    }
}

void TfmMain::UntickLevelComponents()
{
    const QSignalBlocker quiet(mniLevelComponents);
    mniLevelComponents->setChecked(false);
}

void TfmMain::ChartDrawnChanged(const QObject* chart, bool drawn)
{
    const bool wereAllDrawn = UndrawnCharts.empty();
    std::erase(UndrawnCharts, chart);
    if (!drawn)
        UndrawnCharts.push_back(chart);
    const bool allDrawn = UndrawnCharts.empty();
    if (allDrawn == wereAllDrawn)
        return;
    // Blank charts over "Ready" would say that all is well.
    if (!allDrawn) {
        StatusBeforeUndrawn = Status->Text();
        Status->Show(QString::fromUtf8(kOutOfMemory) + ": some charts could not be drawn");
    } else {
        Status->Show(StatusBeforeUndrawn);
    }
}

void TfmMain::ShowResidualClick(bool shown)
{
    RunHandler([this, shown] {
        if (!shown || !Workflow.HasRebuilt()) {
            Charts->ClearResidual();
            return;
        }
        try {
            Charts->ShowResidual(Workflow.SharedResidual());
        } catch (...) {
            // No memory for it: no residual chart, and the menu says so.
            const QSignalBlocker quiet(mniShowResidual);
            mniShowResidual->setChecked(false);
            throw;
        }
    });
}

void TfmMain::SampleRateClick()
{
    RunHandler([this] {
        if (Workflow.FileName().empty())
            return;
        const std::optional<double>& given = Workflow.GivenSampleRate();
        const std::optional<QString> typed = Dialogs.AskSampleRate(
            this, given ? QString::number(*given, 'g', QLocale::FloatingPointShortest) : QString());
        if (!typed)
            return;
        Workflow.SetSampleRate(ParseSampleRate(typed->toStdString()));
        ApplySampleRate();
    });
}

void TfmMain::ApplySampleRate()
{
    Charts->SetSampleRate(Workflow.ChartSampleRate());
    EnergyTable->SetSampleRate(Workflow.ChartSampleRate());
    ShowSourceTip();
    ArrangeControls();
}

void TfmMain::AlignLevelsClick(bool aligned)
{
    // The same stretch of the signal stays in view; only the level charts'
    // points move.
    RunHandler([this, aligned] {
        try {
            Charts->SetAligned(aligned);
        } catch (...) {
            // Out of memory for the new lines: the old ones come back, and
            // the menu with them.
            const QSignalBlocker quiet(mniAlignLevels);
            mniAlignLevels->setChecked(!aligned);
            Charts->SetAligned(!aligned);
            throw;
        }
    });
}

template <typename Body>
void TfmMain::RunHandler(Body&& body)
{
    // Failure and, as a last resort, anything else from the standard library,
    // such as the memory that millions of levels typed into the level control
    // would need: the user sees why, and the program goes on. The reserve a
    // failure's box took is held again first, where the memory is back.
    FailureReserve.Renew();
    std::optional<QString> failure;
    QString explanation;
    const TFailureScene outer = std::exchange(FailureScene, TFailureScene());
    try {
        body();
    } catch (const std::exception& e) {
        failure = FailureMessageOf(e);
        explanation = FailureExplanationOf(e);
    }
    FailureScene = outer;
    if (failure)
        ShowFailure(*failure, explanation);
}

QString TfmMain::FailureMessageOf(const std::exception& failure) const noexcept
{
    try {
        return QString::fromStdString(FailureMessage(failure));
    } catch (const std::exception&) {
        return OutOfMemoryMessage;
    }
}

QString TfmMain::FailureExplanationOf(const std::exception& failure) const noexcept
{
    try {
        return QString::fromStdString(FailureExplanation(failure, FailureScene));
    } catch (const std::exception&) {
        return QString();
    }
}

void TfmMain::ShowFailure(const QString& message, const QString& explanation)
{
    // What the failed step held went as it unwound; the blocks kept for reuse
    // and the reserve go now. Without the reserve, the box is tried only when
    // as much is there anyway: parts of Qt end the program when an
    // allocation fails.
    ReleaseKeptSampleBlocks();
    if (FailureReserve.Release() || HasHeadroom(FailureReserve.Size())) {
        try {
            QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : this;
            Dialogs.ShowFailure(owner, ApplicationTitle(QCoreApplication::applicationFilePath()), FailureText(message),
                                explanation);
            FailureReserve.Renew();
            return;
        } catch (const std::exception&) {
        }
    }
    ShowFailureWithoutBox(message, explanation);
    FailureReserve.Renew();
}

void TfmMain::ShowFailureWithoutBox(const QString& message, const QString& explanation) noexcept
{
    try {
        const QString text = FailureText(message);
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        if (!explanation.isEmpty())
            std::fprintf(stderr, "%s\n", explanation.toUtf8().constData());
        // The label's few small allocations, only where they can be had.
        if (HasHeadroom(kChartPartMemory))
            Status->Show(text);
    } catch (const std::exception&) {
        // Short strings, no allocation.
        std::fprintf(stderr, "%s\n", ::FailureText(std::string(kOutOfMemory)).c_str());
    }
}

void TfmMain::FileOpenAccept()
{
    std::optional<std::string> fileName;
    RunHandler([this, &fileName] {
        Workflow.BeginLoad();
        fileName = Dialogs.AskOpenFileName(this);
    });
    if (fileName)
        LoadFile(*fileName);
}

void TfmMain::LoadFile(const std::string& path)
{
    LoadFileAs(path, false);
}

void TfmMain::ReloadAsTableClick()
{
    // The menu may have been opened before the state changed.
    if (!CanReloadAsTable(Workflow.Source()))
        return;
    const std::string fileName = Workflow.FileName();
    LoadFileAs(fileName, true);
}

void TfmMain::LoadFileAs(const std::string& path, bool asTable)
{
    RunHandler([this, &path, asTable] {
        Workflow.BeginLoad();
        // An empty name stays empty, so the file code says what is wrong with
        // it rather than reading the current folder. The name is completed as
        // bytes: text would not hold a name that is not UTF-8.
        const std::string fileName =
            path.empty() ? path : (std::filesystem::current_path() / path).lexically_normal().native();
        // Cancelled: the window stays as BeginLoad left it, as after a
        // cancelled Load dialog.
        const std::optional<TReadChoice> choice = AskHowToRead(fileName, asTable);
        if (!choice)
            return;
        Workflow.Load(
            fileName,
            [this, &choice](const std::string& name, TVector& signal) {
                return ReadWithProgress(name, signal, *choice);
            },
            *choice);
        const TSignalSource& source = Workflow.Source();
        if (source.Audio && choice->Channel)
            RememberChannel(source.Audio->Channels, *choice->Channel);
    });
}

std::optional<TReadChoice> TfmMain::AskHowToRead(const std::string& fileName, bool asTable)
{
    // Audio is known by content, whatever the name: every file is looked at
    // first. A file that cannot be opened fails here with the message its
    // reading would give.
    FailureScene = ReadingScene(fileName);
    const TSignalFileOutline outline = OutlineSignalFile(fileName, kPreviewRows, asTable);
    FailureScene = {};
    TReadChoice choice;
    choice.AsTable = asTable;
    if (!AsksBeforeLoading(outline))
        return choice;
    const std::optional<int> remembered = outline.Audio ? RememberedChannel(outline.Audio->Channels) : std::nullopt;
    const std::optional<TReadChoice> answer =
        Dialogs.AskReadChoice(this, fileName, outline, ProposedReadChoice(outline, remembered, asTable));
    if (!answer)
        return std::nullopt;
    choice = *answer;
    choice.AsTable = choice.AsTable || asTable;
    return choice;
}

TSignalSource TfmMain::ReadWithProgress(const std::string& fileName, TVector& signal, const TReadChoice& choice)
{
    FailureScene = ReadingScene(fileName);
    TSignalSource source;
    try {
        source = ReadSignal(fileName, signal, *Status, choice);
    } catch (...) {
        // The status line keeps the last progress that reading reported.
        Status->Flush();
        throw;
    }
    Status->Flush();
    // What fails from here on is the display's (or a reference's length),
    // not the file's.
    FailureScene = {};
    return source;
}

void TfmMain::FileSaveAsAccept()
{
    RunHandler([this] {
        const std::optional<std::string> fileName =
            Dialogs.AskSaveFileName(this, ProposedRebuiltName(Workflow.FileName(), Workflow.Source()));
        if (!fileName)
            return;
        FailureScene = WritingScene(*fileName);
        Workflow.Save(*fileName, [](const std::string& name, const TVector& values, int sampleRate) {
            WriteSignal(name, values, sampleRate);
        });
    });
}

void TfmMain::AnalyzeClick()
{
    RunHandler([this] {
        // Qt hands the focus of a disabled button to the next control; a
        // button clicked with the keyboard focus takes it back at the end.
        const bool hadFocus = Analyze->hasFocus();
        const auto restoreFocus = qScopeGuard([this, hadFocus] {
            if (hadFocus && Analyze->isEnabled())
                Analyze->setFocus(Qt::OtherFocusReason);
        });
        FailureScene = WorkingScene(Signal().size(), Family(), OrderEdit->Value(), LevelEdit->Value(), Mode(),
                                    Workflow.Source().TextStop);
        Workflow.SetShownViews(ShownViews());
        try {
            Workflow.Analyze(OrderEdit->Value(), LevelEdit->Value(), Family(), Mode());
        } catch (...) {
            // A failure with the analysis on show is that of a view of it,
            // not the analysis'.
            if (Workflow.HasAnalysis())
                FailureScene = {};
            throw;
        }
    });
}

void TfmMain::SynthesizeClick()
{
    RunHandler([this] {
        if (!DetailsPanel->Choice())
            throw Failure(DetailsPanel->ChoiceFault());
        FailureScene = WorkingScene(Signal().size(), Decomposition().Family, Decomposition().Order,
                                    static_cast<std::int32_t>(Decomposition().Details.size()), Decomposition().Mode);
        Workflow.SetShownViews(ShownViews());
        try {
            Workflow.Synthesize();
        } catch (...) {
            // With the rebuilt signal on show, the failure is its parts'.
            if (Workflow.HasRebuilt())
                FailureScene = {};
            throw;
        }
    });
}

TShownViews TfmMain::ShownViews() const
{
    return {mniLevelComponents->isChecked(), mniShowResidual->isChecked(), mniUndecimatedComponents->isChecked()};
}

TWaveletFamily TfmMain::Family() const
{
    return static_cast<TWaveletFamily>(FamilyBox->currentData().toInt());
}

TBoundaryMode TfmMain::Mode() const
{
    return static_cast<TBoundaryMode>(ModeBox->currentData().toInt());
}

void TfmMain::FamilyChanged()
{
    const TOrderRange range = OrderRange(Family());
    OrderEdit->MinValue = range.Min;
    OrderEdit->MaxValue = range.Max;
    // An order outside the new range is brought into it, as leaving the
    // control would; that change of the text discards the analysis itself.
    const std::int32_t order = OrderEdit->Value();
    if (order < range.Min || order > range.Max)
        OrderEdit->SetValue(order);
    ParametersChanged();
}

void TfmMain::ParametersChanged()
{
    Workflow.ParametersChanged();
    DetailsPanel->SetLevelCount(LevelEdit->Value());
}
