#include "StatusBarSink.h"

#include <QLabel>
#include <QStatusBar>

TStatusBarSink::TStatusBarSink(QStatusBar* statusBar, const QString& initialText, TClock now)
    : Label(new QLabel(initialText, statusBar)), Now(std::move(now))
{
    Label->setObjectName("StatusText");
    Label->setTextFormat(Qt::PlainText);  // a file name is never markup
    // A permanent widget rather than a status message: menu status tips would
    // otherwise wipe the text.
    statusBar->addWidget(Label, 1);
}

void TStatusBarSink::Progress(const std::string& fileName, std::int64_t position, std::int64_t size)
{
    if (PendingFileName != fileName)
        PendingFileName = fileName;
    PendingPosition = position;
    PendingSize = size;
    ProgressPending = true;

    if (--CallsUntilClockReading > 0)
        return;
    CallsUntilClockReading = kCallsPerClockReading;
    const auto now = Now();
    if (LoadStarted && now - LastPaint < kRepaintInterval)
        return;
    LastPaint = now;
    LoadStarted = true;
    ShowPending();
    // The whole window, not just the text: the event loop does not run until
    // reading ends, so whatever uncovers the window meanwhile (the file dialog
    // that has just closed, another window moved away) is painted over here.
    // The chart area is empty while a file loads, so this costs little.
    Label->window()->repaint();
}

void TStatusBarSink::Ready()
{
    ProgressPending = false;
    LoadStarted = false;
    CallsUntilClockReading = 1;
    Label->setText(QString::fromUtf8(kReadyText));
}

void TStatusBarSink::Flush()
{
    LoadStarted = false;
    CallsUntilClockReading = 1;
    if (ProgressPending)
        ShowPending();
}

void TStatusBarSink::ShowPending()
{
    ProgressPending = false;
    Label->setText(QString::fromStdString(LoadingProgressText(PendingFileName, PendingPosition, PendingSize)));
}

QString TStatusBarSink::Text() const
{
    return Label->text();
}
