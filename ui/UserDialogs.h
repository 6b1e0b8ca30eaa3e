#pragma once

// Where the window asks the user for a file name and shows a failure. The
// window holds one of these; a test replaces the members with its own.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

struct TUserDialogs {
    // The chosen file name as a full path, or nothing when the user cancels.
    std::function<std::optional<QString>(QWidget* parent)> AskOpenFileName;
    std::function<std::optional<QString>(QWidget* parent)> AskSaveFileName;
    // Where the coefficients of the analysis on show go.
    std::function<std::optional<QString>(QWidget* parent)> AskCoefficientFileName;
    // Where to write a picture of the charts.
    std::function<std::optional<QString>(QWidget* parent)> AskPictureFileName;
    // A modal critical message box with one OK button.
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> ShowFailure;
};

// The dialogs a user sees: signal file dialogs offering "Text files (*.txt)"
// (first and chosen), "Audio files (*.wav *.flac *.ogg)" and "All files (*)",
// adding ".txt" to a name typed without extension while the text filter is
// chosen and nothing otherwise; the coefficient dialog offers
// "CSV files (*.csv)" and adds ".csv"; the picture dialog offers
// "PNG image (*.png)", "SVG drawing (*.svg)" and "PDF document (*.pdf)" and
// adds the chosen filter's suffix. The open dialog accepts a name that does
// not exist and the save dialogs replace a file without asking. Every file
// dialog starts in the folder of the file last chosen in any of them, kept
// between runs in the settings (kLastFolderKey). Each is modal and, once
// closed, gives its parent's window the activation back.
TUserDialogs StandardUserDialogs();

