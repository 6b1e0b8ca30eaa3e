/*
 * Turns a group of controls into one choice of which wavelet details to keep, how to shrink them
 * and over how many shifts to average. A change by the user ends in ChoiceChanged, which first
 * runs UpdateEnabled; a listener can then call Choice, and ChoiceFault for the reason when Choice
 * returns nothing. Small predicates such as Denoising and ValueApplies decide which inputs count,
 * and greying, reading and fault reporting share them so that they agree. The thresholds label is
 * output only, written by ShowThresholds and ClearThresholds.
 */
#include "ui/DetailsPanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <initializer_list>

#include "wavelet/WavUtils.h"
#include "workflow/DetailChoiceText.h"

namespace {

// The level check boxes, three to a row, indented under "Levels".
constexpr int kLevelColumns = 3;

// A typed false discovery rate: read as a threshold value is, and below 1.
std::optional<double> ParseFdrQ(const QString& text)
{
    // The parse sets the lower limit and the next line the upper: 0.99 passes, 1 does not, and
    // text that does not parse gives nothing either.
    const std::optional<double> q = ParseThresholdValue(text.toStdString());
    return q && *q < 1 ? q : std::nullopt;
}

}  // namespace

// Sets the defaults before connecting the signals that report them, so building the panel emits no
// ChoiceChanged; the first UpdateEnabled is therefore called by hand at the end. Most controls are
// made without a parent and get one when their layout joins the group's.
TDetailsPanel::TDetailsPanel(QWidget* parent) : QGroupBox("Details", parent)
{
    setObjectName("DetailsGroup");
    // The group is as narrow as the buttons above it: every control takes a
    // row of its own and says what it is in its own text.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(2);

    auto* keptRow = new QHBoxLayout;
    keptRow->setSpacing(4);
    Kept = new QButtonGroup(this);
    KeepNone = new QRadioButton("None");
    KeepNone->setObjectName("KeepNone");
    KeepNone->setToolTip("Rebuild from the approximation alone: every detail set to zero");
    KeepAll = new QRadioButton("All");
    KeepAll->setObjectName("KeepAll");
    KeepAll->setToolTip("Keep every level's details");
    KeepLevels = new QRadioButton("Levels");
    KeepLevels->setObjectName("KeepLevels");
    KeepLevels->setToolTip("Keep the checked levels' details, set the others to zero");
    for (QRadioButton* button : {KeepNone, KeepAll, KeepLevels})
        Kept->addButton(button);
    keptRow->addWidget(KeepNone);
    keptRow->addWidget(KeepAll);
    keptRow->addStretch();
    KeepNone->setChecked(true);
    column->addLayout(keptRow);
    column->addWidget(KeepLevels);

    auto* levels = new QGridLayout;
    levels->setContentsMargins(18, 0, 0, 0);
    levels->setHorizontalSpacing(0);
    levels->setVerticalSpacing(0);
    // Level 5 lands in row 1, column 1, and at index 4 of LevelBoxes; UpdateEnabled and Choice
    // rely on that k - 1.
    for (int k = 1; k <= kMaxLevel; ++k) {
        auto* box = new QCheckBox(QString::number(k));
        box->setObjectName(QString("KeepLevel%1").arg(k));
        box->setToolTip(QString("Keep the details of level %1").arg(k));
        box->setChecked(true);
        levels->addWidget(box, (k - 1) / kLevelColumns, (k - 1) % kLevelColumns);
        LevelBoxes[static_cast<std::size_t>(k - 1)] = box;
        connect(box, &QCheckBox::toggled, this, &TDetailsPanel::ChoiceChanged);
    }
    column->addLayout(levels);

    // The items of both boxes are in the order of the workflow's enums.
    Threshold = new QComboBox;
    Threshold->setObjectName("ThresholdKind");
    // Index 0 has to stay the entry without a threshold: Denoising tests for 0, and Choice casts
    // the index to TThresholdKind.
    Threshold->addItems({"No threshold", "Hard threshold", "Soft threshold"});
    Threshold->setToolTip("Threshold the kept details: hard keeps each |d| > t, soft shrinks every |d| by t; "
                          "the rules that shrink their own way take neither");
    column->addWidget(Threshold);
    Rule = new QComboBox;
    Rule->setObjectName("ThresholdRule");
    // Wiener has to be the last rule of the enum, or later ones are not offered; ChosenRule casts
    // the index back, so the values have to run from 0 without gaps.
    for (int rule = 0; rule <= static_cast<int>(TThresholdRule::Wiener); ++rule)
        Rule->addItem(QString::fromStdString(RuleName(static_cast<TThresholdRule>(rule))));
    Rule->setToolTip("Universal: sigma * sqrt(2 ln n), one threshold for every level\n"
                     "BayesShrink: a threshold per level, from how far its details stand out of the noise\n"
                     "Value: the number typed below, in units of the unscaled coefficients\n"
                     "Minimax: sigma * (0.3936 + 0.1829 log2 n), for every level (0 up to n = 32)\n"
                     "SURE: per level, the threshold of least estimated risk, or the universal one where the "
                     "level is sparse\n"
                     "FDR: per level, the threshold that keeps the expected share of noise among the kept "
                     "details below q\n"
                     "NeighCoeff, BlockJS, Empirical Bayes and Wiener shrink the details their own way, with "
                     "no hard or soft kind:\n"
                     "NeighCoeff: each detail by the energy of it and its two neighbours\n"
                     "BlockJS: blocks of ln n details, each by its energy (James-Stein)\n"
                     "Empirical Bayes: each detail to its posterior median, the prior fitted to each level\n"
                     "Wiener: each detail weighed by a first denoised pass, both in the second wavelet below");
    // The typed threshold takes a row of its own, as wide as the group, so a
    // value such as -0.05 or 0.005327 shows whole beside no other control.
    Value = new QLineEdit;
    Value->setObjectName("ThresholdValue");
    Value->setPlaceholderText("threshold t, e.g. 0.05");
    Value->setToolTip("The threshold of the Value rule, in units of the unscaled coefficients");
    column->addWidget(Rule);
    column->addWidget(Value);

    // What some rules take besides: each on a row of its own, enabled while
    // the chosen rule uses it.
    const TDetailChoice defaults;
    NoiseEachLevel = new QCheckBox("&Noise: each level");
    NoiseEachLevel->setObjectName("NoiseEachLevel");
    NoiseEachLevel->setToolTip("Estimate the noise of each level from its own details (coloured noise), "
                               "not that of every level from the finest level's");
    column->addWidget(NoiseEachLevel);
    auto* fdrRow = new QHBoxLayout;
    fdrRow->setSpacing(4);
    FdrQLabel = new QLabel("FDR &q");
    FdrQLabel->setObjectName("FdrQLabel");
    FdrQ = new QLineEdit(QString::number(defaults.FdrQ));
    FdrQ->setObjectName("FdrQ");
    FdrQ->setToolTip("The FDR rule's false discovery rate q, between 0 and 1: the share of the kept details that "
                     "may be noise");
    FdrQLabel->setBuddy(FdrQ);
    fdrRow->addWidget(FdrQLabel);
    fdrRow->addWidget(FdrQ, 1);
    column->addLayout(fdrRow);
    auto* wienerRow = new QHBoxLayout;
    wienerRow->setSpacing(4);
    WienerLabel = new QLabel("&Wiener");
    WienerLabel->setObjectName("WienerLabel");
    WienerFamily = new QComboBox;
    WienerFamily->setObjectName("WienerFamily");
    WienerFamily->setAccessibleName("Wiener Wavelet Family");
    // The enum value travels as item data, since the index within this short list need not match
    // it; readers go through currentData or findData.
    for (const TWaveletFamily family : {TWaveletFamily::Daubechies, TWaveletFamily::Symlet, TWaveletFamily::Coiflet})
        WienerFamily->addItem(FamilyWord(family), static_cast<int>(family));
    WienerOrder = new QSpinBox;
    WienerOrder->setObjectName("WienerOrder");
    WienerOrder->setAccessibleName("Wiener Wavelet Order");
    WienerFamily->setCurrentIndex(WienerFamily->findData(static_cast<int>(defaults.WienerFamily)));
    // Sets the order's range before its value: setValue clamps to the range in force, which would
    // still be the spin box's own default.
    WienerFamilyChanged();
    WienerOrder->setValue(defaults.WienerOrder);
    for (QWidget* part : std::initializer_list<QWidget*>{WienerLabel, WienerFamily, WienerOrder})
        part->setToolTip("The Wiener rule's second wavelet, Daubechies (db), symlets (sym) or coiflets (coif) of an "
                         "order: the signal and a first denoised pass of it are decomposed in it, at the analysis' "
                         "level and mode");
    WienerLabel->setBuddy(WienerFamily);
    wienerRow->addWidget(WienerLabel);
    wienerRow->addWidget(WienerFamily, 1);
    wienerRow->addWidget(WienerOrder);
    column->addLayout(wienerRow);

    auto* shiftsRow = new QHBoxLayout;
    shiftsRow->setSpacing(4);
    Shifts = new QSpinBox;
    Shifts->setObjectName("Shifts");
    Shifts->setRange(kMinShifts, kMaxShifts);
    Shifts->setValue(1);
    Shifts->setToolTip("Average the rebuilt signal over this many shifts of the signal (cycle spinning)");
    AllShifts = new QCheckBox("All");
    AllShifts->setObjectName("AllShifts");
    AllShifts->setToolTip("Average over every shift the analysis tells apart, 2^level of them: in one pass of an "
                          "undecimated transform when the signal's length is a multiple of 2^level");
    auto* shiftsLabel = new QLabel("Shifts");
    shiftsLabel->setBuddy(Shifts);
    shiftsRow->addWidget(shiftsLabel);
    shiftsRow->addWidget(Shifts, 1);
    shiftsRow->addWidget(AllShifts);
    column->addLayout(shiftsRow);

    Thresholds = new QLabel;
    Thresholds->setObjectName("ThresholdsUsed");
    Thresholds->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Thresholds->setWordWrap(true);
    column->addWidget(Thresholds);

    // Switching buttons toggles two of them, the old one off and the new one on; reacting only to
    // the one checked gives a single ChoiceChanged.
    connect(Kept, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            emit ChoiceChanged();
    });
    connect(Threshold, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A threshold applies to kept details: thresholding none keeps all.
        if (index != 0 && KeepNone->isChecked())
            KeepAll->setChecked(true);
        // If None was switched to All above, the group's handler has already emitted once, so a
        // listener may hear two signals for one change of the box.
        emit ChoiceChanged();
    });
    connect(Rule, &QComboBox::currentIndexChanged, this, &TDetailsPanel::ChoiceChanged);
    // textEdited reports the user's edits only: text set by code emits nothing and leaves the
    // enabled states and colours as they were until the next change.
    connect(Value, &QLineEdit::textEdited, this, &TDetailsPanel::ChoiceChanged);
    connect(NoiseEachLevel, &QCheckBox::toggled, this, &TDetailsPanel::ChoiceChanged);
    connect(FdrQ, &QLineEdit::textEdited, this, &TDetailsPanel::ChoiceChanged);
    connect(WienerFamily, &QComboBox::currentIndexChanged, this, [this] {
        // The new range comes first, so that a listener reading Choice finds an order the family
        // has. If the range forces the order to change, WienerOrder emits ChoiceChanged as well.
        WienerFamilyChanged();
        emit ChoiceChanged();
    });
    connect(WienerOrder, &QSpinBox::valueChanged, this, &TDetailsPanel::ChoiceChanged);
    connect(Shifts, &QSpinBox::valueChanged, this, &TDetailsPanel::ChoiceChanged);
    connect(AllShifts, &QCheckBox::toggled, this, &TDetailsPanel::ChoiceChanged);
    // Connected before anyone outside can connect, and Qt calls slots in connection order, so the
    // enabled states are up to date when other listeners run. Choice depends on that: it reads
    // NoiseEachLevel->isEnabled().
    connect(this, &TDetailsPanel::ChoiceChanged, this, &TDetailsPanel::UpdateEnabled);
    // The wheel over a box the user is not working in scrolls the controls,
    // rather than changing a choice by the way.
    for (QWidget* box : std::initializer_list<QWidget*>{Threshold, Rule, WienerFamily, WienerOrder, Shifts}) {
        // By default these boxes take the focus from the wheel itself, which would make hasFocus
        // true by the time eventFilter looks.
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
    }
    // The keyboard goes down the group as it reads.
    QWidget* previous = Value;
    for (QWidget* next : std::initializer_list<QWidget*>{NoiseEachLevel, FdrQ, WienerFamily, WienerOrder, Shifts}) {
        setTabOrder(previous, next);
        previous = next;
    }
    UpdateEnabled();
}

bool TDetailsPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Wheel && !box->hasFocus() && box->parentWidget() != nullptr) {
        // Passed on as the box's own ignored wheel would be: up to the
        // scroll box around the controls.
        QCoreApplication::sendEvent(box->parentWidget(), event);
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

// While None is chosen the rule box is ignored and Universal stands in, so the rule it still shows
// has no effect on the predicates below.
TThresholdRule TDetailsPanel::ChosenRule() const
{
    return KeepNone->isChecked() ? TThresholdRule::Universal : static_cast<TThresholdRule>(Rule->currentIndex());
}

// Details can be shrunk in two ways: by a hard or soft threshold, or by a rule that brings its own
// shrinkage. The second counts even while the kind box stands at "No threshold".
bool TDetailsPanel::Denoising() const
{
    return !KeepNone->isChecked() && (Threshold->currentIndex() != 0 || HasOwnShrinkage(ChosenRule()));
}

bool TDetailsPanel::ValueApplies() const
{
    return Denoising() && ChosenRule() == TThresholdRule::Value;
}

bool TDetailsPanel::FdrQApplies() const
{
    return Denoising() && ChosenRule() == TThresholdRule::Fdr;
}

// Works out each state afresh from the controls, so repeated calls do no harm. Enabling and
// styling emit none of the signals that lead to ChoiceChanged, so it does not trigger itself.
void TDetailsPanel::UpdateEnabled()
{
    for (int k = 1; k <= kMaxLevel; ++k)
        LevelBoxes[static_cast<std::size_t>(k - 1)]->setEnabled(KeepLevels->isChecked() && k <= LevelCount);
    // A rule of its own shrinkage takes no kind; any rule applies to kept details.
    Rule->setEnabled(!KeepNone->isChecked());
    Threshold->setEnabled(!KeepNone->isChecked() && !HasOwnShrinkage(ChosenRule()));
    Value->setEnabled(ValueApplies());
    // Looks at the enabled state set just above, so bad text in a field that is not in use is not
    // coloured.
    const bool valueBad = Value->isEnabled() && !ParseThresholdValue(Value->text().toStdString());
    Value->setStyleSheet(valueBad ? "QLineEdit { background: #ffe0e0; }" : QString());
    NoiseEachLevel->setEnabled(Denoising() && ChosenRule() != TThresholdRule::Value);
    FdrQ->setEnabled(FdrQApplies());
    FdrQLabel->setEnabled(FdrQ->isEnabled());
    const bool fdrQBad = FdrQ->isEnabled() && !ParseFdrQ(FdrQ->text());
    FdrQ->setStyleSheet(fdrQBad ? "QLineEdit { background: #ffe0e0; }" : QString());
    const bool wiener = Denoising() && ChosenRule() == TThresholdRule::Wiener;
    for (QWidget* part : std::initializer_list<QWidget*>{WienerLabel, WienerFamily, WienerOrder})
        part->setEnabled(wiener);
    Shifts->setEnabled(!AllShifts->isChecked());
}

void TDetailsPanel::WienerFamilyChanged()
{
    // The order keeps its value where the family has it, else the nearest.
    const TOrderRange range = OrderRange(static_cast<TWaveletFamily>(WienerFamily->currentData().toInt()));
    // An order of 8 under a range ending at 5 would become 5, and going back to the earlier family
    // does not restore the 8.
    WienerOrder->setRange(range.Min, range.Max);
}

// Greys the boxes above the given level: with 4, box 5 is disabled but keeps its check, and Choice
// still reports it. No ChoiceChanged is emitted.
void TDetailsPanel::SetLevelCount(int levels)
{
    LevelCount = levels;
    UpdateEnabled();
}

// Returns nothing when a field in use does not parse, the same cases in which ChoiceFault gives a
// message.
std::optional<TDetailChoice> TDetailsPanel::Choice() const
{
    TDetailChoice choice;
    choice.Kept = KeepAll->isChecked()      ? TKeptDetails::All
                  : KeepLevels->isChecked() ? TKeptDetails::Levels
                                            : TKeptDetails::None;
    // Entry k - 1 belongs to level k. Disabled boxes are included, so the list can be longer than
    // the count given to SetLevelCount.
    if (choice.Kept == TKeptDetails::Levels)
        for (QCheckBox* box : LevelBoxes)
            choice.KeptLevels.push_back(box->isChecked());
    if (choice.Kept != TKeptDetails::None) {
        choice.Rule = ChosenRule();
        // The disabled kind box may still show hard or soft; for a rule with its own shrinkage the
        // default kind stays, so that leftover does not reach the result.
        if (!HasOwnShrinkage(choice.Rule))
            choice.Threshold = static_cast<TThresholdKind>(Threshold->currentIndex());
    }
    // What a rule takes besides is read only while that rule denoises:
    // otherwise it stays as it was, and changes nothing.
    if (ValueApplies()) {
        const std::optional<double> value = ParseThresholdValue(Value->text().toStdString());
        if (!value)
            return std::nullopt;
        choice.Value = *value;
    }
    if (NoiseEachLevel->isEnabled() && NoiseEachLevel->isChecked())
        choice.Noise = TNoiseEstimate::EachLevel;
    if (FdrQApplies()) {
        const std::optional<double> q = ParseFdrQ(FdrQ->text());
        if (!q)
            return std::nullopt;
        choice.FdrQ = *q;
    }
    if (Denoising() && choice.Rule == TThresholdRule::Wiener) {
        choice.WienerFamily = static_cast<TWaveletFamily>(WienerFamily->currentData().toInt());
        choice.WienerOrder = WienerOrder->value();
    }
    choice.Shifts = AllShifts->isChecked() ? kAllShifts : Shifts->value();
    return choice;
}

// Repeats the tests of Choice, so a new way for Choice to return nothing needs a message here too.
// The two tests exclude each other, as the fields belong to different rules.
std::string TDetailsPanel::ChoiceFault() const
{
    if (ValueApplies() && !ParseThresholdValue(Value->text().toStdString()))
        return "The threshold value must be a positive number";
    if (FdrQApplies() && !ParseFdrQ(FdrQ->text()))
        return "The FDR q must be a number between 0 and 1";
    return {};
}

void TDetailsPanel::ShowThresholds(const std::vector<double>& thresholds, const std::string& shifts)
{
    std::string summary = ThresholdSummary(thresholds);
    // The line break goes in only between two parts: a summary and shifts are set apart by it,
    // shifts alone start the text.
    if (!shifts.empty())
        summary += (summary.empty() ? "" : "\n") + shifts;
    Thresholds->setText(QString::fromStdString(summary));
    Thresholds->setToolTip(QString::fromStdString(ThresholdDetails(thresholds)));
}

// The tooltip holds its own copy of the figures, so clearing the text alone would leave the old
// ones showing on hover.
void TDetailsPanel::ClearThresholds()
{
    Thresholds->clear();
    Thresholds->setToolTip(QString());
}
