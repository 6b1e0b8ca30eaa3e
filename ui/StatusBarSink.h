#pragma once

// The status bar's one line of text, fed by signal-file reading. Progress()
// runs before every number read, so it keeps the latest figures and looks at
// the clock only once every few thousand calls. The first progress of a load
// (with the whole window), and then at most one every kRepaintInterval, is
// formatted and painted at once with QWidget::repaint: reading runs inside a
// handler, and letting the event loop run would let other handlers run in
// between, so input events wait until reading ends. Flush() shows the figures
// kept since the last paint; Ready() shows "Ready". The text on screen is
// therefore always the last thing reading reported, give or take the figures
// of the last few milliseconds.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "signal_io/TextFiles.h"

class QLabel;
class QStatusBar;

class TStatusBarSink : public TStatusSink {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds kRepaintInterval{50};
    static constexpr int kCallsPerClockReading = 4096;

    // Adds the text label to `statusBar`, showing `initialText`.
    TStatusBarSink(QStatusBar* statusBar, const QString& initialText, TClock now = std::chrono::steady_clock::now);

    void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) override;
    void Ready() override;
    // Shows the progress figures kept since the last text was shown, if any,
    // and starts a new load's count: its first progress is painted at once.
    void Flush();
    // Shows `text` in place of whatever was there (a failure, or charts that
    // could not be drawn).
    void Show(const QString& text);

    QString Text() const;

private:
    QLabel* Label;
    TClock Now;
    bool ProgressPending = false;
    bool LoadStarted = false;
    int CallsUntilClockReading = 1;
    std::chrono::steady_clock::time_point LastPaint;
    std::string PendingFileName;
    std::int64_t PendingPosition = 0;
    std::int64_t PendingSize = 0;

    void ShowPending();
};
