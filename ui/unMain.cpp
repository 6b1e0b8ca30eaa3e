#include "unMain.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextDocumentFragment>

#include <qcustomplot.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "ChartNavigation.h"
#include "FailureDisplay.h"
#include "FailureText.h"
#include "SignalFiles.h"
#include "SpinEdit.h"
#include "StatusBarSink.h"

namespace {

constexpr int kClientWidth = 688;
constexpr int kChartAreaHeight = 415;
constexpr int kStatusBarHeight = 19;
constexpr int kControlBoxWidth = 172;

constexpr int kSpinLeft = 120;

QLabel* MakeLabel(QWidget* parent, const QFont& font, const QString& underlinedText, int left, int top)
{
    // The labels show their underlined letter but lead to no control, so they
    // carry no mnemonic of their own.
    auto* label = new QLabel(underlinedText, parent);
    label->setTextFormat(Qt::RichText);
    label->setFont(font);
    label->move(left, top);
    // The layout was made for a narrower font than most platforms have: shrink
    // the text just enough to end before the spin control on its row.
    const int room = kSpinLeft - left - 3;
    const int wanted = label->fontMetrics().horizontalAdvance(QTextDocumentFragment::fromHtml(underlinedText).toPlainText());
    if (wanted > room) {
        QFont narrowed = label->font();
        narrowed.setPointSizeF(narrowed.pointSizeF() * room / wanted);
        label->setFont(narrowed);
    }
    label->adjustSize();
    return label;
}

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
    QFont formFont = font();
    formFont.setPointSize(8);
    setFont(formFont);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(kStatusBarHeight);
    StatusBar->setSizeGripEnabled(true);
    setStatusBar(StatusBar);
    Status = std::make_unique<TStatusBarSink>(StatusBar, QString::fromUtf8(kReadyText));
    Navigator = new TChartNavigator(this);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    ControlBox = new QScrollArea(central);
    ControlBox->setObjectName("ControlBox");
    ControlBox->setFixedWidth(kControlBoxWidth);
    ControlBox->setFocusPolicy(Qt::NoFocus);
    ControlBox->setWidgetResizable(true);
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
    controls->setMinimumSize(157, 89);  // scroll once the controls no longer fit
    ControlBox->setWidget(controls);

    ChartBox = new TChartBox(central);
    ChartBox->setObjectName("ChartBox");
    ChartBox->setFocusPolicy(Qt::NoFocus);
    ChartColumn = ChartBox->Column();
    ChartColumn->setObjectName("ChartColumn");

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

    connect(Analyze, &QPushButton::clicked, this, &TfmMain::AnalyzeClick);
    connect(Synthesize, &QPushButton::clicked, this, &TfmMain::SynthesizeClick);
    connect(mniLoad, &QAction::triggered, this, &TfmMain::FileOpenAccept);
    connect(mniSave, &QAction::triggered, this, &TfmMain::FileSaveAsAccept);
    connect(mniExit, &QAction::triggered, this, &TfmMain::mniExitClick);

    resize(kClientWidth, MainMenu->sizeHint().height() + kChartAreaHeight + kStatusBarHeight);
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
    LevelEdit = makeSpin("LevelEdit", 32, 9);

    // Keyboard order inside the control box: order, level, Analyze, Synthesize.
    setTabOrder(OrderEdit, LevelEdit);
    setTabOrder(LevelEdit, Analyze);
    setTabOrder(Analyze, Synthesize);
    OrderEdit->setFocus();
}

void TfmMain::FormDestroy()
{
    ClearAll();
}

void TfmMain::mniExitClick()
{
    close();
}

TChart* TfmMain::CreateChart(TAlign align, const QString& title)
{
    TChart* chart = MakeChartPanel(ChartColumn, title);
    ChartColumn->Insert(chart, align);
    return chart;
}

TChartSeries* TfmMain::AddSeries(TChart* chart, TSharedVector values, std::int32_t level)
{
    TChartSeries* series = AddLine(chart, std::move(values), level);
    // Every line of a chart is plotted at the chart's own level, so the chart
    // joins the zoom group at the level of its first line.
    Navigator->Join(chart, level);
    return series;
}

TChartSeries* TfmMain::AddSeries(TChart* chart, const TVector& values, std::int32_t level)
{
    // A copy: the synthesis zeroes the record's detail vectors in place.
    return AddSeries(chart, SharedCopy(values), level);
}

void TfmMain::FreeSeries(TChartSeries*& series)
{
    if (series == nullptr)
        return;
    auto* chart = static_cast<TChart*>(series->parentPlot());
    RemoveLine(std::exchange(series, nullptr));
    Navigator->Refit(chart);
}

void TfmMain::FreeChart(TChart*& chart)
{
    delete std::exchange(chart, nullptr);
}

void TfmMain::ClearAnalysis()
{
    Synthesize->setEnabled(false);
    const std::size_t levels = std::max({Decomposition.Details.size(), DetailCharts.size(), DetailSeries.size()});
    for (std::size_t k = 0; k < levels; ++k) {
        if (k < DetailSeries.size())
            FreeSeries(DetailSeries[k]);
        if (k < DetailCharts.size())
            FreeChart(DetailCharts[k]);
        if (k < Decomposition.Details.size())
            TVector().swap(Decomposition.Details[k]);
    }
    DetailSeries.clear();
    DetailCharts.clear();
    Decomposition.Details.clear();
    FreeSeries(ApproxSeries);
    FreeChart(ApproxChart);
    TVector().swap(Decomposition.Approximation);
    FreeSeries(RestoredSeries);
    Restored = std::make_shared<const TVector>();
}

void TfmMain::ClearAll()
{
    ClearAnalysis();
    Analyze->setEnabled(false);
    FreeSeries(SignalSeries);
    FreeChart(SignalChart);
    Signal = std::make_shared<const TVector>();
}

template <typename Body>
void TfmMain::RunHandler(Body&& body)
{
    // Failure and, as a last resort, anything else from the standard library,
    // such as the memory that millions of levels typed into the level control
    // would need: the user sees why, and the program goes on.
    std::optional<QString> failure;
    try {
        body();
    } catch (const std::exception& e) {
        failure = QString::fromStdString(FailureMessage(e));
    }
    if (failure)
        ShowFailure(*failure);
}

void TfmMain::ShowFailure(const QString& message)
{
    QWidget* owner = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : this;
    Dialogs.ShowFailure(owner, ApplicationTitle(QCoreApplication::applicationFilePath()), FailureText(message));
}

void TfmMain::FileOpenAccept()
{
    RunHandler([this] {
        ClearAll();
        const std::optional<QString> fileName = Dialogs.AskOpenFileName(this);
        if (!fileName)
            return;
        TVector signal;
        try {
            ReadSignalFile(fileName->toStdString(), signal, *Status);
        } catch (...) {
            // The status line keeps the last progress that reading reported.
            Status->Flush();
            throw;
        }
        Status->Flush();
        Signal = std::make_shared<const TVector>(std::move(signal));
        Analyze->setEnabled(true);
        SignalChart = CreateChart(TAlign::alClient, *fileName);
        SignalSeries = AddSeries(SignalChart, Signal, 0);
    });
}

void TfmMain::FileSaveAsAccept()
{
    RunHandler([this] {
        const std::optional<QString> fileName = Dialogs.AskSaveFileName(this);
        if (!fileName)
            return;
        WriteSignalFile(fileName->toStdString(), *Restored);
    });
}

void TfmMain::AnalyzeClick()
{
    RunHandler([this] {
        ClearAnalysis();
        // Qt hands the focus of a disabled button to the next control; a
        // button clicked with the keyboard focus takes it back at the end.
        const bool hadFocus = Analyze->hasFocus();
        Analyze->setEnabled(false);
        const auto enableAnalyze = qScopeGuard([this, hadFocus] {
            Analyze->setEnabled(true);
            if (hadFocus)
                Analyze->setFocus(Qt::OtherFocusReason);
        });

        const std::int32_t level = LevelEdit->Value();
        const std::int32_t order = OrderEdit->Value();
        TDecomposition scratch;
        Decompose(*Signal, order, level, scratch);
        Decomposition = std::move(scratch);

        if (SignalChart != nullptr) {
            ChartColumn->SetAlign(SignalChart, TAlign::alTop);
            ChartColumn->SetChartHeight(SignalChart, TChartColumn::kChartHeight);
        }
        const auto levels = static_cast<std::int32_t>(Decomposition.Details.size());
        ApproxChart = CreateChart(TAlign::alTop, "Approximation on level " + QString::number(levels));
        ApproxSeries = AddSeries(ApproxChart, Decomposition.Approximation, levels);
        if (SignalChart != nullptr)
            ChartColumn->SetChartTop(SignalChart, 0);
        DetailCharts.assign(static_cast<std::size_t>(levels), nullptr);
        DetailSeries.assign(static_cast<std::size_t>(levels), nullptr);
        for (std::int32_t k = 1; k <= levels; ++k) {
            const auto index = static_cast<std::size_t>(k - 1);
            DetailCharts[index] = CreateChart(TAlign::alBottom, "Details on level " + QString::number(k));
            DetailSeries[index] = AddSeries(DetailCharts[index], Decomposition.Details[index], k);
        }
        Synthesize->setEnabled(true);
    });
}

void TfmMain::SynthesizeClick()
{
    RunHandler([this] {
        Synthesize->setEnabled(false);
        Analyze->setEnabled(false);
        const auto enableAnalyze = qScopeGuard([this] { Analyze->setEnabled(true); });

        TVector output;
        ReconstructApproximation(Decomposition, output);
        Restored = std::make_shared<const TVector>(std::move(output));
        if (SignalChart != nullptr)
            RestoredSeries = AddSeries(SignalChart, Restored, 0);
    });
}

void TfmMain::ParametersChanged()
{
    ClearAnalysis();
}
