#pragma once

// The rebuilt versions of the analysis on show, under the "Details" group:
// one row each, oldest first, with its line's colour as a swatch, a tick
// that shows or hides its line, its number and parameters in words and its
// figures (residual RMS and, against a reference, RMSE and SNR). Above the
// rows, "Reference..." loads a clean signal to score them against and
// "Delete" removes the selected one. The selected row is the version that
// Save, the residual and a copied command take.
//
// The widget shows what the workflow hands it (TVersionsView) and reports
// the user's requests; what they mean is the workflow's. While no version
// is kept the rows take no room: only the buttons show.

#include <QWidget>

#include "workflow/AnalysisWorkflow.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

class TVersionList : public QWidget {
    Q_OBJECT
public:
    explicit TVersionList(QWidget* parent = nullptr);

    // The rows of `view`, the selected one current, in place of those shown.
    void Show(const TVersionsView& view);
    // No rows.
    void Clear();
    // The reference's name (shown in the button's tooltip); empty for none.
    void SetReferenceName(const QString& name);
    // The list's height follows its rows.
    QSize sizeHint() const override;

    QPushButton* ReferenceButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QListWidget* Rows = nullptr;

signals:
    void ReferenceWanted();
    void DeleteWanted();
    // The user made the row at `row` the current one.
    void SelectionWanted(int row);
    // The user ticked or unticked the row at `row`.
    void ShownWanted(int row, bool shown);

private:
    void ItemChanged(QListWidgetItem* item);
    void FitRows();
};
