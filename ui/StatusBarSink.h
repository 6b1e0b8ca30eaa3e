#pragma once

// The status bar's one line of text, fed by signal-file reading. Progress()
// runs before every number read, so it only keeps the latest figures; the
// progress text is formatted and shown when reading stops (Flush), and Ready()
// shows "Ready" at once. The text on screen is therefore always the last thing
// reading reported.

#include <QString>

#include <cstdint>
#include <string>

#include "SignalFiles.h"

class QLabel;
class QStatusBar;

class TStatusBarSink : public TStatusSink {
public:
    // Adds the text label to `statusBar`, showing `initialText`.
    TStatusBarSink(QStatusBar* statusBar, const QString& initialText);

    void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) override;
    void Ready() override;
    // Shows the progress figures kept since the last text was shown, if any.
    void Flush();

    QString Text() const;

private:
    QLabel* Label;
    bool ProgressPending = false;
    std::string PendingFileName;
    std::int64_t PendingPosition = 0;
    std::int64_t PendingSize = 0;
};
