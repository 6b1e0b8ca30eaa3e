#include "ui/StatusBarSink.h"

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
    PendingPosition = position;
    PendingSize = size;
    ProgressPending = true;
    if (--CallsUntilClockReading > 0)
        return;

    CallsUntilClockReading = kCallsPerClockReading;
    // A load reports one file name throughout, and its first call always
    // comes here, so the name is taken here rather than on every call.
    if (PendingFileName != fileName)
        PendingFileName = fileName;
    const auto now = Now();
    if (LoadStarted && now - LastPaint < kRepaintInterval)
        return;
    LastPaint = now;
    ShowPending();
    if (LoadStarted) {
        // Draws and flushes the text at once, without the event loop.
        Label->repaint();
        return;
    }
    LoadStarted = true;
    // The load has just emptied the window, but the event loop will not run
    // until reading ends: paint all of it once, so the old charts go now.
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

void TStatusBarSink::Show(const QString& text)
{
    ProgressPending = false;
    Label->setText(text);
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
