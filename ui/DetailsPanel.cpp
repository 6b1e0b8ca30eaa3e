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

#include "workflow/DetailChoiceText.h"

namespace {

// The level check boxes, three to a row, indented under "Levels".
constexpr int kLevelColumns = 3;

}  // namespace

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
    Threshold->addItems({"No threshold", "Hard threshold", "Soft threshold"});
    Threshold->setToolTip("Threshold the kept details: hard keeps each |d| > t, soft shrinks every |d| by t");
    column->addWidget(Threshold);
    Rule = new QComboBox;
    Rule->setObjectName("ThresholdRule");
    Rule->addItems({"Universal", "BayesShrink", "Value"});
    Rule->setToolTip("Universal: sigma * sqrt(2 ln n) for every level; BayesShrink: one per level; "
                     "Value: the number typed beside it, in units of the unscaled coefficients");
    // The typed threshold takes a row of its own, as wide as the group, so a
    // value such as -0.05 or 0.005327 shows whole beside no other control.
    Value = new QLineEdit;
    Value->setObjectName("ThresholdValue");
    Value->setPlaceholderText("threshold t, e.g. 0.05");
    Value->setToolTip("The threshold of the Value rule, in units of the unscaled coefficients");
    column->addWidget(Rule);
    column->addWidget(Value);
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

    connect(Kept, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked)
            emit ChoiceChanged();
    });
    connect(Threshold, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A threshold applies to kept details: thresholding none keeps all.
        if (index != 0 && KeepNone->isChecked())
            KeepAll->setChecked(true);
        emit ChoiceChanged();
    });
    connect(Rule, &QComboBox::currentIndexChanged, this, &TDetailsPanel::ChoiceChanged);
    connect(Value, &QLineEdit::textEdited, this, &TDetailsPanel::ChoiceChanged);
    connect(Shifts, &QSpinBox::valueChanged, this, &TDetailsPanel::ChoiceChanged);
    connect(AllShifts, &QCheckBox::toggled, this, &TDetailsPanel::ChoiceChanged);
    connect(this, &TDetailsPanel::ChoiceChanged, this, &TDetailsPanel::UpdateEnabled);
    // The wheel over a box the user is not working in scrolls the controls,
    // rather than changing a choice by the way.
    for (QWidget* box : std::initializer_list<QWidget*>{Threshold, Rule, Shifts}) {
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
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

void TDetailsPanel::UpdateEnabled()
{
    for (int k = 1; k <= kMaxLevel; ++k)
        LevelBoxes[static_cast<std::size_t>(k - 1)]->setEnabled(KeepLevels->isChecked() && k <= LevelCount);
    Threshold->setEnabled(!KeepNone->isChecked());
    const bool thresholding = !KeepNone->isChecked() && Threshold->currentIndex() != 0;
    Rule->setEnabled(thresholding);
    Value->setEnabled(thresholding && Rule->currentIndex() == 2);
    const bool valueBad = Value->isEnabled() && !ParseThresholdValue(Value->text().toStdString());
    Value->setStyleSheet(valueBad ? "QLineEdit { background: #ffe0e0; }" : QString());
    Shifts->setEnabled(!AllShifts->isChecked());
}

void TDetailsPanel::SetLevelCount(int levels)
{
    LevelCount = levels;
    UpdateEnabled();
}

std::optional<TDetailChoice> TDetailsPanel::Choice() const
{
    TDetailChoice choice;
    choice.Kept = KeepAll->isChecked()      ? TKeptDetails::All
                  : KeepLevels->isChecked() ? TKeptDetails::Levels
                                            : TKeptDetails::None;
    if (choice.Kept == TKeptDetails::Levels)
        for (QCheckBox* box : LevelBoxes)
            choice.KeptLevels.push_back(box->isChecked());
    if (choice.Kept != TKeptDetails::None) {
        choice.Threshold = static_cast<TThresholdKind>(Threshold->currentIndex());
        choice.Rule = static_cast<TThresholdRule>(Rule->currentIndex());
    }
    if (choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value) {
        const std::optional<double> value = ParseThresholdValue(Value->text().toStdString());
        if (!value)
            return std::nullopt;
        choice.Value = *value;
    }
    choice.Shifts = AllShifts->isChecked() ? kAllShifts : Shifts->value();
    return choice;
}

void TDetailsPanel::ShowThresholds(const std::vector<double>& thresholds, const std::string& shifts)
{
    std::string summary = ThresholdSummary(thresholds);
    if (!shifts.empty())
        summary += (summary.empty() ? "" : "\n") + shifts;
    Thresholds->setText(QString::fromStdString(summary));
    Thresholds->setToolTip(QString::fromStdString(ThresholdDetails(thresholds)));
}

void TDetailsPanel::ClearThresholds()
{
    Thresholds->clear();
    Thresholds->setToolTip(QString());
}
