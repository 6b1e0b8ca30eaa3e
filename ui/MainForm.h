#pragma once

// The main window's components: what they are, their names, texts, places,
// tab order and keyboard shortcuts, and nothing of what they do. The window
// (TfmMain) builds its form, then binds every component to its handler; the
// form's components are its own fields, so the handlers name them as they
// would a field of the window.
//
// The layout was made at 96 pixels per inch in a client area of 688 x 434:
// the control box keeps its width at the right edge, the status bar its
// height at the bottom, and the chart box takes the rest.

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QShortcut;
class QStatusBar;
class TChartBox;
class TChartColumn;
class TDetailsPanel;
class TEnergyTable;
class TSpinEdit;
class TVersionList;

class TMainForm {
public:
    // Components, in the order they are built.
    QStatusBar* StatusBar = nullptr;
    QScrollArea* ControlBox = nullptr;
    QLabel* WaveletOrderLabel = nullptr;
    QLabel* DecompLevelLabel = nullptr;
    QPushButton* Analyze = nullptr;
    QPushButton* Synthesize = nullptr;
    QLabel* FamilyLabel = nullptr;
    QComboBox* FamilyBox = nullptr;  // the wavelet family, Daubechies first and at start
    QLabel* ModeLabel = nullptr;
    QComboBox* ModeBox = nullptr;  // the boundary mode, as ModeWord names it; periodization first and at start
    TDetailsPanel* DetailsPanel = nullptr;
    // The rebuilt versions, under the details; hidden while no signal is loaded.
    TVersionList* VersionList = nullptr;
    TEnergyTable* EnergyTable = nullptr;
    TChartBox* ChartBox = nullptr;
    TChartColumn* ChartColumn = nullptr;
    QMenuBar* MainMenu = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mniLoad = nullptr;
    QAction* mniSave = nullptr;
    QAction* mniExit = nullptr;
    // The charts' own commands, on a right click over any chart or from the
    // keyboard (TChartMenuKeys); their ticks start off.
    QMenu* ChartMenu = nullptr;
    QAction* mniAlignLevels = nullptr;
    QAction* mniLevelComponents = nullptr;
    QAction* mniUndecimatedComponents = nullptr;  // which components "Show Levels as Components" draws
    QAction* mniShowResidual = nullptr;
    QAction* mniShowWholeSignal = nullptr;
    QAction* mniSampleRate = nullptr;
    QAction* mniReloadAsTable = nullptr;  // on only for a text file that stopped at a word
    QAction* mniCopyAsCommand = nullptr;
    QAction* mniExportCoefficients = nullptr;
    QAction* mniExportPicture = nullptr;

    // The numeric controls, made once the components above exist, at 3
    // within their ranges, with the keyboard's focus on the order control.
    TSpinEdit* OrderEdit = nullptr;
    TSpinEdit* LevelEdit = nullptr;
    // Load and Save from the keyboard: the File menu's entries keep their
    // texts, with no shortcut shown.
    QShortcut* LoadShortcut = nullptr;
    QShortcut* SaveShortcut = nullptr;

    // Builds the components above the numeric controls into `window`, as
    // large as the layout was made (its place on screen is the system's).
    void BuildComponents(QMainWindow& window);
    // Builds the numeric controls and the keyboard's ways around the control
    // box: the tab order (order, level, Analyze, Synthesize, family, mode,
    // details), the labels' underlined letters and Load's and Save's keys.
    void BuildNumericControls(QMainWindow& window);
    // Places the family, the mode, the details group and, while they show, the
    // versions and the energy table under the buttons, and lets the controls scroll once they no
    // longer fit.
    void ArrangeControls();
};
