#pragma once

// The main window: the order and level controls, the Analyze and Synthesize
// buttons, the chart column and the status line, and the Load / Analyze /
// Synthesize / Save workflow. Each handler runs to its end on the GUI thread;
// a failure is caught once, at the handler's boundary, after the handler's
// closing steps, and shown in a message box; nothing reaches Qt's event loop.
//
// Ownership: the charts are children of the chart column and the lines belong
// to their charts, but the window frees them itself through the clearing
// routines, a line always before its chart, and resets the field at once.

#include <QMainWindow>

#include <memory>
#include <vector>

#include "ChartColumn.h"
#include "ChartPanels.h"
#include "UserDialogs.h"
#include "WavUtils.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class TChartNavigator;
class TSpinEdit;
class TStatusBarSink;

using TChart = TChartPanel;
using TChartSeries = TChartLine;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(TUserDialogs dialogs = StandardUserDialogs(), QWidget* parent = nullptr);
    ~TfmMain() override;

private:
    // Components, in the order they are built.
    QStatusBar* StatusBar;
    QScrollArea* ControlBox;
    QLabel* WaveletOrderLabel;
    QLabel* DecompLevelLabel;
    QPushButton* Analyze;
    QPushButton* Synthesize;
    TChartBox* ChartBox;
    TChartColumn* ChartColumn;
    QMenuBar* MainMenu;
    QMenu* mnuFile;
    QAction* mniLoad;
    QAction* mniSave;
    QAction* mniExit;
    TUserDialogs Dialogs;
    std::unique_ptr<TStatusBarSink> Status;
    TChartNavigator* Navigator;

    // Workflow state.
    TSpinEdit* OrderEdit = nullptr;
    TSpinEdit* LevelEdit = nullptr;
    // Shared read-only with the chart lines that show them, never copied; a new
    // signal or rebuilt signal replaces the whole vector.
    TSharedVector Signal = std::make_shared<const TVector>();
    TSharedVector Restored = std::make_shared<const TVector>();
    TDecomposition Decomposition;
    TChart* SignalChart = nullptr;
    TChart* ApproxChart = nullptr;
    std::vector<TChart*> DetailCharts;
    TChartSeries* SignalSeries = nullptr;
    TChartSeries* ApproxSeries = nullptr;
    TChartSeries* RestoredSeries = nullptr;
    std::vector<TChartSeries*> DetailSeries;

    void BuildComponents();
    TChart* CreateChart(TAlign align, const QString& title);
    TChartSeries* AddSeries(TChart* chart, TSharedVector values, std::int32_t level);
    TChartSeries* AddSeries(TChart* chart, const TVector& values, std::int32_t level);
    void FreeSeries(TChartSeries*& series);
    void FreeChart(TChart*& chart);
    void ClearAll();
    void ClearAnalysis();

    // Runs a handler's body and shows the failure, if any, once the body's own
    // closing steps have run.
    template <typename Body>
    void RunHandler(Body&& body);
    void ShowFailure(const QString& message);

    void FormCreate();
    void FormDestroy();
    void mniExitClick();
    void FileOpenAccept();
    void FileSaveAsAccept();
    void AnalyzeClick();
    void SynthesizeClick();
    void ParametersChanged();
};
