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
    // Where to write a picture of the charts.
    std::function<std::optional<QString>(QWidget* parent)> AskPictureFileName;
    // A modal critical message box with one OK button.
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> ShowFailure;
};

// The dialogs a user sees: file dialogs offering "Text files (*.txt)" first and
// "All files (*)", adding ".txt" to a name typed without extension; the open
// dialog accepts a name that does not exist and the save dialog replaces a file
// without asking. Each is modal and, once closed, gives its parent's window the
// activation back. The picture dialog is a save dialog offering
// "PNG image (*.png)", "SVG drawing (*.svg)" and "PDF document (*.pdf)", and
// adds the selected filter's suffix to a name typed without one.
TUserDialogs StandardUserDialogs();
