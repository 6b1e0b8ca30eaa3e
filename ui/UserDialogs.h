#pragma once

// Where the window asks the user for a file name and shows a failure. The
// window holds one of these; a test replaces the members with its own.
//
// File names travel as bytes, exactly as the file system has them: a name
// need not be UTF-8, and a QString cannot carry one that is not.

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "signal_io/SignalFiles.h"

class QWidget;

struct TUserDialogs {
    // The chosen file name as a full path, or nothing when the user cancels.
    std::function<std::optional<std::string>(QWidget* parent)> AskOpenFileName;
    // The save dialogs start with `proposed`, a full path (ProposedFileNames),
    // or, when it is empty, in the folder last used.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& proposed)> AskSaveFileName;
    // Where the coefficients of the analysis on show go.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& proposed)> AskCoefficientFileName;
    // Where to write a picture of the charts.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& proposed)> AskPictureFileName;
    // The signal's sample rate as typed (the text, blanks and all), starting
    // from `current`; nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> AskSampleRate;
    // What to take from `fileName` (bytes), a table or an audio file of
    // several channels as `outline` shows it, starting from `proposed`
    // (ProposedReadChoice); nothing when the user cancels.
    std::function<std::optional<TReadChoice>(QWidget* parent, const std::string& fileName,
                                             const TSignalFileOutline& outline, const TReadChoice& proposed)>
        AskReadChoice;
    // A modal critical message box with one OK button: `text` is the box's
    // text, and `explanation`, when there is one, an English line under it
    // that says what the failure was about (FailureExplanation).
    std::function<void(QWidget* parent, const QString& caption, const QString& text, const QString& explanation)>
        ShowFailure;
};

// The dialogs a user sees. The open dialog offers "Text files (*.txt)"
// (first and chosen), "Tables (*.csv *.tsv)", "Audio files (*.wav *.flac
// *.ogg)" and "All files (*)";
// the save dialog the same with "Audio files (*.wav *.flac)", the types Save
// writes; both add ".txt" to a name typed without extension while the text
// filter is chosen and nothing otherwise. The coefficient dialog offers
// "CSV files (*.csv)" and adds ".csv"; the picture dialog offers
// "PNG image (*.png)", "SVG drawing (*.svg)" and "PDF document (*.pdf)" and
// adds the chosen filter's suffix. The open dialog accepts a name that does
// not exist; the save dialogs ask before replacing an existing file. A save
// dialog given a proposal starts in its folder with its name filled in and
// the filter that shows it chosen; every other dialog starts in the folder of
// the file last chosen in any of them, kept between runs in the settings
// (kLastFolderKey, as bytes). A name chosen in the proposal's folder or the
// last folder keeps that folder's bytes. Each is modal and, once closed,
// gives its parent's window the activation back. The read choice is
// TReadChoiceDialog.
TUserDialogs StandardUserDialogs();
