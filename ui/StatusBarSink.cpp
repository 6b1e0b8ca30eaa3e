#include "StatusBarSink.h"

#include <QLabel>
#include <QStatusBar>

TStatusBarSink::TStatusBarSink(QStatusBar* statusBar, const QString& initialText)
    : Label(new QLabel(initialText, statusBar))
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
}

void TStatusBarSink::Ready()
{
    ProgressPending = false;
    Label->setText(QString::fromUtf8(kReadyText));
}

void TStatusBarSink::Flush()
{
    if (!ProgressPending)
        return;
    ProgressPending = false;
    Label->setText(QString::fromStdString(LoadingProgressText(PendingFileName, PendingPosition, PendingSize)));
}

QString TStatusBarSink::Text() const
{
    return Label->text();
}
