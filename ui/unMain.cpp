#include "ui/unMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextDocumentFragment>

#include <qcustomplot.h>

#include <algorithm>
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
#include "signal_io/AudioFiles.h"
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
#include "workflow/DenoiserView.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/FailureText.h"
#include "workflow/SampleRateText.h"
#include "workflow/SignalSourceText.h"

namespace {

constexpr int kClientWidth = 688;
constexpr int kChartAreaHeight = 415;
constexpr int kStatusBarHeight = 19;
constexpr int kControlBoxWidth = 172;

constexpr int kSpinLeft = 120;
// The controls' least height: down to the buttons' bottom edge, and to the
// energy table's, plus a gap, while it shows.
constexpr int kControlsHeight = 89;
// The right edge of the spin controls, the Synthesize button and all under them.
constexpr int kControlsRight = 157;
constexpr int kBelowButtonsLeft = 12;
constexpr int kBelowButtonsWidth = 145;
constexpr int kBelowButtonsGap = 8;

const char* const kThresholdValueInvalid = "The threshold value must be a positive number";

QLabel* MakeLabel(QWidget* parent, const QFont& font, const QString& underlinedText, int left, int top)
{
    // The labels show their underlined letter as rich text; the window's
    // shortcuts lead from it to the controls (FormCreate).
    auto* label = new QLabel(underlinedText, parent);
    label->setTextFormat(Qt::RichText);
    label->setFont(font);
    label->move(left, top);
    // The layout was made for a narrower font than most platforms have: shrink
    // the text just enough to end before the spin control on its row.
    const int room = kSpinLeft - left - 3;
    const int wanted =
        label->fontMetrics().horizontalAdvance(QTextDocumentFragment::fromHtml(underlinedText).toPlainText());
    if (wanted > room) {
        QFont narrowed = label->font();
        narrowed.setPointSizeF(narrowed.pointSizeF() * room / wanted);
        label->setFont(narrowed);
    }
    label->adjustSize();
    return label;
}

// The control panel's scroll bar, no wider than the room the controls leave
// on their right: a style's wider bar would cover their right edges.
class TPanelScrollBar : public QScrollBar {
public:
    explicit TPanelScrollBar(int widest) : QScrollBar(Qt::Vertical), Widest(widest) {}
    QSize sizeHint() const override
    {
        QSize size = QScrollBar::sizeHint();
        size.setWidth(std::min(size.width(), Widest));
        return size;
    }

private:
    int Widest;
};

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QRect& bounds)
{
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(bounds);
    button->setEnabled(false);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TfmMain::TfmMain(TUserDialogs dialogs, QWidget* parent) : QMainWindow(parent), Dialogs(std::move(dialogs))
{
    BuildComponents();
    FormCreate();
}

TfmMain::~TfmMain()
{
    FormDestroy();
}

void TfmMain::BuildComponents()
{
    setWindowTitle("Wavelet Demo");
    const QFont formFont = FormFont(font());
    setFont(formFont);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(kStatusBarHeight);
    StatusBar->setSizeGripEnabled(true);
    setStatusBar(StatusBar);
    Status = std::make_unique<TStatusBarSink>(StatusBar, QString::fromUtf8(kReadyText));
    Navigator = new TChartNavigator(this);
    Readout = new TChartReadout(this);
    Readout->setObjectName("ChartReadout");
    Margins = new TMarginLink(this);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    ControlBox = new QScrollArea(central);
    ControlBox->setObjectName("ControlBox");
    ControlBox->setFixedWidth(kControlBoxWidth);
    ControlBox->setFocusPolicy(Qt::NoFocus);
    ControlBox->setWidgetResizable(true);
    // The controls scroll up and down once they no longer fit (a deep
    // analysis' energy table), beside a scroll bar slim enough to leave them
    // whole, so never sideways.
    ControlBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ControlBox->setVerticalScrollBar(
        new TPanelScrollBar(kControlBoxWidth - 2 * ControlBox->frameWidth() - kControlsRight));
    auto* controls = new QWidget;
    controls->setObjectName("ControlPanel");
    WaveletOrderLabel = MakeLabel(controls, formFont, "Wavelet <u>O</u>rder", 12, 8);
    WaveletOrderLabel->setObjectName("WaveletOrderLabel");
    DecompLevelLabel = MakeLabel(controls, formFont, "Decomposition <u>L</u>evel", 12, 36);
    DecompLevelLabel->setObjectName("DecompLevelLabel");
    Analyze = MakeButton(controls, "&Analyze", QRect(12, 64, 73, 25));
    Analyze->setObjectName("Analyze");
    Synthesize = MakeButton(controls, "&Synthesize", QRect(84, 64, 73, 25));
    Synthesize->setObjectName("Synthesize");
    // Under the buttons, as wide as the two of them: the wavelet family, what
    // Synthesize keeps, then the energy table while an analysis shows.
    FamilyLabel = new QLabel("Family", controls);
    FamilyLabel->setObjectName("FamilyLabel");
    FamilyBox = new QComboBox(controls);
    FamilyBox->setObjectName("WaveletFamily");
    FamilyBox->setAccessibleName("Wavelet Family");
    FamilyBox->addItem("Daubechies", static_cast<int>(TWaveletFamily::Daubechies));
    FamilyBox->addItem("Symlets", static_cast<int>(TWaveletFamily::Symlet));
    FamilyBox->addItem("Coiflets", static_cast<int>(TWaveletFamily::Coiflet));
    FamilyBox->setToolTip("Wavelet Family: Daubechies (orders 1 to 10), symlets (2 to 10, nearly symmetric) or "
                          "coiflets (1 to 5, 6 x order taps)");
    FamilyLabel->setBuddy(FamilyBox);
    DetailsPanel = new TDetailsPanel(controls);
    EnergyTable = new TEnergyTable(controls);
    EnergyTable->setObjectName("EnergyTable");
    EnergyTable->setFixedWidth(kBelowButtonsWidth);
    EnergyTable->Clear();
    ControlBox->setWidget(controls);
    ArrangeControls();

    ChartBox = new TChartBox(central);
    ChartBox->setObjectName("ChartBox");
    ChartBox->setFocusPolicy(Qt::NoFocus);
    ChartColumn = ChartBox->Column();
    ChartColumn->setObjectName("ChartColumn");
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

    row->addWidget(ChartBox, 1);
    row->addWidget(ControlBox, 0);
    setCentralWidget(central);

    MainMenu = menuBar();
    MainMenu->setObjectName("MainMenu");
    mnuFile = MainMenu->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    mniLoad = mnuFile->addAction("Load...");
    mniLoad->setObjectName("mniLoad");
    mniSave = mnuFile->addAction("Save...");
    mniSave->setObjectName("mniSave");
    mniExit = mnuFile->addAction("E&xit");
    mniExit->setObjectName("mniExit");

    // The charts' own commands, on a right click over any chart, or from the
    // keyboard (TChartMenuKeys).
    ChartMenu = new QMenu(this);
    ChartMenu->setObjectName("ChartMenu");
    mniAlignLevels = ChartMenu->addAction("Align Levels in Time");
    mniAlignLevels->setObjectName("mniAlignLevels");
    mniAlignLevels->setCheckable(true);
    mniAlignLevels->setChecked(
        QSettings(kSettingsOrganization, kSettingsApplication).value(kAlignLevelsKey, false).toBool());
    mniLevelComponents = ChartMenu->addAction("Show Levels as Components");
    mniLevelComponents->setObjectName("mniLevelComponents");
    mniLevelComponents->setCheckable(true);
    mniLevelComponents->setToolTip(
        "Draw each level's part of the signal, at full length, in place of its coefficients");
    mniLevelComponents->setChecked(
        QSettings(kSettingsOrganization, kSettingsApplication).value(kLevelComponentsKey, false).toBool());
    mniShowResidual = ChartMenu->addAction("Show Residual");
    mniShowResidual->setObjectName("mniShowResidual");
    mniShowResidual->setCheckable(true);
    mniShowResidual->setToolTip("Draw the signal less the rebuilt signal in a chart under the signal");
    mniShowResidual->setChecked(
        QSettings(kSettingsOrganization, kSettingsApplication).value(kShowResidualKey, false).toBool());
    mniShowWholeSignal = ChartMenu->addAction("Show Whole Signal");
    mniShowWholeSignal->setObjectName("mniShowWholeSignal");
    mniSampleRate = ChartMenu->addAction("Sample Rate...");
    mniSampleRate->setObjectName("mniSampleRate");
    mniSampleRate->setToolTip("The signal's samples a second: time and frequency bands in place of sample counts");
    ChartMenu->addSeparator();
    mniCopyAsCommand = ChartMenu->addAction("Copy as Command");
    mniCopyAsCommand->setObjectName("mniCopyAsCommand");
    mniCopyAsCommand->setToolTip("Copy the wavelet-cli command line that makes what the charts show");
    mniExportCoefficients = ChartMenu->addAction("Export Coefficients...");
    mniExportCoefficients->setObjectName("mniExportCoefficients");
    mniExportCoefficients->setEnabled(false);
    mniExportPicture = ChartMenu->addAction("Export Picture...");
    mniExportPicture->setObjectName("mniExportPicture");
    mniExportPicture->setToolTip("Write all the charts, as laid out, to a PNG, SVG or PDF file");

    connect(Analyze, &QPushButton::clicked, this, &TfmMain::AnalyzeClick);
    connect(Synthesize, &QPushButton::clicked, this, &TfmMain::SynthesizeClick);
    connect(mniLoad, &QAction::triggered, this, &TfmMain::FileOpenAccept);
    connect(mniSave, &QAction::triggered, this, &TfmMain::FileSaveAsAccept);
    connect(mniExit, &QAction::triggered, this, &TfmMain::mniExitClick);
    connect(mniAlignLevels, &QAction::toggled, this, &TfmMain::AlignLevelsClick);
    connect(mniLevelComponents, &QAction::toggled, this, &TfmMain::LevelComponentsClick);
    connect(mniShowResidual, &QAction::toggled, this, &TfmMain::ShowResidualClick);
    connect(mniShowWholeSignal, &QAction::triggered, Navigator, &TChartNavigator::ShowAll);
    connect(mniSampleRate, &QAction::triggered, this, &TfmMain::SampleRateClick);
    connect(DetailsPanel, &TDetailsPanel::ChoiceChanged, this, &TfmMain::DetailsChanged);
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

    resize(kClientWidth, MainMenu->sizeHint().height() + kChartAreaHeight + kStatusBarHeight);
    restoreGeometry(QSettings(kSettingsOrganization, kSettingsApplication).value(kWindowGeometryKey).toByteArray());
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kWindowGeometryKey, saveGeometry());
    QMainWindow::closeEvent(event);
}

void TfmMain::FormCreate()
{
    const auto makeSpin = [this](const char* name, int top, std::int32_t maxValue) {
        auto* spin = new TSpinEdit(ControlBox->widget());
        spin->setObjectName(name);
        spin->setGeometry(kSpinLeft, top, 37, 22);
        spin->MaxValue = maxValue;
        spin->MinValue = 1;
        spin->SetValue(3);
        // Bound after the start value, so start-up discards nothing.
        connect(spin, &TSpinEdit::Change, this, &TfmMain::ParametersChanged);
        return spin;
    };
    OrderEdit = makeSpin("OrderEdit", 4, kMaxWaveletOrder);
    LevelEdit = makeSpin("LevelEdit", 32, kMaxLevel);

    // Keyboard order inside the control box: order, level, Analyze, Synthesize.
    setTabOrder(OrderEdit, LevelEdit);
    setTabOrder(LevelEdit, Analyze);
    setTabOrder(Analyze, Synthesize);
    setTabOrder(Synthesize, FamilyBox);
    setTabOrder(FamilyBox, DetailsPanel);
    OrderEdit->setFocus();
    // The labels' underlined letters lead to their controls, as a buddy's
    // would; the labels stay rich text, which a buddy's mnemonic cannot be.
    const auto focusOnKeys = [this](const QKeySequence& keys, QWidget* control) {
        connect(new QShortcut(keys, this), &QShortcut::activated, control,
                [control] { control->setFocus(Qt::ShortcutFocusReason); });
    };
    focusOnKeys(QKeySequence(Qt::ALT | Qt::Key_O), OrderEdit);
    focusOnKeys(QKeySequence(Qt::ALT | Qt::Key_L), LevelEdit);
    // Load and Save from the keyboard; the File menu's entries keep their
    // texts, with no shortcut shown.
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &TfmMain::FileOpenAccept);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, &TfmMain::FileSaveAsAccept);
    // Bound once the order control exists; the family starts as Daubechies.
    connect(FamilyBox, &QComboBox::currentIndexChanged, this, &TfmMain::FamilyChanged);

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
    ArrangeControls();
}

void TfmMain::SignalCleared()
{
    Charts->ClearSignal();
}

void TfmMain::SignalShown(const std::string& fileName)
{
    Charts->SetSampleRate(Workflow.ChartSampleRate());
    // A name is shown as the system decodes file names; it never goes back.
    Charts->ShowSignal(QFile::decodeName(QByteArray::fromStdString(fileName)), Workflow.SharedSignal());
    Charts->SignalChart()->setToolTip(QString::fromStdString(SignalSourceText(Workflow.FileName(), Workflow.Source())));
}

void TfmMain::AnalysisShown(const TAnalysisView& view)
{
    // Drawn as components from the first: the charts are made once.
    if (view.Components.Approximation)
        Charts->ShowComponents(view.Components.Approximation, view.Components.Details);
    else if (view.ComponentsFailed)
        Charts->ShowCoefficients();
    Charts->ShowAnalysis(view.Order, view.Approximation, view.Details, view.Family);
    // The coefficients show in place of the components that could not be
    // made: once they do, the menu says so.
    if (view.ComponentsFailed)
        UntickLevelComponents();
    EnergyTable->Show(view.Shares, view.ChartSampleRate, FamilyWord(view.Family) + std::to_string(view.Order));
    DetailsPanel->SetLevelCount(static_cast<std::int32_t>(view.Details.size()));
    ArrangeControls();
}

void TfmMain::RebuiltShown(const TRebuiltView& view)
{
    Charts->ShowRebuilt(view.Rebuilt);
    if (view.Residual)
        Charts->ShowResidual(view.Residual);
    Charts->ShowMarks(view.Marks);
    if (mniLevelComponents->isChecked() && Charts->ShowsComponents() && !view.KeptComponentsFailed)
        Charts->ShowKeptComponents(view.KeptComponents);
    DetailsPanel->ShowThresholds(view.Thresholds, view.Shifts);
    ArrangeControls();
}

void TfmMain::RebuiltCleared()
{
    Charts->ClearRebuilt();
    DetailsPanel->ClearThresholds();
    ArrangeControls();
}

void TfmMain::ArrangeControls()
{
    const int familyTop = kControlsHeight + kBelowButtonsGap;
    constexpr int kFamilyLabelWidth = 40;
    FamilyLabel->setGeometry(kBelowButtonsLeft, familyTop, kFamilyLabelWidth, 22);
    FamilyBox->setGeometry(kBelowButtonsLeft + kFamilyLabelWidth, familyTop, kBelowButtonsWidth - kFamilyLabelWidth,
                           22);
    DetailsPanel->setGeometry(kBelowButtonsLeft, familyTop + 22 + kBelowButtonsGap, kBelowButtonsWidth,
                              DetailsPanel->sizeHint().height());
    int bottom = DetailsPanel->geometry().bottom() + 1;
    if (!EnergyTable->isHidden()) {
        EnergyTable->adjustSize();
        EnergyTable->move(kBelowButtonsLeft, bottom + kBelowButtonsGap);
        bottom = EnergyTable->geometry().bottom() + 1;
    }
    ControlBox->widget()->setMinimumSize(kControlsRight, bottom + kBelowButtonsGap);
}

void TfmMain::DetailsChanged()
{
    // A value still being typed gives no choice yet: the rebuilt signal goes
    // all the same, and Synthesize says what is wrong.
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
    Readout->Join(chart, keys, count, [this, chart, keys, kind, lineValues](std::size_t sample) {
        TReadoutPoint point;
        point.Chart = kind;
        point.Sample = sample;
        point.Level = keys.Placement().Level();
        point.SampleRate = Charts->SampleRate();
        if (point.SampleRate > 0) {
            const QCPRange view = chart->xAxis->range();
            point.ViewSamples = keys.PositionAt(view.upper) - keys.PositionAt(view.lower);
        }
        const TSharedVector values = lineValues(0);
        if (values && !values->empty()) {
            // A chart keyed like the signal holds a value per sample; a level
            // chart a coefficient per stretch.
            const std::size_t i = kind == TReadoutChart::Coefficients
                                      ? keys.CoefficientAt(static_cast<double>(sample), values->size())
                                      : sample;
            if (i < values->size())
                point.Value = (*values)[i];
            point.Coefficient = i;
        }
        const TSharedVector second = lineValues(1);
        if (kind != TReadoutChart::Coefficients && second && sample < second->size())
            point.Second = (*second)[sample];
        return QString::fromStdString(ReadoutText(point));
    });
}

void TfmMain::ShowChartMenu(TChartPanel*, const QPoint& globalPos)
{
    // The command reproduces an analysis: there is none to reproduce before.
    mniCopyAsCommand->setEnabled(Workflow.HasAnalysis());
    mniExportCoefficients->setEnabled(Workflow.HasAnalysis());
    mniSampleRate->setEnabled(!Workflow.FileName().empty());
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
        const std::optional<TDetailChoice> rebuiltWith =
            Workflow.HasRebuilt() ? std::optional<TDetailChoice>(Workflow.DetailChoice()) : std::nullopt;
        const TCliRequest request = WindowRequest(Workflow.FileName(), Decomposition().Family, Decomposition().Order,
                                                  static_cast<std::int32_t>(Decomposition().Details.size()),
                                                  LevelsAligned(), rebuiltWith, Workflow.GivenSampleRate());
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

void TfmMain::LevelComponentsClick(bool shown)
{
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kLevelComponentsKey, shown);
    RunHandler([this] { ShowLevelView(); });
}

void TfmMain::ShowLevelView()
{
    if (!mniLevelComponents->isChecked() || !Workflow.HasAnalysis()) {
        Charts->ShowCoefficients();
        return;
    }
    try {
        // Both made before either shows, so a failure changes nothing drawn.
        const auto& components = Workflow.SharedComponents();
        const std::vector<TSharedVector> kept =
            Workflow.HasRebuilt() ? Workflow.SharedKeptComponents() : std::vector<TSharedVector>();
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
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kShowResidualKey, shown);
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
    ArrangeControls();
}

void TfmMain::AlignLevelsClick(bool aligned)
{
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.setValue(kAlignLevelsKey, aligned);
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
    RunHandler([this, &path] {
        Workflow.BeginLoad();
        // An empty name stays empty, so the file code says what is wrong with
        // it rather than reading the current folder. The name is completed as
        // bytes: text would not hold a name that is not UTF-8.
        const std::string fileName =
            path.empty() ? path : (std::filesystem::current_path() / path).lexically_normal().native();
        Workflow.Load(fileName, [this](const std::string& name, TVector& signal) {
            FailureScene = ReadingScene(name);
            TSignalSource source;
            try {
                source = ReadSignal(name, signal, *Status);
            } catch (...) {
                // The status line keeps the last progress that reading reported.
                Status->Flush();
                throw;
            }
            Status->Flush();
            // What fails from here on is the display's, not the file's.
            FailureScene = {};
            return source;
        });
    });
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
        FailureScene =
            WorkingScene(Signal().size(), Family(), OrderEdit->Value(), LevelEdit->Value(), Workflow.Source().TextStop);
        Workflow.SetShownViews(ShownViews());
        try {
            Workflow.Analyze(OrderEdit->Value(), LevelEdit->Value(), Family());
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
            throw Failure(kThresholdValueInvalid);
        FailureScene = WorkingScene(Signal().size(), Decomposition().Family, Decomposition().Order,
                                    static_cast<std::int32_t>(Decomposition().Details.size()));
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
    return {mniLevelComponents->isChecked(), mniShowResidual->isChecked()};
}

TWaveletFamily TfmMain::Family() const
{
    return static_cast<TWaveletFamily>(FamilyBox->currentData().toInt());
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
