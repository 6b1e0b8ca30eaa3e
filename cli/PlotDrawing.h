#pragma once

#include <QApplication>

#include <optional>

#include "cli/CliRun.h"

// The plot program's Qt, for the program's life: started on the offscreen
// platform whatever the environment says, so that it needs no display, with
// its own notes (fonts, runtime folders) kept off standard error, which is the
// command's; and made to load what drawing takes at once
// (LoadWhatChartDrawingNeeds), before the input is read: Qt's font code does
// not survive running out of memory, and later the signal and its analysis
// may have taken most of it.
class TPlotApplication {
public:
    TPlotApplication();
    ~TPlotApplication();
    TPlotApplication(const TPlotApplication&) = delete;
    TPlotApplication& operator=(const TPlotApplication&) = delete;

private:
    QtMessageHandler PreviousHandler;
    std::optional<QApplication> Application;
};

// Draws `plot` with the window's charts (WriteAnalysisPicture), while a
// TPlotApplication lives. Throws Failure as WriteAnalysisPicture does, and
// std::bad_alloc when the memory it needs is not there.
void DrawPlotPicture(const TPlotContent& plot);
