#include "ui/MainForm.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocumentFragment>

#include <algorithm>

#include "charts/AnalysisCharts.h"
#include "ui/ChartColumn.h"
#include "ui/DetailsPanel.h"
#include "ui/EnergyTable.h"
#include "ui/SpinEdit.h"
#include "ui/VersionList.h"
#include "wavelet/WavUtils.h"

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

QLabel* MakeLabel(QWidget* parent, const QFont& font, const QString& underlinedText, int left, int top)
{
    // The labels show their underlined letter as rich text; the form's
    // shortcuts lead from it to the controls (BuildNumericControls).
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

TSpinEdit* MakeSpin(QWidget* parent, const char* name, int top, std::int32_t maxValue)
{
    auto* spin = new TSpinEdit(parent);
    spin->setObjectName(name);
    spin->setGeometry(kSpinLeft, top, 37, 22);
    spin->MaxValue = maxValue;
    spin->MinValue = 1;
    spin->SetValue(3);
    return spin;
}

QAction* AddMenuAction(QMenu* menu, const QString& text, const char* name, const QString& toolTip = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!toolTip.isEmpty())
        action->setToolTip(toolTip);
    return action;
}

}  // namespace

void TMainForm::BuildComponents(QMainWindow& window)
{
    window.setWindowTitle("Wavelet Demo");
    const QFont formFont = FormFont(window.font());
    window.setFont(formFont);

    StatusBar = new QStatusBar(&window);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFixedHeight(kStatusBarHeight);
    StatusBar->setSizeGripEnabled(true);
    window.setStatusBar(StatusBar);

    auto* central = new QWidget(&window);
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
    // Under the family, as it is laid out; Alt+M leads to it.
    ModeLabel = new QLabel("&Mode", controls);
    ModeLabel->setObjectName("ModeLabel");
    ModeBox = new QComboBox(controls);
    ModeBox->setObjectName("BoundaryMode");
    ModeBox->setAccessibleName("Boundary Mode");
    for (const TBoundaryMode mode : kBoundaryModes)
        ModeBox->addItem(ModeWord(mode), static_cast<int>(mode));
    ModeBox->setToolTip("Boundary Mode: how each level's input goes on past its ends. periodization repeats it "
                        "(each level half as long); the others extend it (symmetric and reflect mirror it, zero, "
                        "constant and smooth continue it, periodic repeats it, antisymmetric and antireflect mirror "
                        "it upside down) and keep (m + F - 1)/2 coefficients of m samples, F the filter's "
                        "taps, the first and last of them before and after the signal");
    ModeLabel->setBuddy(ModeBox);
    DetailsPanel = new TDetailsPanel(controls);
    VersionList = new TVersionList(controls);
    VersionList->setFixedWidth(kBelowButtonsWidth);
    VersionList->hide();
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

    row->addWidget(ChartBox, 1);
    row->addWidget(ControlBox, 0);
    window.setCentralWidget(central);

    MainMenu = window.menuBar();
    MainMenu->setObjectName("MainMenu");
    mnuFile = MainMenu->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    mniLoad = AddMenuAction(mnuFile, "Load...", "mniLoad");
    mniSave = AddMenuAction(mnuFile, "Save...", "mniSave");
    mniExit = AddMenuAction(mnuFile, "E&xit", "mniExit");

    ChartMenu = new QMenu(&window);
    ChartMenu->setObjectName("ChartMenu");
    mniAlignLevels = AddMenuAction(ChartMenu, "Align Levels in Time", "mniAlignLevels");
    mniAlignLevels->setCheckable(true);
    mniLevelComponents =
        AddMenuAction(ChartMenu, "Show Levels as Components", "mniLevelComponents",
                      "Draw each level's part of the signal, at full length, in place of its coefficients");
    mniLevelComponents->setCheckable(true);
    mniUndecimatedComponents = AddMenuAction(
        ChartMenu, "Components: Undecimated", "mniUndecimatedComponents",
        "Draw each level's component as the mean over every shift of the signal, so that it does not depend on where "
        "the signal starts; a synthesis' kept parts are not drawn over these");
    mniUndecimatedComponents->setCheckable(true);
    mniShowResidual = AddMenuAction(ChartMenu, "Show Residual", "mniShowResidual",
                                    "Draw the signal less the rebuilt signal in a chart under the signal");
    mniShowResidual->setCheckable(true);
    mniShowWholeSignal = AddMenuAction(ChartMenu, "Show Whole Signal", "mniShowWholeSignal");
    mniSampleRate = AddMenuAction(ChartMenu, "Sample Rate...", "mniSampleRate",
                                  "The signal's samples a second: time and frequency bands in place of sample counts");
    mniReloadAsTable =
        AddMenuAction(ChartMenu, "Reload as Table...", "mniReloadAsTable",
                      "Read the file again as a table: its header names the columns, and a column is the signal");
    mniReloadAsTable->setEnabled(false);
    ChartMenu->addSeparator();
    mniCopyAsCommand = AddMenuAction(ChartMenu, "Copy as Command", "mniCopyAsCommand",
                                     "Copy the wavelet-cli command line that makes what the charts show");
    mniExportCoefficients = AddMenuAction(ChartMenu, "Export Coefficients...", "mniExportCoefficients");
    mniExportCoefficients->setEnabled(false);
    mniExportPicture = AddMenuAction(ChartMenu, "Export Picture...", "mniExportPicture",
                                     "Write all the charts, as laid out, to a PNG, SVG or PDF file");

    window.resize(kClientWidth, MainMenu->sizeHint().height() + kChartAreaHeight + kStatusBarHeight);
}

void TMainForm::BuildNumericControls(QMainWindow& window)
{
    OrderEdit = MakeSpin(ControlBox->widget(), "OrderEdit", 4, kMaxWaveletOrder);
    LevelEdit = MakeSpin(ControlBox->widget(), "LevelEdit", 32, kMaxLevel);

    // Keyboard order inside the control box: order, level, Analyze, Synthesize.
    QWidget::setTabOrder(OrderEdit, LevelEdit);
    QWidget::setTabOrder(LevelEdit, Analyze);
    QWidget::setTabOrder(Analyze, Synthesize);
    QWidget::setTabOrder(Synthesize, FamilyBox);
    QWidget::setTabOrder(FamilyBox, ModeBox);
    QWidget::setTabOrder(ModeBox, DetailsPanel);
    OrderEdit->setFocus();
    // The labels' underlined letters lead to their controls, as a buddy's
    // would; the labels stay rich text, which a buddy's mnemonic cannot be.
    const auto focusOnKeys = [&window](const QKeySequence& keys, QWidget* control) {
        QObject::connect(new QShortcut(keys, &window), &QShortcut::activated, control,
                         [control] { control->setFocus(Qt::ShortcutFocusReason); });
    };
    focusOnKeys(QKeySequence(Qt::ALT | Qt::Key_O), OrderEdit);
    focusOnKeys(QKeySequence(Qt::ALT | Qt::Key_L), LevelEdit);
    LoadShortcut = new QShortcut(QKeySequence::Open, &window);
    SaveShortcut = new QShortcut(QKeySequence::Save, &window);
}

void TMainForm::ArrangeControls()
{
    const int familyTop = kControlsHeight + kBelowButtonsGap;
    constexpr int kFamilyLabelWidth = 40;
    FamilyLabel->setGeometry(kBelowButtonsLeft, familyTop, kFamilyLabelWidth, 22);
    FamilyBox->setGeometry(kBelowButtonsLeft + kFamilyLabelWidth, familyTop, kBelowButtonsWidth - kFamilyLabelWidth,
                           22);
    const int modeTop = familyTop + 22 + kBelowButtonsGap;
    ModeLabel->setGeometry(kBelowButtonsLeft, modeTop, kFamilyLabelWidth, 22);
    ModeBox->setGeometry(kBelowButtonsLeft + kFamilyLabelWidth, modeTop, kBelowButtonsWidth - kFamilyLabelWidth, 22);
    DetailsPanel->setGeometry(kBelowButtonsLeft, modeTop + 22 + kBelowButtonsGap, kBelowButtonsWidth,
                              DetailsPanel->sizeHint().height());
    int bottom = DetailsPanel->geometry().bottom() + 1;
    if (!VersionList->isHidden()) {
        VersionList->setGeometry(kBelowButtonsLeft, bottom + kBelowButtonsGap, kBelowButtonsWidth,
                                 VersionList->sizeHint().height());
        bottom = VersionList->geometry().bottom() + 1;
    }
    if (!EnergyTable->isHidden()) {
        EnergyTable->adjustSize();
        EnergyTable->move(kBelowButtonsLeft, bottom + kBelowButtonsGap);
        bottom = EnergyTable->geometry().bottom() + 1;
    }
    ControlBox->widget()->setMinimumSize(kControlsRight, bottom + kBelowButtonsGap);
}
