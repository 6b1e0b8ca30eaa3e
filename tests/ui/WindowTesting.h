#pragma once

// What the window's test programs share: the file dialogs' answers queued by
// a test, files in a test's own folder, and the charts as the column lays
// them out.

#include <QFile>
#include <QScrollArea>
#include <QString>
#include <QTemporaryDir>

#include <qcustomplot.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// The answers a test queues for one file dialog, taken in order; an empty
// queue answers as a cancelled dialog.
using TDialogAnswers = std::deque<std::optional<QString>>;

inline std::optional<QString> NextAnswer(TDialogAnswers& answers)
{
    std::optional<QString> answer = answers.empty() ? std::nullopt : answers.front();
    if (!answers.empty())
        answers.pop_front();
    return answer;
}

// A path as the window takes a file name: the file system's bytes.
inline std::string FileName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The next answer as a file dialog gives it.
inline std::optional<std::string> NextFileName(TDialogAnswers& answers)
{
    const std::optional<QString> answer = NextAnswer(answers);
    return answer ? std::optional<std::string>(FileName(*answer)) : std::nullopt;
}

// Writes `bytes` to `name` in `folder` and gives its path; a test cannot go
// on without its input, so a failure ends the program.
inline QString WriteTestFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A signal text file of value(0) .. value(count - 1), one number a line,
// each read back as the same double.
inline QString NumbersText(int count, double (*value)(int))
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::number(value(i), 'g', 17) + "\r\n";
    return text;
}

// The charts of a window's chart box, top to bottom as laid out.
inline std::vector<QCustomPlot*> LaidOutCharts(const QWidget& window)
{
    auto found =
        window.findChild<QScrollArea*>("ChartBox")->widget()->findChildren<QCustomPlot*>(Qt::FindDirectChildrenOnly);
    std::vector<QCustomPlot*> charts(found.begin(), found.end());
    std::stable_sort(charts.begin(), charts.end(),
                     [](QCustomPlot* a, QCustomPlot* b) { return a->geometry().y() < b->geometry().y(); });
    return charts;
}
