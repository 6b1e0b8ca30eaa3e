#pragma once

// The dialog that asks what to take from a table or an audio file of several
// channels before it loads: the columns (with units) over the first rows, the
// signal column, an optional time column and the rate it gives; or the
// channels and "Mix". What it offers, proposes and makes of the selection is
// ReadChoiceForm's; the dialog shows it and keeps the selection.
//
// Keyboard: Tab goes signal column, time column, the preview, OK, Cancel (or
// the channel list, OK, Cancel); Alt+S, Alt+T and Alt+C reach the lists;
// Enter is OK and Escape Cancel. OK is off while the time column is the
// signal column.

#include <QDialog>

#include <string>

#include "signal_io/SignalFiles.h"
#include "workflow/ReadChoiceForm.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QTableWidget;

class TReadChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // `fileName` as the file system's bytes, for the title.
    TReadChoiceDialog(QWidget* parent, const std::string& fileName, const TSignalFileOutline& outline,
                      const TReadChoice& proposed);

    // The choice the selection makes (ReadChoiceOf).
    TReadChoice Choice() const;

private:
    TSignalFileOutline Outline;
    bool AsTable;
    TReadChoiceForm Form;
    QComboBox* SignalColumnBox = nullptr;
    QComboBox* TimeColumnBox = nullptr;  // "(none)" first
    QLabel* RateLabel = nullptr;
    QTableWidget* Preview = nullptr;
    QListWidget* ChannelList = nullptr;
    QDialogButtonBox* Buttons = nullptr;

    void BuildTable(class QFormLayout* form);
    void BuildChannels(class QFormLayout* form);
    // The form follows the lists; the rate line and OK follow the form.
    void SelectionChanged();
};
