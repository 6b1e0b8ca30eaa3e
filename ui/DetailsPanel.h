#pragma once

// The "Details" group under the buttons: what Synthesize keeps of the
// analysis' details. None (every detail dropped, the default), All, or the
// checked Levels; optionally denoised by a rule: thresholded, Hard or Soft,
// by a rule that gives thresholds (Universal to FDR, a typed value among
// them), or shrunk by a rule of its own shrinkage (NeighCoeff to Wiener),
// which takes no kind; with the noise estimated from each level, FDR's
// rate q and Wiener's second wavelet where the rule uses them; optionally
// averaged over K shifts of the signal. Under them, the thresholds the last
// synthesis used (per level in the tooltip).
//
// A control that does not apply to the rule chosen is disabled and leaves
// the choice as it would be without it, so an untouched panel chooses what
// it always has.
//
// The panel only reads its controls into a TDetailChoice; what a choice
// means is the workflow's.

#include <QGroupBox>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "command/CommandLine.h"
#include "workflow/Denoising.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TDetailsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TDetailsPanel(QWidget* parent = nullptr);

    // The choice the controls make. A typed value that is not a positive
    // number, or a q that is not between 0 and 1, gives no choice.
    std::optional<TDetailChoice> Choice() const;
    // Why Choice() gives none, in words for the user (empty when it gives one).
    std::string ChoiceFault() const;
    // Levels above `levels` cannot be checked (they would keep nothing).
    void SetLevelCount(int levels);
    // The thresholds of the last synthesis (NaN where none), or none, and
    // under them `shifts`, the shifts it averaged over (ShiftsSummary).
    void ShowThresholds(const std::vector<double>& thresholds, const std::string& shifts = {});
    void ClearThresholds();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Any control changed (also to a value that does not parse yet).
    void ChoiceChanged();

private:
    QButtonGroup* Kept;
    QRadioButton* KeepNone;
    QRadioButton* KeepAll;
    QRadioButton* KeepLevels;
    std::array<QCheckBox*, kMaxLevel> LevelBoxes{};
    QComboBox* Threshold;
    QComboBox* Rule;
    QLineEdit* Value;
    QCheckBox* NoiseEachLevel;
    QLabel* FdrQLabel;
    QLineEdit* FdrQ;
    QLabel* WienerLabel;
    QComboBox* WienerFamily;
    QSpinBox* WienerOrder;
    QSpinBox* Shifts;
    QCheckBox* AllShifts;  // every shift (kAllShifts); the count is then unused
    QLabel* Thresholds;
    int LevelCount = kMaxLevel;

    void UpdateEnabled();
    void WienerFamilyChanged();
    // The rule the controls choose, Universal while no details are kept.
    TThresholdRule ChosenRule() const;
    // Whether the chosen rule changes the kept details (TDetailChoice::Denoises).
    bool Denoising() const;
    // The typed threshold and q, while their rule is chosen and denoises.
    bool ValueApplies() const;
    bool FdrQApplies() const;
};
