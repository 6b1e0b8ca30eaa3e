#pragma once

// The energy of each component of an analysis, as a compact table for the
// narrow column under the buttons: one row per component in the order given
// (A<L>, D<L>, ..., D1), with its name (EnergyComponentText, marked "*" when
// padding inflated it), its share as text (EnergyShareText) and a bar filled
// to the share (EnergyShareBarFraction), hatched for a marked share. The
// table's and each row's tooltips are those of EnergyShareText.h. Read only:
// nothing is selected or edited and the table never takes the keyboard focus.
// Its height fits its rows, so it never scrolls up and down, and every text
// shows whole: it scrolls sideways only when a large font makes the texts
// wider than the column.

#include <QTableWidget>

#include <string>
#include <utility>
#include <vector>

#include "workflow/LevelEnergy.h"

class TEnergyTable : public QTableWidget {
    Q_OBJECT
public:
    // With a sample rate, each component's band (EnergyBandText) shows in
    // place of the bar, under its share: the band column holds the text, the
    // percent column shows it (ShareAndBandRects), and the rows are two
    // lines high.
    enum TColumn { kComponentColumn, kPercentColumn, kBandColumn, kBarColumn, kColumnCount };
    // The bar column's items carry their fraction (0..1) under this role,
    // and whether padding inflated the share under the next.
    static constexpr int kBarFractionRole = Qt::UserRole;
    static constexpr int kInflatedRole = Qt::UserRole + 1;
    static constexpr int kRowHeight = 16;
    static constexpr int kPreferredWidth = 156;

    explicit TEnergyTable(QWidget* parent = nullptr);

    // Shows one row per share and makes the table visible, its height fitted
    // to the rows; no shares is the same as Clear.
    // With a positive `sampleRate` each row shows its component's band
    // instead of the bar, and its tooltip names it to 6 digits.
    // `wavelet` names the filters ("sym4") at the head of every tooltip.
    void Show(const std::vector<TEnergyShare>& shares, double sampleRate = 0, const std::string& wavelet = {});
    // The shares on show again with another rate (0: none).
    void SetSampleRate(double sampleRate);
    // Removes the rows and hides the table, so the controls around it look as
    // they do before any analysis.
    void Clear();
    // True while the table holds shares and is not hidden.
    bool IsShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    std::vector<TEnergyShare> Shares;
    std::string Wavelet;
    int HeightFor(int rows) const;
    int TextColumnWidth(const QString& text) const;
};

// Where a row with a band shows its share and its band: the upper and the
// lower half of the percent column's `cell`.
std::pair<QRect, QRect> ShareAndBandRects(const QRect& cell);

// The filled part of a share's bar drawn in `cell`: the cell less a small
// inset, as wide as `fraction` (0..1) of that, rounded to whole pixels.
QRect ShareBarRect(const QRect& cell, double fraction);
