#pragma once

// The "Details" group under the buttons: what Synthesize keeps of the
// analysis' details. None (every detail dropped, the default), All, or the
// checked Levels; optionally thresholded, Hard or Soft, by the Universal
// rule, BayesShrink or a typed value; optionally averaged over K shifts of
// the signal. Under them, the thresholds the last synthesis used (per
// level in the tooltip).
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
    // number gives no choice.
    std::optional<TDetailChoice> Choice() const;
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
    QSpinBox* Shifts;
    QCheckBox* AllShifts;  // every shift (kAllShifts); the count is then unused
    QLabel* Thresholds;
    int LevelCount = kMaxLevel;

    void UpdateEnabled();
};
